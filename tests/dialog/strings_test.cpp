// The dialog's texts: the table of MzExpConsts, its extraction by lupdate, a translation
// reaching the form, and the conversion of the framework's file filters into Qt's.
#include <QTranslator>

#include "dialog_support.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/dialog/expconsts.h"
#include "support/run.h"

using namespace dialogtest;

// No translator is installed in this test, so ExpString must hand back the table's own text, the
// same that ExpStringSource gives. The format marks, such as %d and %s, are still unfilled in
// both.
TEST(ExpConsts, TableHoldsTheTextsByName) {
    const std::pair<TExpString, const char*> some[] = {
        {TExpString::SMSExcel, "MS Excel"},
        {TExpString::SClipboard, "Windows Clipboard"},
        {TExpString::SHTMLFilter, "HTML files (*.html, *.htm)|*.html;*.htm"},
        {TExpString::SSQLFilter, "SQL files (*.sql)|*.sql"},
        {TExpString::SStartExportCaption, "&Start Export"},
        {TExpString::SRecordsExported, "%d record(s) are exported!"},
        {TExpString::SInvalidValue, "%s is not a valid integer value"},
        {TExpString::SColCaption, "Column's caption"},
    };
    for (auto [id, text] : some) {
        EXPECT_STREQ(ExpStringSource(id), text);
        EXPECT_EQ(ExpString(id), text);
    }
    EXPECT_STREQ(ExpStringName(TExpString::SDIFFFilter), "SDIFFFilter");
    // The numbers are places in the dialog's list of kinds, counted from 0. Kind 12 has no file
    // filter, and 16 is one past the last place: both lookups must answer it with an empty text.
    EXPECT_EQ(ExpKindItemText(7), "CSV file");
    EXPECT_EQ(ExpKindFilter(7), "CSV files (*.csv)|*.csv");
    EXPECT_EQ(ExpKindFilter(12), "");
    EXPECT_EQ(ExpKindItemText(13), "MS Excel (xlsx)");
    EXPECT_EQ(ExpKindFilter(15), "Markdown files (*.md, *.markdown)|*.md;*.markdown");
    EXPECT_EQ(ExpKindItemText(16), "");
    EXPECT_EQ(ExpKindFilter(16), "");
    // Every name is distinct and every text is there.
    std::set<std::string> names;
    // The cast relies on the values of TExpString running from 0 to ExpStringCount - 1 without a
    // gap. The set drops duplicates, so its size reaches ExpStringCount when no two names are
    // equal.
    for (int i = 0; i < ExpStringCount; ++i) {
        names.insert(ExpStringName(static_cast<TExpString>(i)));
        EXPECT_NE(std::string(ExpStringSource(static_cast<TExpString>(i))), "");
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(ExpStringCount));
}

TEST(ExpConsts, KindTextsAgreeWithTheRegistryInEnglish) {
    // The dialog's table and the registry both hold these texts, so a change to one side must be
    // made on the other too. The texts agree in English alone, as the registry's are compared
    // untranslated.
    for (int k = 0; k < AllowedExportCount; ++k) {
        const TExportKind* kind = FindExportKindByAllowedExport(k);
        // An assertion that ends the test, because the next lines read through the pointer.
        ASSERT_NE(kind, nullptr) << k;
        EXPECT_EQ(ExpKindItemText(k), kind->ItemText) << kind->Name;
        EXPECT_EQ(ExpKindFilter(k), kind->Filter) << kind->Name;
    }
    // No further kind of the registry claims a place in the dialog's list.
    for (const TExportKind* kind : ExportKinds()) EXPECT_LT(kind->AllowedExport, AllowedExportCount) << kind->Name;
}

TEST(ExpConsts, LupdateExtractsTheTableAndTheFormsTexts) {
    const char* lupdate = "/usr/lib/qt6/bin/lupdate";
    // Without the tool the test fails with the package to install; it is not skipped.
    ASSERT_TRUE(fs::exists(lupdate)) << "lupdate is missing: install the Debian package qt6-l10n-tools";
    TempDir dir;
    std::string ts = dir / "mzexport-dialog.ts";
    auto r = mztest::Run({lupdate, "-silent", std::string(MZ_SOURCE_DIR) + "/runtime/dialog", "-ts", ts});
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    std::string xml = ReadFile(ts);
    auto context = xml.find("<name>MzExpConsts</name>");
    ASSERT_NE(context, std::string::npos);
    // The end of the context bounds the searches below. The same text in a later context of the
    // file would be found as well, but must not count as extracted from the table.
    auto end = xml.find("</context>", context);
    for (int i = 0; i < ExpStringCount; ++i) {
        std::string text = ExpStringSource(static_cast<TExpString>(i));
        // As lupdate escapes it in XML.
        std::string escaped;
        // For example, "&Start Export" is searched for as "&amp;Start Export", and "Column's
        // caption" as "Column&apos;s caption". A new text with < in it would need its own branch,
        // as XML does not allow that character raw.
        for (char c : text) {
            if (c == '&')
                escaped += "&amp;";
            else if (c == '\'')
                escaped += "&apos;";
            else
                escaped += c;
        }
        auto at = xml.find("<source>" + escaped + "</source>", context);
        EXPECT_TRUE(at != std::string::npos && at < end) << text;
    }
    // The form's own captions, in the form's context.
    EXPECT_NE(xml.find("<source>Open file after export</source>"), std::string::npos);
    EXPECT_NE(xml.find("<source>Configuration files (*.cfg)|*.cfg|All files (*.*)|*.*</source>"), std::string::npos);
}

