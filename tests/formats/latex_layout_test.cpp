// LaTeX document layout: whole documents byte for byte, the preambles of both versions,
// the escaper's table and the stop protocol.
#include <gtest/gtest.h>

#include <algorithm>

#include "mzexport/formats/latexexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/formatting/codepage.h"
#include "sql_support.h"

using namespace mz;
using namespace mztest;

namespace {

// Runs one LaTeX export to a file and logs its events in order. Data comes before Export so that
// it is destroyed after it. The handlers capture this, so a fixture must not be copied or moved:
// the copy's handlers would write into the old object's Events.
struct TexFixture {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzLaTeXExport Export;
    fs::path File;
    std::vector<std::string> Events;

    explicit TexFixture(std::unique_ptr<TMemoryDataSet> D, const std::string& Name = "doc.tex")
        : Data(std::move(D)), File(TestDir() / Name) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        // UTF-8 is set explicitly, since the default code page follows the system setting. Tests
        // of other code pages call SetCodePage again before Run.
        Export.LaTeXOptions()->SetCodePage(CP_UTF8);
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("rec " + std::to_string(n)); };
    }
    // Exports and returns the file's bytes. A stopped export also counts as success here, because
    // the tests that call Stop go through this check too. EXPECT is used since ASSERT cannot stand
    // in a function that returns a value.
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return ReadFile(File);
    }
};

// Builds the two-column table behind most layouts: ID becomes an r column and NAME an l column. An
// empty list gives an open dataset without rows, enough for tests that look at the preamble alone.
std::unique_ptr<TMemoryDataSet> IdName(std::initializer_list<std::pair<int, std::string>> Rows) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    for (auto& [id, name] : Rows) ds->AppendRecord({std::int64_t{id}, name});
    ds->Open();
    return ds;
}

// The expected LaTeX 2e preamble for UTF-8 with default options. The font encodings are the one
// variable part, because that line depends on the exported text.
std::string Preamble(const std::string& FontEncodings = "T1") {
    return CrLf({"\\documentclass[a4paper]{article}", "\\usepackage[utf8]{inputenc}",
                 "\\usepackage[" + FontEncodings + "]{fontenc}", "\\usepackage[english]{babel}"});
}
const std::string Preamble2e = Preamble();
// Runs from \begin{document} to the first rule of the table. The empty line stands where header
// lines would follow, before \par\bigskip.
const std::string Body = CrLf({"\\begin{document}", "", "\\par\\bigskip", "\\begin{tabular}{|r|l|}", "\\hline"});
const std::string Captions = CrLf({"{\\bf ID} & {\\bf NAME}", "\\\\", "\\hline"});
// Has no \hline of its own, since a complete row already ends with one. A stopped document writes
// one more \hline before \end{tabular}, so its tests spell the ending out.
const std::string End = CrLf({"\\end{tabular}", "", "\\end{document}"});

// One table row as the file has it: the cells on one line, then the row end and the rule on lines
// of their own.
std::string Row(const std::string& Cells) { return CrLf({Cells, "\\\\", "\\hline"}); }

}  // namespace

// The document is spelled out in full instead of being built from Preamble, Body and Row, so a
// mistake in those helpers would show here.
TEST(LaTeXLayout, DocumentWithCodePage1252) {
    TexFixture f(IdName({{1, "Smith"}}));
    f.Export.LaTeXOptions()->SetCodePage(1252);
    EXPECT_EQ(f.Run(), CrLf({"\\documentclass[a4paper]{article}", "\\usepackage[cp1252]{inputenc}",
                             "\\usepackage[T1]{fontenc}", "\\usepackage[english]{babel}", "\\begin{document}", "",
                             "\\par\\bigskip", "\\begin{tabular}{|r|l|}", "\\hline", "{\\bf ID} & {\\bf NAME}", "\\\\",
                             "\\hline", "1 & Smith", "\\\\", "\\hline", "\\end{tabular}", "", "\\end{document}"}));
    // One event for the start, one per record and one for the end; "stop" must not appear in a
    // normal run.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1", "end"}));
}

