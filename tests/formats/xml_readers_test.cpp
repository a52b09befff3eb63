// XML data packets read back by real readers: xmllint (libxml2) and Python's ElementTree.
// The attributes they report must equal the data, in every declared encoding.
#include <sqlite3.h>

#include "mzexport/data/memdataset.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/formats/xmlexport.h"
#include "xml_dbf_support.h"

using namespace mz;
using namespace xmldbf;

namespace {

// A missing tool counts as a test failure, not a skip. ADD_FAILURE does not end the test, though,
// so each caller must return on false; otherwise the checks that follow would add failures with
// the same cause.
bool HaveXmllint() {
    RunResult r = mztest::Run({"xmllint", "--version"});
    if (r.Status != 0)
        ADD_FAILURE() << "xmllint is missing (Debian package libxml2-utils, in scripts/packages-test.txt)";
    return r.Status == 0;
}

// xmllint must find the document well-formed and say nothing.
void ExpectWellFormed(const fs::path& File) {
    // --noout keeps xmllint from printing the parsed document. The empty error output is checked
    // as well as the status, because a warning alone can leave the status at 0.
    RunResult r = mztest::Run({"xmllint", "--noout", File});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
}

// What ElementTree reports: one entry per FIELD or ROW, tag then name=value pairs.
using Element = std::vector<std::pair<std::string, std::string>>;

// The script prints one line per element: the tag, then name=value parts separated by tabs, with
// every value in hex. Tabs and line breaks inside a value therefore cannot be mistaken for
// separators. A line "ROW", tab, "ID=31" becomes {"", "ROW"}, {"ID", "1"}.
std::vector<Element> ReadBack(const fs::path& File) {
    RunResult r = Reader("xml_read.py", {File});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<Element> elements;
    std::istringstream lines(r.Out);
    std::string line;
    while (std::getline(lines, line)) {
        auto parts = Split(line, '\t');
        // The tag takes entry 0 under an empty name, so the attributes start at index 1, in the
        // order the script printed them. The tests below index by that position.
        Element e{{"", parts[0]}};
        for (std::size_t i = 1; i < parts.size(); ++i) {
            auto eq = parts[i].find('=');
            std::string hex = parts[i].substr(eq + 1), value;
            // Two hex digits make one byte, so "C3A9" gives the two UTF-8 bytes of an e with acute
            // accent. An empty value gives an empty string.
            for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
                value += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
            e.emplace_back(parts[i].substr(0, eq), value);
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

// As long as the TEXT field of HardData is wide; a longer text would need a wider field there.
const std::string Long(10000, 'x');

struct HardText {
    // What is stored in the data set; std::monostate stands for null.
    TMemValue Value;
    std::string Read;  // what a reader gets
};

// Texts that break naive writers, and what a reader must get back.
const std::vector<HardText>& HardTexts() {
    // The order matters: entry r is compared with row r of the packet. An empty string and a null
    // both read back as empty. The entries with tabs and line breaks test escaping, since an XML
    // parser turns a raw tab or line break in an attribute into a blank; only character references
    // such as &#10; bring them back unchanged.
    static const std::vector<HardText> texts = {
        {std::string("plain"), "plain"},
        {std::string(""), ""},
        {std::monostate{}, ""},
        {std::string("Smith & Co <b>\"q\"</b> ]]>"), "Smith & Co <b>\"q\"</b> ]]>"},
        {std::string("it's"), "it's"},
        {std::string("line1\nline2"), "line1\nline2"},
        {std::string("cr\rlf\r\n"), "cr\rlf\r\n"},
        {std::string("tab\there"), "tab\there"},
        {std::string("  two  blanks  "), "  two  blanks  "},
        {std::string("&#10; &amp;"), "&#10; &amp;"},
        {std::string("caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE4\xB8\xAD\xE6\x96\x87 "
                     "\xF0\x9F\x98\x80"),
         "caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
        {Long, Long},
        // XML 1.0 cannot carry these: the reader gets U+FFFD.
        {std::string("bell\x07 nul", 9), "bell\xEF\xBF\xBD nul"},
        {std::string("bad \xFF byte"), "bad \xEF\xBF\xBD byte"},
    };
    return texts;
}

// Builds five fields and one record per entry of HardTexts, in the same order. The five fields are
// why the tests find the first row at element 5.
std::unique_ptr<TMemoryDataSet> HardData() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("TEXT", TFieldType::ftString, 10000);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    ds->AddFieldDef("OK", TFieldType::ftBoolean);
    std::int64_t id = 0;
    for (const auto& t : HardTexts()) {
        ++id;
        // Every third record has a null PRICE. Record 1 gets -1234.5, a DAY 1000 days after 1
        // December 1899 and OK false; record 2 gets -2469, 2000 days and OK true; record 3 has no
        // price.
        ds->AppendRecord({id, t.Value, id % 3 ? TMemValue{-1234.5 * static_cast<double>(id)} : TMemValue{},
                          TDateTimeValue{EncodeDate(1899, 12, 1) + static_cast<double>(id) * 1000}, id % 2 == 0});
    }
    ds->Open();
    // The label carries an ampersand, quotes and a line break, so that the attributes of a FIELD
    // element are tested for escaping and not just those of a ROW.
    ds->FieldByName("TEXT")->SetDisplayLabel("Text & \"notes\"\n(multi-line)");
    return ds;
}

}  // namespace

TEST(XmlReaders, HardValuesInEveryEncoding) {
    if (!HaveXmllint() || !NeedPythonModule("xml.etree.ElementTree", "python3")) return;
    // The expected texts are the same for each encoding, although US-ASCII has no accented letters
    // and windows-1252 no Greek or Chinese. Characters outside the declared encoding must still
    // reach the reader.
    for (const std::string encoding : {"", "UTF-8", "windows-1252", "ISO-8859-1", "US-ASCII", "UTF-16"}) {
        SCOPED_TRACE("encoding " + encoding);
        // The exporter gets a bare pointer to the data set. It is declared after ds and so is
        // destroyed before it.
        auto ds = HardData();
        TMzXMLExport x;
        x.SetDataset(ds.get());
        x.Formats()->SetIntegerFormat("0");
        x.Formats()->SetFloatFormat("0.00");
        x.Formats()->SetDateFormat("yyyy-mm-dd");
        x.XMLOptions()->SetEncoding(encoding);
        fs::path file = TestDir() / ("hard-" + (encoding.empty() ? std::string("default") : encoding) + ".xml");
        x.SetFileName(file.string());
        // What the value formats give for the record, computed before the export.
        std::vector<std::vector<std::string>> formatted;
        // This loop leaves the data set at its end, so the export has to go back to the first
        // record by itself. If it did not, the element count below would be wrong.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            formatted.emplace_back();
            for (int i = 0; i < ds->FieldCount(); ++i) formatted.back().push_back(x.GetDataStr(ds->Fields(i)));
        }
        ASSERT_TRUE(x.Execute());
        ExpectWellFormed(file);

        auto elements = ReadBack(file);
        ASSERT_EQ(elements.size(), 5 + HardTexts().size());
        // Comparing the whole element also fixes the order of the attributes and rules out extra
        // ones: a field whose name is a valid XML name gets no AttributeName.
        EXPECT_EQ(elements[1], (Element{{"", "FIELD"},
                                        {"FieldName", "TEXT"},
                                        {"DisplayLabel", "Text & \"notes\"\n(multi-line)"},
                                        {"FieldType", "ftString"},
                                        {"FieldClass", "TStringField"}}));
        for (std::size_t r = 0; r < HardTexts().size(); ++r) {
            const Element& row = elements[5 + r];
            // The tag and five attributes. The count holds for rows with a null too, so a null
            // field is written as an attribute and not left out. ASSERT is needed because the
            // lines below index up to 5.
            ASSERT_EQ(row.size(), 6u);
            EXPECT_EQ(row[1], (std::pair<std::string, std::string>{"ID", formatted[r][0]}));
            EXPECT_EQ(row[2], (std::pair<std::string, std::string>{"TEXT", HardTexts()[r].Read})) << "row " << r;
            EXPECT_EQ(row[3], (std::pair<std::string, std::string>{"PRICE", formatted[r][2]}));
            EXPECT_EQ(row[4], (std::pair<std::string, std::string>{"DAY", formatted[r][3]}));
            EXPECT_EQ(row[5], (std::pair<std::string, std::string>{"OK", formatted[r][4]}));
        }
    }
}

TEST(XmlReaders, StoppedPacketParses) {
    if (!HaveXmllint()) return;
    auto ds = HardData();
    TMzXMLExport x;
    x.SetDataset(ds.get());
    fs::path file = TestDir() / "stopped.xml";
    x.SetFileName(file.string());
    // Stopping when N is 4 leaves three rows, so the record at which Stop is called is not in the
    // packet. Execute still returns true, and the document must be closed properly.
    x.OnRecordExported = [&](TObject*, int N) {
        if (N == 4) x.Stop();
    };
    ASSERT_TRUE(x.Execute());
    ExpectWellFormed(file);
    auto elements = ReadBack(file);
    EXPECT_EQ(elements.size(), 5u + 3u);
}

namespace {

// A query whose column names are no XML names (the data set itself renames a repeated
// name to "first name_1").
fs::path AwkwardNamesDb() {
    fs::path db = TestDir() / "names.sqlite";
    // A database left by an earlier run would make CREATE TABLE fail.
    fs::remove(db);
    sqlite3* con = nullptr;
    EXPECT_EQ(sqlite3_open(db.string().c_str(), &con), SQLITE_OK);
    // The column name is split into two literals because a hex escape takes all the hex digits
    // that follow: without the break, the "f" would become part of \xA9.
    EXPECT_EQ(sqlite3_exec(con,
                           "CREATE TABLE t (\"first name\" TEXT, \"xmlns\" TEXT, \"a:b\" TEXT, \"1st\" INTEGER, "
                           "\"pr\xC3\xA9"
                           "f\xC3\xA9r\xC3\xA9\" TEXT);"
                           "INSERT INTO t VALUES ('Ann', 'urn:x', 'colon', 1, 'oui');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(con);
    return db;
}

}  // namespace

TEST(XmlReaders, FieldNamesThatAreNoXmlNamesParseAndMap) {
    if (!HaveXmllint()) return;
    fs::path db = AwkwardNamesDb();
    TSQLiteDataSet ds;
    ds.SetDatabaseName(db.string());
    // Seven columns: the five of the table, "first name" a second time, and one with an empty
    // name.
    ds.SetSQL(
        "SELECT \"first name\", \"xmlns\", \"a:b\", \"1st\", \"pr\xC3\xA9"
        "f\xC3\xA9r\xC3\xA9\", "
        "\"first name\" AS \"first name\", 'x' AS \"\" FROM t");
    ds.Open();
    TMzXMLExport x;
    x.SetDataset(&ds);
    fs::path file = TestDir() / "names.xml";
    x.SetFileName(file.string());
    ASSERT_TRUE(x.Execute());
    ExpectWellFormed(file);
    auto elements = ReadBack(file);
    // Seven FIELD elements and one ROW, which is therefore element 7.
    ASSERT_EQ(elements.size(), 8u);
    // Each FIELD names the ROW attribute that holds its value.
    const Element& row = elements[7];
    // A character that cannot stand in the name is written as _xHHHH_ with its code in hex: the
    // blank is 0020, the colon 003A. A digit may not start a name, so "1" becomes _x0031_. "xmlns"
    // is a valid name but would declare a namespace, so its "x" is replaced. Accented letters are
    // allowed and stay, and the empty name becomes "_".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"first_x0020_name", "Ann"},
        {"_x0078_mlns", "urn:x"},
        {"a_x003A_b", "colon"},
        {"_x0031_st", "1"},
        {"pr\xC3\xA9"
         "f\xC3\xA9r\xC3\xA9",
         "oui"},
        {"first_x0020_name_1", "Ann"},
        {"_", "x"},
    };
    ASSERT_EQ(row.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(row[i + 1], expected[i]);
        const Element& field = elements[i];
        // The attribute is called like the field unless the FIELD element has an AttributeName,
        // which then takes precedence.
        std::string attribute = field[1].second;  // FieldName
        for (const auto& [k, v] : field)
            if (k == "AttributeName") attribute = v;
        EXPECT_EQ(attribute, expected[i].first) << "field " << i;
    }
}

TEST(XmlReaders, SampleDatabaseThroughTheTool) {
    if (!HaveXmllint()) return;
    for (const std::string encoding : {"", "windows-1252", "UTF-16"}) {
        SCOPED_TRACE("encoding " + encoding);
        fs::path file = TestDir() / ("customers-" + (encoding.empty() ? std::string("default") : encoding) + ".xml");
        std::vector<std::string> args{"--db",     MZ_SAMPLE_DB,
                                      "--table",  "customers",
                                      "--format", "xml",
                                      "-o",       file,
                                      "--set",    "Formats.IntegerFormat=0",
                                      "--set",    "XMLOptions.StandAlone=False"};
        // Without this option the tool uses its own default encoding.
        if (!encoding.empty()) args.insert(args.end(), {"--set", "XMLOptions.Encoding=" + encoding});
        RunResult r = mztest::Mzexport(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        ExpectWellFormed(file);
        RunResult check = Reader("xml_check_sqlite.py", {file, MZ_SAMPLE_DB, "customers"});
        EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    }
    // Written to standard output, the packet is the same.
    fs::path file = TestDir() / "customers-default.xml";
    // Compares with the file written in the first round of the loop, so the options here must stay
    // the same as the ones used there.
    RunResult out = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "xml", "-o", "-",
                                      "--set", "Formats.IntegerFormat=0", "--set", "XMLOptions.StandAlone=False"});
    ASSERT_EQ(out.Status, 0) << out.Err;
    EXPECT_EQ(out.Out, ReadFile(file));
}

TEST(XmlReaders, ToolReportsABadEncoding) {
    fs::path file = TestDir() / "bad-encoding.xml";
    // The target exists beforehand, so the test can see that a refused encoding leaves it
    // untouched: the error has to come before the old file is replaced.
    WriteFile(file, "keep me");
    RunResult r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "xml", "-o", file,
                                    "--set", "XMLOptions.Encoding=klingon"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: The XML encoding \"klingon\" is not supported: no converter from UTF-8\n");
    EXPECT_EQ(ReadFile(file), "keep me");
}
