// LaTeX documents compiled by pdflatex; pdftotext reads the values back from the PDF.
#include <gtest/gtest.h>

#include <functional>

#include "mzexport/data/sqlitedataset.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/platform/formatting/codepage.h"
#include "sql_support.h"

using namespace mz;
using namespace mztest;

namespace {

void NeedTools() {
    ASSERT_TRUE(HaveProgram("pdflatex")) << "pdflatex (Debian package texlive-latex-base) is needed";
    ASSERT_TRUE(HaveProgram("pdftotext")) << "pdftotext (Debian package poppler-utils) is needed";
    // The scalable fonts of the three encodings, so that the PDF carries text.
    for (auto [file, package] : {std::pair{"sfrm1000.pfb", "cm-super-minimal"},
                                 {"t2aenc.def", "texlive-lang-cyrillic"},
                                 {"lgrenc.def", "texlive-lang-greek"}})
        ASSERT_EQ(Run({"kpsewhich", file}).Status, 0) << file << " (Debian package " << package << ") is needed";
}

// Compiles Tex in its folder; returns the text that pdftotext reads from the PDF, in the
// order of the page's content.
std::string CompileAndRead(const fs::path& Tex) {
    auto r = Run({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", Tex.filename()},
                 RunOptions().InDir(Tex.parent_path()).Merged());
    EXPECT_EQ(r.Status, 0) << Tex << " does not compile:\n"
                           << r.Out.substr(r.Out.size() > 3000 ? r.Out.size() - 3000 : 0);
    fs::path pdf = Tex;
    pdf.replace_extension(".pdf");
    // Accented letters that TeX builds from a letter and an accent come out of the PDF
    // decomposed (a dotless i or j under an accent too); compose them as the data holds them.
    const char* compose =
        "import re,sys,unicodedata;"
        "t=sys.stdin.buffer.read().decode('utf-8');"
        "t=re.sub('\u0131(?=[\u0300-\u036f])','i',t);"
        "t=re.sub('\u0237(?=[\u0300-\u036f])','j',t);"
        "sys.stdout.write(unicodedata.normalize('NFC',t))";
    auto text = Run({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"});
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

// What a value looks like in text taken from the PDF. In both encodings the quotes are
// typographic. LaTeX 2.09 sets OT1: circumflex and tilde are accents there, the
// underscore a rule, Ł and ł an L and l with a stroke drawn over them, " a closing quote.
enum class TFonts { T1, OT1 };

std::string AsPrinted(std::string S, TFonts Fonts) {
    if (Fonts == TFonts::OT1) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"Ł", "L"}, {"ł", "l"}})
            for (std::size_t p; (p = S.find(from)) != std::string::npos;) S.replace(p, from.size(), to);
    }
    std::string out;
    for (char c : S) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            out.push_back(' ');
        else if (c == '\'')
            out += "’";
        else if (c == '`')
            out += "‘";
        else if (Fonts == TFonts::T1)
            out.push_back(c);
        else if (c == '"')
            out += "”";
        else if (c == '^')
            out += "ˆ";
        else if (c == '~')
            out += "˜";
        else if (c == '_')
            out += " ";
        else
            out.push_back(c);
    }
    return Squeeze(out);
}

const std::vector<std::string> TrickyValues = {
    "50% & more_{x}",
    "#1 $5 ^2 ~3",
    "back\\slash \\textbf{x} \\\\",
    "a<b>c|d <<q>>",
    "\"dq\" 'sq' `bq`",
    "a--b---c -- --- x",
    "?` !` ,,low",
    "Müller Straße Ærø",
    "tab\there",
    "line\r\nbreak",
    "ctl\x01x",
    "{} \\ ^ ~ % # & $",
    "café € 5",
    "ŁÓDŹ Čeština",
    "fi ff ffl",
    "1); \\end{document}",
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

// Exports Texts as a document named Name (after Setup) and returns the text of its PDF.
std::string ExportAndRead(const std::vector<std::string>& Texts, const std::string& Name,
                          const std::function<void(TMzLaTeXExport&)>& Setup = {}) {
    const fs::path& dir = TestDir();
    auto data = Values(Texts);
    TMzLaTeXExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / Name).string());
    e.LaTeXOptions()->SetCodePage(CP_UTF8);
    if (Setup) Setup(e);
    EXPECT_TRUE(e.Execute());
    return CompileAndRead(dir / Name);
}

void ExpectShown(const std::string& PdfText, const std::vector<std::string>& Wanted) {
    const std::string text = Squeeze(PdfText);
    for (const auto& w : Wanted)
        EXPECT_NE(text.find(Squeeze(w)), std::string::npos) << "not shown: " << w << "\nin:\n" << text;
}