TEST(LaTeXLayout, UTF8TextDeclaresInputencUtf8) {
    TexFixture f(IdName({{1, "Müller"}}));
    EXPECT_EQ(f.Run(), Preamble2e + Body + Captions + Row("1 & Müller") + End);
}

TEST(LaTeXLayout, TextIsConvertedToTheDeclaredCodePage) {
    // What the code page lacks is written as LaTeX's command for it (Ł, ź), or in its
    // visible form (山); Cyrillic in a Cyrillic code page keeps its bytes and its encoding.
    struct Case {
        // Value is the UTF-8 cell text and Row the bytes expected in the file. Header is a line of
        // the user's own LaTeX, converted to the code page but otherwise written as given.
        int CodePage;
        std::string Value, Encodings, Row, Header, HeaderBytes;
    };
    // Some literals are split because a hex escape takes every hex digit after it: "\xF3d" and
    // "\xDCb" would each be read as one number. In the first case ü and ó exist in 1252 and become
    // FC and F3, while Ł and ź do not and turn into commands.
    const Case cases[] = {
        {1252, "Müller Łódź 山", "T1",
         "1 & M\xFCller \\L{}\xF3"
         "d\\'{z} \\texttt{[U+5C71]}",
         "Überschrift",
         "\xDC"
         "berschrift"},
        {1252, "Жук", "T1", "1 & \\texttt{[U+0416]}\\texttt{[U+0443]}\\texttt{[U+043A]}", "Überschrift",
         "\xDC"
         "berschrift"},
        {1251, "Жук é", "T2A,T1", "1 & {\\fontencoding{T2A}\\selectfont \xC6\xF3\xEA} \\'{e}", "Жук", "\xC6\xF3\xEA"},
    };
    for (const auto& c : cases) {
        TexFixture f(IdName({{1, c.Value}}));
        f.Export.LaTeXOptions()->SetCodePage(c.CodePage);
        f.Export.Header()->Add(c.Header);
        const std::string doc = f.Run();
        EXPECT_NE(doc.find("\\usepackage[cp" + std::to_string(c.CodePage) + "]{inputenc}\r\n\\usepackage[" +
                           c.Encodings + "]{fontenc}\r\n"),
                  std::string::npos)
            << doc;
        // Header text gets no \fontencoding group: the Cyrillic header is the bare bytes C6 F3 EA
        // between line ends, while the same word in a cell is wrapped.
        EXPECT_NE(doc.find("\r\n" + c.HeaderBytes + "\r\n"), std::string::npos) << c.CodePage;
        EXPECT_NE(doc.find("\r\n" + c.Row + "\r\n"), std::string::npos) << doc;
    }

    // A code page that cannot be written fails before the file is created.
    TexFixture g(IdName({{1, "x"}}), "bad-code-page.tex");
    // A file left by an earlier run would make the last check fail. Removing a path that does not
    // exist is no error.
    fs::remove(g.File);
    g.Export.LaTeXOptions()->SetCodePage(99999);
    EXPECT_THROW(g.Export.Execute(), EConvertError);
    // OnBeginExport fires before the code page is checked, so "begin" is logged. The exception
    // then leaves without an "end" or a "stop".
    EXPECT_EQ(g.Events, (std::vector<std::string>{"begin"}));
    EXPECT_FALSE(fs::exists(g.File));
}

