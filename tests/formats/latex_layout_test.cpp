// LaTeX document layout: whole documents byte for byte, the preambles of both versions,
// the escaper's table and the stop protocol.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/latexexport.h"
#include "platform/codepage.h"
#include "platform/properties.h"
#include "sql_support.h"

using namespace mz;
using namespace mztest;

namespace {

struct TexFixture {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzLaTeXExport Export;
    fs::path File;
    std::vector<std::string> Events;

    explicit TexFixture(std::unique_ptr<TMemoryDataSet> D, const std::string& Name = "doc.tex")
        : Data(std::move(D)), File(TestDir() / Name) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.LaTeXOptions()->SetCodePage(CP_UTF8);
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("rec " + std::to_string(n)); };
    }
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return ReadFile(File);
    }
};

std::unique_ptr<TMemoryDataSet> IdName(std::initializer_list<std::pair<int, std::string>> Rows) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    for (auto& [id, name] : Rows) ds->AppendRecord({std::int64_t{id}, name});
    ds->Open();
    return ds;
}

const std::string Preamble2e = CrLf({"\\documentclass[a4paper]{article}", "\\usepackage[utf8]{inputenc}",
                                     "\\usepackage[english]{babel}"});
const std::string Body = CrLf({"\\begin{document}", "", "\\par\\bigskip", "\\begin{tabular}{|r|l|}", "\\hline"});
const std::string Captions = CrLf({"{\\bf ID} & {\\bf NAME}", "\\\\", "\\hline"});
const std::string End = CrLf({"\\end{tabular}", "", "\\end{document}"});

std::string Row(const std::string& Cells) { return CrLf({Cells, "\\\\", "\\hline"}); }

} // namespace

TEST(LaTeXLayout, DocumentWithCodePage1252) {
    TexFixture f(IdName({{1, "Smith"}}));
    f.Export.LaTeXOptions()->SetCodePage(1252);
    EXPECT_EQ(f.Run(), CrLf({"\\documentclass[a4paper]{article}", "\\usepackage[cp1252]{inputenc}",
                             "\\usepackage[english]{babel}", "\\begin{document}", "", "\\par\\bigskip",
                             "\\begin{tabular}{|r|l|}", "\\hline", "{\\bf ID} & {\\bf NAME}", "\\\\", "\\hline",
                             "1 & Smith", "\\\\", "\\hline", "\\end{tabular}", "", "\\end{document}"}));
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1", "end"}));
}

TEST(LaTeXLayout, UTF8TextDeclaresInputencUtf8) {
    TexFixture f(IdName({{1, "Müller"}}));
    EXPECT_EQ(f.Run(), Preamble2e + Body + Captions + Row("1 & Müller") + End);
}

TEST(LaTeXLayout, TextIsConvertedToTheDeclaredCodePage) {
    TexFixture f(IdName({{1, "Müller 山"}}));
    f.Export.LaTeXOptions()->SetCodePage(1252);
    f.Export.Header()->Add("Überschrift");
    const std::string doc = f.Run();
    EXPECT_NE(doc.find("\\usepackage[cp1252]{inputenc}\r\n"), std::string::npos);
    EXPECT_NE(doc.find("\r\n\xDC" "berschrift\r\n"), std::string::npos);
    EXPECT_NE(doc.find("\r\n1 & M\xFCller ?\r\n"), std::string::npos);

    // A code page that cannot be written fails before anything happens.
    TexFixture g(IdName({{1, "x"}}), "bad-code-page.tex");
    fs::remove(g.File);
    g.Export.LaTeXOptions()->SetCodePage(99999);
    EXPECT_THROW(g.Export.Execute(), EConvertError);
    EXPECT_TRUE(g.Events.empty());
    EXPECT_FALSE(fs::exists(g.File));
}

