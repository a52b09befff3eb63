// mzexport --format rtf / doc: properties set on the command line, the refused standard
// output, and the built-in width estimate when fontconfig finds no font at all.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "mzexport/platform/desktop/textmeasure.h"
#include "rtftest.h"

using namespace mz;
using mztest::ReadFile;
using mztest::RunResult;
using mztest::TempDir;
using Args = std::vector<std::string>;

namespace {

// Runs the exporter on a two-row SQLite table and checks exit status, messages and the file it
// wrote. SetUp creates the database in a fresh temporary directory, and Export adds each test's
// own arguments to a fixed command line. Column widths depend on the fonts in use, so tests do not
// hard-code them: CellX reads the column edges out of the document, and Expected computes the same
// edges from text widths measured in the test. Output that does not depend on metrics is compared
// literally.
class RTFCli : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Db.c_str(), &db), SQLITE_OK);
        // The values cover a non-ASCII letter, braces, a backslash and a NULL. The first literal
        // is split after \x9F because a hex escape takes as many hex digits as follow, and the "e"
        // would become part of it.
        const char* sql =
            "CREATE TABLE items (id INTEGER, name TEXT, price REAL);"
            "INSERT INTO items VALUES (1, 'Stra\xC3\x9F"
            "e {1}', 2.5);"
            "INSERT INTO items VALUES (2, 'back\\slash', NULL);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Standard error goes with standard output, as a terminal shows them.
    RunResult Export(const std::string& Format, const std::string& Output, const Args& Extra = {},
                     mztest::RunOptions Options = {}) {
        Args args{"--db", Db, "--table", "items", "--format", Format, "-o", Output};
        args.insert(args.end(), Extra.begin(), Extra.end());
        return mztest::Mzexport(args, Options.Merged());
    }

    // The settings of the documents with header font, widths, captions, header and footer.
    static Args Settings() {
        // "=" replaces a property's value, while "+=" adds a line to a list. NAME is in upper case
        // although the column is called name, so the width setting also shows that case does not
        // matter.
        return {"--set", "RTFOptions.HeaderFont.Name=Courier New",
                "--set", "RTFOptions.HeaderFont.Size=12",
                "--set", "RTFOptions.DefaultFont.Style=[fsItalic]",
                "--set", "ColumnsWidth+=NAME=12",
                "--set", "Captions+=price=Price {EUR}",
                "--set", "Header+={\\b Items}",
                "--set", "Footer+=Done",
                "--set", "Formats.FloatFormat=0.000"};
    }

    // The \cellx values of a document.
    static std::vector<long> CellX(const std::string& Doc) {
        std::vector<long> x;
        // Six is the length of "\cellx"; the rest of the line is the number.
        for (const auto& l : rtftest::Lines(Doc))
            if (l.starts_with("\\cellx")) x.push_back(std::stol(l.substr(6)));
        return x;
    }

    // \cellx holds the right edge of a cell, not its width, so the sum runs on from column to
    // column. It starts at 36, and a width of w pixels adds 20 * w + 10: widths 10 and 20 give 246
    // and 656.
    static std::vector<long> Expected(const std::vector<int>& Widths) {
        std::vector<long> x;
        long at = 36;
        for (int w : Widths) x.push_back(at += 20L * w + 10);
        return x;
    }

    // Dir must stay in front of Db, whose initializer uses it; members are initialized in the
    // order of declaration.
    TempDir Dir;
    std::string Db = Dir / "data.sqlite";
};

