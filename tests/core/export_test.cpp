// The export base: checks, captions, field selection, value texts and the stop request.
#include <gtest/gtest.h>

#include "mzexport/core/export.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/numberformat.h"

using namespace mz;

namespace {

// A minimal format: records every cell text of the exported fields, row by row.
class TRecordingExport : public TMzExport {
public:
    using TMzExport::TMzExport;
    // Grows with every run: a test that executes twice has to clear it in between to count the
    // rows of the second run.
    std::vector<std::vector<std::string>> Rows;
    bool Execute() override {
        // Comes before BeginExport so that a bad setup throws while nothing has happened yet; the
        // first test below counts on OnBeginExport not having run by then.
        TMzExport::Execute();
        BeginExport();
        // The loop itself does not rewind. Where it starts is settled before it, which the
        // GoToFirstRecord test uses.
        while (!Dataset()->Eof()) {
            std::vector<std::string> row;
            // The list is asked for after BeginExport, so a selection changed by the begin handler
            // decides the columns.
            for (TField* f : ExportedFieldList()) {
                std::string t = GetDataStr(f);
                // Takes the text by reference, so what is stored is the text as it stands after
                // this call.
                GetExportText(f, t);
                row.push_back(t);
            }
            Rows.push_back(row);
            RecordExported(Dataset()->RecNo());
            // The request is looked at after a record is stored and reported, so a stop set before
            // the run still lets one record through. Abort then takes the place of EndExport, and
            // clearing the request lets the next run go to the end.
            if (StopRequested()) {
                Abort();
                ClearStopRequest();
                return true;
            }
            Dataset()->Next();
        }
        EndExport();
        return true;
    }
};

// Fixed settings, so that the expected texts do not hang on defaults: "m/d/yyyy" without padding
// gives 2/29/2000, and "h:nn AMPM" turns 13:05 into 1:05 PM.
TFormatSettings UsSettings() {
    TFormatSettings fs;
    fs.ShortDateFormat = "m/d/yyyy";
    fs.DateSeparator = '/';
    fs.ShortTimeFormat = "h:nn AMPM";
    return fs;
}

// The order of the fields is the order of captions and columns in the tests. Bob's two empty
// values are nulls, made with std::monostate. After Open the cursor is on Ann, so a single Next
// leads to Bob.
std::unique_ptr<TMemoryDataSet> People() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("AMOUNT", TFieldType::ftFloat);
    ds->AddFieldDef("NOTES", TFieldType::ftMemo);
    ds->AddFieldDef("ACTIVE", TFieldType::ftBoolean);
    ds->AppendRecord({std::int64_t{1}, std::string("Ann"), 1234.567, std::string("memo"), true});
    ds->AppendRecord({std::int64_t{2}, std::string("Bob"), std::monostate{}, std::monostate{}, false});
    ds->AppendRecord({std::int64_t{1234567}, std::string("Zoë"), -0.5, std::string("m"), true});
    ds->Open();
    return ds;
}

}  // namespace

// Each step mends just the fault reported before it, so the next check in the order comes to
// light: file name, then dataset, then whether it is open.
TEST(ExportBase, SharedChecksInOrderBeforeAnythingHappens) {
    TRecordingExport e;
    int begun = 0;
    e.OnBeginExport = [&](TObject*) { ++begun; };
    try {
        e.Execute();
        // Reached when Execute did not throw. By default FAIL records the failure and returns from
        // the test, so the catch below does not swallow it.
        FAIL();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Invalid file name!");
    }
    e.SetFileName("out.x");
    try {
        e.Execute();
        FAIL();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Dataset not assigned!");
    }
    TMemoryDataSet closed;
    e.SetDataset(&closed);
    try {
        e.Execute();
        FAIL();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Dataset not active!");
    }
    EXPECT_EQ(begun, 0);
}

// The dataset dies at the end of the inner block while the export lives on. The export must let go
// of the pointer by itself, and a later run then reports a missing dataset instead of touching
// freed memory.
TEST(ExportBase, FreeingTheDatasetClearsTheReference) {
    TRecordingExport e;
    e.SetFileName("x");
    {
        auto ds = People();
        e.SetDataset(ds.get());
        EXPECT_EQ(e.Dataset(), ds.get());
    }
    EXPECT_EQ(e.Dataset(), nullptr);
    try {
        e.Execute();
        FAIL();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Dataset not assigned!");
    }
}

