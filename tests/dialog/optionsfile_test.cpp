// The options file: the example file written line for line, the groups of SaveOptions,
// key-by-key update of an existing file, the reading rules and defaults, the kind read by
// the automatic load, the two buttons with their dialogs, and the automatic save.
#include <QPlainTextEdit>
#include <QTest>

#include "dialog_support.h"
#include "mzexport/platform/files/inifiles.h"

using namespace dialogtest;
using K = TAllowedExport;
using SO = TSaveOption;

namespace {

// The fixture selects these five groups for its tests; a test that needs fewer replaces the set
// before it calls Run.
const TSaveOptions AllGroups{SO::soExportType, SO::soFileName, SO::soOpenAfterExport, SO::soFormats, SO::soFields};

// Id, Name and Price.
std::unique_ptr<TMemoryDataSet> Orders() {
    // The order of these definitions fixes the order of the lines under [Fields] and of the names
    // in both field lists that the tests expect.
    auto d = std::make_unique<TMemoryDataSet>();
    d->AddFieldDef("Id", TFieldType::ftInteger);
    d->AddFieldDef("Name", TFieldType::ftString, 20);
    d->AddFieldDef("Price", TFieldType::ftCurrency);
    d->Open();
    return d;
}

// The base class is built before the members, so Dir exists when Cfg is derived from it. Cfg is
// just a path: no file is there until a test calls Write or saves to it.
struct OptionsFixture : TDialogFixture {
    std::string Cfg = Dir / "orders.cfg";
    OptionsFixture() : TDialogFixture(Orders()) { Dialog.SetSaveOptions(AllGroups); }
    // Binary mode keeps each \r\n as typed on platforms that translate line ends. The temporary
    // stream closes at the end of the statement, so the text is on disk before the form reads it.
    // Earlier content is replaced.
    void Write(const std::string& Text) { std::ofstream(Cfg, std::ios::binary) << Text; }
};

// Moves the fields named by their labels to the exported list.
void Export(TfrmExport& F, std::initializer_list<const char*> Labels) {
    // btIncludeClick moves whatever is selected, so a selection left from before would travel
    // along with the named fields. A label that matches no item is passed over without an error.
    F.SrcList->clearSelection();
    for (const char* l : Labels)
        for (int i = 0; i < F.SrcList->count(); ++i)
            if (F.SrcList->item(i)->text() == QString::fromUtf8(l)) F.SrcList->item(i)->setSelected(true);
    // One call after the loop moves all matches together; moving inside the loop would shift the
    // indexes being counted.
    F.btIncludeClick();
}

using OptionsFile = OptionsFixture;

}  // namespace

// Sets a value in all five groups and compares the whole file, so section order, key order and
// line ends are part of the expectation. Fields appear in data-set order, with 1 for the exported
// Name and 0 for the two left behind.
TEST_F(OptionsFile, WritesTheExampleFileLineForLine) {
    Run([&](TfrmExport& f) {
        // The kind comes before the name because applying a kind can replace the name's extension,
        // as the loading tests below show.
        ChooseKind(f, K::aeCSV);
        f.SetFileName("C:\\data\\orders.csv");
        f.cbShowFile->setChecked(true);
        // Every format is typed in, so the expected text does not depend on the defaults.
        f.eIntFormat->setText(QStringLiteral("#,###,##0"));
        f.eFloatFormat->setText(QStringLiteral("#,###,##0.000"));
        f.eDateFormat->setText(QStringLiteral("dd.MM.yyyy"));
        f.eTimeFormat->setText(QStringLiteral("h:mm"));
        f.eDateTimeFormat->setText(QStringLiteral("dd.MM.yyyy hh:nn"));
        f.eCurFormat->setText(QStringLiteral("#,##0.00"));
        Export(f, {"Name"});
        f.SaveExportOptions(Cfg);
    });
    EXPECT_EQ(ReadFile(Cfg),
              "[General]\r\n"
              "ExportType=7\r\n"
              "FileName=C:\\data\\orders.csv\r\n"
              "OpenFileAfterExport=1\r\n"
              "[Formats]\r\n"
              "Integer=#,###,##0\r\n"
              "Float=#,###,##0.000\r\n"
              "Date=dd.MM.yyyy\r\n"
              "Time=h:mm\r\n"
              "DateTime=dd.MM.yyyy hh:nn\r\n"
              "Currency=#,##0.00\r\n"
              "[Fields]\r\n"
              "Id=0\r\n"
              "Name=1\r\n"
              "Price=0\r\n");
}

