/*
 * Writes the records of a data set as HTML tables, on one page or on numbered pages of MaxRecords
 * rows with an optional index. Execute hands over to the base class's run: PrepareExport builds
 * alignments, style rules and ready-made cell tags, ExportRecord opens a page when one is due and
 * writes the row, AfterRecord closes a full page, and WriteClosing ends the last page and adds the
 * index. Pages, style sheet and index are all written through the file set in FFiles, which has to
 * be chosen before the first page opens. FRecordCount decides where pages break, and FOdd, which
 * starts anew on each page, decides the look of a row.
 */
#include "mzexport/html/htmlexport.h"

#include <array>
#include <charconv>
#include <filesystem>

#include "mzexport/core/exportkinds.h"
#include "mzexport/html/htmlescape.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/filenames.h"
#include "mzexport/platform/files/textwriter.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

// ---- module functions ----------------------------------------------------------------------

std::string HTMLColorText(TColor C) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    auto rgb = static_cast<std::uint32_t>(D2HTMLColor(ColorToRGB(C)));
    // Seven '#' characters are laid down and positions 6 to 1 are overwritten from the lowest hex
    // digit up, so position 0 keeps its '#' and small values keep their leading zeros: 0x00FF80
    // becomes "#00FF80".
    std::string s(7, '#');
    for (int i = 6; i >= 1; --i) {
        s[static_cast<std::size_t>(i)] = Hex[rgb & 0xF];
        rgb >>= 4;
    }
    return s;
}

std::string TemplateToStr(THTMLTemplate Template) {
    // The names are looked up by the numeric value of the enumeration, so their order has to
    // follow it. A value outside the list gives an empty string.
    static constexpr std::array<const char*, HTMLTemplateCount> names = {
        "Custom", "Black&White", "Classic", "ColorFul", "Gray", "MS_Money", "Murky", "Olive", "Plain", "Simple"};
    auto i = static_cast<std::size_t>(Template);
    return i < names.size() ? names[i] : std::string();
}

// The number goes between stem and extension with at least two digits: "orders.html" gives
// "orders03.html" for page 3, "orders12.html" for 12 and "orders100.html" for 100.
// HTMLPageNumberOf is the inverse and has to change together with this format.
std::string HTMLPageFileName(const std::string& FileName, int Page) {
    std::string number = Page < 10 ? "0" + std::to_string(Page) : std::to_string(Page);
    std::string ext = ExtractFileExt(FileName);
    return FileName.substr(0, FileName.size() - ext.size()) + number + ext;
}

namespace {

namespace fs = std::filesystem;

// Works on the name alone, so the file need not exist yet. If the current directory cannot be
// determined, the name is used as given; "." and ".." parts are folded in both cases, but links
// are not followed.
fs::path AbsolutePath(const std::string& Name) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(Name), ec);
    return (ec ? fs::path(Name) : p).lexically_normal();
}

// The URL by which the page stored as FromFile reaches the file Target: a path relative
// to the page's directory, so that it resolves wherever the files are opened from (also
// when FileName is a relative path with a directory part).
std::string RelativeHref(const std::string& FromFile, const std::string& Target) {
    fs::path to = AbsolutePath(Target);
    // Both paths are absolute and normalized first, since a relative path between them is taken by
    // comparing their parts. A page /out/web/p01.html reaches /out/css/a.css as "../css/a.css".
    fs::path rel = to.lexically_relative(AbsolutePath(FromFile).parent_path());
    // The result is empty when no relative path exists, for instance between two drives on
    // Windows; then the full path is used as a file URL.
    if (rel.empty()) return "file://" + UrlEncodePath(to.generic_string());
    return UrlEncodePath(rel.generic_string());
}

// Compares normalized names, not the files on disk: "a/../x.html" equals "x.html", while two names
// joined by a link count as different.
bool SameFile(const std::string& A, const std::string& B) { return AbsolutePath(A) == AbsolutePath(B); }

// An empty text is not a number, although the loop finds nothing wrong with it.
bool AllDigits(std::string_view S) {
    for (char c : S)
        if (c < '0' || c > '9') return false;
    return !S.empty();
}

void AppendInt(std::string& Out, std::int64_t V) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and its error code needs no check. The result does not depend on the locale.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, V);
    Out.append(buf, r.ptr);
}

// " attr1 attr2" from the non-blank lines of an AdvancedAttributes list.
std::string ExtraAttributes(const TStrings& Lines) {
    std::string s;
    for (const auto& line : Lines) {
        std::string t = Trim(line);
        // Each attribute brings its own leading blank, so callers can append the result directly
        // to a tag that is still open, and an empty list adds nothing.
        if (!t.empty()) s += " " + t;
    }
    return s;
}

// Indexed by the numeric value of TAlign, so the order has to match the enumeration. The first
// entry is empty: a cell without alignment gets no attribute.
constexpr std::string_view AlignWords[] = {"", " align=Left", " align=Right", " align=Center"};
constexpr const char* CRLF = "\r\n";

// Font names compared without regard to case; equal bytes need no folding.
bool SameFontName(const std::string& A, const std::string& B) { return A == B || SameText(A, B); }

}  // namespace