TEST(LaTeXLayout, PreamblesOfBothVersions) {
    struct Case {
        TLaTeXVersion Version;
        TDocumentStyle Style;
        // Empty Params leave out the square brackets altogether, while empty Languages still give
        // a babel line with empty brackets.
        std::string Params, Languages;
        std::vector<std::string> Preambula;
        std::string Expected;  // the lines before \begin{document}
    };
    const Case cases[] = {
        {TLaTeXVersion::LaTeX2e,
         TDocumentStyle::dsArticle,
         "",
         "english",
         {},
         CrLf({"\\documentclass{article}", "\\usepackage[utf8]{inputenc}", "\\usepackage[T1]{fontenc}",
               "\\usepackage[english]{babel}"})},
        {TLaTeXVersion::LaTeX2e,
         TDocumentStyle::dsBook,
         "11pt,twoside",
         "",
         {"\\usepackage{longtable}", "% x"},
         CrLf({"\\documentclass[11pt,twoside]{book}", "\\usepackage[utf8]{inputenc}", "\\usepackage[T1]{fontenc}",
               "\\usepackage[]{babel}", "\\usepackage{longtable}", "% x", ""})},
        // Preamble lines that set up the fonts themselves get no fontenc line of ours; a
        // comment or an escaped % does not count.
        {TLaTeXVersion::LaTeX2e,
         TDocumentStyle::dsArticle,
         "",
         "english",
         {"\\usepackage[T2A]{fontenc}"},
         CrLf({"\\documentclass{article}", "\\usepackage[utf8]{inputenc}", "\\usepackage[english]{babel}",
               "\\usepackage[T2A]{fontenc}", ""})},
        {TLaTeXVersion::LaTeX2e,
         TDocumentStyle::dsArticle,
         "",
         "english",
         {"\\usepackage{CJKutf8}"},
         CrLf({"\\documentclass{article}", "\\usepackage[utf8]{inputenc}", "\\usepackage[english]{babel}",
               "\\usepackage{CJKutf8}", ""})},
        {TLaTeXVersion::LaTeX2e,
         TDocumentStyle::dsArticle,
         "",
         "english",
         {"\\DeclareUnicodeCharacter{2603}{*}"},
         CrLf({"\\documentclass{article}", "\\usepackage[utf8]{inputenc}", "\\usepackage[english]{babel}",
               "\\DeclareUnicodeCharacter{2603}{*}", ""})},
        {TLaTeXVersion::LaTeX2e,
         TDocumentStyle::dsArticle,
         "",
         "english",
         {"\\usepackage{xcolor} % not \\usepackage{fontspec}", "\\newcommand{\\pct}{100\\% sure} % fontenc"},
         CrLf({"\\documentclass{article}", "\\usepackage[utf8]{inputenc}", "\\usepackage[T1]{fontenc}",
               "\\usepackage[english]{babel}", "\\usepackage{xcolor} % not \\usepackage{fontspec}",
               "\\newcommand{\\pct}{100\\% sure} % fontenc", ""})},
        {TLaTeXVersion::LaTeX209,
         TDocumentStyle::dsArticle,
         "",
         "english",
         {"\\usepackage{longtable}"},
         CrLf({"\\documentstyle{article}"})},
        {TLaTeXVersion::LaTeX209,
         TDocumentStyle::dsBook,
         "12pt,twocolumn",
         "english",
         {},
         CrLf({"\\documentstyle[12pt,twocolumn]{book}"})},
        // LaTeX 2e's paper sizes are no LaTeX 2.09 options.
        {TLaTeXVersion::LaTeX209,
         TDocumentStyle::dsArticle,
         "a4paper",
         "english",
         {},
         CrLf({"\\documentstyle{article}"})},
        {TLaTeXVersion::LaTeX209,
         TDocumentStyle::dsArticle,
         "a4paper,12pt, landscape",
         "english",
         {},
         CrLf({"\\documentstyle[12pt]{article}"})},
    };
    for (const auto& c : cases) {
        // A table without rows is enough, as only the text before \begin{document} is compared and
        // no cell can add an encoding.
        TexFixture f(IdName({}));
        f.Export.LaTeXOptions()->SetLaTeXVersion(c.Version);
        f.Export.LaTeXOptions()->SetDocumentStyle(c.Style);
        f.Export.LaTeXOptions()->SetDocumentParams(c.Params);
        f.Export.LaTeXOptions()->SetLanguages(c.Languages);
        for (const auto& l : c.Preambula) f.Export.Preambula()->Add(l);
        const std::string doc = f.Run();
        // If \begin{document} were missing, find would return npos, substr would give the whole
        // text and the comparison would fail.
        EXPECT_EQ(doc.substr(0, doc.find("\\begin{document}")), c.Expected) << c.Params;
    }
}

