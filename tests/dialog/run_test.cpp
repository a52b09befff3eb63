// A run from the form: the records message, opening the file instead, the stop with
// ConfirmAbort, failures that leave the form open and idle, the dialog's events with the
// embedded exporter as sender, the keyboard and the window's close box during a run.
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "dialog_support.h"
#include "mzexport/core/exportkinds.h"
#include "support/readers.h"
#include "support/run.h"

using namespace dialogtest;
using K = TAllowedExport;

namespace {

// Gives each test 120 records, CSV as the only allowed kind and out.csv in Dir as the target.
// Tests change these defaults through the Dialog setters before they call Run, which hands them
// the form. Event handlers reach the same form through Dialog.Form() while a run is going on.
struct RunFixture : TDialogFixture {
    TShellLog Shell;
    RunFixture() : TDialogFixture(Customers(120)) {
        // Needed by the tests that expect an entry in Dialogs.Messages: with the box checked, a
        // run ends with a shell command in place of the message.
        Dialog.SetShowFile(false);
        Dialog.SetAllowedExports({K::aeCSV});
        Dialog.SetFileName(Dir / "out.csv");
    }
};

using FormRun = RunFixture;

}  // namespace

TEST_F(FormRun, EndsWithTheRecordsMessageUnlessTheFileIsOpened) {
    Run([&](TfrmExport& f) {
        EXPECT_FALSE(f.lbRecExported->isVisible());
        QTest::mouseClick(f.btStart, Qt::LeftButton);
        ASSERT_EQ(Dialogs.Messages, (std::vector<std::string>{"120 record(s) are exported!"}));
        EXPECT_EQ(f.RecordsExported(), 0);  // reset with the idle state
        EXPECT_EQ(f.lbRecExported->text().toStdString(), "120");
        EXPECT_EQ(f.WorkState(), TWorkState::wsNone);
        EXPECT_TRUE(Shell.Commands.empty());
        f.cbShowFile->setChecked(true);
        QTest::mouseClick(f.btStart, Qt::LeftButton);
        // Messages is not cleared between the two runs, so a size of 1 means that the second run
        // added nothing to it.
        EXPECT_EQ(Dialogs.Messages.size(), 1u);
        ASSERT_EQ(Shell.Commands.size(), 1u);
        EXPECT_EQ(Shell.Commands[0].back(), Dir / "out.csv");
    });
    EXPECT_TRUE(Dialogs.Errors.empty());
    // 120 records and the caption line.
    std::string csv = ReadFile(Dir / "out.csv");
    // Both runs wrote to out.csv. The count is 121 and not 242, so the second run replaced the
    // content of the first.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 121);
}

TEST_F(FormRun, EnterInTheFileEditStartsTheRun) {
    Dialog.SetFileName("");
    Run([&](TfrmExport& f) {
        // With no file name set, the focus is expected in the file edit as soon as the form opens.
        // The keys below are sent to that widget, so this check is what shows that a user could
        // type at once.
        ASSERT_EQ(QApplication::focusWidget(), f.edFileName);
        QTest::keyClicks(f.edFileName, QString::fromStdString(Dir / "typed.csv"));
        QTest::keyClick(f.edFileName, Qt::Key_Return);
        EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"120 record(s) are exported!"}));
        EXPECT_TRUE(f.isVisible());
    });
    EXPECT_TRUE(fs::exists(Dir / "typed.csv"));
}

TEST_F(FormRun, StatesAndCaptionsDuringARun) {
    Dialog.SetExportTitle("Busy");
    std::vector<std::string> seen;
    // The handler is called from inside btStartExportClick, so at record 60 of 120 it sees the
    // form in its running state. The checks after that call returns then cover the way back to
    // idle.
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        if (n != 60) return;
        TfrmExport* f = Dialog.Form();
        seen.push_back(f->windowTitle().toStdString());
        seen.push_back(f->btCancel->text().toStdString());
        seen.push_back(f->btStart->isEnabled() ? "start on" : "start off");
        // Joined with "or", so that "pages off" is reported only if both widgets are disabled. The
        // count on the next line uses "and" for the same reason: "count shown" needs the label and
        // its caption.
        seen.push_back(f->Pages->isEnabled() || f->rgExpType->isEnabled() ? "pages on" : "pages off");
        seen.push_back(f->lbRecExported->isVisible() && f->lbRecExpCaption->isVisible() ? "count shown"
                                                                                        : "count hidden");
        seen.push_back(f->DataSet()->ControlsDisabled() ? "controls off" : "controls on");
        seen.push_back(f->pbRecExported->isVisible() ? "bar of " + std::to_string(f->pbRecExported->maximum())
                                                     : "no bar");
    };
    Run([&](TfrmExport& f) {
        f.btStartExportClick();
        EXPECT_EQ(f.windowTitle().toStdString(), "Export data");
        EXPECT_EQ(f.btCancel->text().toStdString(), "Close");
        EXPECT_TRUE(f.Pages->isEnabled());
        EXPECT_FALSE(f.lbRecExported->isVisible());
        EXPECT_FALSE(f.pbRecExported->isVisible());
        EXPECT_FALSE(f.DataSet()->ControlsDisabled());
    });
    // The export title stands in the window only while the run lasts; the checks above find
    // "Export data" again afterwards. The maximum of the bar is the record count, 120.
    EXPECT_EQ(seen, (std::vector<std::string>{"Busy", "Cancel", "start off", "pages off", "count shown", "controls off",
                                              "bar of 120"}));
}