int HTMLPageNumberOf(const std::string& FileName, const std::string& Candidate) {
    const std::string base = AbsolutePath(FileName).string(), name = AbsolutePath(Candidate).string();
    const std::string ext = ExtractFileExt(base);
    const std::size_t stem = base.size() - ext.size();
    // A page name is at least two characters longer than the base name. Testing the length first
    // also keeps the subtraction that cuts out the number below from wrapping around.
    if (name.size() < base.size() + 2 || name.compare(0, stem, base, 0, stem) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return 0;
    std::string_view number(name.data() + stem, name.size() - stem - ext.size());
    // "01" ... "09", then "10", "11" ... without leading zeros.
    if (!AllDigits(number) || number.size() > 9) return 0;
    // A leading zero is valid only in "01" to "09", because larger numbers are written without
    // padding. The limit of nine digits above keeps every other number within an int.
    if (number[0] == '0') return number.size() == 2 && number[1] != '0' ? number[1] - '0' : 0;
    int n = 0;
    std::from_chars(number.data(), number.data() + number.size(), n);
    return n >= 10 ? n : 0;
}

// ---- TTableOptions ---------------------------------------------------------------------------

// Copies every published property (the table is in the order the values are copied).
void TTableOptions::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

const TPropertyTable& TTableOptions::PublishedProperties() const {
    // Built on the first call and then shared by all instances. The initialization of a function's
    // static variable is thread-safe in C++, and nothing changes the table afterwards.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TTableOptions;
        // A value equal to its declared default is left out of a form file, so these defaults have
        // to agree with what a new object holds. The colours without a declared default are
        // compared with those of a new component instead. Changing the order here changes both the
        // order of copying in Assign and the order of the lines in form files.
        TPropertyBuilder<O>(t)
            .Integer("Border", &O::Border, &O::SetBorder, 1)
            .Integer("CellPadding", &O::CellPadding, &O::SetCellPadding, 4)
            .Integer("CellSpacing", &O::CellSpacing, &O::SetCellSpacing, 1)
            .Strings("AdvancedAttributes", [](O& o) { return o.AdvancedAttributes(); })
            .Color("HeadersRowBgColor", &O::HeadersRowBgColor, &O::SetHeadersRowBgColor)
            .Color("HeadersRowFontColor", &O::HeadersRowFontColor, &O::SetHeadersRowFontColor)
            .Color("TableBgColor", &O::TableBgColor, &O::SetTableBgColor)
            .Color("TableFontColor", &O::TableFontColor, &O::SetTableFontColor)
            .Color("OddRowBgColor", &O::OddRowBgColor, &O::SetOddRowBgColor)
            .Color("BorderColor", &O::BorderColor, &O::SetBorderColor, clWhite);
        return t;
    }();
    return table;
}

// ---- THTMLOptions ----------------------------------------------------------------------------

THTMLOptions::THTMLOptions() {
    FTextFont.SetName("Arial");
    FTextFont.SetColor(RhtClassic.TextColor);
}

// Copies every published property (the table is in the order the values are copied).
void THTMLOptions::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

const TPropertyTable& THTMLOptions::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = THTMLOptions;
        // TextFont is given without a setter: the options own the font, and its properties are
        // changed in place. DefaultOptions is declared with doFontSize set, so by default
        // BuildStyleRules writes a font family but leaves the size to the browser.
        TPropertyBuilder<O>(t)
            .Color("BackgroundColor", &O::BackgroundColor, &O::SetBackgroundColor)
            .String("BackgroundFileName", &O::BackgroundFileName, &O::SetBackgroundFileName)
            .Color("LinkColor", &O::LinkColor, &O::SetLinkColor)
            .Color("VLinkColor", &O::VLinkColor, &O::SetVLinkColor)
            .Color("ALinkColor", &O::ALinkColor, &O::SetALinkColor)
            .Object("TextFont", "TFont", [](O& o) -> TPersistent* { return o.TextFont(); })
            .Strings("AdvancedAttributes", [](O& o) { return o.AdvancedAttributes(); })
            .Set("DefaultOptions", &O::DefaultOptions, &O::SetDefaultOptions,
                 TDefaultOptions{TDefaultOption::doFontSize});
        return t;
    }();
    return table;
}

// ---- TMzHTMLExport ---------------------------------------------------------------------------

TMzHTMLExport::TMzHTMLExport(TComponent* AOwner)
    : TMzExport(AOwner),
      FTableOptions(std::make_unique<TTableOptions>()),
      FHTMLOptions(std::make_unique<THTMLOptions>()),
      FColumnsAllign(std::make_unique<TStringList>()) {
    Header()->Add("<br>");
    Footer()->Add("<br>");
    TSpecialCharacters special;
    for (unsigned char c : {'"', '&', '<', '>'}) special.set(c);
    SetSpecialCharacters(special);
    SetHTMLTemplate(THTMLTemplate::htClassic);
}

TMzHTMLExport::~TMzHTMLExport() = default;

