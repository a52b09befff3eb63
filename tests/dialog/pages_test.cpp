// The Formats, Captions and Header and Footer pages: the user-format field list and its
// suggestions by field type and locale, the user-format list's buttons and keys, the
// captions grid handed to the exporter, and the memos that follow the kind.
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include "dialog_support.h"

using namespace dialogtest;
using K = TAllowedExport;

namespace {

// ShowFile is turned off before each test because several of them run real exports.
struct PagesFixture : TDialogFixture {
    PagesFixture() { Dialog.SetShowFile(false); }
};

// Replaces the process's locale settings for a test's length.
struct LocaleScope {
    // Members are initialised before the constructor body runs, so Saved takes the old settings
    // before they are overwritten. The destructor puts them back even when a failed ASSERT leaves
    // the test early.
    TFormatSettings Saved = DefaultFormatSettings();
    explicit LocaleScope(const TFormatSettings& FS) { DefaultFormatSettings() = FS; }
    ~LocaleScope() { DefaultFormatSettings() = Saved; }
};

std::vector<std::string> ComboItems(const QComboBox* C) {
    std::vector<std::string> out;
    for (int i = 0; i < C->count(); ++i) out.push_back(C->itemText(i).toStdString());
    return out;
}

// Picks a field as a user would. A failed ASSERT here returns from this helper but not from the
// test that called it.
void ChooseField(TfrmExport& F, const char* Name) {
    int i = F.cbxFieldNames->findText(QString::fromLatin1(Name));
    ASSERT_GE(i, 0) << Name;
    F.cbxFieldNames->setCurrentIndex(i);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so it is sent by hand to
    // let the form refresh the suggestions.
    emit F.cbxFieldNames->activated(i);
}

using UserFormats = PagesFixture;
using Captions = PagesFixture;
using HeaderFooter = PagesFixture;

}  // namespace

TEST_F(UserFormats, OfferTheNumberAndDateFieldsWithSuggestionsByType) {
    // Starts from the fixed C settings and changes the four date and time patterns, so the
    // expected suggestions do not depend on the machine's locale.
    TFormatSettings us = TFormatSettings::CLocale();
    us.ShortDateFormat = "m/d/yyyy";
    us.LongDateFormat = "dddd, mmmm d, yyyy";
    us.ShortTimeFormat = "h:nn AMPM";
    us.LongTimeFormat = "h:nn:ss AMPM";
    LocaleScope locale(us);
    // One field for each type of interest. Name, Big and Ok (string, large integer and boolean)
    // must be missing from the field list; the others keep data-set order.
    auto data = std::make_unique<TMemoryDataSet>();
    for (auto [name, type] :
         std::initializer_list<std::pair<const char*, TFieldType>>{{"Id", TFieldType::ftInteger},
                                                                   {"Name", TFieldType::ftString},
                                                                   {"Price", TFieldType::ftCurrency},
                                                                   {"Born", TFieldType::ftDate},
                                                                   {"Rate", TFieldType::ftFloat},
                                                                   {"At", TFieldType::ftTime},
                                                                   {"Stamp", TFieldType::ftDateTime},
                                                                   {"Big", TFieldType::ftLargeint},
                                                                   {"Ok", TFieldType::ftBoolean},
                                                                   {"Small", TFieldType::ftSmallint}})
        data->AddFieldDef(name, type, type == TFieldType::ftString ? 10 : 0);
    data->Open();
    // The dialog gets a plain pointer, so data has to outlive the run.
    Dialog.SetDataset(data.get());
    Run([](TfrmExport& f) {
        EXPECT_TRUE(f.gbUserFormats->isEnabled());
        EXPECT_EQ(ComboItems(f.cbxFieldNames),
                  (std::vector<std::string>{"Id", "Price", "Born", "Rate", "At", "Stamp", "Small"}));
        // Shown with the first field's suggestions, the first one chosen.
        EXPECT_EQ(ComboItems(f.cbxUserFormats), (std::vector<std::string>{"#,###,##0", "0"}));
        EXPECT_EQ(f.cbxUserFormats->currentText().toStdString(), "#,###,##0");
        struct Row {
            const char* Field;
            std::vector<std::string> Suggestions;
        };
        // Price combines the decimal separator with the currency string. Stamp gets eight entries:
        // two dates, then each date with each of the two times (2 x 2 = 4), then the two times
        // alone.
        const Row rows[] = {
            {"Price", {"00.00$"}},
            {"Born", {"m/d/yyyy", "dddd, mmmm d, yyyy"}},
            {"Rate", {"#,###,##0.00", "#,###,##0.000", "#,###,##0.0000", "0.00"}},
            {"At", {"h:nn AMPM", "h:nn:ss AMPM"}},
            {"Stamp",
             {"m/d/yyyy", "dddd, mmmm d, yyyy", "m/d/yyyy h:nn AMPM", "m/d/yyyy h:nn:ss AMPM",
              "dddd, mmmm d, yyyy h:nn AMPM", "dddd, mmmm d, yyyy h:nn:ss AMPM", "h:nn AMPM", "h:nn:ss AMPM"}},
            {"Small", {"#,###,##0", "0"}},
        };
        // Small repeats the integer suggestions after Stamp's long list, which also shows that old
        // entries are cleared when the field changes.
        for (const Row& r : rows) {
            ChooseField(f, r.Field);
            EXPECT_EQ(ComboItems(f.cbxUserFormats), r.Suggestions) << r.Field;
            EXPECT_EQ(f.cbxUserFormats->currentText().toStdString(), r.Suggestions[0]) << r.Field;
        }
    });
}