namespace {

// A data set that can count its records only by asking its source.
class TCountingDataSet : public TMemoryDataSet {
public:
    int Counts = 0;
    // Still returns the right number, so a caller would notice nothing; only Counts gives the call
    // away.
    std::int64_t RecordCount() override {
        ++Counts;
        return TMemoryDataSet::RecordCount();
    }
    // The value -1 says that the number is not known without a call of RecordCount, which is the
    // case in which the form shows no progress bar.
    std::int64_t KnownRecordCount() const override { return -1; }
};

}  // namespace

TEST_F(FormRun, ARunDoesNotWaitForACountOfTheRecords) {
    TCountingDataSet data;
    data.AddFieldDef("Id", TFieldType::ftInteger);
    for (int i = 0; i < 50; ++i) data.AppendRecord({std::int64_t{i}});
    data.Open();
    Dialog.SetDataset(&data);
    // Both start as the opposite of what is expected, so the test also fails if the handler never
    // gets to record 25.
    bool bar = true, count = false;
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        if (n != 25) return;
        bar = Dialog.Form()->pbRecExported->isVisible();
        count = Dialog.Form()->lbRecExported->isVisible();
    };
    Run([](TfrmExport& f) { f.btStartExportClick(); });
    EXPECT_FALSE(bar);
    EXPECT_TRUE(count);
    // Covers the opening of the form as well as the run, since the counter starts with the data
    // set.
    EXPECT_EQ(data.Counts, 0);
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"50 record(s) are exported!"}));
}

TEST_F(FormRun, StopAsksFirstAndEndsAfterTheCurrentRecord) {
    std::vector<int> stops;
    // Stores 1 for the CSV exporter of the form and 0 for another sender. The expected {1}
    // therefore checks two things at once: the event came a single time, and with the right
    // sender.
    Dialog.OnStopExport = [&](TMzExport* e) { stops.push_back(e == Dialog.Form()->ASCIIExp ? 1 : 0); };
    std::vector<std::string> statesAtQuestion;
    // Notes the work state at the moment of the question, to show that the run is still in
    // progress while the user decides and has not been ended beforehand.
    Dialogs.OnQuestion = [&](const std::string&) {
        statesAtQuestion.push_back(Dialog.Form()->WorkState() == TWorkState::wsRun ? "run" : "idle");
    };
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        // The clicks arrive while the run processes pending events.
        if (n == 10 || n == 20) QTest::mouseClick(Dialog.Form()->btCancel, Qt::LeftButton);
    };
    // One answer for each click: No for the question at record 10, Yes for the one at record 20.
    Dialogs.YesNoAnswers = {false, true};
    Run([&](TfrmExport& f) {
        f.btStartExportClick();
        EXPECT_EQ(f.WorkState(), TWorkState::wsNone);
        EXPECT_EQ(f.windowTitle().toStdString(), "Export data");
        EXPECT_EQ(f.btCancel->text().toStdString(), "Close");
        EXPECT_TRUE(f.isVisible());
    });
    EXPECT_EQ(Dialogs.Questions, (std::vector<std::string>{"Abort export?", "Abort export?"}));
    EXPECT_EQ(statesAtQuestion, (std::vector<std::string>{"run", "run"}));
    // No continued the run; Yes stopped it after record 20, and the message says so.
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"20 record(s) are exported!"}));
    EXPECT_EQ(stops, (std::vector<int>{1}));
    std::string csv = ReadFile(Dir / "out.csv");
    // The 20 records and the caption line: the record during which the stop was confirmed is still
    // written completely.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 21);
}

