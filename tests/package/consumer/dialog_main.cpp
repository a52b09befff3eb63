// An application that embeds the export dialog: the component with its published
// properties, and a run of its form driven from a timer (offscreen) that writes a CSV file.
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <cstdio>

#include <mzexport/data/memdataset.h>
#include <mzexport/dialog/exportdialog.h>
#include <mzexport/dialog/exportform.h>
#include <mzexport/platform/components/properties.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mz::TMemoryDataSet data;
    data.AddFieldDef("NAME", mz::TFieldType::ftString, 20);
    data.AddFieldDef("QTY", mz::TFieldType::ftInteger);
    data.AppendRecord({std::string("Zoë"), std::int64_t{3}});
    data.Open();
    mz::TMzExportDialog dialog;
    dialog.SetDataset(&data);
    mz::SetPropertyByPath(dialog, "AllowedExports", "[aeCSV]");
    mz::SetPropertyByPath(dialog, "ShowFile", "True");  // opened instead of a message box
    dialog.SetFileName(argv[1]);
    bool started = false;
    QTimer::singleShot(0, [&] {
        mz::TfrmExport* form = dialog.Form();
        form->cbShowFile->setChecked(false);
        // The records message would wait for the user: answer it from a timer.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        form->btStartExportClick();
        started = true;
        form->btCancelClick();
    });
    try {
        dialog.Execute();
    } catch (const mz::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return started && dialog.Title() == "Export data" ? 0 : 1;
}