TEST_F(UserFormats, SuggestionsFollowAGermanLocale) {
    // The currency string and date patterns can vary with the system's locale data, so the
    // expectations take them from de itself. The comma is written out instead, and a separate
    // check confirms that it is the decimal separator.
    TFormatSettings de = TFormatSettings::FromLocale("de_DE.UTF-8");
    LocaleScope locale(de);
    Run([&](TfrmExport& f) {
        ChooseField(f, "Price");
        EXPECT_EQ(ComboItems(f.cbxUserFormats),
                  (std::vector<std::string>{"00," + std::string("00") + de.CurrencyString}));
        EXPECT_EQ(de.DecimalSeparator, ',');
        ChooseField(f, "Born");
        EXPECT_EQ(ComboItems(f.cbxUserFormats), (std::vector<std::string>{de.ShortDateFormat, de.LongDateFormat}));
    });
}

// Neither a string nor a memo is offered for a user format, so both combo boxes stay empty and the
// whole group is off.
TEST_F(UserFormats, OnlyStringFieldsDisableTheUserGroup) {
    auto data = std::make_unique<TMemoryDataSet>();
    data->AddFieldDef("A", TFieldType::ftString, 5);
    data->AddFieldDef("B", TFieldType::ftMemo);
    data->Open();
    Dialog.SetDataset(data.get());
    Run([](TfrmExport& f) {
        EXPECT_FALSE(f.gbUserFormats->isEnabled());
        EXPECT_EQ(f.cbxFieldNames->count(), 0);
        EXPECT_EQ(f.cbxUserFormats->count(), 0);
    });
}

