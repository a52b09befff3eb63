/*
 * Writes the records of a data set as an XML packet, one ROW element per record with the field
 * values as attributes. A run validates its options and derives an XML attribute name per field
 * first, then opens the file, writes the declaration and optional metadata, and adds the rows.
 * Text is escaped as UTF-8 and, where another encoding is chosen, converted on its way to the
 * file, with characters the encoding lacks turned into numeric references. The file object keeps a
 * stack of open elements, so closing it completes a packet that stopped early. The encoder is
 * created and used for the name checks before the file takes ownership of it.
 */
#include "mzexport/formats/xmlexport.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "mzexport/core/exportkinds.h"
#include "mzexport/core/uniquenames.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/platform/formatting/utf8.h"

namespace mz {

// ---- UTF-8 and XML character classes ------------------------------------------------------

namespace {

// XML 1.0 Char: TAB, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF.
bool IsXMLChar(char32_t C) {
    return C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) || (C >= 0xE000 && C <= 0xFFFD) ||
           (C >= 0x10000 && C <= 0x10FFFF);
}

// NameStartChar without ":".
bool IsNameStartChar(char32_t C) {
    // The colon is left out because XML namespaces use it to separate a prefix, so a field named
    // a:b becomes a_x003A_b.
    return (C >= 'A' && C <= 'Z') || C == '_' || (C >= 'a' && C <= 'z') || (C >= 0xC0 && C <= 0xD6) ||
           (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
           (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
           (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
           (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C) {
    return IsNameStartChar(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
           (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

bool IsHex(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }

// Whether S at I starts a text of the form _xHHHH_ or _xHHHHHHHH_.
bool StartsEscapeForm(std::string_view S, std::size_t I) {
    // The closing underscore must lie inside S, hence the test of end against the size. For
    // "_x0020_" with I = 0, end is 6, the last of 7 characters, and the result is true; "_x0020"
    // is too short and gives false.
    if (I + 1 >= S.size() || S[I] != '_' || S[I + 1] != 'x') return false;
    for (std::size_t digits : {std::size_t{4}, std::size_t{8}}) {
        std::size_t end = I + 2 + digits;
        if (end >= S.size()) continue;
        bool hex = true;
        for (std::size_t k = I + 2; k < end && hex; ++k) hex = IsHex(S[k]);
        if (hex && S[end] == '_') return true;
    }
    return false;
}

// Writes the code point as upper-case hex, filling the buffer from its last digit backwards. A
// space gives _x0020_; above U+FFFF eight digits are used, so U+F0000 gives _x000F0000_.
void AppendNameEscape(char32_t Cp, std::string& Out) {
    char buf[8];
    int digits = Cp > 0xFFFF ? 8 : 4;
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = "0123456789ABCDEF"[Cp & 0xF];
        Cp >>= 4;
    }
    Out += "_x";
    Out.append(buf, static_cast<std::size_t>(digits));
    Out += '_';
}

// The name goes into the XML declaration unescaped and to iconv_open, so quotes and slashes must
// not pass. A suffix such as //TRANSLIT would let iconv substitute characters, where Encode relies
// on a failure to write a reference instead.
bool IsEncName(std::string_view S) {
    if (S.empty() || !((S[0] >= 'A' && S[0] <= 'Z') || (S[0] >= 'a' && S[0] <= 'z'))) return false;
    for (char c : S)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// The version is put into the declaration without escaping, so this check is what keeps quotes out
// of it. "1.0" and "1.10" pass; "1." fails on its length and "2.0" on its first digit.
bool IsVersionNum(std::string_view S) {
    if (S.size() < 3 || S[0] != '1' || S[1] != '.') return false;
    for (std::size_t i = 2; i < S.size(); ++i)
        if (S[i] < '0' || S[i] > '9') return false;
    return true;
}

}  // namespace

namespace {

// What XMLEscapeAttribute does with a byte: 0 copy, 1 look closer.
constexpr std::array<unsigned char, 256> AttributeByteClass = [] {
    // Control characters and bytes from 0x80 up need a decision, as do the four markup characters
    // set below. The rest of ASCII, 0x7F included, is copied in runs without further tests.
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c < 0x20 || c >= 0x80 ? 1 : 0;
    for (unsigned char c : {'"', '&', '<', '>'}) t[c] = 1;
    return t;
}();

}  // namespace

// Appends to Out and leaves its earlier content alone. Bytes that stay unchanged are gathered in a
// run and copied together when a replacement interrupts them: for a<b, the run "a" is copied,
// "&lt;" follows, run moves to 2, and the last append adds "b". S must not point into Out, which
// may reallocate.
void XMLEscapeAttribute(std::string_view S, std::string& Out) {
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    const std::size_t n = S.size();
    std::size_t run = 0;  // start of the bytes copied as they are
    std::size_t i = 0;
    while (i < n) {
        while (i < n && AttributeByteClass[p[i]] == 0) ++i;
        if (i == n) break;
        unsigned char c = p[i];
        std::size_t len = 1;
        const char* replacement;
        if (c >= 0x80) {
            char32_t cp;
            len = DecodeUtf8(p + i, n - i, cp);
            if (len != 0 && IsXMLChar(cp)) {
                // A valid character only moves i; run stays where it is, so the character is
                // copied later with its neighbours.
                i += len;
                continue;
            }
            // A malformed byte is consumed alone, which keeps the loop moving and gives each such
            // byte its own replacement character. A well-formed character that XML forbids, such
            // as U+FFFE, is replaced once for all its bytes.
            if (len == 0) len = 1;
            replacement = Utf8ReplacementChar.data();
        } else {
            switch (c) {
                case '"':
                    replacement = "&quot;";
                    break;
                case '&':
                    replacement = "&amp;";
                    break;
                case '<':
                    replacement = "&lt;";
                    break;
                case '>':
                    replacement = "&gt;";
                    break;
                // An XML parser turns a literal tab or line break in an attribute value into a
                // space; as references the three characters survive reading.
                case '\t':
                    replacement = "&#9;";
                    break;
                case '\n':
                    replacement = "&#10;";
                    break;
                case '\r':
                    replacement = "&#13;";
                    break;
                // The remaining control characters, NUL among them, cannot appear in XML 1.0 even
                // as references, so they are replaced.
                default:
                    replacement = Utf8ReplacementChar.data();
            }
        }
        Out.append(S.data() + run, i - run);
        Out += replacement;
        i += len;
        run = i;
    }
    Out.append(S.data() + run, n - run);
}

std::string XMLEscapeAttribute(std::string_view S) {
    std::string out;
    out.reserve(S.size() + 8);
    XMLEscapeAttribute(S, out);
    return out;
}

// Tests the first character against the stricter start set and the others against the wider one.
// An empty text, malformed UTF-8 or a colon gives false.
bool IsXMLName(std::string_view S) {
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    std::size_t i = 0;
    if (S.empty()) return false;
    while (i < S.size()) {
        char32_t cp;
        std::size_t len = DecodeUtf8(p + i, S.size() - i, cp);
        if (len == 0 || !(i == 0 ? IsNameStartChar(cp) : IsNameChar(cp))) return false;
        i += len;
    }
    return true;
}

// Keeps the characters a name may hold at their position and escapes the others: "Order No"
// becomes Order_x0020_No and "1st" becomes _x0031_st. An empty name becomes a single underscore,
// so the result is not empty.
std::string XMLNameFromFieldName(std::string_view Name) {
    if (Name.empty()) return "_";
    std::string out;
    out.reserve(Name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(Name.data());
    std::size_t i = 0;
    while (i < Name.size()) {
        char32_t cp;
        std::size_t len = DecodeUtf8(p + i, Name.size() - i, cp);
        if (len == 0) {
            // A byte that is not UTF-8 stands for the replacement character.
            AppendNameEscape(0xFFFD, out);
            ++i;
            continue;
        }
        bool first = i == 0;
        bool keep = first ? IsNameStartChar(cp) : IsNameChar(cp);
        // Names beginning with xml in any letter case are reserved by the XML standard, so the
        // first letter is escaped: xmlData becomes _x0078_mlData.
        if (first && keep && Name.size() >= 3 && (Name[0] == 'x' || Name[0] == 'X') &&
            (Name[1] == 'm' || Name[1] == 'M') && (Name[2] == 'l' || Name[2] == 'L'))
            keep = false;
        // An underscore that begins what looks like an escape is itself escaped, so that decoding
        // restores the original text: a_x0020_b becomes a_x005F_x0020_b rather than being read
        // back as "a b".
        if (keep && cp == '_' && StartsEscapeForm(Name, i)) keep = false;
        if (keep)
            out.append(Name.data() + i, len);
        else
            AppendNameEscape(cp, out);
        i += len;
    }
    return out;
}

// Different field names can map to one XML name (an empty name and "_" both give "_"), and an
// element may not repeat an attribute, so the names are made unique afterwards. Callers use the
// result by field position.
std::vector<std::string> XMLAttributeNames(const std::vector<std::string>& FieldNames) {
    std::vector<std::string> names;
    names.reserve(FieldNames.size());
    for (const auto& f : FieldNames) names.push_back(XMLNameFromFieldName(f));
    return UniqueNames(std::move(names));
}

std::string FieldClassName(const TField* Field) {
    // Most derived first: a data set's own subclass reports the class it specialises.
#define MZ_FIELD_CLASS(C) \
    if (dynamic_cast<const C*>(Field)) return #C;
    // The first cast that succeeds returns, so a new class must be listed above the class it
    // derives from. A null pointer fails every cast and gives "TField".
    MZ_FIELD_CLASS(TGuidField)
    MZ_FIELD_CLASS(TWideStringField)
    MZ_FIELD_CLASS(TStringField)
    MZ_FIELD_CLASS(TSmallintField)
    MZ_FIELD_CLASS(TWordField)
    MZ_FIELD_CLASS(TAutoIncField)
    MZ_FIELD_CLASS(TIntegerField)
    MZ_FIELD_CLASS(TLargeintField)
    MZ_FIELD_CLASS(TCurrencyField)
    MZ_FIELD_CLASS(TFloatField)
    MZ_FIELD_CLASS(TBCDField)
    MZ_FIELD_CLASS(TNumericField)
    MZ_FIELD_CLASS(TBooleanField)
    MZ_FIELD_CLASS(TDateField)
    MZ_FIELD_CLASS(TTimeField)
    MZ_FIELD_CLASS(TDateTimeField)
    MZ_FIELD_CLASS(TBytesField)
    MZ_FIELD_CLASS(TVarBytesField)
    MZ_FIELD_CLASS(TBinaryField)
    MZ_FIELD_CLASS(TMemoField)
    MZ_FIELD_CLASS(TGraphicField)
    MZ_FIELD_CLASS(TBlobField)
#undef MZ_FIELD_CLASS
    return "TField";
}

// ---- TXMLOptions --------------------------------------------------------------------------

// Copies every published property (the table is in the order the values are copied).
void TXMLOptions::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

const TPropertyTable& TXMLOptions::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TXMLOptions;
        TPropertyBuilder<O>(t)
            .String("Version", &O::Version, &O::SetVersion)
            .String("Encoding", &O::Encoding, &O::SetEncoding)
            .Boolean("StandAlone", &O::StandAlone, &O::SetStandAlone, true);
        return t;
    }();
    return table;
}

// ---- TXMLEncoder --------------------------------------------------------------------------

namespace {
// iconv_open reports failure with this value, not with a null pointer.
const auto NoConverter = reinterpret_cast<iconv_t>(-1);
}

// Takes ownership of both descriptors. Both must be open ones, because the destructor closes them
// without a test.
TXMLEncoder::TXMLEncoder(std::string Encoding, void* Cd, void* CheckCd)
    : FEncoding(std::move(Encoding)), FCd(Cd), FCheckCd(CheckCd) {}

TXMLEncoder::~TXMLEncoder() {
    iconv_close(static_cast<iconv_t>(FCd));
    iconv_close(static_cast<iconv_t>(FCheckCd));
}

// A null result means that no conversion is needed: the encoding is empty or UTF-8, and TXMLFile
// then writes its text unchanged. An invalid or unsupported name raises an exception.
std::unique_ptr<TXMLEncoder> TXMLEncoder::Create(const std::string& Encoding) {
    if (Encoding.empty()) return nullptr;
    if (!IsEncName(Encoding))
        throw Exception("Invalid XML encoding name \"" + Encoding +
                        "\": it must start with a letter and hold only letters, digits, \".\", \"_\" and \"-\"");
    if (SameText(Encoding, "UTF-8") || SameText(Encoding, "UTF8")) return nullptr;
    iconv_t cd = iconv_open(Encoding.c_str(), "UTF-8");
    if (cd == NoConverter)
        throw Exception("The XML encoding \"" + Encoding + "\" is not supported: no converter from UTF-8");
    // CanEncode gets its own descriptor, because it resets and advances the conversion state.
    // Sharing FCd would disturb the shift state of text already being written.
    iconv_t check = iconv_open(Encoding.c_str(), "UTF-8");
    if (check == NoConverter) {
        // No object owns the first descriptor yet, so it has to be closed by hand before the
        // exception.
        iconv_close(cd);
        throw Exception("The XML encoding \"" + Encoding + "\" is not supported: no converter from UTF-8");
    }
    std::unique_ptr<TXMLEncoder> e(new TXMLEncoder(Encoding, cd, check));
    // Tries printable ASCII, 0x20 to 0x7E, and the line end and tab characters. Encode depends on
    // this: it writes a reference by calling itself, and an encoding without "&", "#", ";" or
    // digits would make that recursion endless.
    std::string markup;
    for (char c = 0x20; c < 0x7F; ++c) markup.push_back(c);
    markup += "\r\n\t";
    if (!e->CanEncode(markup))
        throw Exception("The XML encoding \"" + Encoding +
                        "\" cannot be used: it lacks ASCII characters of the markup");
    return e;
}

// Converts S and appends the result, keeping the converter's state between calls so that
// successive calls form one stream. S must hold whole UTF-8 characters. A character the encoding
// lacks becomes a reference, so such characters may only occur where XML accepts references, not
// in names.
void TXMLEncoder::Encode(std::string_view S, std::string& Out) {
    auto cd = static_cast<iconv_t>(FCd);
    char* in = const_cast<char*>(S.data());
    std::size_t inLeft = S.size();
    char buf[4096];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Output is appended before the result is examined, since iconv may have converted many
        // characters before it stopped. It has also moved in and inLeft past them, so a full
        // buffer (E2BIG) only needs another round.
        Out.append(buf, static_cast<std::size_t>(o - buf));
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // Here in points at the character that stopped the conversion. If it decodes, the target
        // encoding lacks it: the euro sign, U+20AC, becomes &#8364; in ISO-8859-1. If it does not
        // decode, the input is malformed or cut off.
        char32_t cp;
        std::size_t len = DecodeUtf8(reinterpret_cast<const unsigned char*>(in), inLeft, cp);
        if (len == 0) throw Exception("Text to convert to " + FEncoding + " is not UTF-8");
        char ref[16] = "&#";
        // The highest code point has seven decimal digits, so with "&#" and ";" a reference takes
        // at most 10 of the 16 bytes; the end passed here reserves room for the semicolon.
        auto r = std::to_chars(ref + 2, ref + sizeof ref - 1, static_cast<std::uint32_t>(cp));
        *r.ptr++ = ';';
        // The reference itself is ASCII, which the encoding has (checked in Create).
        Encode(std::string_view(ref, static_cast<std::size_t>(r.ptr - ref)), Out);
        in += len;
        inLeft -= len;
    }
}

// Without input, iconv writes the sequence that returns a stateful encoding such as ISO-2022-JP to
// its initial state. It belongs after the last Encode call; stateless encodings add nothing.
void TXMLEncoder::Finish(std::string& Out) {
    char buf[64];
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    iconv(static_cast<iconv_t>(FCd), nullptr, nullptr, &o, &oLeft);
    Out.append(buf, static_cast<std::size_t>(o - buf));
}

bool TXMLEncoder::CanEncode(std::string_view S) {
    auto cd = static_cast<iconv_t>(FCheckCd);
    // Returns the descriptor to its initial state, since an earlier test may have stopped in the
    // middle of a text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(S.data());
    std::size_t inLeft = S.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        // The converted bytes are discarded. A full buffer just starts another round; any other
        // error, malformed UTF-8 included, means false.
        if (iconv(cd, &in, &inLeft, &o, &oLeft) == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

// ---- TXMLFile -----------------------------------------------------------------------------

TXMLFile::TXMLFile(const std::string& FileName, std::unique_ptr<TXMLEncoder> Encoder)
    : TMzExportStream(FileName), FEncoder(std::move(Encoder)) {}

// Completes a file that was not closed, as far as that is possible. Exceptions are held back
// because one that left a destructor would end the program.
TXMLFile::~TXMLFile() {
    if (!IsOpen()) return;
    try {
        CloseOpenElements();
        if (FEncoder) {
            FLine.clear();
            FEncoder->Finish(FLine);
            StrWrite(FLine);
        }
    } catch (...) {
        // Close is where failures are reported; here the file is only being released.
    }
}

// The conversion reuses FLine as its buffer and clears it first, so S must not refer to this
// object's FLine.
void TXMLFile::XMLWrite(std::string_view S) {
    if (!FEncoder) {
        StrWrite(S);
        return;
    }
    FLine.clear();
    FEncoder->Encode(S, FLine);
    StrWrite(FLine);
}

// Attributes are written as given, so their values must already be escaped. The name goes on the
// stack only after the write has succeeded.
void TXMLFile::StartTag(std::string_view Name, std::string_view Attributes) {
    std::string s;
    s.reserve(Name.size() + Attributes.size() + 3);
    s += '<';
    s += Name;
    if (!Attributes.empty()) {
        s += ' ';
        s += Attributes;
    }
    s += '>';
    XMLWrite(s);
    FOpen.emplace_back(Name);
}

void TXMLFile::StartTagLn(std::string_view Name, std::string_view Attributes) {
    StartTag(Name, Attributes);
    XMLWrite("\r\n");
}

void TXMLFile::EndTag(std::string_view Name) {
    // Only the innermost open element can be ended; a wrong order raises an exception before
    // anything is written.
    if (FOpen.empty() || FOpen.back() != Name)
        throw Exception("XML end tag </" + std::string(Name) + "> does not match the open element" +
                        (FOpen.empty() ? std::string() : " <" + FOpen.back() + ">"));
    FOpen.pop_back();
    std::string s = "</";
    s += Name;
    s += '>';
    XMLWrite(s);
}

void TXMLFile::EndTagLn(std::string_view Name) {
    EndTag(Name);
    XMLWrite("\r\n");
}

void TXMLFile::StartEndTag(std::string_view Name, std::string_view Attributes) {
    std::string s;
    s.reserve(Name.size() + Attributes.size() + 4);
    s += '<';
    s += Name;
    // The space is written even without attributes, giving <NAME />. The element is complete at
    // once and does not enter the stack.
    s += ' ';
    s += Attributes;
    s += "/>";
    XMLWrite(s);
}

void TXMLFile::StartEndTagLn(std::string_view Name, std::string_view Attributes) {
    StartEndTag(Name, Attributes);
    XMLWrite("\r\n");
}

void TXMLFile::CloseOpenElements() {
    while (!FOpen.empty()) {
        // A copy is needed because EndTag removes the stack entry before it writes the name; a
        // reference to that entry would dangle.
        std::string name = FOpen.back();
        EndTagLn(name);
    }
}

// Calling this again once the file is closed has no effect. The end tags go through the encoder,
// so they must precede Finish, and its closing bytes must precede the base class's Close.
void TXMLFile::Close() {
    if (!IsOpen()) return;
    CloseOpenElements();
    if (FEncoder) {
        FLine.clear();
        FEncoder->Finish(FLine);
        StrWrite(FLine);
    }
    TMzExportStream::Close();
}

// ---- TMzXMLExport -------------------------------------------------------------------------

TMzXMLExport::TMzXMLExport(TComponent* AOwner) : TMzExport(AOwner), FXMLOptions(std::make_unique<TXMLOptions>()) {
    TSpecialCharacters special;
    // XMLEscapeAttribute has entities for the same four characters, so a change to one list calls
    // for a look at the other.
    for (unsigned char c : {'"', '&', '<', '>'}) special.set(c);
    SetSpecialCharacters(special);
}

TMzXMLExport::~TMzXMLExport() = default;

// Apostrophes are not escaped, so the result fits only attribute values in double quotes.
std::string TMzXMLExport::NormalString(const std::string& S) const { return XMLEscapeAttribute(S); }

void TMzXMLExport::WriteMetadata() {
    const auto& fields = RunFields();
    FFile->StartTagLn("METADATA");
    FFile->StartTagLn("FIELDS");
    std::string attrs;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TField* f = fields[i];
        // Captions are looked up by the field's own Index, while FAttributeNames follows the
        // position in RunFields; the two numbers need not be equal.
        attrs = "FieldName=\"" + NormalString(f->FieldName()) + "\" DisplayLabel=\"" +
                NormalString(FieldCaptions()[f->Index()]) + "\" FieldType=\"" + FieldTypeToStr(f->DataType()) +
                "\" FieldClass=\"" + FieldClassName(f) + "\"";
        // Where the field name is not an XML name, the ROW attribute that holds its value.
        if (FAttributeNames[i] != f->FieldName()) attrs += " AttributeName=\"" + FAttributeNames[i] + "\"";
        FFile->StartEndTagLn("FIELD", attrs);
    }
    FFile->EndTagLn("FIELDS");
    FFile->EndTagLn("METADATA");
}

// Checks the options and builds the attribute names and row prefixes. It must run before
// OpenOutput, which moves FEncoder away and would leave the name check below without an encoder.
void TMzXMLExport::PrepareExport() {
    const TXMLOptions& o = *FXMLOptions;
    if (!IsVersionNum(o.Version()))
        throw Exception("Invalid XML version \"" + o.Version() +
                        "\": it must be \"1.\" followed by digits, such as 1.0");
    FEncoder = TXMLEncoder::Create(o.Encoding());
    const auto& fields = RunFields();
    std::vector<std::string> fieldNames;
    fieldNames.reserve(fields.size());
    for (TField* f : fields) fieldNames.push_back(f->FieldName());
    FAttributeNames = XMLAttributeNames(fieldNames);
    // XML allows no character references in names, so Encode's fallback cannot help here and a
    // name the encoding lacks stops the export.
    if (FEncoder)
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!FEncoder->CanEncode(FAttributeNames[i]))
                throw Exception("The field name \"" + fields[i]->FieldName() +
                                "\" cannot be written in the XML encoding \"" + o.Encoding() + "\"");
    // Each prefix holds the space, name, equals sign and opening quote of one attribute, prepared
    // once so that ExportRecord need not rebuild it for every row.
    FPrefixes.clear();
    for (const auto& name : FAttributeNames) FPrefixes.push_back(" " + name + "=\"");
    // The rows start at the first record when GoToFirstRecord is set (again, after the
    // metadata); the record number reported is that of the record after the row.
    SetPasses({{.Rewind = GoToFirstRecord(), .Next = TNextRecord::nrBeforeEvent}});
}

// The file takes over the encoder, and FEncoder is null from here on.
void TMzXMLExport::OpenOutput() { FFile = std::make_unique<TXMLFile>(FileName(), std::move(FEncoder)); }
// Closing ends the open elements, so a stopped packet is complete too.
void TMzXMLExport::CloseOutput() { FFile->Close(); }
// Destroying a file that is still open ends its elements and swallows failures, which suits
// noexcept. Resetting FEncoder matters when a run ends before OpenOutput has taken it.
void TMzXMLExport::ReleaseOutput() noexcept {
    FFile.reset();
    FEncoder.reset();
}

// Leaves DATAPACKET and ROWDATA open for the rows; closing the file writes their end tags.
void TMzXMLExport::WritePreamble() {
    const TXMLOptions& o = *FXMLOptions;
    std::string decl = "<?xml version=\"" + o.Version() + "\" ";
    // Without a declared encoding an XML reader assumes UTF-8, which matches the null encoder that
    // an empty name gives.
    if (!o.Encoding().empty()) decl += "encoding=\"" + o.Encoding() + "\" ";
    decl += std::string("standalone=\"") + (o.StandAlone() ? "yes" : "no") + "\"?>";
    FFile->XMLWriteln(decl);
    FFile->StartTagLn("DATAPACKET", "Version=\"2.0\"");
    if (ColHeaders()) WriteMetadata();
    FFile->StartTagLn("ROWDATA");
}

// Builds the whole row in FLine and writes it in one call. For a field ID the first callback adds
// the prefix with its opening quote, and the second adds the closing quote after the value.
void TMzXMLExport::ExportRecord(std::size_t) {
    FLine.assign("<ROW");
    AppendCells(
        FLine, [&](std::size_t i, TField*) { FLine.append(FPrefixes[i]); },
        [&](std::size_t, TField*, std::size_t) { FLine.push_back('"'); });
    FLine += RunFields().empty() ? " />\r\n" : "/>\r\n";
    FFile->XMLWrite(FLine);
}

bool TMzXMLExport::Execute() { return RunExport(); }

const TPropertyTable& TMzXMLExport::PublishedProperties() const {
    // Built on the first call and shared by all exporters of this class; the accessors are member
    // pointers, so the table holds no object's values.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using X = TMzXMLExport;
        TPropertyBuilder<X>(t).Object("XMLOptions", "TXMLOptions", &X::XMLOptions);
        AddSharedProperties(t, {"Dataset", "FileName", "Formats", "UserFormats", "Captions", "ColHeaders", "ShowFile",
                                "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// Constructed during static initialisation, so it must not depend on dynamically initialised
// objects of other source files.
const TExportKindRegistration RegisterXml{ExportKindOf<TMzXMLExport>({
    .Name = "xml",
    .Description = "XML data packet",
    .Extension = ".xml",
    .ClassName = "TMzXMLExport",
    .AllowedExport = 5,
    .ItemText = "XML",
    .Filter = "XML files (*.xml)|*.xml",
    .Documentation = "docs/xml.md",
})};

}  // namespace

}  // namespace mz