TEST_F(RTFCli, DocWithPropertiesFromTheCommandLine) {
    std::string out = Dir / "items.doc";
    RunResult r = Export("doc", out, Settings());
    ASSERT_EQ(r.Status, 0) << r.Out;
    std::string doc = ReadFile(out);
    // Settings changes only the name and size of the header font, so its default bold style still
    // counts for the widths.
    auto header = rtftest::MakeFont("Courier New", 12, TFontStyles{TFontStyle::fsBold});
    // id is as wide as its caption, name is 12 times the width of "W" because of NAME=12, and
    // price uses the replaced caption, measured without escapes.
    EXPECT_EQ(CellX(doc), Expected({rtftest::FontToolsWidth(*header, "id"), 12 * rtftest::FontToolsWidth(*header, "W"),
                                    rtftest::FontToolsWidth(*header, "Price {EUR}")}));
    EXPECT_TRUE(
        doc.starts_with("{\\rtf1\\ansi\\deff0\\deftab720\r\n"
                        "{\\fonttbl{\\f0\\fnil Courier New;}{\\f1\\fnil Arial;}}\r\n"
                        "{\\colortbl\\red0\\green0\\blue0;}\r\n"
                        "\\f1\\fs20\r\n"
                        "{\\b Items}\r\n\\par\r\n\\par\r\n"));
    // \fs counts half points, so size 12 appears as \fs24. Braces in a caption are escaped, unlike
    // those in the Header line above.
    EXPECT_NE(doc.find("\\f0\\fs24\r\n\\pard\\intbl\\li30\\ri30{\\b id}\\cell\\pard\\intbl\\li30\\ri30{\\b name}\\cell"
                       "\\pard\\intbl\\li30\\ri30{\\b Price \\{EUR\\}}\\cell\\row\r\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(
        doc.find("\\pard\\intbl\\li30\\ri30\\qr{\\i 1}\\cell\\pard\\intbl\\li30\\ri30{\\i Stra\\u223\\'dfe \\{1\\}}"
                 "\\cell\\pard\\intbl\\li30\\ri30\\qr{\\i 2.500}\\cell\\row\r\n"),
        std::string::npos);
    // A NULL price still gets its alignment and style codes, with no text after them.
    EXPECT_NE(doc.find("{\\i back\\\\slash}\\cell\\pard\\intbl\\li30\\ri30\\qr{\\i }\\cell\\row\r\n"),
              std::string::npos);
    EXPECT_TRUE(doc.ends_with("\\pard\r\n\\par\r\n\\par\r\nDone\r\n}"));

    // The same content under the other name.
    std::string rtf = Dir / "items.rtf";
    r = Export("rtf", rtf, Settings());
    ASSERT_EQ(r.Status, 0) << r.Out;
    // Comparing whole files proves that neither the format name nor the file name finds its way
    // into the document.
    EXPECT_EQ(ReadFile(rtf), doc);
}

TEST_F(RTFCli, EstimatesWidthsWhenNoFontIsFound) {
    std::string conf = Dir / "fonts.conf";
    // The configuration names no font directory, so fontconfig finds nothing to offer. The cache
    // directory lies in the temporary directory as well.
    mztest::WriteFile(conf,
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig><cachedir>" +
                          (Dir / "fontcache").string() + "</cachedir></fontconfig>\n");
    const Args extra = {"--set", "RTFOptions.HeaderFont.Name=Courier New"};
    auto header = rtftest::MakeFont("Courier New", 10, TFontStyles{TFontStyle::fsBold});

    std::string measured = Dir / "measured.rtf";
    RunResult r = Export("rtf", measured, extra);
    ASSERT_EQ(r.Status, 0) << r.Out;
    std::vector<long> fromFont =
        Expected({rtftest::FontToolsWidth(*header, "id"), rtftest::FontToolsWidth(*header, "name"),
                  rtftest::FontToolsWidth(*header, "price")});
    EXPECT_EQ(CellX(ReadFile(measured)), fromFont);

    std::string estimated = Dir / "estimated.rtf";
    // The variable is set for this run alone; the run before it had to find the installed font.
    r = Export("rtf", estimated, extra, mztest::RunOptions().WithEnv("FONTCONFIG_FILE", conf));
    ASSERT_EQ(r.Status, 0) << r.Out;
    std::vector<long> fromEstimate = Expected(
        {EstimateTextWidth(*header, "id"), EstimateTextWidth(*header, "name"), EstimateTextWidth(*header, "price")});
    EXPECT_EQ(CellX(ReadFile(estimated)), fromEstimate);
    EXPECT_NE(fromEstimate, fromFont);  // Courier New is not measured with Arial's widths
}

TEST_F(RTFCli, RefusesStandardOutputAndBadProperties) {
    RunResult r = Export("rtf", "-");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Out.find("--format rtf cannot write to standard output; give a file name"), std::string::npos) << r.Out;

    std::string out = Dir / "bad.doc";
    r = Export("doc", out, {"--set", "RTFOptions.DefaultFont.Size=big"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Out.find("--set RTFOptions.DefaultFont.Size"), std::string::npos) << r.Out;
    // The bad value must be refused before the output file is created, so that no empty or partial
    // document is left.
    EXPECT_FALSE(rtftest::fs::exists(out));

    // Listing the properties needs neither a database nor an output file.
    r = mztest::Mzexport({"--list-properties", "doc"}, mztest::RunOptions().Merged());
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("RTFOptions.HeaderFont.Style : TFontStyles"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("ColumnsWidth : TStrings"), std::string::npos);
}

}  // namespace