TEST_F(UserFormats, AddEditDeleteAndClear) {
    Run([&](TfrmExport& f) {
        // The page has to be on screen for the clicks, the focus and the item rectangle used
        // below.
        f.Pages->setCurrentWidget(f.tsFormats);
        EXPECT_TRUE(f.btAddUserFormat->isEnabled());
        EXPECT_FALSE(f.btEditUserFormat->isEnabled());
        EXPECT_FALSE(f.btDeleteUserFormat->isEnabled());
        EXPECT_FALSE(f.btClearUserFormats->isEnabled());
        ChooseField(f, "Price");
        // An empty suggestion text adds nothing.
        f.cbxUserFormats->setEditText(QString());
        QTest::mouseClick(f.btAddUserFormat, Qt::LeftButton);
        EXPECT_EQ(f.lbUserFormats->count(), 0);
        f.cbxUserFormats->setEditText(QStringLiteral("0.00"));
        // Adding does not look for duplicates: the same field and format clicked twice give two
        // equal lines.
        QTest::mouseClick(f.btAddUserFormat, Qt::LeftButton);
        QTest::mouseClick(f.btAddUserFormat, Qt::LeftButton);
        EXPECT_EQ(Items(f.lbUserFormats), (std::vector<std::string>{"Price=0.00", "Price=0.00"}));
        // Nothing selected: Edit, Delete and Clear stay off and do nothing.
        EXPECT_FALSE(f.btEditUserFormat->isEnabled());
        // The handlers are called directly because a disabled button would swallow a click; they
        // must cope with no selection themselves.
        f.btEditUserFormatClick();
        f.btDeleteUserFormatClick();
        EXPECT_EQ(f.lbUserFormats->count(), 2);

        // A click selects the second line; editing changes the first line of that name.
        QRect second = f.lbUserFormats->visualItemRect(f.lbUserFormats->item(1));
        // Item views receive mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click goes there and not to the list widget.
        QTest::mouseClick(f.lbUserFormats->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_TRUE(f.btEditUserFormat->isEnabled());
        EXPECT_TRUE(f.btClearUserFormats->isEnabled());
        Dialogs.InputAnswers = {std::string("#0.0")};
        QTest::mouseClick(f.btEditUserFormat, Qt::LeftButton);
        ASSERT_EQ(Dialogs.Inputs.size(), 1u);
        EXPECT_EQ(Dialogs.Inputs[0].Caption, "New format value");
        EXPECT_EQ(Dialogs.Inputs[0].Prompt, "Enter Value:");
        // The prompt starts with the part after the equals sign, here 0.00 from Price=0.00.
        EXPECT_EQ(Dialogs.Inputs[0].Default, "0.00");
        EXPECT_EQ(Items(f.lbUserFormats), (std::vector<std::string>{"Price=#0.0", "Price=0.00"}));
        // Cancelled: unchanged. Entering nothing removes the line.
        Dialogs.InputAnswers = {std::nullopt, std::string()};
        // A double click opens the same prompt as the Edit button and uses the first answer, the
        // cancel. The direct call further down gets the empty string.
        DoubleClickItem(f.lbUserFormats, 0);
        EXPECT_EQ(Dialogs.Inputs.size(), 2u);
        EXPECT_EQ(Items(f.lbUserFormats), (std::vector<std::string>{"Price=#0.0", "Price=0.00"}));
        f.lbUserFormats->setCurrentRow(0);
        f.btEditUserFormatClick();
        EXPECT_EQ(Items(f.lbUserFormats), (std::vector<std::string>{"Price=0.00"}));

        // The Delete key removes the selected line and goes no further.
        f.lbUserFormats->setCurrentRow(0);
        // A key press reaches the list's handling through focus, so both the current row and the
        // focus are set first.
        f.lbUserFormats->setFocus();
        QTest::keyClick(f.lbUserFormats, Qt::Key_Delete);
        EXPECT_EQ(f.lbUserFormats->count(), 0);
        EXPECT_FALSE(f.btDeleteUserFormat->isEnabled());

        // The suggestion chosen along with the field is enough for Add, so no text needs to be
        // typed for these two lines.
        ChooseField(f, "Id");
        QTest::mouseClick(f.btAddUserFormat, Qt::LeftButton);
        ChooseField(f, "Born");
        QTest::mouseClick(f.btAddUserFormat, Qt::LeftButton);
        // Clear is enabled by a selection, so one line is selected first; the click then removes
        // both lines, not just the selected one.
        f.lbUserFormats->setCurrentRow(1);
        QTest::mouseClick(f.btClearUserFormats, Qt::LeftButton);
        EXPECT_EQ(f.lbUserFormats->count(), 0);
    });
}

TEST_F(UserFormats, TheListAndTheEditsReachTheExporter) {
    Dialog.SetAllowedExports({K::aeCSV});
    Dialog.SetFileName(Dir / "out.csv");
    // Starting the export hands the page's contents to the exporter. The form stays open
    // afterwards, so the exporter can be inspected before the file is read.
    Run([&](TfrmExport& f) {
        f.eIntFormat->setText(QStringLiteral("000"));
        f.eDateFormat->setText(QStringLiteral("yyyy"));
        f.eCurFormat->setText(QString());  // the setter's substitute applies
        ChooseField(f, "Price");
        f.cbxUserFormats->setEditText(QStringLiteral("0.0"));
        QTest::mouseClick(f.btAddUserFormat, Qt::LeftButton);
        f.btStartExportClick();
        EXPECT_EQ(f.ASCIIExp->UserFormats()->Text(), "Price=0.0\r\n");
        // The empty currency edit does not reach the exporter as an empty format; the built-in
        // default appears instead.
        EXPECT_EQ(f.ASCIIExp->Formats()->CurrencyFormat(), TMzFormats().CurrencyFormat());
    });
    std::string csv = ReadFile(Dir / "out.csv");
    // Traces one record: Id 1 with 000 gives 001, Price with the user format 0.0 gives 1.5, and
    // Born with yyyy gives 1990. The line ends on both sides make sure a complete line is matched.
    EXPECT_NE(csv.find("\r\n001;\"Name1\";1.5;1990\r\n"), std::string::npos) << csv;
}

TEST_F(Captions, GridHoldsTheOfferedFieldsAndBecomesTheRunsCaptions) {
    // With Price hidden and only visible fields offered, three of the four fields are left as grid
    // rows.
    Data->FieldByName("Price")->SetVisible(false);
    Dialog.SetOnlyVisibleFields(true);
    Dialog.SetAllowedExports({K::aeCSV});
    Dialog.SetFileName(Dir / "out.csv");
    Run([&](TfrmExport& f) {
        QTableWidget* g = f.sgCaptions;
        EXPECT_EQ(g->horizontalHeaderItem(0)->text().toStdString(), "Field");
        EXPECT_EQ(g->horizontalHeaderItem(1)->text().toStdString(), "Column's caption");
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->item(0, 0)->text().toStdString(), "Id");
        EXPECT_EQ(g->item(1, 0)->text().toStdString(), "Name");
        EXPECT_EQ(g->item(2, 0)->text().toStdString(), "Born");
        // Until it is edited, a caption is the field's own name.
        EXPECT_EQ(g->item(1, 1)->text().toStdString(), "Name");
        // Field cells cannot be selected; caption cells are edited as a user does.
        EXPECT_FALSE(g->item(1, 0)->flags() & Qt::ItemIsSelectable);
        f.Pages->setCurrentWidget(f.tsCaptions);
        g->setFocus();
        g->setCurrentCell(1, 1);
        // F2 opens the cell's editor, which takes the focus. Were the grid still focused, the keys
        // below would go to the wrong widget, so the test stops there.
        QTest::keyClick(g, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, g);
        // Selecting the old text first makes the typing replace Name instead of adding to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "Customer");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the view commits the editor's text from its queue
        EXPECT_EQ(g->item(1, 1)->text().toStdString(), "Customer");
        // An emptied caption is kept as an empty value, Born=, and does not fall back to the field
        // name.
        g->item(2, 1)->setText(QString());
        f.btStartExportClick();
        EXPECT_EQ(f.ASCIIExp->Captions()->Text(), "Id=Id\r\nName=Customer\r\nBorn=\r\n");
    });
    // Sixteen characters cover the caption line and the first value: Id; is 3, Customer; is 9, the
    // line end 2 and 1; another 2. Nothing follows the last semicolon because Born's caption is
    // empty.
    EXPECT_EQ(ReadFile(Dir / "out.csv").substr(0, 16), "Id;Customer;\r\n1;") << ReadFile(Dir / "out.csv");
}