namespace {

// A translation into German of a few texts, installed as Qt's translators are.
class GermanTranslator : public QTranslator {
public:
    // Both the context and the source text must match. The null string returned for the rest makes
    // Qt fall back to the source text, so untranslated parts of the form stay English.
    QString translate(const char* Context, const char* Source, const char*, int) const override {
        const std::string c = Context, s = Source;
        if (c == "MzExpConsts" && s == "Abort export?") return QStringLiteral("Export abbrechen?");
        // The translation keeps %d, since the count is put into the translated text: two records
        // give "2 Datensätze exportiert!".
        if (c == "MzExpConsts" && s == "%d record(s) are exported!") return QStringLiteral("%d Datensätze exportiert!");
        if (c == "MzExpConsts" && s == "CSV file") return QStringLiteral("CSV-Datei");
        if (c == "MzExpConsts" && s == "Export data") return QStringLiteral("Daten exportieren");
        if (c == "mz::TfrmExport" && s == "Open file after export") return QStringLiteral("Datei danach öffnen");
        return {};
    }
    // No translation file is loaded, so the base class would report this translator as empty; the
    // override tells Qt that it has texts.
    bool isEmpty() const override { return false; }
};

}  // namespace

TEST(ExpConsts, AnInstalledTranslationReachesTheDialog) {
    GermanTranslator german;
    // Installed before the dialog is built, so that texts looked up during its construction are
    // translated too.
    QApplication::installTranslator(&german);
    TScriptedDialogs dialogs;
    auto data = Customers(2);
    TempDir dir;
    {
        TMzExportDialog d;
        d.SetDataset(data.get());
        d.SetAllowedExports({TAllowedExport::aeCSV});
        d.SetShowFile(false);
        d.SetFileName(dir / "out.csv");
        EXPECT_EQ(d.Title(), "Daten exportieren");
        RunDialog(d, [](TfrmExport& f) {
            EXPECT_EQ(KindTexts(f), (std::vector<std::string>{"CSV-Datei"}));
            EXPECT_EQ(f.cbShowFile->text().toStdString(), "Datei danach öffnen");
            f.btStartExportClick();
        });
    }
    // The removal must come before the last check, which expects the English text again, and it
    // keeps the German texts out of the tests that run later.
    QApplication::removeTranslator(&german);
    EXPECT_EQ(dialogs.Messages, (std::vector<std::string>{"2 Datensätze exportiert!"}));
    EXPECT_EQ(ExpString(TExpString::SCSV), "CSV file");
}

TEST(CommonDialogs, FiltersBecomeQtNameFilters) {
    struct Row {
        const char* Filter;
        QStringList Expected;
    };
    // The framework's filter alternates names and patterns, parted by bars. Each pair becomes one
    // Qt filter with the patterns in brackets, parted by blanks, after the unchanged name; that is
    // why "(*.xls)" appears twice. The semicolon at the end of "*.gif;*.jpg;" adds no empty
    // pattern, a name without a pattern gets "(*)", and an empty filter gives an empty list.
    const Row rows[] = {
        {"Microsoft Excel files (*.xls)|*.xls", {"Microsoft Excel files (*.xls) (*.xls)"}},
        {"HTML files (*.html, *.htm)|*.html;*.htm", {"HTML files (*.html, *.htm) (*.html *.htm)"}},
        {"Configuration files (*.cfg)|*.cfg|All files (*.*)|*.*",
         {"Configuration files (*.cfg) (*.cfg)", "All files (*.*) (*.*)"}},
        {"All (*.gif;*.jpg)|*.gif;*.jpg;|Bitmaps (*.bmp)|*.bmp",
         {"All (*.gif;*.jpg) (*.gif *.jpg)", "Bitmaps (*.bmp) (*.bmp)"}},
        {"Anything", {"Anything (*)"}},
        {"", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(QtNameFilters(r.Filter), r.Expected) << r.Filter;
}