void TMzHTMLExport::SetHTMLTemplate(THTMLTemplate Value) {
    // Setting the template that is already current does nothing, so colours changed by hand since
    // then are kept and not reset.
    if (Value == FHTMLTemplate) return;
    FHTMLTemplate = Value;
    const RHTMLTemplate* r = TemplateRecord(Value);
    // A value without a record changes only the property and leaves the present look as it is.
    // With a record, colours and font name are overwritten, but not the font's size and style nor
    // BorderColor.
    if (!r) return;
    THTMLOptions& h = *FHTMLOptions;
    h.SetBackgroundColor(r->BackgroundColor);
    h.SetLinkColor(r->LinkColor);
    h.SetVLinkColor(r->VLinkColor);
    h.SetALinkColor(r->ALinkColor);
    h.TextFont()->SetColor(r->TextColor);
    h.TextFont()->SetName(std::string(r->FontName));
    TTableOptions& t = *FTableOptions;
    t.SetHeadersRowBgColor(r->HeadersRowBgColor);
    t.SetHeadersRowFontColor(r->HeadersRowFontColor);
    t.SetTableBgColor(r->TableBgColor);
    t.SetTableFontColor(r->TableFontColor);
    t.SetOddRowBgColor(r->OddRowBgColor);
}

namespace {
constexpr const char* SecHTML = "HTML options";
constexpr const char* SecTable = "Table options";
}  // namespace

void TMzHTMLExport::LoadTemplateFromFile(const std::string& FileName) {
    TIniFile ini(FileName);
    THTMLOptions& h = *FHTMLOptions;
    TTableOptions& t = *FTableOptions;
    // Each read passes the current value as its default, so a file with only some of the keys
    // changes only those. HTMLTemplate is not touched, and it may name a template whose colours
    // are no longer in use.
    h.SetBackgroundColor(ini.ReadInteger(SecHTML, "Background-color", h.BackgroundColor()));
    h.TextFont()->SetColor(ini.ReadInteger(SecHTML, "Font-color", h.TextFont()->Color()));
    h.TextFont()->SetName(ini.ReadString(SecHTML, "Font-family", h.TextFont()->Name()));
    h.SetLinkColor(ini.ReadInteger(SecHTML, "LinkColor", h.LinkColor()));
    h.SetVLinkColor(ini.ReadInteger(SecHTML, "VLinkColor", h.VLinkColor()));
    h.SetALinkColor(ini.ReadInteger(SecHTML, "ALinkColor", h.ALinkColor()));
    t.SetHeadersRowBgColor(ini.ReadInteger(SecTable, "Header-bgcolor", t.HeadersRowBgColor()));
    t.SetHeadersRowFontColor(ini.ReadInteger(SecTable, "Header-color", t.HeadersRowFontColor()));
    t.SetTableFontColor(ini.ReadInteger(SecTable, "Table-color", t.TableFontColor()));
    // The even rows have no colour property of their own: their key fills TableBgColor, which
    // WriteRow takes as the background of every row that is not odd.
    t.SetTableBgColor(ini.ReadInteger(SecTable, "Even_row-bgcolor", t.TableBgColor()));
    t.SetOddRowBgColor(ini.ReadInteger(SecTable, "Odd_row-bgcolor", t.OddRowBgColor()));
    t.SetBorderColor(ini.ReadInteger(SecTable, "Border-color", t.BorderColor()));
}

void TMzHTMLExport::SaveTemplateToFile(const std::string& FileName) const {
    THexIniFile ini(FileName);
    const THTMLOptions& h = *FHTMLOptions;
    const TTableOptions& t = *FTableOptions;
    // Sections and keys have to stay the same as in LoadTemplateFromFile. A key renamed on one
    // side only would silently fall back to the current value when it is read.
    ini.WriteHex(SecHTML, "Background-color", h.BackgroundColor());
    ini.WriteHex(SecHTML, "Font-color", h.TextFont()->Color());
    ini.WriteString(SecHTML, "Font-family", h.TextFont()->Name());
    ini.WriteHex(SecHTML, "LinkColor", h.LinkColor());
    ini.WriteHex(SecHTML, "VLinkColor", h.VLinkColor());
    ini.WriteHex(SecHTML, "ALinkColor", h.ALinkColor());
    ini.WriteHex(SecTable, "Header-bgcolor", t.HeadersRowBgColor());
    ini.WriteHex(SecTable, "Header-color", t.HeadersRowFontColor());
    ini.WriteHex(SecTable, "Table-color", t.TableFontColor());
    ini.WriteHex(SecTable, "Even_row-bgcolor", t.TableBgColor());
    ini.WriteHex(SecTable, "Odd_row-bgcolor", t.OddRowBgColor());
    ini.WriteHex(SecTable, "Border-color", t.BorderColor());
}

std::string TMzHTMLExport::NormalString(const std::string& S) const { return HtmlText(S); }

void TMzHTMLExport::AppendNormalString(std::string& Out, std::string_view S) const { AppendHtmlText(Out, S); }

// The third form of the same escaping, for text that already stands in the row buffer.
// NormalString, AppendNormalString and this one have to give the same bytes, or a cell's text
// would depend on the way it was made.
TMzExport::TInPlaceEscaper TMzHTMLExport::InPlaceEscaper() const { return HtmlTextInPlace; }

