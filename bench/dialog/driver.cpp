// Drives the export dialog offscreen for the benchmark: shows it on a table of an SQLite
// database, clicks Start for one export kind and closes the dialog when the run is over.
// usage: mzdialogbench DB.sqlite TABLE KIND OUTPUT   (KIND: an AllowedExports identifier, aeCSV ...)
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "mzexport/data/sqlitedataset.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/exportdialog.h"
#include "mzexport/dialog/exportform.h"
#include "mzexport/platform/components/properties.h"

namespace {

// Answers the records message at once; anything else the run would ask is an error.
class TQuietDialogs : public mz::TQtCommonDialogs {
public:
    void ShowMessage(QWidget*, const std::string& Text) override { Message = Text; }
    void ShowError(QWidget*, const std::string& Text) override { Error = Text; }
    std::string Message, Error;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: mzdialogbench DB.sqlite TABLE KIND OUTPUT\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TQuietDialogs dialogs;
    mz::SetCommonDialogs(&dialogs);
    try {
        mz::TSQLiteDataSet data;
        data.SetDatabaseName(argv[1]);
        data.SetTableName(argv[2]);
        data.Open();
        mz::TMzExportDialog dialog;
        dialog.SetDataset(&data);
        mz::SetPropertyByPath(dialog, "AllowedExports", std::string("[") + argv[3] + "]");
        dialog.SetShowFile(false);
        dialog.SetFileName(argv[4]);
        QTimer::singleShot(0, [&] {
            mz::TfrmExport* form = dialog.Form();
            form->btStart->click();
            form->btCancel->click();
        });
        dialog.Execute();
    } catch (const mz::Exception& e) {
        std::fprintf(stderr, "mzdialogbench: %s\n", e.Message().c_str());
        return 1;
    }
    mz::SetCommonDialogs(nullptr);
    if (!dialogs.Error.empty()) {
        std::fprintf(stderr, "mzdialogbench: %s\n", dialogs.Error.c_str());
        return 1;
    }
    std::printf("%s\n", dialogs.Message.c_str());
    return 0;
}
