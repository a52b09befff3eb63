// LaTeX export: a LaTeX 2e or LaTeX 2.09 document with one ruled tabular environment.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/core/exportstream.h"
#include "mzexport/formats/latexescape.h"
#include "mzexport/platform/files/textwriter.h"

namespace mz {

enum class TDocumentStyle { dsArticle, dsBook };
template <>
struct TEnumInfo<TDocumentStyle> {
    static constexpr std::string_view TypeName = "TDocumentStyle";
    static constexpr std::array<std::string_view, 2> Identifiers{"dsArticle", "dsBook"};
};

// The inputenc option of a code page: utf8 for 65001, latin1 ... for the ISO 8859 code
// pages, ascii for 20127, applemac for 10000, "cp" and the number for the others.
MZEXPORT_API std::string InputEncodingOption(int CodePage);

// ---- TLaTeXOptions --------------------------------------------------------------------------

class MZEXPORT_API TLaTeXOptions : public TPersistent, public IPublished {
public:
    TLaTeXOptions();

    TLaTeXVersion LaTeXVersion() const { return FLaTeXVersion; }
    void SetLaTeXVersion(TLaTeXVersion Value) { FLaTeXVersion = Value; }
    TDocumentStyle DocumentStyle() const { return FDocumentStyle; }
    void SetDocumentStyle(TDocumentStyle Value) { FDocumentStyle = Value; }
    const std::string& DocumentParams() const { return FDocumentParams; }
    void SetDocumentParams(const std::string& Value) {
        if (Value != FDocumentParams) FDocumentParams = Value;
    }
    // 0 or a negative value stores the system's code page.
    int CodePage() const { return FCodePage; }
    void SetCodePage(int Value);
    const std::string& Languages() const { return FLanguages; }
    void SetLanguages(const std::string& Value) {
        if (Value != FLanguages) FLanguages = Value;
    }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    TLaTeXVersion FLaTeXVersion = TLaTeXVersion::LaTeX2e;
    TDocumentStyle FDocumentStyle = TDocumentStyle::dsArticle;
    std::string FDocumentParams = "a4paper";
    int FCodePage;
    std::string FLanguages = "english";
};

// ---- TLaTeX -----------------------------------------------------------------------------------

// The document file: lines ended by CR LF, text converted from UTF-8 to CodePage
// (CP_UTF8 writes it as it is).
class MZEXPORT_API TLaTeX : public TObject {
public:
    explicit TLaTeX(const std::string& FileName, int CodePage);
    ~TLaTeX() override;

    void StrWrite(std::string_view S);
    void StrWriteln(std::string_view S);
    void UsePackage(std::string_view Package, std::string_view Options);
    void BeginEnv(std::string_view Name, std::string_view Argument = {});
    void EndEnv(std::string_view Name);
    void HLine() { StrWriteln("\\hline"); }
    void NewLine() { StrWriteln("\\\\"); }
    void EmptyLine() { StrWriteln(""); }

    // Writes the fontenc line: T1 and the encodings given. In a file the line grows in
    // place when later text holds letters of a further encoding (Cyrillic, Greek): the
    // preamble is written before the rows, and one pass over them is all there is. Where
    // nothing can be inserted (standard output, a device) the line declares every
    // encoding at once.
    void UseFontEncodings(const TLaTeXEncodings& Encodings);
    // The encodings beyond T1 that the fontenc line declares.
    const TLaTeXEncodings& FontEncodings() const { return FEncodings; }

    // Flushes and closes; raises when the data cannot be written.
    void Close();

private:
    void Put(std::string_view S);
    void DeclareFontEncodings(const TLaTeXEncodings& Needed);

    std::unique_ptr<TMzExportStream> FStream;
    TTextWriter FWriter;  // after FStream: flushes into it when destroyed
    int FCodePage;
    bool FCanInsert;
    std::int64_t FWritten = 0;     // bytes handed to the writer
    std::int64_t FOptionsAt = -1;  // offset of the fontenc options while they can grow
    TLaTeXEncodings FEncodings;
};

// ---- TMzLaTeXExport ---------------------------------------------------------------------------

class MZEXPORT_API TMzLaTeXExport : public TMzExport {
public:
    explicit TMzLaTeXExport(TComponent* AOwner = nullptr);
    ~TMzLaTeXExport() override;

    bool Execute() override;
    std::string NormalString(const std::string& S) const override;

    TLaTeXOptions* LaTeXOptions() const { return FLaTeXOptions.get(); }
    void SetLaTeXOptions(const TLaTeXOptions* Value) {
        if (Value) FLaTeXOptions->Assign(Value);
    }
    TStrings* Preambula() const { return FPreambula.get(); }
    void SetPreambula(const TStrings* Value) {
        if (Value) FPreambula->Assign(Value);
    }

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Abort() override;

    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coNormalThenEvent; }
    void AppendNormalString(std::string& Out, std::string_view S) const override;
    const std::type_info& FormatClass() const override { return typeid(TMzLaTeXExport); }

private:
    void WriteDocumentClass();
    // How values and captions are written, from the current options.
    TLaTeXTextRules TextRules() const;

    std::unique_ptr<TLaTeXOptions> FLaTeXOptions;
    std::unique_ptr<TStrings> FPreambula;
    std::unique_ptr<TLaTeX> FFile;
    TLaTeXTextRules FRules;  // of the running export
    std::string FRow;
};

}  // namespace mz