TEST_F(FormRun, WithoutConfirmAbortCancelStopsAtOnce) {
    Dialog.SetConfirmAbort(false);
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        if (n == 7) QTest::mouseClick(Dialog.Form()->btCancel, Qt::LeftButton);
    };
    Run([&](TfrmExport& f) { f.btStartExportClick(); });
    EXPECT_TRUE(Dialogs.Questions.empty());
    // The record whose handler clicked Cancel is counted, so the stop at record 7 reports 7 and
    // not 6.
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"7 record(s) are exported!"}));
}

TEST_F(FormRun, CancelClickedByTheEventLoopStopsALongRun) {
    // A slow data set: the click comes from a timer of the event loop while the run
    // processes pending events now and then.
    Dialog.SetConfirmAbort(false);
    auto slow = Customers(100000);
    Dialog.SetDataset(slow.get());
    int records = 0;
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        records = n;
        // Sleeps 1 ms at every hundredth record, which makes 1000 sleeps or at least one second
        // for all 100000 records. The timer of 100 ms thus fires well before the end. qSleep
        // handles no events itself, so the click can arrive only through the event processing of
        // the run.
        if (n % 100 == 0) QTest::qSleep(1);
    };
    Run([&](TfrmExport& f) {
        // Has to be set up before the start, because btStartExportClick does not return until the
        // run is over.
        QTimer::singleShot(100, &f, [&f] { QTest::mouseClick(f.btCancel, Qt::LeftButton); });
        f.btStartExportClick();
    });
    EXPECT_GT(records, 0);
    // Where the run stops depends on the speed of the machine, so only the limits are checked, and
    // then that the message names the last record the handler saw.
    EXPECT_LT(records, 100000);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], std::to_string(records) + " record(s) are exported!");
}

TEST_F(FormRun, EscapeAsksDuringARunAndClosesWhenIdle) {
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        if (n == 5) QTest::keyClick(Dialog.Form(), Qt::Key_Escape);
    };
    Dialogs.YesNoAnswers = {false};
    bool closedAfterRun = false;
    Run([&](TfrmExport& f) {
        f.btStartExportClick();
        // Escape during the run asked and did not close the form.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"120 record(s) are exported!"}));
        QTest::keyClick(&f, Qt::Key_Escape);
        closedAfterRun = !f.isVisible();
    });
    // A single question for two Escapes: the one pressed at record 5 asked, the one pressed in the
    // idle form closed it without asking.
    EXPECT_EQ(Dialogs.Questions, (std::vector<std::string>{"Abort export?"}));
    EXPECT_TRUE(closedAfterRun);
}

