// LaTeX documents compiled by pdflatex; pdftotext reads the values back from the PDF.
#include <gtest/gtest.h>

#include "data/sqlitedataset.h"
#include "formats/latexexport.h"
#include "platform/codepage.h"
#include "sql_support.h"

using namespace mz;
using namespace mztest;

namespace {

void NeedTools() {
    ASSERT_TRUE(HaveProgram("pdflatex")) << "pdflatex (Debian package texlive-latex-base) is needed";
    ASSERT_TRUE(HaveProgram("pdftotext")) << "pdftotext (Debian package poppler-utils) is needed";
}

// Compiles Tex in its folder; returns the text that pdftotext reads from the PDF.
std::string CompileAndRead(const fs::path& Tex) {
    auto r = Run({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", Tex.filename()},
                 RunOptions().InDir(Tex.parent_path()).Merged());
    EXPECT_EQ(r.Status, 0) << Tex << " does not compile:\n" << r.Out.substr(r.Out.size() > 3000 ? r.Out.size() - 3000 : 0);
    fs::path pdf = Tex;
    pdf.replace_extension(".pdf");
    // Accented letters that TeX builds from a letter and an accent come out of the PDF
    // decomposed (a dotless i under an accent too); compose them as the data holds them.
    const char* compose =
        "import re,sys,unicodedata;"
        "t=sys.stdin.buffer.read().decode('utf-8');"
        "t=re.sub('\u0131(?=[\u0300-\u036f])','i',t);"
        "sys.stdout.write(unicodedata.normalize('NFC',t))";
    auto text = Run({"pdftotext", "-enc", "UTF-8", pdf, "-"});
    EXPECT_EQ(text.Status, 0) << text.Err;
    auto t = Python({"-c", compose}, RunOptions().WithInput(text.Out).Merged());
    EXPECT_EQ(t.Status, 0) << t.Out;
    return t.Out;
}

// Runs of blanks and line ends as one blank: TeX sets them so.
std::string Squeeze(const std::string& S) {
    std::string out;
    bool blank = false;
    for (char c : S) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// What a value looks like in text taken from a PDF set in LaTeX's default fonts: their
// quotes are typographic, circumflex and tilde are accents, the underscore a rule, Ł and
// ł an L and l with a stroke drawn over them, and the euro sign of the text companion
// font reads as the character of its slot (¿); see ReadAsSlots.
std::string AsPrinted(std::string S, bool DefaultFonts) {
    if (DefaultFonts) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"Ł", "L"}, {"ł", "l"}, {"€", "¿"}})
            for (std::size_t p; (p = S.find(from)) != std::string::npos;) S.replace(p, from.size(), to);
    }
    std::string out;
    for (char c : S) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) out.push_back(' ');
        else if (!DefaultFonts) out.push_back(c);
        else if (c == '\'') out += "’";
        else if (c == '`') out += "‘";
        else if (c == '"') out += "”";
        else if (c == '^') out += "ˆ";
        else if (c == '~') out += "˜";
        else if (c == '_') out += " ";
        else out.push_back(c);
    }
    return Squeeze(out);
}

const std::vector<std::string> TrickyValues = {
    "50% & more_{x}",   "#1 $5 ^2 ~3",       "back\\slash \\textbf{x} \\\\", "a<b>c|d <<q>>",
    "\"dq\" 'sq' `bq`", "a--b---c -- --- x", "?` !` ,,low",                  "Müller Straße Ærø",
    "tab\there",        "line\r\nbreak",     "ctl\x01x",                     "{} \\ ^ ~ % # & $",
    "café € 5",         "ŁÓDŹ Čeština",      "fi ff ffl",                    "1); \\end{document}",
};

std::unique_ptr<TMemoryDataSet> Values(const std::vector<std::string>& Texts) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("No", TFieldType::ftInteger);
    ds->AddFieldDef("Value_{x} & 100%", TFieldType::ftString, 60);
    int i = 0;
    for (const auto& t : Texts) ds->AppendRecord({std::int64_t{++i}, t});
    ds->Open();
    return ds;
}

// The euro sign of the text companion font is read from the PDF as "€" when the font is
// a scalable one that names its glyphs (cm-super), and as the character of its slot, "¿",
// when it is the bitmap font that mktexpk makes: which one depends on the fonts installed,
// so both readings count as the euro sign's slot.
std::string ReadAsSlots(std::string Text) {
    for (std::size_t p; (p = Text.find("€")) != std::string::npos;) Text.replace(p, std::string("€").size(), "¿");
    return Text;
}

void ExpectValuesShown(const std::string& PdfText, const std::vector<std::string>& Texts, bool DefaultFonts) {
    const std::string text = DefaultFonts ? ReadAsSlots(Squeeze(PdfText)) : Squeeze(PdfText);
    for (const auto& t : Texts) {
        const std::string want = AsPrinted(t, DefaultFonts);
        EXPECT_NE(text.find(want), std::string::npos) << "value " << t << " not shown as " << want << " in:\n" << text;
    }
}

} // namespace

TEST(LaTeXPdf, EveryValueCompilesAndShowsInLaTeX2e) {
    NeedTools();
    auto dir = TestDir();
    auto data = Values(TrickyValues);
    TMzLaTeXExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "values.tex").string());
    e.LaTeXOptions()->SetCodePage(CP_UTF8);
    ASSERT_TRUE(e.Execute());
    const std::string text = CompileAndRead(dir / "values.tex");
    ExpectValuesShown(text, TrickyValues, true);
    EXPECT_NE(Squeeze(text).find("Value {x} & 100%"), std::string::npos) << text;
}