// Align, AFont and Background go in with the cell's normal look and come out as the handler wants
// them; without a handler they stay unchanged.
void TMzHTMLExport::GetHTMLCellParams(TField* Field, TAlign& Align, TFont* AFont, TColor& Background) {
    if (OnGetHTMLCellParams) OnGetHTMLCellParams(this, Field, Align, AFont, Background);
}

void TMzHTMLExport::BuildAlignments() {
    TDataSet* ds = Dataset();
    // The list holds one entry per field of the data set, in field order, and not per exported
    // column. PrepareExport therefore looks entries up by the field's Index.
    FAlignments.Clear();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        TAlign a = TAlign::alNone;
        if (dynamic_cast<TNumericField*>(f))
            a = TAlign::alRight;
        else if (FBoolAsCheckBox && dynamic_cast<TBooleanField*>(f))
            a = TAlign::alCenter;
        FAlignments.AddValue(static_cast<std::int32_t>(a));
    }
    std::string name, word;
    for (const auto& line : *FColumnsAllign) {
        // A line has the form Name=Word, such as "Total=C". Lines that do not split or carry an
        // unknown word are skipped and leave the alignment chosen by field type. The word may be
        // in any letter case.
        if (!SplitNameValue(line, name, word)) continue;
        word = UpperCase(word);
        TAlign a;
        if (word == "L" || word == "LEFT" || word == "ALLEFT")
            a = TAlign::alLeft;
        else if (word == "R" || word == "RIGHT" || word == "ALRIGHT")
            a = TAlign::alRight;
        else if (word == "C" || word == "CENTER" || word == "ALCENTER")
            a = TAlign::alCenter;
        else
            continue;
        // The search does not stop at the first match, so fields that share a display name all get
        // the alignment. When several lines name the same field, the last one wins.
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (SameNameAscii(name, ds->Fields(i)->DisplayName()))
                FAlignments.SetValue(i, static_cast<std::int32_t>(a));
    }
}

// Collects the style sheet as lines without line ends, because the internal block and the external
// file add their own. The rules are fixed here for the whole run, so options changed while rows
// are written do not reach them.
void TMzHTMLExport::BuildStyleRules() {
    const THTMLOptions& h = *FHTMLOptions;
    const TTableOptions& t = *FTableOptions;
    const TFont& font = *h.TextFont();
    auto& r = FStyleRules;
    r.clear();
    auto fontLines = [&](std::size_t indent) {
        // An option in the set means that the browser's default applies, so its line is left out.
        if (!h.DefaultOptions().Contains(TDefaultOption::doFontName))
            r.push_back(std::string(indent, ' ') + "font-family: " + font.Name() + ";");
        if (!h.DefaultOptions().Contains(TDefaultOption::doFontSize)) {
            std::string line(indent, ' ');
            line += "font-size: ";
            AppendInt(line, font.Size());
            r.push_back(line + "pt;");
        }
    };
    // The rule stays open across the next pushes and is closed by the separate "  }" line, so that
    // the font and image lines fall inside it.
    r.push_back("  BODY { background: " + HTMLColorText(h.BackgroundColor()) +
                "; color: " + HTMLColorText(font.Color()) + ";");
    fontLines(9);
    if (!h.BackgroundFileName().empty())
        r.push_back("background-image: url(" + CssString(h.BackgroundFileName()) + ")");
    r.push_back("  }");
    r.push_back("  A:link { color: " + HTMLColorText(h.LinkColor()) + " }");
    r.push_back("  A:visited { color: " + HTMLColorText(h.VLinkColor()) + " }");
    r.push_back("  A:active { color: " + HTMLColorText(h.ALinkColor()) + " }");
    // The class is written under the same condition as the caption row that uses it in OpenPage.
    if (ColHeaders()) {
        r.push_back("  .ThRows { background-color: " + HTMLColorText(t.HeadersRowBgColor()) +
                    ";  color: " + HTMLColorText(t.HeadersRowFontColor()) + ";");
        r.push_back(std::string(12, ' ') + "font-weight: bold; text-align: center;");
        fontLines(12);
        r.push_back("  }");
    }
    r.push_back("  .TrRows { background-color: " + HTMLColorText(t.TableBgColor()) +
                ";  color: " + HTMLColorText(t.TableFontColor()) + ";");
    fontLines(12);
    r.push_back("  }");
    // Odd rows have their own background but share the font colour with the other rows.
    r.push_back("  .TrOdd  { background-color: " + HTMLColorText(t.OddRowBgColor()) +
                ";  color: " + HTMLColorText(t.TableFontColor()) + ";");
    fontLines(12);
    r.push_back("  }");
    if (WrapperOn()) r.push_back("  .TrBC { background-color: " + HTMLColorText(t.BorderColor()) + " }");
}