TEST_F(FormRun, ClosingTheWindowDuringARunTakesEffectWhenItHasFinished) {
    bool visibleAfterClose = false;
    Dialog.OnRecordExported = [&](TMzExport*, int n) {
        if (n != 30) return;
        Dialog.Form()->close();
        // Read directly after close(), to show that the request is put off: the form stays visible
        // until the run has ended and is gone once btStartExportClick returns.
        visibleAfterClose = Dialog.Form()->isVisible();
    };
    int endedRuns = 0;
    Dialog.OnEndExport = [&](TMzExport*) { ++endedRuns; };
    bool closed = false;
    Run([&](TfrmExport& f) {
        f.btStartExportClick();
        closed = !f.isVisible();
    });
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(endedRuns, 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(FormRun, FailuresLeaveTheFormOpenAndIdle) {
    // What is done to the dialog before it is shown, and to the form before Start.
    struct Row {
        const char* What;
        // Either function may be null, which leaves an empty std::function; the loop tests for
        // that before it calls one.
        std::function<void(TMzExportDialog&)> Before;
        std::function<void(TfrmExport&)> During;
        const char* Message;
    };
    const Row rows[] = {
        {"file that cannot be created", nullptr, [&](TfrmExport& f) { f.SetFileName(Dir / "missing/dir/out.csv"); },
         "Cannot create file"},
        {"handler that raises",
         [](TMzExportDialog& d) {
             d.OnRecordExported = [](TMzExport*, int n) {
                 if (n == 3) throw EConvertError("the handler failed");
             };
         },
         nullptr, "the handler failed"},
        {"data set that was closed", nullptr, [](TfrmExport& f) { f.DataSet()->Close(); }, "Dataset not active!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        Dialogs.Errors.clear();
        Dialogs.Messages.clear();
        Data->Open();
        // Removes the handler that the second row installs. Left in place, it would also raise at
        // record 3 of any later row that gets that far.
        Dialog.OnRecordExported = nullptr;
        if (r.Before) r.Before(Dialog);
        Run([&](TfrmExport& f) {
            if (r.During) r.During(f);
            f.btStartExportClick();
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.WorkState(), TWorkState::wsNone);
            EXPECT_EQ(f.windowTitle().toStdString(), "Export data");
            EXPECT_EQ(f.btCancel->text().toStdString(), "Close");
            EXPECT_TRUE(f.btStart->isEnabled());
            EXPECT_FALSE(f.DataSet()->ControlsDisabled());
        });
        ASSERT_EQ(Dialogs.Errors.size(), 1u);
        // Message is only a part of the expected text, hence the search instead of a comparison.
        EXPECT_NE(Dialogs.Errors[0].find(r.Message), std::string::npos) << Dialogs.Errors[0];
        EXPECT_TRUE(Dialogs.Messages.empty());
    }
}

TEST_F(FormRun, DialogEventsReachTheApplicationWithTheExporterAsSender) {
    std::vector<std::string> log;
    auto name = [](TMzExport* e) { return e->Name(); };
    Dialog.OnBeginExport = [&](TMzExport* e) {
        log.push_back("begin " + name(e));
        // Changes of the handler to what the form hands over are replaced.
        e->ExportedFields()->Clear();
        e->ExportedFields()->Add("Price");
        e->Header()->Add("from the handler");
    };
    Dialog.OnEndExport = [&](TMzExport* e) { log.push_back("end " + name(e)); };
    int records = 0, texts = 0;
    Dialog.OnRecordExported = [&](TMzExport* e, int) {
        // The counter runs on across all three exports, so only the very first record is logged.
        // That is why the HTML and RTF runs show just their begin and end in the log; the text
        // event below works alike.
        if (records++ == 0) log.push_back("record " + name(e));
    };
    Dialog.OnGetExportText = [&](TMzExport* e, TField* f, std::string& text) {
        if (texts++ == 0) log.push_back("text " + name(e));
        if (f->FieldName() == "Name") text = "<" + text + ">";
    };
    int htmlCells = 0, rtfCells = 0;
    Dialog.OnGetHTMLCellParams = [&](TMzHTMLExport* e, TField*, TAlign&, TFont*, TColor& bg) {
        EXPECT_EQ(e, Dialog.Form()->HTMLExp);
        bg = clYellow;
        ++htmlCells;
    };
    Dialog.OnGetRTFCellParams = [&](TMzRTFExport* e, TField*, TRTFAlign&, TFont*, TColor&) {
        EXPECT_EQ(e, Dialog.Form()->RTFExp);
        ++rtfCells;
    };
    Dialog.SetAllowedExports({K::aeCSV, K::aeHTML, K::aeRTF});
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeCSV);
        f.SrcList->item(1)->setSelected(true);
        f.btIncludeClick();
        f.btStartExportClick();
        ChooseKind(f, K::aeHTML);
        f.btStartExportClick();
        ChooseKind(f, K::aeRTF);
        f.btStartExportClick();
    });
    EXPECT_EQ(log, (std::vector<std::string>{"begin ASCIIExp", "text ASCIIExp", "record ASCIIExp", "end ASCIIExp",
                                             "begin HTMLExp", "end HTMLExp", "begin RTFExp", "end RTFExp"}));
    // Three runs of 120 records each.
    EXPECT_EQ(records, 360);
    EXPECT_GT(htmlCells, 0);
    EXPECT_GT(rtfCells, 0);
    // Only the chosen field, with the text the handler gave it; the header is the memo's.
    std::string csv = ReadFile(Dir / "out.csv");
    // (CSV quotes before the handler sees the text.)
    EXPECT_EQ(csv.substr(0, 17), "Name\r\n<\"Name1\">\r\n") << csv;
    // The file name was set once, as out.csv. That out.html exists shows that the extension
    // follows the chosen kind.
    EXPECT_EQ(ReadFile(Dir / "out.html").find("from the handler"), std::string::npos);
}