// A group that is not chosen leaves no trace, not even its section heading. With no group chosen,
// saving does not create a file at all.
TEST_F(OptionsFile, WritesOnlyTheChosenGroupsAndNothingForNone) {
    Dialog.SetSaveOptions({SO::soFields});
    Run([&](TfrmExport& f) {
        Export(f, {"Name"});
        f.SaveExportOptions(Cfg);
    });
    EXPECT_EQ(ReadFile(Cfg), "[Fields]\r\nId=0\r\nName=1\r\nPrice=0\r\n");
    // The file from the first run has to go, or the final check would find it and fail.
    fs::remove(Cfg);
    Dialog.SetSaveOptions({});
    Run([&](TfrmExport& f) { f.SaveExportOptions(Cfg); });
    EXPECT_FALSE(fs::exists(Cfg));
}

TEST_F(OptionsFile, UpdatesAnExistingFileKeyByKey) {
    // ExportType is overwritten where it stands, while the comment, the key Other and the section
    // [Mine] stay. OpenFileAfterExport is missing here, so it is added at the end of [General],
    // ahead of [Mine].
    Write("; kept comment\r\n[General]\r\nExportType=3\r\nOther=kept\r\n[Mine]\r\nA=1\r\n");
    Dialog.SetSaveOptions({SO::soExportType, SO::soOpenAfterExport});
    // SQL is second of the two kinds offered, yet 11 is written: the number identifies the kind
    // itself, not its position among the allowed ones.
    Dialog.SetAllowedExports({K::aeHTML, K::aeSQL});
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeSQL);
        f.SaveExportOptions(Cfg);
    });
    EXPECT_EQ(
        ReadFile(Cfg),
        "; kept comment\r\n[General]\r\nExportType=11\r\nOther=kept\r\nOpenFileAfterExport=1\r\n[Mine]\r\nA=1\r\n");
}

// Saving covers the whole data set, so hidden Name gets a line with 0 although neither list offers
// it. Loading goes the other way and fills the lists from the offered fields alone.
TEST_F(OptionsFile, HiddenFieldsAreSavedButNotLoaded) {
    Data->FieldByName("Name")->SetVisible(false);
    Dialog.SetOnlyVisibleFields(true);
    Dialog.SetSaveOptions({SO::soFields});
    Run([&](TfrmExport& f) {
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Price"}));
        Export(f, {"Price"});
        f.SaveExportOptions(Cfg);
    });
    EXPECT_EQ(ReadFile(Cfg), "[Fields]\r\nId=0\r\nName=0\r\nPrice=1\r\n");
    // Name=1 refers to the hidden field and Gone=1 to a field that does not exist; both must be
    // ignored without disturbing Id and Price.
    Write("[Fields]\r\nId=1\r\nName=1\r\nPrice=0\r\nGone=1\r\n");
    Run([&](TfrmExport& f) {
        f.LoadExportOptions(Cfg);
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Id"}));
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Price"}));
    });
}

TEST_F(OptionsFile, ReadsKindFileNameAndFieldsAndAppliesTheKind) {
    // Section and key names differ in case from those the form writes, and 0x7 is hexadecimal for
    // 7, the CSV kind. The fields are listed out of order on purpose.
    Write("[general]\r\nexporttype=0x7\r\nFILENAME=/tmp/x/orders.txt\r\n[FIELDS]\r\nprice=1\r\nId=1\r\n");
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    Run([&](TfrmExport& f) {
        // Item 1 is Name. It is moved to the exported list first, so finding it back in SrcList
        // proves that loading rebuilds the lists instead of adding to them.
        f.SrcList->item(1)->setSelected(true);
        f.btIncludeClick();
        f.LoadExportOptions(Cfg);
        EXPECT_EQ(f.GetExportType(), K::aeCSV);
        EXPECT_EQ(f.CurrentExporter(), f.ASCIIExp);
        EXPECT_FALSE(PageShown(f, f.tsHTMLOptions));
        // The name read, with the kind's extension applied afterwards.
        EXPECT_EQ(f.edFileName->text().toStdString(), "/tmp/x/orders.csv");
        // Back in data-set order, whatever the order before.
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Id", "Price"}));
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Name"}));
        EXPECT_TRUE(f.btExclude->isEnabled());
        // The file has no OpenFileAfterExport key, and a missing key reads as false.
        EXPECT_FALSE(f.cbShowFile->isChecked());
    });
}