void TMzHTMLExport::CheckStyleSheetName() const {
    if (FUsingCSS != TUsingCSS::usExternal) return;
    // Works out the name without storing it, since this is only a test; WriteStyleSheet derives it
    // in the same way. With FileName "out.html" and no CSSFileName it is "out.css".
    const std::string css = FCSSFileName.empty() ? ChangeFileExt(FileName(), ".css") : FCSSFileName;
    auto refuse = [&](const std::string& What) {
        throw Exception("The style sheet file \"" + css + "\" is " + What + "; set CSSFileName to another name");
    };
    // FileName itself is written only as the single page or as the index. With numbered pages and
    // no index the name is free, and the sheet may have it.
    if ((FMaxRecords == 0 || FGenerateIndex) && SameFile(css, FileName()))
        refuse(FMaxRecords == 0 ? "the page file" : "the index page");
    // With FileName "out.html", a sheet named "out02.html" is refused as the file of page 2, even
    // if the run would turn out to have only one page: the number of records is not known at this
    // point.
    if (FMaxRecords > 0)
        if (int page = HTMLPageNumberOf(FileName(), css)) refuse("the file of page " + std::to_string(page));
}

void TMzHTMLExport::WriteStyleSheet() {
    // The derived name is stored in the property because WriteStyle reads it from there for the
    // link in every page.
    if (FCSSFileName.empty()) SetCSSFileName(ChangeFileExt(FileName(), ".css"));
    TTextWriter css(FFiles->Add(FCSSFileName));
    for (const auto& rule : FStyleRules) css.WriteLn(rule);
    css.Close();
    // Keeps later pages of the same run from writing the sheet again; PrepareExport clears it for
    // the next run.
    FCSSWritten = true;
}

// PageFile is the final name of the page, not that of the staged file, because the link has to
// work from where the page ends up. For an external sheet FCSSFileName has to be set already,
// which OpenPage ensures by writing the sheet first.
void TMzHTMLExport::WriteStyle(THTML& Page, const std::string& PageFile) {
    std::string s;
    if (FUsingCSS == TUsingCSS::usInternal) {
        s += " <Style type=\"text/css\">\r\n";
        for (const auto& rule : FStyleRules) (s += rule) += CRLF;
        s += " </Style>\r\n";
    } else {
        s += " <link rel=\"stylesheet\" type=\"text/css\" href=\"";
        AppendHtmlEscaped(s, RelativeHref(PageFile, FCSSFileName));
        s += "\">\r\n";
    }
    Page.StrWrite(s);
}

void TMzHTMLExport::OpenPage() {
    FPage.reset();
    // The sheet is staged before the first page, so that it is renamed into place first.
    if (FUsingCSS == TUsingCSS::usExternal && !FCSSWritten) WriteStyleSheet();
    ++FPageCount;
    // With MaxRecords the first page is already numbered ("out01.html"), which leaves the plain
    // name to the index.
    FPageFileName = FMaxRecords > 0 ? HTMLPageFileName(FileName(), FPageCount) : FileName();
    FPage = std::make_unique<THTML>(FFiles->Add(FPageFileName));
    THTML& p = *FPage;
    p.StartHTML();
    p.StartHEAD();
    std::string s = HTMLCharsetLine;
    s += "\r\n <Title>";
    AppendHtmlEscaped(s, Title());
    s += "</Title>";
    p.StrWriteln(s);
    WriteStyle(p, FPageFileName);
    p.EndHEAD();

    s = "<BODY" + ExtraAttributes(*FHTMLOptions->AdvancedAttributes()) + ">\r\n";
    // Header lines are markup and go out as they are, whereas the title above and the captions
    // below are text and are escaped.
    for (const auto& line : *Header()) (s += line) += CRLF;
    // The outer table's background serves as the border colour. ClosePage has to close it under
    // the same condition.
    if (WrapperOn()) s += "<Table cellspacing=0 cellpadding=0 class=\"TrBC\">\r\n<tr><td>\r\n";
    const TTableOptions& t = *FTableOptions;
    s += "<Table Border=\"";
    AppendInt(s, t.Border());
    s += "\" Cellpadding=\"";
    AppendInt(s, t.CellPadding());
    s += "\" Cellspacing=\"";
    AppendInt(s, t.CellSpacing());
    s += "\"" + ExtraAttributes(*t.AdvancedAttributes()) + ">\r\n";
    if (ColHeaders()) {
        s += "  <tr>\r\n";
        for (TField* f : RunFields()) {
            s += "    <td class=\"ThRows\">";
            // Captions are indexed by the field's position in the data set, so they stay with
            // their fields when only some of them are exported or their order differs.
            AppendHtmlText(s, FieldCaptions()[f->Index()]);
            s += "</td>\r\n";
        }
        s += "  </tr>\r\n";
    }
    p.StrWrite(s);
    // Every page begins with an odd row, whatever the last row of the page before was.
    FOdd = true;
}