void ExpectValuesShown(const std::string& PdfText, const std::vector<std::string>& Texts, TFonts Fonts) {
    std::vector<std::string> wanted;
    for (const auto& t : Texts) wanted.push_back(AsPrinted(t, Fonts));
    ExpectShown(PdfText, wanted);
}

std::string Utf8(char32_t Code) {
    std::string s;
    if (Code < 0x80) {
        s.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (Code >> 6)));
        s.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (Code >> 12)));
        s.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (Code >> 18)));
        s.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    }
    return s;
}

}  // namespace

TEST(LaTeXPdf, EveryValueCompilesAndShowsInLaTeX2e) {
    // T1 prints the ASCII symbols as themselves: ^ ~ _ " < > | come back as they are.
    NeedTools();
    const std::string text = ExportAndRead(TrickyValues, "values.tex");
    ExpectValuesShown(text, TrickyValues, TFonts::T1);
    ExpectShown(text, {"Value_{x} & 100%"});
}

TEST(LaTeXPdf, TheTextComesBackAsTheDataHoldsIt) {
    // Latin, Cyrillic and Greek letters and the symbols exactly; what no font prints as
    // its code point.
    NeedTools();
    struct Case {
        std::string Value, Shown;
    };
    const Case cases[] = {
        {"^ ~ < > | \\ \" { }", "^ ~ < > | \\ \" { }"},
        {"Müller Straße Łódź Čeština Ærø naïve Zoë Ñuñez Çağla İstanbul Kraków Văn",
         "Müller Straße Łódź Čeština Ærø naïve Zoë Ñuñez Çağla İstanbul Kraków Văn"},
        {"Олена Коваленко, Київ; Привет, мир! Ёжик", "Олена Коваленко, Київ; Привет, мир! Ёжик"},
        {"Ελένη Παπαδοπούλου, Αθήνα; αβγδε ζηθ ς", "Ελένη Παπαδοπούλου, Αθήνα; αβγδε ζηθ ς"},
        {"mixed: Жук и αβ and Müller", "mixed: Жук и αβ and Müller"},
        {"€ 5 – 10 — «q» „x“ ½ ° © № ‰", "€ 5 – 10 — «q» „x“ ½ ° © № ‰"},
        {"山田 太郎", "[U+5C71][U+7530] [U+592A][U+90CE]"},
        {"emoji 😀 ok", "emoji [U+1F600] ok"},
        {"decomposed e\u0301", "decomposed é"},
    };
    std::vector<std::string> values, shown;
    for (const auto& c : cases) {
        values.push_back(c.Value);
        shown.push_back(c.Shown);
    }
    ExpectShown(ExportAndRead(values, "data.tex"), shown);
}

TEST(LaTeXPdf, EveryCharacterOfTheFontTablesPrints) {
    // Each character that the escaper writes as it is, set in the table's encoding: the
    // document compiles, and the PDF has the character or, where TeX builds it from a
    // letter and an accent, at least its letter.
    NeedTools();
    std::vector<char32_t> codes;
    for (char32_t c = 0xA0; c < 0x20000; ++c)
        if (LaTeXEncodingOf(c) != TLaTeXEncoding::leNone) codes.push_back(c);
    ASSERT_GT(codes.size(), 700u);
    // Rows of 8 items, 30 rows to a document: a tabular keeps to one page, and what
    // runs off the page is not in the PDF's text.
    std::vector<std::vector<std::string>> documents;
    for (std::size_t i = 0; i < codes.size(); i += 8) {
        if (documents.empty() || documents.back().size() == 30) documents.emplace_back();
        std::string row;
        for (std::size_t j = i; j < std::min(codes.size(), i + 8); ++j) {
            char label[16];
            std::snprintf(label, sizeof label, "%04X:", static_cast<unsigned>(codes[j]));
            row += label + Utf8(codes[j]) + "| ";
        }
        documents.back().push_back(row);
    }
    std::string text;
    for (std::size_t d = 0; d < documents.size(); ++d)
        text += ExportAndRead(documents[d], "table" + std::to_string(d) + ".tex");
    const fs::path textFile = TestDir() / "table.txt";
    WriteFile(textFile, text);
    auto r = Python({MZ_SOURCE_DIR "/tests/formats/latex_read_chars.py", textFile}, RunOptions().Merged());
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_NE(r.Out.find(std::to_string(codes.size()) + " items"), std::string::npos) << r.Out;
}

