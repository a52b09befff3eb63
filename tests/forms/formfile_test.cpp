// Form files: what is written (only stored values that differ from the defaults, in the
// tables' order, in the framework's text form), that reading gives back the same
// components, and the errors of bad files with their line numbers.
#include <gtest/gtest.h>

#include <filesystem>

#include "mzexport/data/pgdataset.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/forms/formfile.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/text/asciiexport.h"
#include "support/files.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

const std::string Db = MZ_SAMPLE_DB;

// Does not double apostrophes inside S, so it suits only texts that have none.
std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// A form with a closed SQLite data set and a CSV export pointing at it.
std::unique_ptr<TForm> SampleForm() {
    // The components are created on the form and nothing here deletes them; callers hold just the
    // form and find the components by name.
    auto form = std::make_unique<TForm>();
    form->SetName("ExportForm");
    auto* orders = new TSQLiteDataSet(form.get());
    orders->SetName("Orders");
    // No such file is needed, since the data set is never opened.
    orders->SetDatabaseName("shop.sqlite");
    orders->SetTableName("orders");
    auto* csv = new TMzASCIIExport(form.get());
    csv->SetName("OrdersCSV");
    csv->SetDataset(orders);
    SetPropertyByPath(*csv, "ExportType", "etCSV");
    // The properties are deliberately not set in the order they are written: FileName is set after
    // Dataset but comes before it in the text, and UserFormats is set before TxtOptions.Spacing
    // but comes last. The expected text thus shows the tables' order, not the order of the calls.
    csv->SetFileName("orders.csv");
    csv->UserFormats()->Add("Price=0.00");
    csv->UserFormats()->Add("Born=dd.mm.yyyy");
    SetPropertyByPath(*csv, "TxtOptions.Spacing", "2");
    return form;
}

// Catches EFormFileError alone; another exception passes through and fails the test. If nothing is
// thrown, the returned error has line -1, which matches no expected line.
EFormFileError ReadError(const std::string& Text) {
    try {
        ReadForm(Text, "f.mzf");
    } catch (const EFormFileError& e) {
        return e;
    }
    ADD_FAILURE() << "no error for:\n" << Text;
    return EFormFileError("", -1);
}

}  // namespace

TEST(FormFile, WritesStoredValuesThatDifferFromTheDefaultsInTableOrder) {
    auto form = SampleForm();
    // The data set is closed, which is the default, so there is no Active line. The reference to
    // the data set is written as its name, and the components' own names appear in the object
    // lines.
    EXPECT_EQ(FormToText(*form),
              "object ExportForm: TForm\n"
              "  object Orders: TSQLiteDataSet\n"
              "    DatabaseName = 'shop.sqlite'\n"
              "    TableName = 'orders'\n"
              "  end\n"
              "  object OrdersCSV: TMzASCIIExport\n"
              "    ExportType = etCSV\n"
              "    TxtOptions.Spacing = 2\n"
              "    FileName = 'orders.csv'\n"
              "    Dataset = Orders\n"
              "    UserFormats.Strings = (\n"
              "      'Price=0.00'\n"
              "      'Born=dd.mm.yyyy')\n"
              "  end\n"
              "end\n");
}

TEST(FormFile, ReadingGivesTheSameComponentsAndWritesTheSameBytesAgain) {
    auto form = SampleForm();
    std::string text = FormToText(*form);
    auto back = ReadForm(text, "f.mzf");
    ASSERT_EQ(back->ComponentCount(), 2);
    EXPECT_EQ(back->Name(), "ExportForm");
    // The component is named "Orders"; finding it as "orders" shows that the lookup ignores case.
    auto* orders = dynamic_cast<TSQLiteDataSet*>(back->FindComponent("orders"));
    auto* csv = dynamic_cast<TMzASCIIExport*>(back->FindComponent("OrdersCSV"));
    ASSERT_TRUE(orders && csv);
    EXPECT_EQ(csv->Dataset(), orders);
    EXPECT_EQ(orders->DatabaseName(), "shop.sqlite");
    EXPECT_FALSE(orders->Active());
    EXPECT_EQ(GetPropertyByPath(*csv, "ExportType"), "etCSV");
    // Text ends every line with CR LF, the last one included.
    EXPECT_EQ(csv->UserFormats()->Text(), "Price=0.00\r\nBorn=dd.mm.yyyy\r\n");
    // Writing the form that was read must give the same bytes, which also catches a property that
    // is read but lost or changed on the way.
    EXPECT_EQ(FormToText(*back), text);
}