TEST(LaTeXLayout, PreamblesOfBothVersions) {
    struct Case {
        TLaTeXVersion Version;
        TDocumentStyle Style;
        std::string Params, Languages;
        std::vector<std::string> Preambula;
        std::string Expected;  // the lines before \begin{document}
    };
    const Case cases[] = {
        {TLaTeXVersion::LaTeX2e, TDocumentStyle::dsArticle, "", "english", {},
         CrLf({"\\documentclass{article}", "\\usepackage[utf8]{inputenc}", "\\usepackage[english]{babel}"})},
        {TLaTeXVersion::LaTeX2e, TDocumentStyle::dsBook, "11pt,twoside", "", {"\\usepackage{longtable}", "% x"},
         CrLf({"\\documentclass[11pt,twoside]{book}", "\\usepackage[utf8]{inputenc}", "\\usepackage[]{babel}",
               "\\usepackage{longtable}", "% x", ""})},
        {TLaTeXVersion::LaTeX209, TDocumentStyle::dsArticle, "", "english", {"\\usepackage{longtable}"},
         CrLf({"\\documentstyle{article}"})},
        {TLaTeXVersion::LaTeX209, TDocumentStyle::dsBook, "12pt,twocolumn", "english", {},
         CrLf({"\\documentstyle[12pt,twocolumn]{book}"})},
        // LaTeX 2e's paper sizes are no LaTeX 2.09 options.
        {TLaTeXVersion::LaTeX209, TDocumentStyle::dsArticle, "a4paper", "english", {}, CrLf({"\\documentstyle{article}"})},
        {TLaTeXVersion::LaTeX209, TDocumentStyle::dsArticle, "a4paper,12pt, landscape", "english", {},
         CrLf({"\\documentstyle[12pt]{article}"})},
    };
    for (const auto& c : cases) {
        TexFixture f(IdName({}));
        f.Export.LaTeXOptions()->SetLaTeXVersion(c.Version);
        f.Export.LaTeXOptions()->SetDocumentStyle(c.Style);
        f.Export.LaTeXOptions()->SetDocumentParams(c.Params);
        f.Export.LaTeXOptions()->SetLanguages(c.Languages);
        for (const auto& l : c.Preambula) f.Export.Preambula()->Add(l);
        const std::string doc = f.Run();
        EXPECT_EQ(doc.substr(0, doc.find("\\begin{document}")), c.Expected) << c.Params;
    }
}

TEST(LaTeXLayout, RussianAddsTheRusLine) {
    TexFixture f(IdName({}));
    f.Export.LaTeXOptions()->SetLanguages("english,Russian");
    const std::string doc = f.Run();
    EXPECT_NE(doc.find("\\usepackage[english,Russian]{babel}\r\n\\begin{document}\r\n\\Rus\r\n\r\n\\par\\bigskip\r\n"),
              std::string::npos);
}

TEST(LaTeXLayout, HeaderFooterCaptionsAndTheTextEvent) {
    TexFixture f(IdName({{1, "50% & more_{x}"}, {2, "a\\b"}}));
    f.Export.Header()->Add("\\section*{Report} 100%");
    f.Export.Footer()->Add("\\vfill $x^2$");
    f.Export.Captions()->Add("NAME=Name & title");
    f.Export.OnGetExportText = [](TObject*, TField* field, std::string& text) {
        if (field->FieldName() == "ID" && text == "2") text = "\\textbf{2}";
    };
    EXPECT_EQ(f.Run(), Preamble2e + CrLf({"\\begin{document}", "", "\\section*{Report} 100%", "\\par\\bigskip",
                                         "\\begin{tabular}{|r|l|}", "\\hline"}) +
                           Row("{\\bf ID} & {\\bf Name \\& title}") + Row("1 & 50\\% \\& more\\_\\{x\\}") +
                           Row("\\textbf{2} & a\\textbackslash{}b") +
                           CrLf({"\\end{tabular}", "", "\\vfill $x^2$", "\\end{document}"}));
}

TEST(LaTeXLayout, WithoutCaptionRowOrFields) {
    TexFixture f(IdName({{1, "x"}}));
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Preamble2e + Body + Row("1 & x") + End);

    // A tabular needs one column: a table of no fields gets an empty one.
    f.Export.ExportedFields()->Add("nothing");
    EXPECT_EQ(f.Run(), Preamble2e + CrLf({"\\begin{document}", "", "\\par\\bigskip", "\\begin{tabular}{|l|}", "\\hline"}) +
                           Row("") + End);
}