TEST_F(HeaderFooter, MemosFollowTheKindUntilARunKeepsThem) {
    Dialog.SetAllowedExports({K::aeExcel, K::aeHTML});
    Dialog.SetFileName(Dir / "out.xls");
    Run([&](TfrmExport& f) {
        EXPECT_EQ(f.mmHeader->toPlainText().toStdString(), "");
        // This text is typed but no export is run, so changing the kind discards it: back on Excel
        // the memo is empty again.
        f.mmHeader->setPlainText(QStringLiteral("Typed for Excel"));
        ChooseKind(f, K::aeHTML);
        EXPECT_EQ(f.mmHeader->toPlainText().toStdString(), "<br>");
        EXPECT_EQ(f.mmFooter->toPlainText().toStdString(), "<br>");
        ChooseKind(f, K::aeExcel);
        EXPECT_EQ(f.mmHeader->toPlainText().toStdString(), "");
        f.mmHeader->setPlainText(QStringLiteral("Kept by the run\nSecond line"));
        // The run stores the memos in the Excel exporter, and from there they return when the kind
        // is chosen again.
        f.btStartExportClick();
        ChooseKind(f, K::aeHTML);
        ChooseKind(f, K::aeExcel);
        EXPECT_EQ(f.mmHeader->toPlainText().toStdString(), "Kept by the run\nSecond line");
        // The memo separates lines with \n, while the exporter's list ends each one, including the
        // last, with \r\n.
        EXPECT_EQ(f.ExcelExp->Header()->Text(), "Kept by the run\r\nSecond line\r\n");
    });
}