TEST_F(FormRun, EveryKindRunsFromTheForm) {
    TMemoryClipboardScope clipboard;
    Dialog.SetAllowedExports(EveryAllowedExport);
    // Indexed by the value of the kind, so the order and the number of entries must match the
    // enumeration: entry 7, for example, is the CSV kind.
    const char* ext[] = {"xls", "doc", "rtf", "html", "txt", "xml",  "dbf",  "csv",
                         "dif", "slk", "tex", "sql",  "",    "xlsx", "json", "md"};
    Run([&](TfrmExport& f) {
        for (int k = 0; k < AllowedExportCount; ++k) {
            SCOPED_TRACE(ext[k]);
            ChooseKind(f, static_cast<K>(k));
            // A kind with an empty entry writes no file: it gets no name and no size check, and
            // its output is looked up on the clipboard after the loop.
            if (*ext[k]) f.SetFileName(Dir / (std::string("all.") + ext[k]));
            // Cleared for each kind so that the size of 1 below counts this run alone. Errors is
            // not cleared, so an error of one kind is reported again for those after it.
            Dialogs.Messages.clear();
            f.btStartExportClick();
            EXPECT_TRUE(Dialogs.Errors.empty()) << (Dialogs.Errors.empty() ? "" : Dialogs.Errors.back());
            EXPECT_EQ(Dialogs.Messages.size(), 1u);
            if (*ext[k]) {
                EXPECT_GT(fs::file_size(Dir / (std::string("all.") + ext[k])), 0u);
            }
        }
    });
    EXPECT_NE(clipboard.Clip->GetText().find("Name120"), std::string::npos);

    // The workbook, JSON and Markdown files, read back by their readers: the caption row
    // and the last record.
    auto xlsx = mztest::Python({MZ_SOURCE_DIR "/tests/excel/read_xlsx.py", Dir / "all.xlsx"});
    ASSERT_EQ(xlsx.Status, 0) << xlsx.Out << xlsx.Err;
    // The script's lines read as row, column, type and value. Row 0 holds the captions, so record
    // 120 is in row 120, and its Id must come back as an integer, not as text.
    EXPECT_NE(xlsx.Out.find("0 1 str 'Name'"), std::string::npos) << xlsx.Out;
    EXPECT_NE(xlsx.Out.find("120 1 str 'Name120'"), std::string::npos) << xlsx.Out;
    EXPECT_NE(xlsx.Out.find("120 0 int 120"), std::string::npos) << xlsx.Out;
    auto json = mztest::Python({"-c",
                                "import json, sys\n"
                                "rows = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                "print(len(rows), rows[-1]['Id'], rows[-1]['Name'])\n",
                                Dir / "all.json"});
    ASSERT_EQ(json.Status, 0) << json.Out << json.Err;
    // The number of rows, then Id and Name of the last one.
    EXPECT_EQ(json.Out, "120 120 Name120\n");
    std::string md = ReadFile(Dir / "all.md");
    EXPECT_EQ(md.substr(0, md.find('\n')), "| Id | Name | Price | Born |");
    EXPECT_NE(md.find("| 120 | Name120 |"), std::string::npos) << md;
}

TEST_F(FormRun, TheChosenFieldsReachEveryKind) {
    TMemoryClipboardScope clipboard;
    auto data = std::make_unique<TMemoryDataSet>();
    data->AddFieldDef("Name", TFieldType::ftString, 20);
    // Each record has the same conspicuous value in this field, so a single search in the output
    // tells whether the field slipped through.
    data->AddFieldDef("Secret", TFieldType::ftString, 20);
    data->AddFieldDef("Id", TFieldType::ftInteger);
    for (int i = 1; i <= 3; ++i)
        data->AppendRecord({std::string("Shown") + std::to_string(i), std::string("HIDDENVALUE"), std::int64_t{i}});
    data->Open();
    Dialog.SetDataset(data.get());
    Dialog.SetAllowedExports(EveryAllowedExport);
    Run([&](TfrmExport& f) {
        // Name and Id are exported, Secret is not.
        f.SrcList->clearSelection();
        f.SrcList->item(0)->setSelected(true);
        f.SrcList->item(2)->setSelected(true);
        f.btIncludeClick();
        ASSERT_EQ(Items(f.DstList), (std::vector<std::string>{"Id", "Name"}));
        for (int k = 0; k < AllowedExportCount; ++k) {
            const TExportKind* kind = FindExportKindByAllowedExport(k);
            SCOPED_TRACE(kind->Name);
            ChooseKind(f, static_cast<K>(k));
            std::string file = Dir / ("fields" + kind->Extension);
            if (kind->NeedsFile) f.SetFileName(file);
            Dialogs.Errors.clear();
            f.btStartExportClick();
            ASSERT_TRUE(Dialogs.Errors.empty()) << Dialogs.Errors.back();
            // Fetches the output in a searchable form: from the clipboard for a kind without a
            // file, through the reader script for xlsx, whose cells lie in a ZIP package, and as
            // raw bytes for the rest.
            std::string out = !kind->NeedsFile ? clipboard.Clip->GetText()
                              : kind->Name == "xlsx"
                                  ? mztest::Python({MZ_SOURCE_DIR "/tests/excel/read_xlsx.py", file}).Out
                                  : ReadFile(file);
            // Shown3 belongs to the last record, so finding it also rules out that the missing
            // value below is due to an empty or shortened output.
            EXPECT_NE(out.find("Shown3"), std::string::npos);
            EXPECT_EQ(out.find("HIDDENVALUE"), std::string::npos);
        }
    });
}