// Adds a style attribute with only what differs from the row's background and the text font; the
// rest comes from the row's class. A cell with background 0xFFFF00 in HTML order and bold type
// gets style="background-color: #FFFF00; font-weight: bold".
void TMzHTMLExport::AppendCellStyle(std::string& Row, TColor Background, TColor Reference) {
    const TFont& textFont = *FHTMLOptions->TextFont();
    std::string& style = FStyle;
    style.clear();
    if (Background != Reference) style += "background-color: " + HTMLColorText(Background) + "; ";
    if (!SameFontName(FCellFont.Name(), textFont.Name())) style += "font-family: " + FCellFont.Name() + "; ";
    if (FCellFont.Size() != textFont.Size()) {
        style += "font-size: ";
        AppendInt(style, FCellFont.Size());
        style += "pt; ";
    }
    if (FCellFont.Color() != textFont.Color()) style += "color: " + HTMLColorText(FCellFont.Color()) + "; ";
    auto styleItem = [&](TFontStyle fs, const char* on, const char* off) {
        // A font style has to be written in both directions: switched on when only the cell has
        // it, and switched off when only the page font has it.
        bool cell = FCellFont.Style().Contains(fs), page = textFont.Style().Contains(fs);
        if (cell && !page)
            style += on;
        else if (page && !cell)
            style += off;
    };
    styleItem(TFontStyle::fsBold, "font-weight: bold; ", "font-weight: normal; ");
    styleItem(TFontStyle::fsItalic, "font-style: italic; ", "font-style: normal; ");
    styleItem(TFontStyle::fsUnderline, "text-decoration: underline; ", "text-decoration: none; ");
    // This can happen although the font counts as changed: WriteRow compares font names exactly,
    // but here letter case is ignored, so "ARIAL" in place of "Arial" adds nothing.
    if (style.empty()) return;
    // Each item ends in "; ", and the last separator is cut off.
    style.resize(style.size() - 2);
    Row += " style=\"";
    // Font names come from options or from the handler and may contain quotes, which would
    // otherwise end the attribute.
    AppendHtmlEscaped(Row, style);
    Row += '"';
}

namespace {
// The opening tag of a cell that keeps the row's look: its class and its alignment.
std::string PlainCellOpen(bool Odd, TAlign Align) {
    std::string s = Odd ? "    <td class=\"TrOdd\"" : "    <td class=\"TrRows\"";
    auto ai = static_cast<std::size_t>(Align);
    if (ai < std::size(AlignWords)) s += AlignWords[ai];
    return s += '>';
}
}  // namespace

void TMzHTMLExport::WriteRow() {
    std::string& row = FRow;
    // The quick way: without a handler, cells of a column differ only in their text, so the
    // prepared tags are copied around it. The handler is tested for each row, so one that is set
    // during the run takes effect from the next row.
    if (FPlainCells && !OnGetHTMLCellParams) {
        const std::vector<std::string>& tags = FCellTags[FOdd ? 1 : 0];
        row.assign(tags[0]);
        AppendCells(
            row, [](std::size_t, TField*) {},
            [&](std::size_t i, TField*, std::size_t text) {
                // Here text is the length of the row before the cell's text was added; an
                // unchanged length means an empty cell, which gets a blank so that it is not left
                // without content.
                if (row.size() == text) row += std::string_view("&nbsp");
                // Entry i + 1 closes cell i and opens the next one, or ends the row after the last
                // cell.
                row += tags[i + 1];
            });
        FPage->StrWrite(row);
        FOdd = !FOdd;
        return;
    }
    row.assign("  <tr>\r\n");
    auto close = [&](std::size_t, TField*, std::size_t text) {
        if (row.size() == text) row += std::string_view("&nbsp");
        row += std::string_view("</td>\r\n");
    };
    const TFont& textFont = *FHTMLOptions->TextFont();
    const TTableOptions& t = *FTableOptions;
    const TColor reference = FOdd ? t.OddRowBgColor() : t.TableBgColor();
    const std::string_view cellOpen = FOdd ? "    <td class=\"TrOdd\"" : "    <td class=\"TrRows\"";
    // The cell's look comes first: the handler of GetHTMLCellParams sees each cell
    // before its text is made.
    auto look = [&](std::size_t i, TField* f) {
        // The cell font starts as a copy of the text font; it is copied again only when
        // the previous cell left it different (this runs for every cell).
        if (FCellFontChanged) {
            FCellFont.SetName(textFont.Name());
            FCellFont.SetSize(textFont.Size());
            FCellFont.SetStyle(textFont.Style());
            FCellFont.SetColor(textFont.Color());
        }
        // Alignment and background are copied for each cell, so what a handler does to one cell
        // does not carry over to the next.
        TAlign align = FColumns[i].Align;
        TColor background = reference;
        GetHTMLCellParams(f, align, &FCellFont, background);
        // Tells the next cell whether the font has to be copied again, and this cell whether a
        // style is needed at all. The name comes last because comparing texts costs more than
        // comparing the other values.
        FCellFontChanged = !(FCellFont.Size() == textFont.Size() && FCellFont.Color() == textFont.Color() &&
                             FCellFont.Style() == textFont.Style() && FCellFont.Name() == textFont.Name());

        row += cellOpen;
        auto ai = static_cast<std::size_t>(align);
        if (ai < std::size(AlignWords)) row += AlignWords[ai];
        if (FCellFontChanged || background != reference) AppendCellStyle(row, background, reference);
        row += '>';
    };
    AppendCells(row, look, close);
    row += std::string_view("  </tr>\r\n");
    FPage->StrWrite(row);
    FOdd = !FOdd;
}