TEST(LaTeXPdf, ApplicationFontsTakeTheCharactersAsTheyAre) {
    // Preamble lines that choose the fonts: the export adds no fontenc line and writes
    // the letters as they are.
    NeedTools();
    const std::vector<std::string> texts = {"Привет, мир", "50% & more_{x}", "^2 ~3 <a> |b|"};
    const std::string text = ExportAndRead(texts, "own-fonts.tex",
                                           [](TMzLaTeXExport& e) { e.Preambula()->Add("\\usepackage[T2A]{fontenc}"); });
    ExpectValuesShown(text, texts, TFonts::T1);
}

TEST(LaTeXPdf, LaTeX209DocumentShowsAccentedLettersAndCodePoints) {
    NeedTools();
    const std::vector<std::string> texts = {"Müller Straße Ærø", "naïve café", "ŁÓDŹ Čeština", "£5 §3",
                                            "50% & more_{x}",    "a<b>c|d"};
    std::vector<std::string> all = texts;
    all.push_back("Жук 山");
    const std::string text = ExportAndRead(all, "old.tex", [](TMzLaTeXExport& e) {
        e.LaTeXOptions()->SetLaTeXVersion(TLaTeXVersion::LaTeX209);  // with the default a4paper
    });
    ExpectValuesShown(text, texts, TFonts::OT1);
    ExpectShown(text, {"[U+0416][U+0443][U+043A] [U+5C71]"});
}

TEST(LaTeXPdf, CodePageDocumentsShowTheirLetters) {
    NeedTools();
    struct Case {
        int CodePage;
        std::vector<std::string> Values, Shown;
    };
    const Case cases[] = {
        // What the code page lacks: a command (Ł, ź), or the code point (Ж).
        {1252,
         {"Müller Straße Ærø", "café € 5 – Œuvre", "Łódź", "Жук"},
         {"Müller Straße Ærø", "café € 5 – Œuvre", "Łódź", "[U+0416][U+0443][U+043A]"}},
        {1251, {"Привет, мир", "Київ №5", "Zürich"}, {"Привет, мир", "Київ №5", "Zürich"}},
    };
    for (const auto& c : cases) {
        const std::string text = ExportAndRead(c.Values, "cp" + std::to_string(c.CodePage) + ".tex",
                                               [&](TMzLaTeXExport& e) { e.LaTeXOptions()->SetCodePage(c.CodePage); });
        ExpectShown(text, c.Shown);
    }
}

TEST(LaTeXPdf, StoppedDocumentCompiles) {
    NeedTools();
    std::vector<std::string> texts = TrickyValues;
    texts.insert(texts.begin() + 1, "Жук αβ");
    TMzLaTeXExport* exporter = nullptr;
    const std::string text = ExportAndRead(texts, "stopped.tex", [&](TMzLaTeXExport& e) {
        exporter = &e;
        e.Footer()->Add("FOOTER");
        e.OnRecordExported = [&](TObject*, int n) {
            if (n == 3) exporter->Stop();
        };
    });
    ExpectValuesShown(text, {texts[0], texts[1], texts[2]}, TFonts::T1);
    EXPECT_EQ(Squeeze(text).find(AsPrinted(texts[3], TFonts::T1)), std::string::npos);
    EXPECT_EQ(text.find("FOOTER"), std::string::npos);
}

TEST(LaTeXPdf, SampleTablesCompileThroughTheTool) {
    // The sample's Greek and Ukrainian names print; its Japanese, Chinese, Korean and
    // Arabic names show their code points.
    NeedTools();
    const fs::path& dir = TestDir();
    for (const char* table : {"customers", "orders"}) {
        const fs::path tex = dir / (std::string(table) + ".tex");
        std::vector<std::string> args{
            "--db", MZ_SAMPLE_DB, "--table", table,   "--format",
            "tex",  "-o",         tex,       "--set", "LaTeXOptions.DocumentParams=a4paper,landscape"};
        // A tabular does not wrap: the wide tables keep a few columns.
        for (const char* f : std::string(table) == "orders" ? std::vector<const char*>{"order_id", "product", "comment"}
                                                            : std::vector<const char*>{"id", "name", "city"}) {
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
            EXPECT_NE(text.find(AsPrinted(first, TFonts::T1)), std::string::npos) << table << ": " << first;
            break;
        }
        if (std::string(table) == "customers")
            ExpectShown(text, {"Ελένη Παπαδοπούλου", "Αθήνα", "Олена Коваленко", "Київ", "Tomáš Dvořák", "Çağla Yılmaz",
                               "[U+5C71][U+7530] [U+592A][U+90CE]", "[U+6771][U+4EAC]"});
    }
}