TEST(LaTeXLayout, FontEncodingsJoinThePreambleWhenTheTextNeedsThem) {
    // Both strings only open the group; the expected texts below add the closing brace after the
    // last letter.
    const std::string T2A = "{\\fontencoding{T2A}\\selectfont ";
    const std::string LGR = "{\\fontencoding{LGR}\\selectfont ";
    // The fontenc line grows in place when a row brings a new script, in one order
    // whatever comes first; nothing else of the document changes.
    {
        // T1 stays last whatever the rows bring, which matters because fontenc makes the last
        // option the default encoding. The plain first row is written before the need for T2A and
        // LGR is known.
        TexFixture f(IdName({{1, "plain"}, {2, "Жук"}, {3, "αβ"}, {4, "Юг"}}));
        EXPECT_EQ(f.Run(), Preamble("T2A,LGR,T1") + Body + Captions + Row("1 & plain") + Row("2 & " + T2A + "Жук}") +
                               Row("3 & " + LGR + "αβ}") + Row("4 & " + T2A + "Юг}") + End);
    }
    {
        // Greek comes first here, yet the list is still T2A,LGR,T1: the order is fixed and does
        // not follow the rows.
        TexFixture f(IdName({{1, "αβ"}, {2, "Жук"}}));
        EXPECT_EQ(f.Run(), Preamble("T2A,LGR,T1") + Body + Captions + Row("1 & " + LGR + "αβ}") +
                               Row("2 & " + T2A + "Жук}") + End);
    }
    // Header lines and captions count too; text that no encoding prints adds none.
    {
        // The cell 山 is written as its code point and asks for no encoding, so LGR can come only
        // from the header line.
        TexFixture f(IdName({{1, "山"}}));
        f.Export.Header()->Add("{\\fontencoding{LGR}\\selectfont Ελλάδα}");
        const std::string doc = f.Run();
        // rfind with position 0 can match only at the start, so this tests that the document
        // begins with the given preamble.
        EXPECT_EQ(doc.rfind(Preamble("LGR,T1"), 0), 0u) << doc;
    }
    // A stopped document keeps what its rows declared.
    {
        TexFixture f(IdName({{1, "Жук"}, {2, "αβ"}}));
        // The stop comes after the first record, so the Greek of the second is never written and
        // LGR must not be declared.
        f.Export.OnRecordExported = [&](TObject*, int) { f.Export.Stop(); };
        EXPECT_EQ(f.Run(), Preamble("T2A,T1") + Body + Captions + Row("1 & " + T2A + "Жук}") +
                               CrLf({"\\hline", "\\end{tabular}", "", "\\end{document}"}));
    }
    // LaTeX 2.09 and preamble lines with their own fonts get no fontenc line.
    {
        TexFixture f(IdName({{1, "Жук"}}));
        f.Export.LaTeXOptions()->SetLaTeXVersion(TLaTeXVersion::LaTeX209);
        EXPECT_EQ(f.Run().find("fontenc"), std::string::npos);
        f.Export.LaTeXOptions()->SetLaTeXVersion(TLaTeXVersion::LaTeX2e);
        f.Export.Preambula()->Add("\\usepackage[T2A]{fontenc}");
        const std::string doc = f.Run();
        // Equal first and last positions mean that the word occurs once: the user's line, with no
        // second one from the exporter.
        EXPECT_EQ(doc.find("fontenc"), doc.rfind("fontenc"));
        // When the user's lines set up the fonts, Cyrillic goes out as it is, without a
        // \fontencoding group.
        EXPECT_NE(doc.find("\r\n1 & Жук\r\n"), std::string::npos);
    }
}