// The lines are applied in order, each compared with the captions as they are at that moment. ID
// is labelled "Nr", "NR=A" makes it "A", and "a=B" then finds that "A" and makes it "B".
TEST(ExportBase, CaptionsChainTrimAndMatchAsciiCaseOnly) {
    auto ds = People();
    ds->FieldByName("ID")->SetDisplayLabel("Nr");
    ds->FieldByName("ACTIVE")->SetDisplayLabel("Größe");
    TRecordingExport e;
    e.SetFileName("x");
    e.SetDataset(ds.get());
    e.Captions()->Add(" name = Customer name ");
    // A line without "=" changes nothing and adds no caption.
    e.Captions()->Add("no equals sign");
    e.Captions()->Add("NR=A");
    e.Captions()->Add("a=B");       // chains from the caption set by the line before
    e.Captions()->Add("GRÖSSE=x");  // non-ASCII letters match only in the same case
    e.Captions()->Add("amount=Sum");
    e.Captions()->Add("AMOUNT=Total");  // compared with "Sum" by now: no match
    e.Execute();
    const TStrings& c = e.FieldCaptions();
    // All five fields have a caption, even NOTES, a memo that the default selection leaves out; an
    // index into the captions is thus the field's place in the dataset.
    ASSERT_EQ(c.Count(), 5);
    EXPECT_EQ(c[0], "B");
    EXPECT_EQ(c[1], "Customer name");
    EXPECT_EQ(c[2], "Sum");
    EXPECT_EQ(c[3], "NOTES");
    EXPECT_EQ(c[4], "Größe");
}

TEST(ExportBase, FieldSelection) {
    auto ds = People();
    ds->FieldByName("AMOUNT")->SetVisible(false);
    ds->FieldByName("NAME")->SetDisplayLabel("Customer");
    TRecordingExport e;
    // Asks for the list anew at every call, so each check sees the selection as it is by then,
    // without running an export.
    auto names = [&] {
        std::vector<std::string> n;
        for (TField* f : e.ExportedFieldList()) n.push_back(f->FieldName());
        return n;
    };
    e.SetDataset(ds.get());
    // Default: visible, non-BLOB fields.
    EXPECT_EQ(names(), (std::vector<std::string>{"ID", "NAME", "ACTIVE"}));
    // Named: case-insensitive, by name or label, in data-set order; BLOB and invisible fields allowed.
    e.ExportedFields()->Add("notes");
    e.ExportedFields()->Add("customer");
    e.ExportedFields()->Add("amount");
    e.ExportedFields()->Add(" id");  // not trimmed: matches nothing
    // The names were added as notes, customer, amount; the result follows the dataset instead.
    // "customer" found NAME through its label.
    EXPECT_EQ(names(), (std::vector<std::string>{"NAME", "AMOUNT", "NOTES"}));
    e.ExportedFields()->Clear();
    e.ExportedFields()->Add("nothing");
    // A selection that matches nothing yields no fields; it does not fall back to the default
    // ones.
    EXPECT_TRUE(names().empty());
}