TEST_F(HeaderFooter, TypedLinesReachTheOutputOfEveryKindThatShowsThePage) {
    // Declared outside the loop so that it is in place for the clipboard kind and can still be
    // read after that run.
    TMemoryClipboardScope clipboard;
    // Every kind that shows the page and whose format writes header and footer lines (CSV,
    // DIF and SYLK have no place for them).
    const std::pair<K, const char*> kinds[] = {{K::aeText, "txt"},  {K::aeHTML, "html"}, {K::aeRTF, "rtf"},
                                               {K::aeWord, "doc"},  {K::aeLaTeX, "tex"}, {K::aeSQL, "sql"},
                                               {K::aeExcel, "xls"}, {K::aeClipboard, ""}};
    for (auto [kind, ext] : kinds) {
        SCOPED_TRACE(ext);
        std::string file = Dir / (std::string("out.") + ext);
        // With a single kind allowed the form opens on it, so ChooseKind is not needed.
        Dialog.SetAllowedExports({kind});
        Dialog.SetFileName(*ext ? file : "");
        Run([&](TfrmExport& f) {
            ASSERT_TRUE(PageShown(f, f.tsHeaderFooter));
            f.mmHeader->setPlainText(QStringLiteral("HEADERLINE"));
            f.mmFooter->setPlainText(QStringLiteral("FOOTERLINE"));
            f.btStartExportClick();
            EXPECT_TRUE(Dialogs.Errors.empty()) << (Dialogs.Errors.empty() ? "" : Dialogs.Errors.back());
        });
        std::string out = *ext ? ReadFile(file) : clipboard.Clip->GetText();
        // Name2 is a value from the data, so its position stands for the body that must lie
        // between header and footer.
        auto header = out.find("HEADERLINE"), footer = out.find("FOOTERLINE"), data = out.find("Name2");
        // The three texts must be found before they are compared. A missing footer gives npos, the
        // largest possible position, which would pass the check that the footer comes after the
        // data.
        ASSERT_NE(header, std::string::npos);
        ASSERT_NE(footer, std::string::npos);
        ASSERT_NE(data, std::string::npos);
        EXPECT_LT(header, data);
        EXPECT_GT(footer, data);
    }
}