void TMzHTMLExport::ClosePage() {
    if (!FPage) return;
    // The page is taken out of FPage before anything is written. If writing fails, a later call
    // finds no page and does not write the ending twice; the same test makes a call without an
    // open page harmless.
    std::unique_ptr<THTML> page = std::move(FPage);
    std::string s = "</Table>\r\n";
    if (WrapperOn()) s += "</td></tr>\r\n</Table>\r\n";
    for (const auto& line : *Footer()) (s += line) += CRLF;
    s += "</BODY>\r\n";
    page->StrWrite(s);
    page->EndHTML();
    page->Close();
}

void TMzHTMLExport::WriteIndex() {
    const std::string& name = FileName();
    THTML index(FFiles->Add(name));
    index.StartHTML();
    index.StartHEAD();
    index.StrWriteln(HTMLCharsetLine);
    // An external sheet exists by now, since WriteClosing opens at least one page before it comes
    // here.
    WriteStyle(index, name);
    index.EndHEAD();
    index.StrWriteln("<BODY" + ExtraAttributes(*FHTMLOptions->AdvancedAttributes()) + ">");
    index.StartUI();
    std::string s;
    for (int k = 1; k <= FPageCount; ++k) {
        std::string page = HTMLPageFileName(name, k);
        index.LI();
        s.assign("<a href=\"");
        // The link is relative to the index, while the visible text below is the page name as
        // built from FileName, with any directory part.
        AppendHtmlEscaped(s, RelativeHref(name, page));
        s += "\">";
        AppendHtmlEscaped(s, page);
        s += "</a>";
        index.StrWriteln(s);
    }
    index.EndUI();
    index.StrWriteln("</BODY>");
    index.EndHTML();
    index.Close();
}

void TMzHTMLExport::Abort() {
    // The open page gets its ending before the base class stops the run, so that a stopped export
    // still leaves complete pages.
    ClosePage();
    TMzExport::Abort();
}

TCellOrder TMzHTMLExport::CellOrder(std::size_t, const TField* Field) const {
    // A Boolean shown as a check box keeps its word as it is, unescaped and without the event.
    if (FBoolAsCheckBox && dynamic_cast<const TBooleanField*>(Field)) return TCellOrder::coData;
    return TCellOrder::coEventThenNormal;
}

void TMzHTMLExport::PrepareExport() {
    // Comes before any state is changed, so a refused style sheet name leaves the object as it
    // was.
    CheckStyleSheetName();
    FPage.reset();
    FPageCount = 0;
    FRecordCount = 0;
    FCSSWritten = false;
    BuildAlignments();
    BuildStyleRules();
    // Forces the first cell to copy the text font, since the cell font may still hold what an
    // earlier run left in it.
    FCellFontChanged = true;
    FColumns.clear();
    for (TField* f : RunFields()) FColumns.push_back({f, static_cast<TAlign>(FAlignments.GetValue(f->Index()))});
    // Prepared tags are used only for exactly this class. A derived class may give its cells
    // another look in GetHTMLCellParams, and then that method has to be called for every cell.
    FPlainCells = typeid(*this) == typeid(TMzHTMLExport);
    for (int odd = 0; odd < 2; ++odd) {
        std::vector<std::string>& tags = FCellTags[odd];
        // For n columns the list ends up with n + 1 pieces. With two columns they are: row start
        // and first opening tag; first closing tag and second opening tag; second closing tag and
        // row end. Without columns a single piece holds the start and the end of the row.
        tags.assign(1, "  <tr>\r\n");
        for (const TColumn& c : FColumns) {
            tags.back() += PlainCellOpen(odd != 0, c.Align);
            tags.push_back("</td>\r\n");
        }
        tags.back() += "  </tr>\r\n";
    }
    // The rows start at the first record; the stop request is looked at after the move.
    SetPasses({{.Rewind = true, .Next = TNextRecord::nrBeforeStop}});
    FOdd = true;
}

// The files of the run are staged in FFiles: the export's own set, renamed into place
// when the run ends (also after a stop: its pages are complete), or the caller's.
void TMzHTMLExport::OpenOutput() {
    if (FOutputFiles) {
        FFiles = FOutputFiles;
    } else {
        FOwnFiles = std::make_unique<TOutputFiles>();
        FFiles = FOwnFiles.get();
    }
}

void TMzHTMLExport::CloseOutput() {
    // A set of files that belongs to the caller is not committed here; when its files take their
    // final names is the caller's decision.
    if (FOwnFiles) FOwnFiles->Commit();
}

// The page stream and the rules of this export are released on every way out.
void TMzHTMLExport::ReleaseOutput() noexcept {
    // The file set itself is not released here: Execute still needs it to keep the partial files
    // of a failed run, and drops it afterwards.
    FPage.reset();
    FColumns.clear();
    FStyleRules.clear();
    FCellTags[0].clear();
    FCellTags[1].clear();
}

// With the caller's set of files the final names are the caller's to open or print.
void TMzHTMLExport::TryShowFile() {
    if (!FOutputFiles) TMzExport::TryShowFile();
}