TEST(ExportBase, ValueTextsByTypeAndUserFormat) {
    TFormatSettings fs = UsSettings();
    auto ds = TMemoryDataSet();
    ds.AddFieldDef("I", TFieldType::ftInteger);
    ds.AddFieldDef("F", TFieldType::ftFloat);
    ds.AddFieldDef("C", TFieldType::ftCurrency);
    ds.AddFieldDef("D", TFieldType::ftDate);
    ds.AddFieldDef("T", TFieldType::ftTime);
    ds.AddFieldDef("DT", TFieldType::ftDateTime);
    ds.AddFieldDef("B", TFieldType::ftBoolean);
    ds.AddFieldDef("S", TFieldType::ftString, 10);
    ds.AddFieldDef("L", TFieldType::ftLargeint);
    // Date plus time of day makes one moment. D and T below get one part each and DT gets the sum,
    // so the three formats can be told apart.
    TDateTime when = EncodeDate(2000, 2, 29) + EncodeTime(13, 5, 0, 0);
    ds.AppendRecord({std::int64_t{1234567}, 1234.567, Currency::FromDouble(12.5),
                     TDateTimeValue{EncodeDate(2000, 2, 29)}, TDateTimeValue{EncodeTime(13, 5, 0, 0)},
                     TDateTimeValue{when}, true, std::string("#0.0"), std::int64_t{9000000000}});
    ds.Open();
    TRecordingExport e;
    e.SetFormatSettings(&fs);
    // Follows SetFormatSettings so that the default patterns are made from the settings just
    // given.
    e.Formats()->ResetFormats();
    e.SetDataset(&ds);
    // Formats the current record directly. With a single record and no Execute, the cursor stays
    // on it throughout.
    auto text = [&](const char* name) { return e.GetDataStr(ds.FieldByName(name)); };
    EXPECT_EQ(text("I"), "1,234,567");
    EXPECT_EQ(text("F"), "1,234.57");
    EXPECT_EQ(text("C"), "12.50$");
    EXPECT_EQ(text("D"), "2/29/2000");
    EXPECT_EQ(text("T"), "1:05 PM");
    EXPECT_EQ(text("DT"), "2/29/2000 1:05 PM");
    EXPECT_EQ(text("B"), "True");
    EXPECT_EQ(text("S"), "#0.0");
    EXPECT_EQ(text("L"), "9000000000");  // no integer format for large integers

    e.UserFormats()->Add("f = #0.0");  // trimmed, any letter case of a-z
    e.UserFormats()->Add("F=0.000");   // the first matching line wins
    e.UserFormats()->Add("s=0.00");    // strings keep their own text
    e.UserFormats()->Add("L=0.00");    // as do large integers
    e.UserFormats()->Add("DT=yyyy-mm-dd hh:nn");
    e.UserFormats()->Add("I=");  // an empty pattern goes to the formatter as it is
    // One decimal and no thousands separator: the pattern of the first line for F. The second line
    // would have given 1234.567.
    EXPECT_EQ(text("F"), "1234.6");
    EXPECT_EQ(text("S"), "#0.0");
    EXPECT_EQ(text("L"), "9000000000");
    EXPECT_EQ(text("DT"), "2000-02-29 13:05");
    // The expected text comes from the formatter itself: what matters is that the empty pattern
    // reaches it, whatever text it makes of it.
    EXPECT_EQ(text("I"), FormatFloat("", 1234567, fs));

    // Under a user format a Boolean is the number 1 or 0.
    e.UserFormats()->Add("B=0.00");
    EXPECT_EQ(text("B"), "1.00");
}

// True is formatted as 1 and takes the first section, false as 0 and takes the third. The middle
// one, for negative numbers, stays unused.
TEST(ExportBase, BooleansUnderAUserFormatAreOneAndZero) {
    auto ds = People();  // ACTIVE: true, false, true
    TRecordingExport e;
    e.SetFileName("x");
    e.SetDataset(ds.get());
    e.ExportedFields()->Add("ACTIVE");
    // Sections for positive, negative and zero values pick a word for each value.
    e.UserFormats()->Add(R"(active="yes";"-";"no")");
    e.Execute();
    ASSERT_EQ(e.Rows.size(), 3u);
    EXPECT_EQ(e.Rows[0][0], "yes");
    EXPECT_EQ(e.Rows[1][0], "no");
    EXPECT_EQ(e.Rows[2][0], "yes");
}

TEST(ExportBase, NullIsEmptyWhateverTheFormat) {
    auto ds = People();
    ds->Next();  // Bob: AMOUNT is null
    TRecordingExport e;
    e.SetDataset(ds.get());
    e.UserFormats()->Add("AMOUNT=0.00");
    // If the null were formatted as the number 0, the text would be "0.00"; it has to be empty so
    // that a missing value can be told from zero.
    EXPECT_EQ(e.GetDataStr(ds->FieldByName("AMOUNT")), "");
}

TEST(ExportBase, StopBeforeExecuteExportsOneRecordThenStops) {
    auto ds = People();
    TRecordingExport e;
    e.SetFileName("x");
    e.SetDataset(ds.get());
    int stopped = 0, ended = 0;
    e.OnStopExport = [&](TObject*) { ++stopped; };
    e.OnEndExport = [&](TObject*) { ++ended; };
    // Set before Execute, so starting a run must not clear the request. It takes effect after the
    // first record and raises OnStopExport once, while OnEndExport stays silent.
    e.Stop();
    e.Execute();
    EXPECT_EQ(e.Rows.size(), 1u);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(e.StopRequested());
    e.Rows.clear();
    e.Execute();  // the request was consumed
    EXPECT_EQ(e.Rows.size(), 3u);
}