TEST(FormFile, StringsCharactersSetsAndColoursRoundTrip) {
    TForm form;
    form.SetName("F");
    auto* html = new TMzHTMLExport(&form);
    html->SetName("Page");
    // An apostrophe, a tab, double quotes, a CR LF and a letter outside ASCII, each of which the
    // text form has to treat correctly.
    const std::string title = "It's\t\"odd\"\r\nÜber";
    html->SetTitle(title);
    SetPropertyByPath(*html, "HTMLOptions.TextFont.Style", "[fsBold,fsItalic]");
    SetPropertyByPath(*html, "HTMLOptions.BackgroundColor", "$00123456");
    SetPropertyByPath(*html, "TableOptions.BorderColor", "clNavy");
    html->Header()->Clear();  // its default is one line
    // An empty first line must survive as '' and not be dropped from the list.
    html->Header()->Add("");
    html->Header()->Add("a 'b'");
    auto* bare = new TMzHTMLExport(&form);
    bare->SetName("Bare");
    // An empty list differs from the one-line default, so it has to be written. If it were left
    // out, reading would bring the default line back.
    bare->Header()->Clear();
    auto* txt = new TMzASCIIExport(&form);
    txt->SetName("Tabbed");
    SetPropertyByPath(*txt, "CSVComma", "#9");

    std::string text = FormToText(form);
    // The apostrophe is doubled, and control characters stand outside the quotes as # and their
    // decimal code: 9 for the tab, 13 and 10 for CR LF. Double quotes and the UTF-8 letter stay as
    // they are.
    EXPECT_NE(text.find("Title = 'It''s'#9'\"odd\"'#13#10'Über'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("HTMLOptions.TextFont.Style = [fsBold, fsItalic]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("HTMLOptions.BackgroundColor = $00123456\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TableOptions.BorderColor = clNavy\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Header.Strings = (\n      ''\n      'a ''b''')\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CSVComma = #9\n"), std::string::npos) << text;
    // A list emptied of its default lines is written empty.
    EXPECT_NE(text.find("object Bare: TMzHTMLExport\n    Header.Strings = ()\n  end\n"), std::string::npos) << text;

    auto back = ReadForm(text, "f.mzf");
    auto* page = dynamic_cast<TMzHTMLExport*>(back->FindComponent("Page"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Title(), title);
    // The property text has no blank after the comma, while the form file writes one. The two
    // spellings must mean the same set.
    EXPECT_EQ(GetPropertyByPath(*page, "HTMLOptions.TextFont.Style"), "[fsBold,fsItalic]");
    EXPECT_EQ(page->Header()->Count(), 2);
    EXPECT_EQ(dynamic_cast<TMzHTMLExport*>(back->FindComponent("Bare"))->Header()->Count(), 0);
    EXPECT_EQ(GetPropertyByPath(*back->FindComponent("Tabbed"), "CSVComma"), "#9");
    EXPECT_EQ(FormToText(*back), text);
}

TEST(FormFile, ReadsTheFrameworksOtherSpellings) {
    // CR LF lines, keywords in any case, a string continued with "+", a forward reference.
    auto form = ReadForm(
        "object F: TForm\r\n"
        "  OBJECT Csv: TMzASCIIExport\r\n"
        "    Dataset = data\r\n"
        "    Title = 'ab' +\r\n"
        "      'cd'#65\r\n"
        "  End\r\n"
        "  object Data: TSQLiteDataSet\r\n"
        "  end\r\n"
        "end\r\n",
        "f.mzf");
    auto* csv = dynamic_cast<TMzASCIIExport*>(form->FindComponent("Csv"));
    ASSERT_TRUE(csv);
    // "+" joins 'ab' to the string on the next line, and #65 adds the character with code 65, "A".
    EXPECT_EQ(csv->Title(), "abcdA");
    // Csv names "data" before the object Data is declared, and in another case. The reference can
    // be resolved only once the later object has been read.
    EXPECT_EQ(csv->Dataset(), form->FindComponent("Data"));
}

TEST(FormFile, BadFilesAreReportedWithTheirLine) {
    const std::string head = "object F: TForm\n  object D: TSQLiteDataSet\n  end\n  object C: TMzASCIIExport\n";
    struct Case {
        std::string Body;  // the lines after head, from line 5 on
        int Line;
        // Only a part of the message; the file name and line are checked separately.
        std::string Message;
    } cases[] = {
        {"    Foo = 1\n  end\nend\n", 5, "unknown property 'Foo' of TMzASCIIExport"},
        {"    TxtOptions.Width = 1\n  end\nend\n", 5, "unknown property 'TxtOptions.Width' of TMzASCIIExport"},
        {"    ExportType = etXLS\n  end\nend\n", 5, "invalid value 'etXLS' for property ExportType"},
        {"    FileName = 42\n  end\nend\n", 5,
         "property 'FileName' of TMzASCIIExport needs a string, found a number (42)"},
        {"    TxtOptions.Spacing = 'two'\n  end\nend\n", 5, "needs a number, found a string"},
        {"    ColHeaders = Yes\n  end\nend\n", 5, "invalid value 'Yes' for property ColHeaders"},
        {"    CSVComma = ';;'\n  end\nend\n", 5, "needs one character"},
        {"    Title 'x'\n  end\nend\n", 5, "'=' expected, found a string"},
        {"    Title = 'x\n  end\nend\n", 5, "unterminated string"},
        {"    Dataset = Nowhere\n  end\nend\n", 5, "Dataset refers to 'Nowhere', which is not on the form"},
        {"    Dataset = C\n  end\nend\n", 5, "is not a TDataSet"},
        {"    OnBeginExport = DoIt\n  end\nend\n", 5, "is an event"},
        {"    TxtOptions = 1\n  end\nend\n", 5, "is an object"},
        {"    Header = 'x'\n  end\nend\n", 5, "needs a list, written as Header.Strings"},
        {"    object X: TSQLiteDataSet\n    end\n  end\nend\n", 5, "a TMzASCIIExport cannot hold other components"},
        {"  end\n  object D: TSQLiteDataSet\n  end\nend\n", 6, "a component named 'D' is already on the form"},
        {"  end\n  object E: TMzNothing\n  end\nend\n", 6, "unknown class 'TMzNothing'"},
        {"  end\n", 6, "'end' of the form is missing"},
        {"  end\nend\nend\n", 7, "text after the form's 'end'"},
        {"    Title = 'x' +\n  end\nend\n", 6, "a string must follow '+'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        EFormFileError e = ReadError(head + c.Body);
        EXPECT_EQ(e.Line(), c.Line) << e.Message();
        // rfind with position 0 looks at the start of the message only, so a result of 0 means
        // that the message begins with the file name and line.
        EXPECT_EQ(e.Message().rfind("f.mzf:" + std::to_string(c.Line) + ": ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadError("object F: TDataModule\nend\n").Message(),
              "f.mzf:1: the form's class must be TForm, not 'TDataModule'");
}

TEST(FormFile, AnActiveDataSetOpensOnlyOnceTheWholeFileIsRead) {
    // A database that does not exist, then an error further down: the error is the file's,
    // and nothing was opened on the way.
    EFormFileError e = ReadError(
        "object F: TForm\n  object D: TSQLiteDataSet\n    DatabaseName = '/nonexistent/x.sqlite'\n"
        "    TableName = 'orders'\n    Active = True\n  end\n  object C: TMzASCIIExport\n"
        "    Bad = 1\n  end\nend\n");
    EXPECT_EQ(e.Line(), 8);

    // Laid out exactly as the writer does it, so that the text can be compared byte for byte
    // below. The data set is open by then, so Active = True is written again.
    const std::string text = "object F: TForm\n  object D: TSQLiteDataSet\n    DatabaseName = " + Quoted(Db) +
                             "\n    TableName = 'orders'\n    Active = True\n  end\nend\n";
    auto form = ReadForm(text, "f.mzf");
    auto* d = dynamic_cast<TDataSet*>(form->FindComponent("D"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->Active());
    EXPECT_GT(d->FieldCount(), 3);
    EXPECT_EQ(FormToText(*form), text);

    // Without Loaded the data set stays closed for the caller to open.
    auto closed = ReadForm(text, "f.mzf", {.ApplyLoaded = false});
    // The file says Active = True, but the value must not be acted on.
    EXPECT_FALSE(dynamic_cast<TDataSet*>(closed->FindComponent("D"))->Active());
}

TEST(FormFile, ADataSetThatCannotOpenIsAWarningWhenTheCallerTakesThem) {
    const std::string text =
        "object F: TForm\n  object D: TSQLiteDataSet\n    DatabaseName = '/nonexistent/x.sqlite'\n"
        "    TableName = 'orders'\n    Active = True\n  end\nend\n";
    std::vector<std::string> warnings;
    // The reader adds to the caller's vector through this pointer, and the form is returned in
    // spite of the failure, with D closed.
    auto form = ReadForm(text, "f.mzf", {.LoadWarnings = &warnings});
    ASSERT_EQ(warnings.size(), 1u);
    // A warning starts with the component's name, so the caller can tell which data set failed.
    EXPECT_EQ(warnings[0].rfind("D: ", 0), 0u);
    EXPECT_NE(warnings[0].find("/nonexistent/x.sqlite"), std::string::npos) << warnings[0];
    EXPECT_FALSE(dynamic_cast<TDataSet*>(form->FindComponent("D"))->Active());
    // Without a place for warnings the failure raises.
    EXPECT_THROW(ReadForm(text, "f.mzf"), EDatabaseError);
}

TEST(FormFile, APostgreSQLConnectionStringWithAPasswordIsRefused) {
    // Both spellings PostgreSQL accepts: the keyword list and the URI, where the password stands
    // between the colon and the "@".
    for (const std::string conn : {"host=db user=app password=secret dbname=shop", "postgresql://app:secret@db/shop"}) {
        SCOPED_TRACE(conn);
        TPGDataSet pg;
        EXPECT_THROW(SetPropertyByPath(pg, "DatabaseName", conn), EPropertyError);
        // The refused value must not be kept, not even in part.
        EXPECT_EQ(pg.ConnectionString(), "");
        EFormFileError e =
            ReadError("object F: TForm\n  object P: TPGDataSet\n    DatabaseName = " + Quoted(conn) + "\n  end\nend\n");
        EXPECT_EQ(e.Line(), 3);
        EXPECT_NE(e.Message().find("must not hold a password"), std::string::npos) << e.Message();
        // The message may explain the refusal but must not repeat the password, since errors end
        // up on screens and in logs.
        EXPECT_EQ(e.Message().find("secret"), std::string::npos) << e.Message();
    }
    // Nor is one set in code ever written.
    TForm coded;
    coded.SetName("F");
    auto* pg = new TPGDataSet(&coded);
    pg->SetName("P");
    // Setting the string from code is allowed; the refusal comes when the form is written.
    pg->SetConnectionString("host=db password=secret");
    try {
        // A try block is used in place of EXPECT_THROW because the message is inspected as well.
        FormToText(coded);
        ADD_FAILURE() << "a password was written";
    } catch (const EFormFileError& e) {
        EXPECT_NE(e.Message().find("P.DatabaseName cannot be written"), std::string::npos) << e.Message();
        EXPECT_EQ(e.Message().find("secret"), std::string::npos) << e.Message();
    }
    auto form = ReadForm(
        "object F: TForm\n  object P: TPGDataSet\n    DatabaseName = 'host=db user=app dbname=shop'\n"
        "    SQL = 'SELECT 1'\n  end\nend\n",
        "f.mzf");
    // Without a password the string is accepted unchanged, and the file's DatabaseName property is
    // what ConnectionString returns.
    EXPECT_EQ(dynamic_cast<TPGDataSet*>(form->FindComponent("P"))->ConnectionString(), "host=db user=app dbname=shop");
}

TEST(FormFile, WritingRefusesWhatCannotBeReadBack) {
    TForm form;
    form.SetName("F");
    auto* csv = new TMzASCIIExport(&form);
    // SetName takes a name with a blank, but in a form file the name must be one word, so writing
    // has to refuse it.
    csv->SetName("Bad Name");
    EXPECT_THROW(FormToText(form), EFormFileError);
    csv->SetName("Csv");
    TSQLiteDataSet outside;  // not on the form
    outside.SetName("Elsewhere");
    csv->SetDataset(&outside);
    // A reference is written as a name and looked up on the form when read. "Elsewhere" is not
    // there, so the file would fail to load.
    EXPECT_THROW(FormToText(form), EFormFileError);
}

TEST(FormFile, SavingReplacesTheFileOnlyWhenTheTextIsWhole) {
    fs::path file = mztest::TestDir() / "f.mzf";
    auto form = SampleForm();
    SaveFormToFile(*form, file);
    EXPECT_EQ(mztest::ReadFile(file), FormToText(*form));
    // A form that cannot be written leaves the saved file as it was.
    auto* stray = new TMzASCIIExport(form.get());
    // A component without a name cannot be written, which makes the save below fail.
    stray->SetName("");
    EXPECT_THROW(SaveFormToFile(*form, file), EFormFileError);
    // Deleting the component takes it off the form, so FormToText gives the text of the first save
    // again and can be compared with the file.
    delete stray;
    EXPECT_EQ(mztest::ReadFile(file), FormToText(*form));
    EXPECT_EQ(LoadFormFromFile(file)->ComponentCount(), 2);
    // A file that cannot be opened raises EFOpenError, distinct from the EFormFileError raised for
    // bad contents.
    EXPECT_THROW(LoadFormFromFile((mztest::TestDir() / "missing.mzf").string()), EFOpenError);
}
