// XML data-packet export: a declaration, DATAPACKET with an optional METADATA block that
// describes the exported fields, and ROWDATA with one empty ROW element per record whose
// attributes hold the formatted values.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/core/exportstream.h"

namespace mz {

// Options of the XML declaration.
class MZEXPORT_API TXMLOptions : public TPersistent, public IPublished {
public:
    TXMLOptions() = default;

    // Value of `version` in the declaration: "1." followed by digits.
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& Value) { FVersion = Value; }
    // When not empty, the declared `encoding`; the document is then converted to it.
    const std::string& Encoding() const { return FEncoding; }
    void SetEncoding(const std::string& Value) { FEncoding = Value; }
    bool StandAlone() const { return FStandAlone; }
    void SetStandAlone(bool Value) { FStandAlone = Value; }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    std::string FVersion = "1.0";
    std::string FEncoding;
    bool FStandAlone = true;
};

// Converts the document's UTF-8 text to a declared encoding through iconv. Characters
// that the encoding lacks become character references (&#NNNN;).
class MZEXPORT_API TXMLEncoder {
public:
    // The converter for Encoding, or nullptr when the document stays UTF-8 (empty, or a
    // spelling of UTF-8). Raises for a name that is not an XML encoding name, for an
    // encoding without a converter from UTF-8 and for one that cannot write the markup.
    static std::unique_ptr<TXMLEncoder> Create(const std::string& Encoding);
    ~TXMLEncoder();
    TXMLEncoder(const TXMLEncoder&) = delete;
    TXMLEncoder& operator=(const TXMLEncoder&) = delete;

    const std::string& Encoding() const { return FEncoding; }
    // Appends S (valid UTF-8) converted; unencodable characters as references.
    void Encode(std::string_view S, std::string& Out);
    // Appends what ends the output (the return to the initial shift state).
    void Finish(std::string& Out);
    // Whether every character of S exists in the encoding (names must: a reference
    // cannot stand in a name).
    bool CanEncode(std::string_view S);

private:
    TXMLEncoder(std::string Encoding, void* Cd, void* CheckCd);
    std::string FEncoding;
    void* FCd;       // iconv_t of the document, keeps its state from call to call
    void* FCheckCd;  // iconv_t for CanEncode
};

// The output file of an XML export. Text is given as UTF-8 and written in the document's
// encoding (unchanged without an encoder). The writer keeps the elements it opened; Close
// ends every one still open, so each document that was begun is closed whatever way the
// export ends, and the destructor does the same (without being able to report a failure).
class MZEXPORT_API TXMLFile : public TMzExportStream {
public:
    // Encoder: the document's encoder (TXMLEncoder::Create), or nullptr for UTF-8.
    explicit TXMLFile(const std::string& FileName, std::unique_ptr<TXMLEncoder> Encoder = nullptr);
    ~TXMLFile() override;

    // Writes UTF-8 text. In another encoding, characters that it lacks become character
    // references; callers write them only where references are allowed (values).
    void XMLWrite(std::string_view S);
    void XMLWriteln(std::string_view S) {
        XMLWrite(S);
        XMLWrite("\r\n");
    }
    // "<Name Attributes>" ("<Name>" when Attributes is empty).
    void StartTag(std::string_view Name, std::string_view Attributes = {});
    void StartTagLn(std::string_view Name, std::string_view Attributes = {});
    // "</Name>"; Name must be the innermost open element.
    void EndTag(std::string_view Name);
    void EndTagLn(std::string_view Name);
    // "<Name Attributes/>"; the blank after the name is written also when Attributes is empty.
    void StartEndTag(std::string_view Name, std::string_view Attributes = {});
    void StartEndTagLn(std::string_view Name, std::string_view Attributes = {});

    // Ends the open elements (each on its own line, innermost first), completes the
    // encoding and closes the file; raises when the data cannot be written.
    void Close();

private:
    void CloseOpenElements();
    std::unique_ptr<TXMLEncoder> FEncoder;
    std::vector<std::string> FOpen;
    std::string FLine;
};

MZEXPORT_API void XMLEscapeAttribute(std::string_view S, std::string& Out);

class MZEXPORT_API TMzXMLExport : public TMzExport {
public:
    explicit TMzXMLExport(TComponent* AOwner = nullptr);
    ~TMzXMLExport() override;

    bool Execute() override;
    // Attribute-value escaping (XMLEscapeAttribute).
    std::string NormalString(const std::string& S) const override;

    TXMLOptions* XMLOptions() const { return FXMLOptions.get(); }
    void SetXMLOptions(const TXMLOptions* Value) {
        if (Value) FXMLOptions->Assign(Value);
    }

    // The attribute name of each exported field in the current run (XMLAttributeNames).
    const std::vector<std::string>& AttributeNames() const { return FAttributeNames; }

    const TPropertyTable& PublishedProperties() const override;

protected:
    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coEventThenNormal; }
    void AppendNormalString(std::string& Out, std::string_view S) const override { XMLEscapeAttribute(S, Out); }
    const std::type_info& FormatClass() const override { return typeid(TMzXMLExport); }

private:
    void WriteMetadata();
    std::unique_ptr<TXMLOptions> FXMLOptions;
    std::unique_ptr<TXMLFile> FFile;
    std::unique_ptr<TXMLEncoder> FEncoder;  // checked before the file exists, then the file's
    std::vector<std::string> FAttributeNames;
    std::vector<std::string> FPrefixes;  // ` NAME="` of each attribute
    std::string FLine;
};

// ---- the XML syntax helpers (the only place that escapes XML) --------------------------

// Appends S as the text of a double-quoted attribute value: `"` `&` `<` `>` as entities;
// TAB, LF and CR as character references (a parser's attribute-value normalisation turns
// them into blanks when written raw); characters that XML 1.0 does not allow (controls
// other than TAB, LF, CR; U+FFFE, U+FFFF) and bytes that are not UTF-8 as U+FFFD.
MZEXPORT_API void XMLEscapeAttribute(std::string_view S, std::string& Out);
MZEXPORT_API std::string XMLEscapeAttribute(std::string_view S);

// Whether S is an XML 1.0 Name without a colon (an NCName).
MZEXPORT_API bool IsXMLName(std::string_view S);

// A field name as an XML name without colon: every character that may not stand at its
// place becomes _xHHHH_ (its code point, upper-case hex, four digits or eight above
// U+FFFF); an underscore that starts a text of that form is itself written _x005F_, so the
// original name can be recovered; a name beginning with "xml" in any letter case (names
// reserved by XML, and "xmlns" declares a namespace) has its first letter written as a
// reference too (_x0078_ml...); the empty name becomes "_".
MZEXPORT_API std::string XMLNameFromFieldName(std::string_view Name);

// The attribute names of a row of fields: XMLNameFromFieldName of each; where an earlier
// field has the same name, the first of "_2", "_3" ... appended that no other field uses.
MZEXPORT_API std::vector<std::string> XMLAttributeNames(const std::vector<std::string>& FieldNames);

// The class name of a field object ("TStringField"): the field class of the data layer
// that it is, or specialises (a data set's own string field reports TStringField).
MZEXPORT_API std::string FieldClassName(const TField* Field);

}  // namespace mz