TEST(ExportBase, GoToFirstRecordFalseStartsWhereTheCursorIs) {
    auto ds = People();
    ds->Next();
    TRecordingExport e;
    e.SetFileName("x");
    e.SetDataset(ds.get());
    e.SetGoToFirstRecord(false);
    e.Execute();
    // Bob and Zoë; Ann lies before the cursor and is left out.
    EXPECT_EQ(e.Rows.size(), 2u);
}

// Without the handler four of the five fields would be exported, NOTES being a memo. One column
// and the padded "001" show that both the selection and the user format were read after the
// handler ran.
TEST(ExportBase, SelectionChangedInTheBeginHandlerApplies) {
    auto ds = People();
    TRecordingExport e;
    e.SetFileName("x");
    e.SetDataset(ds.get());
    e.OnBeginExport = [&](TObject*) {
        e.ExportedFields()->Add("ID");
        e.UserFormats()->Add("ID=000");
    };
    e.Execute();
    ASSERT_EQ(e.Rows[0].size(), 1u);
    EXPECT_EQ(e.Rows[0][0], "001");
}

TEST(ValueFormats, DefaultsSubstitutesAndAssign) {
    TFormatSettings fs;
    fs.ThousandSeparator = '.';
    fs.DecimalSeparator = ',';
    fs.CurrencyString = "€";
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.ShortTimeFormat = "hh:nn";
    TMzFormats f(&fs);
    EXPECT_EQ(f.IntegerFormat(), "#,###,##0");
    EXPECT_EQ(f.CurrencyFormat(), "00.00€");
    EXPECT_EQ(f.DateTimeFormat(), "dd/mm/yyyy hh:nn");
    EXPECT_EQ(f.BooleanTrue(), "True");
    // In a pattern "." marks the decimal place and the settings supply the character, here a
    // comma. No grouping is asked for, so 1234.5 becomes "1234,50€".
    EXPECT_EQ(FormatCurr(f.CurrencyFormat(), Currency::FromDouble(1234.5), fs), "1234,50€");
    // Empty patterns are replaced by a fallback that need not be the default: date and time fall
    // back to the date alone, although the default had both. The text for true is no pattern and
    // stays empty.
    f.SetFloatFormat("");
    EXPECT_EQ(f.FloatFormat(), "#,###,###0.00");
    f.SetIntegerFormat("");
    EXPECT_EQ(f.IntegerFormat(), "#,###,##0");
    f.SetDateTimeFormat("");
    EXPECT_EQ(f.DateTimeFormat(), "dd/mm/yyyy");
    f.SetBooleanTrue("");
    EXPECT_EQ(f.BooleanTrue(), "");

    TMzFormats g(&fs);
    // The copy takes the formats as they are now, so the empty text for true arrives as empty and
    // not as "True".
    g.Assign(&f);
    EXPECT_EQ(g.DateTimeFormat(), "dd/mm/yyyy");
    EXPECT_EQ(g.BooleanTrue(), "");
    TPersistent other;
    // An object that holds no formats leaves the target as it was and raises no error.
    g.Assign(&other);
    EXPECT_EQ(g.DateTimeFormat(), "dd/mm/yyyy");

    // Changed before h is built, as its currency pattern is made from the symbol. Unquoted, the
    // "." would count as a decimal point; quoted, 3 gives "03,00E.", with "00" padding to two
    // digits.
    fs.CurrencyString = "E.";  // pattern characters in the symbol are quoted
    TMzFormats h(&fs);
    EXPECT_EQ(FormatCurr(h.CurrencyFormat(), Currency::FromDouble(3), fs), "03,00E.");
}

TEST(ValueFormats, FieldTypeNames) {
    EXPECT_EQ(FieldTypeToStr(TFieldType::ftUnknown), "ftUnknown");
    EXPECT_EQ(FieldTypeToStr(TFieldType::ftFixedChar), "ftFixedChar");
    EXPECT_EQ(FieldTypeToStr(TFieldType::ftGuid), "ftGuid");
}