TEST(LaTeXLayout, StopInTheFirstRecordClosesTheDocument) {
    TexFixture f(IdName({{1, "a"}, {2, "b"}}));
    f.Export.Footer()->Add("footer");
    f.Export.OnRecordExported = [&](TObject*, int n) {
        f.Events.push_back("rec " + std::to_string(n));
        f.Export.Stop();
    };
    EXPECT_EQ(f.Run(), Preamble2e + Body + Captions + Row("1 & a") + CrLf({"\\hline", "\\end{tabular}", "", "\\end{document}"}));
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1", "stop"}));
    EXPECT_FALSE(f.Export.StopRequested());
}

// ---- escaper and options --------------------------------------------------------------------

TEST(LaTeXEscaper, SpecialCharacters) {
    struct Case {
        std::string In, Out;
    };
    const Case cases[] = {
        {"#", "\\#"},
        {"$", "\\$"},
        {"%", "\\%"},
        {"&", "\\&"},
        {"_", "\\_"},
        {"{", "\\{"},
        {"}", "\\}"},
        {"\\", "\\textbackslash{}"},
        {"\\foo", "\\textbackslash{}foo"},
        {"^x", "\\textasciicircum{}x"},
        {"~y", "\\textasciitilde{}y"},
        {"<", "\\textless{}"},
        {">", "\\textgreater{}"},
        {"<<a>>", "\\textless{}\\textless{}a\\textgreater{}\\textgreater{}"},
        {"|", "\\textbar{}"},
        {"\"5\"", "\\char34{}5\\char34{}"},
        {"a--b", "a-{}-b"},
        {"---", "-{}-{}-"},
        {"''", "'{}'"},
        {"``", "`{}`"},
        {",,", ",{},"},
        {"?`", "?{}`"},
        {"!`", "!{}`"},
        {"a-b 'x' `y`", "a-b 'x' `y`"},
        {"line\r\nbreak\ttab\x01", "line  break tab "},
        {"plain text 123.45", "plain text 123.45"},
        {"Müller €", "Müller €"},
        {"Ελλάδα 山", "?????? ?"},
        {"bad \xff byte", "bad ? byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(LaTeXEscape(c.In), c.Out) << c.In;
    // With preamble lines of the application's, every UTF-8 character is written.
    EXPECT_EQ(LaTeXEscape("Ελλάδα 山", TLaTeXVersion::LaTeX2e, false), "Ελλάδα 山");
}

TEST(LaTeXEscaper, LaTeX209WritesAccentCommands) {
    struct Case {
        std::string In, Out;
    };
    const Case cases[] = {
        {"é", "\\'{e}"},
        {"Müller", "M\\\"{u}ller"},
        {"naïve", "na\\\"{\\i}ve"},
        {"Straße", "Stra\\ss{}e"},
        {"Ærø", "\\AE{}r\\o{}"},
        {"Ångström", "\\AA{}ngstr\\\"{o}m"},
        {"Łódź", "\\L{}\\'{o}d\\'{z}"},
        {"Çà", "\\c{C}\\`{a}"},
        {"ů", "{\\accent23 u}"},
        {"ệ", "\\^{\\d{e}}"},
        {"£5 §3 ©", "\\pounds{}5 \\S{}3 \\copyright{}"},
        {"a–b—c", "a--b---c"},
        {"-–", "-{}--"},
        {"“q”", "``q''"},
        {"Ελλάδα 山", "?????? ?"},
        {"50% & x", "50\\% \\& x"},
    };
    for (const auto& c : cases) EXPECT_EQ(LaTeXEscape(c.In, TLaTeXVersion::LaTeX209), c.Out) << c.In;
}

TEST(LaTeXOptions, CodePageDefaultsAndAssign) {
    SetSystemCodePage(1250);
    TLaTeXOptions o;
    EXPECT_EQ(o.CodePage(), 1250);
    o.SetCodePage(1252);
    o.SetCodePage(0);
    EXPECT_EQ(o.CodePage(), 1250);
    o.SetCodePage(-7);
    EXPECT_EQ(o.CodePage(), 1250);
    SetSystemCodePage(CP_UTF8);
    EXPECT_EQ(InputEncodingOption(65001), "utf8");
    EXPECT_EQ(InputEncodingOption(1252), "cp1252");
    EXPECT_EQ(InputEncodingOption(437), "cp437");
    EXPECT_EQ(InputEncodingOption(28591), "latin1");
    EXPECT_EQ(InputEncodingOption(28605), "latin9");

    TLaTeXOptions p;
    p.SetLaTeXVersion(TLaTeXVersion::LaTeX209);
    p.SetDocumentStyle(TDocumentStyle::dsBook);
    p.SetDocumentParams("12pt");
    p.SetCodePage(850);
    p.SetLanguages("german");
    o.Assign(&p);
    EXPECT_EQ(o.LaTeXVersion(), TLaTeXVersion::LaTeX209);
    EXPECT_EQ(o.DocumentStyle(), TDocumentStyle::dsBook);
    EXPECT_EQ(o.DocumentParams(), "12pt");
    EXPECT_EQ(o.CodePage(), 850);
    EXPECT_EQ(o.Languages(), "german");
    TStringList other;
    o.Assign(&other);  // ignored
    EXPECT_EQ(o.Languages(), "german");
}

TEST(LaTeXOptions, EveryPublishedPropertyCanBeSetByName) {
    TMzLaTeXExport e;
    SetPropertyByPath(e, "LaTeXOptions.LaTeXVersion", "LaTeX209");
    SetPropertyByPath(e, "LaTeXOptions.DocumentStyle", "dsBook");
    SetPropertyByPath(e, "LaTeXOptions.DocumentParams", "12pt");
    SetPropertyByPath(e, "LaTeXOptions.CodePage", "1252");
    SetPropertyByPath(e, "LaTeXOptions.Languages", "german");
    AppendToListProperty(e, "Preambula", "\\usepackage{longtable}");
    SetPropertyByPath(e, "ColHeaders", "False");
    SetPropertyByPath(e, "Formats.FloatFormat", "0.000");
    EXPECT_EQ(e.LaTeXOptions()->LaTeXVersion(), TLaTeXVersion::LaTeX209);
    EXPECT_EQ(e.LaTeXOptions()->DocumentStyle(), TDocumentStyle::dsBook);
    EXPECT_EQ(e.LaTeXOptions()->DocumentParams(), "12pt");
    EXPECT_EQ(e.LaTeXOptions()->CodePage(), 1252);
    EXPECT_EQ(e.LaTeXOptions()->Languages(), "german");
    EXPECT_EQ(e.Preambula()->Text(), "\\usepackage{longtable}\r\n");
    EXPECT_FALSE(e.ColHeaders());
    EXPECT_EQ(e.Formats()->FloatFormat(), "0.000");
    EXPECT_THROW(SetPropertyByPath(e, "LaTeXOptions.LaTeXVersion", "LaTeX3"), EPropertyError);

    std::vector<std::string> names;
    for (const auto& p : e.PublishedProperties().Properties()) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"About", "ExportedFields", "GoToFirstRecord", "PrintFile",
                                               "LaTeXOptions", "Preambula", "FileName", "Dataset", "UserFormats",
                                               "Formats", "Captions", "Header", "Footer", "ShowFile", "ColHeaders",
                                               "OnRecordExported", "OnBeginExport", "OnEndExport", "OnStopExport",
                                               "OnGetExportText"}));
}

TEST(LaTeXLayout, AFullDiskIsAnErrorNotASuccess) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    TexFixture f(IdName({{1, "a"}}));
    f.Export.SetFileName("/dev/full");
    EXPECT_THROW(f.Export.Execute(), EInOutError);
    EXPECT_EQ(std::count(f.Events.begin(), f.Events.end(), "end"), 0);
}
