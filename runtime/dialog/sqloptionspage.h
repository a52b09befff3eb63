// The SQL Options page of the export form: the CREATE TABLE statement, the commits, the
// text of null values and the statement terminator, copied into the SQL exporter at the
// start of an SQL run (PrepareSQLExport).
#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace mz {

class TMzSQLExport;

class TSQLOptionsPage : public QWidget {
    Q_OBJECT
public:
    // Exporter: the form's SQL exporter (not owned; it outlives the page).
    explicit TSQLOptionsPage(TMzSQLExport* Exporter, QWidget* Parent = nullptr);

    // What the form's show handler does for this page: the exporter's values, both
    // statement boxes cleared and their edits disabled.
    void FormShow();
    // At the start of an SQL run: the page into the exporter. An empty terminator edit
    // keeps the exporter's terminator; a count that is not a whole number keeps its count.
    void PrepareSQLExport();

    // ---- handlers
    void cbSQLCreateTableClick();
    void cbSQLUseCommitClick();
    void cbSQLCommitAfterClick();

    QCheckBox* cbSQLCreateTable;
    QLineEdit* edSQLTableName;
    QGroupBox* gbSQLCommit;
    QCheckBox* cbSQLUseCommit;
    QLineEdit* seSQLCommitRecCount;
    QCheckBox* cbSQLCommitAfter;
    QLineEdit* edSQLCommitStatement;
    QGroupBox* gbSQLMisc;
    QLineEdit* edSQLNullStr;
    QLineEdit* edSQLStatementTerm;

private:
    // The commit statement is edited when either commit box is checked.
    void SetCommitStatementEnabled();

    TMzSQLExport* FExporter;
};

}  // namespace mz