TEST(LaTeXLayout, ALateScriptMovesALargeDocument) {
    // Greek only in the last of many rows: the insertion moves megabytes of rows, in
    // blocks, and every byte of them arrives.
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 40);
    std::string rows;
    // At about 40 bytes a row this makes roughly 2.4 MB, above the 2 MB that the check on the size
    // asks for.
    const int count = 60000;
    for (int i = 1; i <= count; ++i) {
        // The product makes the names differ, so a block put in the wrong place would show. The
        // largest, 59999 * 7919, is about 475 million and fits an int.
        const std::string name = i == count ? "Ωμέγα" : "row number " + std::to_string(i * 7919);
        ds->AppendRecord({std::int64_t{i % 1000}, name});  // no thousands separator
        // The expected text is built next to the data. The last row has the ID 60000 % 1000 = 0
        // and is the only one in a Greek group.
        rows += Row(std::to_string(i % 1000) + " & " + (i == count ? "{\\fontencoding{LGR}\\selectfont Ωμέγα}" : name));
    }
    ds->Open();
    TexFixture f(std::move(ds), "large.tex");
    const std::string doc = f.Run();
    // Guards the test itself: with a smaller document the move would no longer be tested at this
    // size.
    ASSERT_GT(doc.size(), 2u << 20);
    // A plain == keeps a failure from printing two documents of megabytes; the size is reported
    // instead.
    EXPECT_TRUE(doc == Preamble("LGR,T1") + Body + Captions + rows + End) << "document differs; size " << doc.size();
}