TEST_F(OptionsFile, ReadingRulesForBooleansNumbersAndFormats) {
    // The dialog is handed a pointer to this object, which therefore has to stay alive through all
    // the runs below.
    TMzFormats defaults;
    defaults.SetDateFormat("d/m/yy");
    defaults.SetIntegerFormat("0");
    Dialog.SetDefaultFormats(&defaults);
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    Dialog.SetFileName("kept.html");
    // File is the text to load; the other members are the state expected on the form afterwards.
    struct Row {
        const char* File;
        bool ShowFile;
        K Kind;
        const char* Date;
        const char* Int;
    };
    // Any nonzero number counts as true, so 2 and 0x1 check the box, while yes is not a number and
    // gives false. Neither seven nor 12 yields a usable kind, so HTML is taken. An empty Date=
    // falls back to the default d/m/yy, just as a missing key does.
    const Row rows[] = {
        {"[General]\r\nOpenFileAfterExport=2\r\nExportType=7\r\n", true, K::aeCSV, "d/m/yy", "0"},
        {"[General]\r\nOpenFileAfterExport=yes\r\nExportType=seven\r\n", false, K::aeHTML, "d/m/yy", "0"},
        {"[General]\r\nOpenFileAfterExport=0x1\r\nExportType=12\r\n", true, K::aeHTML, "d/m/yy", "0"},
        {"[Formats]\r\nDate=\r\nInteger=#0\r\n", false, K::aeHTML, "d/m/yy", "#0"},
        {"[Formats]\r\nDate=yyyy\r\n", false, K::aeHTML, "yyyy", "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.File);
        Write(r.File);
        Run([&](TfrmExport& f) {
            // The box starts opposite to the expected state and the date edit holds a marker text,
            // so a load that left either one untouched would fail.
            f.cbShowFile->setChecked(!r.ShowFile);
            f.eDateFormat->setText(QStringLiteral("before"));
            f.LoadExportOptions(Cfg);
            EXPECT_EQ(f.cbShowFile->isChecked(), r.ShowFile);
            EXPECT_EQ(f.GetExportType(), r.Kind);
            EXPECT_EQ(f.eDateFormat->text().toStdString(), r.Date);
            EXPECT_EQ(f.eIntFormat->text().toStdString(), r.Int);
            // No row has a FileName key, so the component's kept.html is the starting point and
            // only its extension follows the kind: kept.csv for the first row.
            EXPECT_EQ(f.edFileName->text().toStdString(), r.Kind == K::aeCSV ? "kept.csv" : "kept.html");
        });
    }
}

TEST_F(OptionsFile, AMissingFileGivesTheDefaults) {
    Dialog.SetFileName("out.csv");
    Dialog.SetAllowedExports({K::aeExcel, K::aeCSV});
    // The kind, the box, the field list and the float format are all moved off their defaults
    // first, so that the load has something visible to reset.
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeCSV);
        f.cbShowFile->setChecked(true);
        Export(f, {"Id"});
        f.eFloatFormat->setText(QStringLiteral("0"));
        f.LoadExportOptions(Dir / "none.cfg");
        EXPECT_EQ(f.GetExportType(), K::aeExcel);
        // The name is reset to out.csv, and applying Excel afterwards turns it into out.xls.
        EXPECT_EQ(f.edFileName->text().toStdString(), "out.xls");
        EXPECT_FALSE(f.cbShowFile->isChecked());
        EXPECT_EQ(f.eFloatFormat->text().toStdString(), TMzFormats().FloatFormat());
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Name", "Price"}));
    });
    // Loading from a missing file must not create it.
    EXPECT_FALSE(fs::exists(Dir / "none.cfg"));
}

// With no group chosen the file's CSV kind and name are both ignored. The current HTML kind is
// still applied again, which is what turns page.txt into page.html.
TEST_F(OptionsFile, EmptySaveOptionsChangesNothingButReappliesTheKind) {
    Write("[General]\r\nExportType=7\r\nFileName=other.csv\r\n");
    Dialog.SetSaveOptions({});
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    Run([&](TfrmExport& f) {
        f.SetFileName("page.txt");
        f.LoadExportOptions(Cfg);
        EXPECT_EQ(f.GetExportType(), K::aeHTML);
        EXPECT_EQ(f.edFileName->text().toStdString(), "page.html");
    });
}