TEST(LaTeXPdf, ValuesShowInT1FontsToo) {
    // With the T1 font encoding from Preambula the glyphs are the ASCII ones.
    NeedTools();
    auto dir = TestDir();
    auto data = Values(TrickyValues);
    TMzLaTeXExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "values-t1.tex").string());
    e.LaTeXOptions()->SetCodePage(CP_UTF8);
    e.Preambula()->Add("\\usepackage[T1]{fontenc}");
    e.Preambula()->Add("\\usepackage{textcomp}");
    ASSERT_TRUE(e.Execute());
    const std::string text = CompileAndRead(dir / "values-t1.tex");
    // Quotes stay typographic in T1, and its bitmap fonts carry no text for letters
    // beyond ASCII or ligatures: the ASCII specials are what this shows.
    std::vector<std::string> plain;
    for (const auto& t : TrickyValues) {
        bool ascii = true;
        for (unsigned char c : t) ascii = ascii && c < 0x80;
        if (ascii && t.find_first_of("'`") == std::string::npos && t.find("fi") == std::string::npos) plain.push_back(t);
    }
    EXPECT_GE(plain.size(), 10u);
    ExpectValuesShown(text, plain, false);
}

TEST(LaTeXPdf, LaTeX209DocumentShowsAccentedLetters) {
    NeedTools();
    auto dir = TestDir();
    const std::vector<std::string> texts = {"Müller Straße Ærø", "naïve café", "ŁÓDŹ Čeština", "£5 §3",
                                            "50% & more_{x}", "a<b>c|d"};
    auto data = Values(texts);
    TMzLaTeXExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "old.tex").string());
    e.LaTeXOptions()->SetLaTeXVersion(TLaTeXVersion::LaTeX209);  // with the default a4paper
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(ReadFile(dir / "old.tex").rfind("\\documentstyle{article}\r\n", 0), 0u);
    ExpectValuesShown(CompileAndRead(dir / "old.tex"), texts, true);
}

TEST(LaTeXPdf, CodePage1252DocumentShowsItsLetters) {
    NeedTools();
    auto dir = TestDir();
    const std::vector<std::string> texts = {"Müller Straße Ærø", "café € 5 – Œuvre", "Zürich"};
    auto data = Values(texts);
    TMzLaTeXExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "cp1252.tex").string());
    e.LaTeXOptions()->SetCodePage(1252);
    ASSERT_TRUE(e.Execute());
    ExpectValuesShown(CompileAndRead(dir / "cp1252.tex"), texts, true);
}

TEST(LaTeXPdf, StoppedDocumentCompiles) {
    NeedTools();
    auto dir = TestDir();
    auto data = Values(TrickyValues);
    TMzLaTeXExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "stopped.tex").string());
    e.Footer()->Add("FOOTER");
    e.OnRecordExported = [&](TObject*, int n) {
        if (n == 3) e.Stop();
    };
    ASSERT_TRUE(e.Execute());
    const std::string text = CompileAndRead(dir / "stopped.tex");
    ExpectValuesShown(text, {TrickyValues[0], TrickyValues[1], TrickyValues[2]}, true);
    EXPECT_EQ(Squeeze(text).find(AsPrinted(TrickyValues[3], true)), std::string::npos);
    EXPECT_EQ(text.find("FOOTER"), std::string::npos);
}

TEST(LaTeXPdf, SampleTablesCompileThroughTheTool) {
    // The sample holds Greek and Japanese names, which LaTeX's default fonts cannot
    // print: they become "?" and the document still compiles.
    NeedTools();
    auto dir = TestDir();
    for (const char* table : {"customers", "orders"}) {
        const fs::path tex = dir / (std::string(table) + ".tex");
        std::vector<std::string> args{"--db",  MZ_SAMPLE_DB, "--table", table, "--format", "tex", "-o", tex, "--set",
                                      "LaTeXOptions.DocumentParams=a4paper,landscape"};
        // A tabular does not wrap: the wide orders table keeps a few columns.
        if (std::string(table) == "orders")
            for (const char* f : {"order_id", "product", "comment"}) {
                args.push_back("--set");
                args.push_back(std::string("ExportedFields+=") + f);
            }
        args.push_back("--no-progress");
        auto r = Mzexport(args, RunOptions().Merged());
        ASSERT_EQ(r.Status, 0) << r.Out;
        EXPECT_NE(ReadFile(tex).find("\\documentclass[a4paper,landscape]{article}"), std::string::npos);
        const std::string text = Squeeze(CompileAndRead(tex));
        // The first text of the first record is on the page.
        TSQLiteDataSet ds;
        ds.SetDatabaseName(MZ_SAMPLE_DB);
        ds.SetTableName(table);
        ds.Open();
        for (int i = 0; i < ds.FieldCount(); ++i) {
            if (!dynamic_cast<TStringField*>(ds.Fields(i))) continue;
            const std::string first = ds.Fields(i)->AsString();
            EXPECT_NE(text.find(AsPrinted(first, true)), std::string::npos) << table << ": " << first;
            break;
        }
    }
}