TEST(LaTeXLayout, StandardOutputDeclaresEveryEncoding) {
    // Nothing can be inserted into a pipe: the preamble names every encoding at once.
    const fs::path db = TestDir() / "plain.sqlite";
    auto r = mztest::Run({"sqlite3", db, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('plain');"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The name - sends the document to standard output. The progress display is switched off for
    // this run.
    r = Mzexport({"--db", db, "--table", "t", "--format", "tex", "-o", "-", "--no-progress"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The only value is plain ASCII, yet T2A and LGR are declared, because the preamble leaves
    // before the rows are known and cannot be changed afterwards.
    EXPECT_NE(r.Out.find("\\usepackage[utf8]{inputenc}\r\n\\usepackage[T2A,LGR,T1]{fontenc}\r\n"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\r\nplain\r\n"), std::string::npos);
}

TEST(LaTeXLayout, RussianAddsTheRusLine) {
    TexFixture f(IdName({}));
    // The name is matched with its capital R and is passed to babel as written. The \Rus line goes
    // straight after \begin{document}, before the empty line that other documents have there.
    f.Export.LaTeXOptions()->SetLanguages("english,Russian");
    const std::string doc = f.Run();
    EXPECT_NE(doc.find("\\usepackage[english,Russian]{babel}\r\n\\begin{document}\r\n\\Rus\r\n\r\n\\par\\bigskip\r\n"),
              std::string::npos);
}

TEST(LaTeXLayout, HeaderFooterCaptionsAndTheTextEvent) {
    // The cells hold characters that LaTeX treats specially, so this one document shows which
    // texts are escaped: cells and captions are, while header lines, footer lines and the
    // handler's text are not.
    TexFixture f(IdName({{1, "50% & more_{x}"}, {2, "a\\b"}}));
    f.Export.Header()->Add("\\section*{Report} 100%");
    f.Export.Footer()->Add("\\vfill $x^2$");
    f.Export.Captions()->Add("NAME=Name & title");
    // The handler supplies finished LaTeX: \textbf{2} must arrive with its backslash and braces
    // intact. The ID of the first record is left alone and goes out as usual.
    f.Export.OnGetExportText = [](TObject*, TField* field, std::string& text) {
        if (field->FieldName() == "ID" && text == "2") text = "\\textbf{2}";
    };
    // The header stands between the empty line and \par\bigskip, the footer between the empty line
    // after the table and \end{document}. The header's % stays bare while the one in the cell
    // becomes \%.
    EXPECT_EQ(f.Run(), Preamble2e +
                           CrLf({"\\begin{document}", "", "\\section*{Report} 100%", "\\par\\bigskip",
                                 "\\begin{tabular}{|r|l|}", "\\hline"}) +
                           Row("{\\bf ID} & {\\bf Name \\& title}") + Row("1 & 50\\% \\& more\\_\\{x\\}") +
                           Row("\\textbf{2} & a\\textbackslash{}b") +
                           CrLf({"\\end{tabular}", "", "\\vfill $x^2$", "\\end{document}"}));
}

TEST(LaTeXLayout, WithoutCaptionRowOrFields) {
    TexFixture f(IdName({{1, "x"}}));
    // Only the caption row goes; the rule that opens the table belongs to Body and stays.
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Preamble2e + Body + Row("1 & x") + End);

    // A tabular needs one column: a table of no fields gets an empty one.
    f.Export.ExportedFields()->Add("nothing");
    EXPECT_EQ(f.Run(), Preamble2e +
                           CrLf({"\\begin{document}", "", "\\par\\bigskip", "\\begin{tabular}{|l|}", "\\hline"}) +
                           Row("") + End);
}

TEST(LaTeXLayout, StopInTheFirstRecordClosesTheDocument) {
    TexFixture f(IdName({{1, "a"}, {2, "b"}}));
    // The footer text is set so that its absence can be seen: a stopped document closes the table
    // and the document but leaves the footer out.
    f.Export.Footer()->Add("footer");
    // Assigning the handler replaces the one from the fixture, so it has to log the record itself
    // before it stops the export.
    f.Export.OnRecordExported = [&](TObject*, int n) {
        f.Events.push_back("rec " + std::to_string(n));
        f.Export.Stop();
    };
    EXPECT_EQ(f.Run(),
              Preamble2e + Body + Captions + Row("1 & a") + CrLf({"\\hline", "\\end{tabular}", "", "\\end{document}"}));
    // "stop" takes the place of "end"; a run reports one or the other.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1", "stop"}));
    // The request is cleared by the time Execute returns, so the same exporter can be run again.
    EXPECT_FALSE(f.Export.StopRequested());
}

// ---- escaper and options --------------------------------------------------------------------

TEST(LaTeXEscaper, SpecialCharacters) {
    struct Case {
        std::string In, Out;
    };
    // The {} after a command ends its name, so \foo becomes \textbackslash{}foo and not one
    // unknown command. Between two hyphens or quotes it keeps TeX from joining them, for example
    // -- into a dash or ?` into an inverted question mark. Control characters become one blank
    // each, so CR LF gives two.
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
    };
    for (const auto& c : cases) EXPECT_EQ(LaTeXEscape(c.In), c.Out) << c.In;
}

TEST(LaTeXEscaper, CharactersBeyondASCII) {
    const std::string T2A = "{\\fontencoding{T2A}\\selectfont ";
    const std::string LGR = "{\\fontencoding{LGR}\\selectfont ";
    struct Case {
        std::string In, Out;
    };
    // In "Привет, мир! " the comma belongs to no script, so the first group closes before it, the
    // blank after it stays bare, and a second group opens for the next word. "αβγ Жук" needs two
    // groups because the scripts differ, and the blank between them is in neither.
    const Case cases[] = {
        // T1 prints the Latin letters and the common symbols as they are.
        {"Müller Łódź € „x“ – ½", "Müller Łódź € „x“ – ½"},
        // Runs of Cyrillic or Greek letters, with the blanks between them, in a group of
        // their encoding; a blank before other text stays outside.
        {"Жук", T2A + "Жук}"},
        {"Привет мир", T2A + "Привет мир}"},
        {"Привет, мир! ", T2A + "Привет}, " + T2A + "мир}! "},
        {"a  Ж  b", "a  " + T2A + "Ж}  b"},
        {"αβγ Жук", LGR + "αβγ}" + " " + T2A + "Жук}"},
        {"Ελλάδα 2024", LGR + "Ελλάδα} 2024"},
        {"Ж-{x}", T2A + "Ж}-\\{x\\}"},
        {"--Ж--", "-{}-" + T2A + "Ж}-{}-"},
        // A letter with combining accents is composed first.
        {"e\u0301 Й", "é " + T2A + "Й}"},
        // What no font prints: its code point in typewriter type. A byte that is not
        // UTF-8: its value.
        {"中文", "\\texttt{[U+4E2D]}\\texttt{[U+6587]}"},
        {"😀!", "\\texttt{[U+1F600]}!"},
        {"ϕ", "\\texttt{[U+03D5]}"},
        {"bad \xff byte", "bad \\texttt{[0xFF]} byte"},
        {"\xC3", "\\texttt{[0xC3]}"},
        // Latin letters that no table declares are printed by accent commands.
        {"ẁ ệ", "\\`{w} \\^{\\d{e}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(LaTeXEscape(c.In), c.Out) << c.In;

    // Preamble lines that set up the fonts: every character as it is, but broken bytes
    // still show.
    const TLaTeXTextRules own{TLaTeXVersion::LaTeX2e, true};
    // The second member, true, stands for a preamble with its own fonts: Greek and 山 pass
    // unchanged and without groups.
    EXPECT_EQ(LaTeXEscape("Ελλάδα 山 \xff", own), "Ελλάδα 山 \\texttt{[0xFF]}");
    // The special characters of LaTeX are still escaped under these rules, since they would break
    // the document whatever the fonts.
    EXPECT_EQ(LaTeXEscape("50% ^", own), "50\\% \\textasciicircum{}");
}

TEST(LaTeXEscaper, EncodingsOfText) {
    struct Case {
        std::string Text;
        TLaTeXEncodings Needed;
        std::string Options;
    };
    // The two flags of Needed are T2A and LGR, in that order; T1 is not a flag and ends the option
    // list even when nothing else is needed. The letter ə counts as LGR though it is not Greek,
    // while ϕ, 山 and a broken byte ask for nothing because they are written in visible form.
    const Case cases[] = {
        {"plain Müller €", {}, "T1"},   {"Жук", {true, false}, "T2A,T1"}, {"αβγ", {false, true}, "LGR,T1"},
        {"ə", {false, true}, "LGR,T1"}, {"ϕ 山 \xff", {}, "T1"},          {"α and Ж", {true, true}, "T2A,LGR,T1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LaTeXEncodingsOf(c.Text), c.Needed) << c.Text;
        EXPECT_EQ(FontEncodingOptions(c.Needed), c.Options) << c.Text;
    }
    EXPECT_EQ(LaTeXEncodingOf(U'a'), TLaTeXEncoding::leT1);
    EXPECT_EQ(LaTeXEncodingOf(0x00A0), TLaTeXEncoding::leT1);
    // 0x80 is a control character with nothing to print, unlike the no-break space 0xA0 above,
    // which T1 covers.
    EXPECT_EQ(LaTeXEncodingOf(0x0080), TLaTeXEncoding::leNone);
    EXPECT_EQ(LaTeXEncodingOf(0x0416), TLaTeXEncoding::leT2A);
    EXPECT_EQ(LaTeXEncodingOf(0x1F00), TLaTeXEncoding::leLGR);
    EXPECT_EQ(LaTeXEncodingOf(0x10FFFF), TLaTeXEncoding::leNone);
}

TEST(LaTeXEscaper, LaTeX209WritesAccentCommands) {
    struct Case {
        std::string In, Out;
    };
    // Without font encodings, accented letters become commands. An i under an accent loses its dot
    // through \i, and stacked accents nest, as in \^{\d{e}}. Dashes and curly quotes are written
    // as TeX's ligatures, so "-–" needs the break in -{}-- or its three hyphens would join.
    // Cyrillic and Greek appear as code points, in {\tt ...} instead of \texttt.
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
        {"ẁ", "\\`{w}"},
        {"Жα 山", "{\\tt [U+0416]}{\\tt [U+03B1]} {\\tt [U+5C71]}"},
        {"bad \xff", "bad {\\tt [0xFF]}"},
        {"50% & x", "50\\% \\& x"},
    };
    for (const auto& c : cases) EXPECT_EQ(LaTeXEscape(c.In, TLaTeXVersion::LaTeX209), c.Out) << c.In;
}

TEST(LaTeXOptions, CodePageDefaultsAndAssign) {
    // The value differs from the code pages set below, so a result of 1250 can only come from the
    // system setting.
    SetSystemCodePage(1250);
    TLaTeXOptions o;
    EXPECT_EQ(o.CodePage(), 1250);
    o.SetCodePage(1252);
    // Zero does not stay as a number: it brings back the system code page and drops the 1252 set
    // just before. The negative -7 does the same.
    o.SetCodePage(0);
    EXPECT_EQ(o.CodePage(), 1250);
    o.SetCodePage(-7);
    EXPECT_EQ(o.CodePage(), 1250);
    // Sets the system code page to UTF-8 again, so that 1250 does not reach tests that run later
    // in the same process.
    SetSystemCodePage(CP_UTF8);
    // 65001 is the number of CP_UTF8. The ISO pages 28591 and 28605 go by inputenc's latin names;
    // the other pages here get cp and their number.
    EXPECT_EQ(InputEncodingOption(65001), "utf8");
    EXPECT_EQ(InputEncodingOption(1252), "cp1252");
    EXPECT_EQ(InputEncodingOption(437), "cp437");
    EXPECT_EQ(InputEncodingOption(28591), "latin1");
    EXPECT_EQ(InputEncodingOption(28605), "latin9");

    // Each property gets a value that differs from the one in o, so a property that Assign forgot
    // would show up below.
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
    // Enumeration values are given by their names and numbers as text, the form in which they come
    // from a command line.
    SetPropertyByPath(e, "LaTeXOptions.LaTeXVersion", "LaTeX209");
    SetPropertyByPath(e, "LaTeXOptions.DocumentStyle", "dsBook");
    SetPropertyByPath(e, "LaTeXOptions.DocumentParams", "12pt");
    SetPropertyByPath(e, "LaTeXOptions.CodePage", "1252");
    SetPropertyByPath(e, "LaTeXOptions.Languages", "german");
    // Adds a line to the list. The list's text then ends with CR LF even though it holds a single
    // line.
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
    // A name that is not in the enumeration raises an error; it does not fall back to a default
    // version.
    EXPECT_THROW(SetPropertyByPath(e, "LaTeXOptions.LaTeXVersion", "LaTeX3"), EPropertyError);

    std::vector<std::string> names;
    for (const auto& p : e.PublishedProperties().Properties()) names.push_back(p.Name);
    // The order is compared as well as the names, so adding, removing or moving a published
    // property means changing this list.
    EXPECT_EQ(names,
              (std::vector<std::string>{"About",         "ExportedFields", "GoToFirstRecord", "PrintFile",
                                        "LaTeXOptions",  "Preambula",      "FileName",        "Dataset",
                                        "UserFormats",   "Formats",        "Captions",        "Header",
                                        "Footer",        "ShowFile",       "ColHeaders",      "OnRecordExported",
                                        "OnBeginExport", "OnEndExport",    "OnStopExport",    "OnGetExportText"}));
}

TEST(LaTeXLayout, AFullDiskIsAnErrorNotASuccess) {
    // On Linux this device can be opened but every write to it fails as if the disk were full.
    // ASSERT ends the test where the device does not exist.
    ASSERT_TRUE(fs::exists("/dev/full"));
    TexFixture f(IdName({{1, "a"}}));
    f.Export.SetFileName("/dev/full");
    // The document is tiny and may sit in a buffer until the file is flushed or closed, so an
    // error at that late point must be raised too.
    EXPECT_THROW(f.Export.Execute(), EInOutError);
    // A handler for the end event may take the file as complete, so "end" must not be reported.
    // The other events are left open here.
    EXPECT_EQ(std::count(f.Events.begin(), f.Events.end(), "end"), 0);
}
