// An application that offers its users the export dialog, with handlers of its own: a
// title line in the header of every format, country codes spelled out, negative
// balances in red in HTML and RTF, and a note on standard output when a run has ended.
// usage: dialog_app [SAMPLE.sqlite]   (the bundled sample database by default)
#include <QApplication>

#include <cstdio>
#include <map>

#include "mzexport/data/sqlitedataset.h"
#include "mzexport/dialog/exportdialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Mail-order customers"));

    mz::TSQLiteDataSet customers;
    customers.SetDatabaseName(argc > 1 ? argv[1] : MZ_SAMPLE_DB);
    customers.SetTableName("customers");
    try {
        customers.Open();
    } catch (const mz::Exception& e) {
        std::fprintf(stderr, "dialog_app: %s\n", e.Message().c_str());
        return 1;
    }
    // Photos are not exported; labels for the columns the users see.
    customers.FieldByName("photo")->SetVisible(false);
    customers.FieldByName("customer_since")->SetDisplayLabel("Customer since");

    mz::TMzExportDialog dialog;
    dialog.SetDataset(&customers);
    dialog.SetTitle("Export customers");
    dialog.SetOnlyVisibleFields(true);
    dialog.SetFileName("customers.xls");
    dialog.SetShowFile(false);
    dialog.SetSaveFileName("customers.cfg");
    dialog.SetSaveOptions({mz::TSaveOption::soExportType, mz::TSaveOption::soFileName, mz::TSaveOption::soFields});
    dialog.SetAutoLoadOptions(true);
    dialog.SetAutoSaveOptions(true);

    // Called once per embedded exporter before the form is shown.
    dialog.OnGetExportHeader = [](mz::TMzExport*, mz::TStrings* lines) {
        lines->Add("Customers of the mail-order shop");
    };
    dialog.OnGetExportText = [](mz::TMzExport*, mz::TField* field, std::string& text) {
        static const std::map<std::string, std::string> countries = {
            {"DE", "Germany"}, {"FR", "France"}, {"GB", "United Kingdom"}, {"US", "United States"}};
        if (field->FieldName() != "country") return;
        if (auto it = countries.find(text); it != countries.end()) text = it->second;
    };
    auto negative = [](mz::TField* field) {
        return field->FieldName() == "balance" && !field->IsNull() && field->AsFloat() < 0;
    };
    dialog.OnGetHTMLCellParams = [&](mz::TMzHTMLExport*, mz::TField* field, mz::TAlign&, mz::TFont* font, mz::TColor&) {
        if (negative(field)) font->SetColor(mz::clRed);
    };
    dialog.OnGetRTFCellParams = [&](mz::TMzRTFExport*, mz::TField* field, mz::TRTFAlign&, mz::TFont* font,
                                    mz::TColor&) {
        if (negative(field)) font->SetColor(mz::clRed);
    };
    dialog.OnEndExport = [](mz::TMzExport* exporter) { std::printf("exported to %s\n", exporter->FileName().c_str()); };
    dialog.OnStopExport = [](mz::TMzExport* exporter) {
        std::printf("stopped; %s holds the records written so far\n", exporter->FileName().c_str());
    };

    try {
        dialog.Execute();
    } catch (const mz::Exception& e) {
        std::fprintf(stderr, "dialog_app: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