void TMzHTMLExport::ExportRecord(std::size_t) {
    ++FRecordCount;
    // A page opens only when a record for it has arrived. With MaxRecords = 100 that is at records
    // 1, 101 and 201, so exactly 200 records give two pages and no empty third one. With 0 only
    // the first record opens a page, and the test before the remainder avoids a division by zero.
    if (FRecordCount == 1 || (FMaxRecords > 0 && (FRecordCount - 1) % FMaxRecords == 0)) OpenPage();
    WriteRow();
}

void TMzHTMLExport::AfterRecord(std::size_t) {
    // Closes the page after records 100, 200 and so on when MaxRecords is 100; a last page with
    // fewer rows is left to WriteClosing.
    if (FMaxRecords > 0 && FRecordCount % FMaxRecords == 0) ClosePage();
}

void TMzHTMLExport::WriteClosing() {
    // No records: one page with the caption row and an empty table all the same.
    if (FRecordCount == 0) OpenPage();
    // Does nothing when the last record has just filled its page and AfterRecord has closed it.
    ClosePage();
    if (FMaxRecords > 0 && FGenerateIndex) WriteIndex();
}

bool TMzHTMLExport::Execute() {
    // Declared outside the try block, so its destructor runs after the handler below has finished
    // with the file set, and on success as well. FFiles is cleared too, because it may point into
    // the set that has just been destroyed.
    struct Drop {
        TMzHTMLExport& E;
        ~Drop() {
            E.FOwnFiles.reset();
            E.FFiles = nullptr;
        }
    } drop{*this};
    try {
        return RunExport();
    } catch (...) {
        // A failed run replaces nothing: what it wrote is kept as TARGET.partial, and a
        // file error names the target rather than the staged file.
        if (!FOwnFiles) throw;
        FOwnFiles->KeepPartial();
        // Works on the exception being handled, so it belongs inside this handler, after the
        // partial files have been kept.
        FOwnFiles->RethrowForTargets();
    }
}

// ---- published properties ------------------------------------------------------------------

const TPropertyTable& TMzHTMLExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using H = TMzHTMLExport;
        // The events are listed with their types only, as form files do not write them. The
        // properties shared with other exports are added by the helper calls that follow, whose
        // order also counts as table order.
        TPropertyBuilder<H>(t)
            .Enum("UsingCSS", &H::UsingCSS, &H::SetUsingCSS, TUsingCSS::usInternal)
            .Object("TableOptions", "TTableOptions", &H::TableOptions)
            .Object("HTMLOptions", "THTMLOptions", &H::HTMLOptions)
            .Enum("HTMLTemplate", &H::HTMLTemplate, &H::SetHTMLTemplate, THTMLTemplate::htClassic)
            .String("CSSFileName", &H::CSSFileName, &H::SetCSSFileName)
            .Strings("ColumnsAllign", &H::ColumnsAllign)
            .Integer("MaxRecords", &H::MaxRecords, &H::SetMaxRecords, 0)
            .Boolean("GenerateIndex", &H::GenerateIndex, &H::SetGenerateIndex, false)
            .Boolean("BoolAsCheckBox", &H::BoolAsCheckBox, &H::SetBoolAsCheckBox, false)
            .Event("OnGetHTMLCellParams", "TGetHTMLCellParams");
        AddFileNameProperty(t);
        AddDatasetProperty(t);
        AddTitleProperty(t);
        AddFooterProperty(t);
        AddHeaderProperty(t);
        AddFormatsProperty(t);
        AddCaptionsProperty(t);
        AddUserFormatsProperty(t);
        AddShowFileProperty(t);
        AddColHeadersProperty(t);
        for (const char* e : {"OnBeginExport", "OnEndExport", "OnRecordExported", "OnStopExport", "OnGetExportText"})
            AddEventProperty(t, e);
        return t;
    }();
    return table;
}

namespace {

// The registration happens while this object is initialized, before main starts, or when the
// library is loaded if it is a shared one.
const TExportKindRegistration RegisterHtml{[] {
    TExportKind k = ExportKindOf<TMzHTMLExport>({
        .Name = "html",
        .Description = "HTML page (or numbered pages with an index)",
        .Extension = ".html",
        .ExtraExtensions = {".htm"},
        .ClassName = "TMzHTMLExport",
        .AllowedExport = 3,
        .ItemText = "HTML",
        .Filter = "HTML files (*.html, *.htm)|*.html;*.htm",
        .MultiFile = true,
        .Documentation = "docs/html.md",
    });
    // Numbered pages and an external style sheet are files of their own.
    k.StreamRefusal = [](const TMzExport& e) {
        // The cast relies on this function being attached only to the kind registered for
        // TMzHTMLExport.
        const auto& h = static_cast<const TMzHTMLExport&>(e);
        if (h.MaxRecords() > 0 || h.UsingCSS() == TUsingCSS::usExternal)
            return std::string(
                "writes only one page with an internal style block to standard output; "
                "give a file name for MaxRecords or UsingCSS=usExternal");
        // An empty text means that nothing speaks against writing to standard output.
        return std::string();
    };
    return k;
}()};

}  // namespace

}  // namespace mz