TEST_F(OptionsFile, AutomaticLoadChoosesTheKindTheFormShowsWith) {
    Write(
        "[General]\r\nExportType=7\r\nFileName=/tmp/orders.csv\r\nOpenFileAfterExport=0\r\n"
        "[Fields]\r\nName=1\r\n");
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    Dialog.SetAutoLoadOptions(true);
    Dialog.SetSaveFileName(Cfg);
    Dialog.SetFileName("ignored.html");
    // Nothing in the body calls LoadExportOptions: the values must already be in place when the
    // form is shown. Button 1 is CSV, the second of the two allowed kinds.
    Run([&](TfrmExport& f) {
        EXPECT_EQ(f.GetExportType(), K::aeCSV);
        EXPECT_EQ(f.CurrentExporter(), f.ASCIIExp);
        EXPECT_TRUE(f.rgExpType->Button(1)->isChecked());
        EXPECT_EQ(f.edFileName->text().toStdString(), "/tmp/orders.csv");
        EXPECT_FALSE(f.cbShowFile->isChecked());
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Name"}));
    });
    // With an empty SaveFileName the automatic load does nothing.
    Dialog.SetSaveFileName("");
    Run([&](TfrmExport& f) { EXPECT_EQ(f.GetExportType(), K::aeHTML); });
}

TEST_F(OptionsFile, AutomaticSaveAfterTheFormClosedAndARelativeName) {
    Dialog.SetAutoSaveOptions(true);
    Dialog.SetSaveOptions({SO::soExportType});
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    Dialog.SetSaveFileName("relative.cfg");
    fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process, so it is switched just around the run
    // and put back before the result is checked.
    fs::current_path(Dir.Path());
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeCSV);
        // While the form is open nothing has been written yet; the save happens after it closes.
        EXPECT_FALSE(fs::exists(Dir / "relative.cfg"));
    });
    fs::current_path(cwd);
    EXPECT_EQ(ReadFile(Dir / "relative.cfg"), "[General]\r\nExportType=7\r\n");
}

TEST_F(OptionsFile, AnAutomaticSaveThatFailsLeavesExecute) {
    Dialog.SetAutoSaveOptions(true);
    // The parent directories do not exist, so the file cannot be created. The exception must pass
    // out of Run, and the form must be gone even then.
    Dialog.SetSaveFileName(Dir / "missing/dir/x.cfg");
    EXPECT_THROW(Run([](TfrmExport&) {}), EInOutError);
    EXPECT_EQ(Dialog.Form(), nullptr);
}

TEST_F(OptionsFile, ButtonsAskForTheFileAndReportFailures) {
    Dialog.SetSaveFileName("proposed.cfg");
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    // The answers are used up in order, one per dialog: save to Cfg, cancel the first open, open
    // Cfg, then save to a path that cannot be written.
    Dialogs.FileAnswers = {Cfg, std::nullopt, Cfg, Dir / "missing/dir/x.cfg"};
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeCSV);
        QTest::mouseClick(f.btSaveOptions, Qt::LeftButton);
        ChooseKind(f, K::aeHTML);
        QTest::mouseClick(f.btLoadOptions, Qt::LeftButton);  // cancelled
        EXPECT_EQ(f.GetExportType(), K::aeHTML);
        QTest::mouseClick(f.btLoadOptions, Qt::LeftButton);
        // The first save stored CSV, so a successful load is visible as a change away from HTML.
        EXPECT_EQ(f.GetExportType(), K::aeCSV);
        QTest::mouseClick(f.btSaveOptions, Qt::LeftButton);  // cannot be written
        EXPECT_TRUE(f.isVisible());
    });
    ASSERT_EQ(Dialogs.FileRequests.size(), 4u);
    EXPECT_EQ(Dialogs.FileKinds, (std::vector<std::string>{"save", "open", "open", "save"}));
    for (const auto& r : Dialogs.FileRequests) {
        // Every dialog proposes SaveFileName, even after the user has picked a different file.
        EXPECT_EQ(r.FileName, "proposed.cfg");
        EXPECT_EQ(r.DefaultExt, "cfg");
        EXPECT_EQ(r.Filter, "Configuration files (*.cfg)|*.cfg|All files (*.*)|*.*");
    }
    // Cancelling is not an error; the failed save alone is reported, and its message names the
    // file.
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_NE(Dialogs.Errors[0].find("x.cfg"), std::string::npos);
}

TEST_F(OptionsFile, TheComponentForwardsWhileTheFormExists) {
    Dialog.SetSaveOptions({SO::soExportType});
    Dialog.SetAllowedExports({K::aeHTML, K::aeCSV});
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeCSV);
        // An empty name must pass without an exception; the call after it writes the file checked
        // below.
        Dialog.SaveExportOptions("");
        Dialog.SaveExportOptions(Cfg);
    });
    EXPECT_EQ(ReadFile(Cfg), "[General]\r\nExportType=7\r\n");
}
