/*
 * Builds the page for SQL scripts and moves values between its controls and the SQL exporter.
 * FormShow loads the null text, the commit count and the commit statement from the exporter,
 * clicks on the boxes switch the dependent edits on and off, and PrepareSQLExport copies the page
 * back. Until that copy the exporter is unchanged, and another FormShow replaces what was typed
 * into those three edits.
 */
#include "mzexport/dialog/sqloptionspage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "mzexport/dialog/namedcontrols.h"
#include "mzexport/dialog/numbercheck.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/formats/sqlexport.h"
#include "mzexport/platform/formatting/integers.h"

namespace mz {

TSQLOptionsPage::TSQLOptionsPage(TMzSQLExport* Exporter, QWidget* Parent) : QWidget(Parent), FExporter(Exporter) {
    auto* l = new QVBoxLayout(this);

    auto* create = new QGroupBox(tr("Create table"), this);
    auto* cg = new QGridLayout(create);
    cbSQLCreateTable = NamedCheckBox(create, "cbSQLCreateTable", tr("Add \"CreateTable\" statement"));
    edSQLTableName = NamedEdit(create, "edSQLTableName");
    cg->addWidget(cbSQLCreateTable, 0, 0, 1, 2);
    cg->addWidget(BuddyLabel(tr("Table name"), edSQLTableName), 1, 0);
    cg->addWidget(edSQLTableName, 1, 1);
    l->addWidget(create);

    gbSQLCommit = new QGroupBox(tr("Commit options"), this);
    gbSQLCommit->setObjectName(QStringLiteral("gbSQLCommit"));
    auto* mg = new QGridLayout(gbSQLCommit);
    cbSQLUseCommit = NamedCheckBox(gbSQLCommit, "cbSQLUseCommit", tr("Commit after"));
    seSQLCommitRecCount = NamedEdit(gbSQLCommit, "seSQLCommitRecCount");
    seSQLCommitRecCount->setMaximumWidth(80);
    cbSQLCommitAfter = NamedCheckBox(gbSQLCommit, "cbSQLCommitAfter", tr("Commit after script"));
    edSQLCommitStatement = NamedEdit(gbSQLCommit, "edSQLCommitStatement");
    // Box, edit and label get a row of their own so that they read as one phrase, "Commit after
    // 100 record(s)"; the row spans both grid columns.
    auto* count = new QHBoxLayout;
    count->addWidget(cbSQLUseCommit);
    count->addWidget(seSQLCommitRecCount);
    count->addWidget(new QLabel(tr("record(s)"), gbSQLCommit));
    count->addStretch(1);
    mg->addLayout(count, 0, 0, 1, 2);
    mg->addWidget(cbSQLCommitAfter, 1, 0, 1, 2);
    mg->addWidget(BuddyLabel(tr("Commit statement"), edSQLCommitStatement), 2, 0);
    mg->addWidget(edSQLCommitStatement, 2, 1);
    l->addWidget(gbSQLCommit);

    gbSQLMisc = new QGroupBox(tr("Other options"), this);
    gbSQLMisc->setObjectName(QStringLiteral("gbSQLMisc"));
    auto* og = new QGridLayout(gbSQLMisc);
    edSQLNullStr = NamedEdit(gbSQLMisc, "edSQLNullStr");
    edSQLStatementTerm = NamedEdit(gbSQLMisc, "edSQLStatementTerm");
    edSQLStatementTerm->setMaxLength(1);
    // Set once, here: FormShow leaves this edit alone, so its text lasts from one showing to the
    // next and is not read from the exporter.
    edSQLStatementTerm->setText(QStringLiteral(";"));
    edSQLStatementTerm->setMaximumWidth(40);
    og->addWidget(BuddyLabel(tr("Export null values as"), edSQLNullStr), 0, 0);
    og->addWidget(edSQLNullStr, 0, 1);
    og->addWidget(BuddyLabel(tr("Statement Term"), edSQLStatementTerm), 1, 0);
    og->addWidget(edSQLStatementTerm, 1, 1, Qt::AlignLeft);
    l->addWidget(gbSQLMisc);
    l->addStretch(1);

    InstallNumberCheck(seSQLCommitRecCount);
    // The clicked signal reports clicks, not setChecked. Code that sets a box, as FormShow does,
    // has to set the enabled state of the dependent edits itself.
    connect(cbSQLCreateTable, &QCheckBox::clicked, this, [this] { cbSQLCreateTableClick(); });
    connect(cbSQLUseCommit, &QCheckBox::clicked, this, [this] { cbSQLUseCommitClick(); });
    connect(cbSQLCommitAfter, &QCheckBox::clicked, this, [this] { cbSQLCommitAfterClick(); });
}

void TSQLOptionsPage::FormShow() {
    edSQLNullStr->setText(Q(FExporter->NullString()));
    cbSQLCreateTable->setChecked(false);
    cbSQLUseCommit->setChecked(false);
    edSQLTableName->setEnabled(false);
    seSQLCommitRecCount->setEnabled(false);
    edSQLCommitStatement->setEnabled(false);
    seSQLCommitRecCount->setText(Q(IntToStr(FExporter->CommitRecCount())));
    edSQLCommitStatement->setText(Q(FExporter->CommitStatement()));
}

void TSQLOptionsPage::cbSQLCreateTableClick() { edSQLTableName->setEnabled(cbSQLCreateTable->isChecked()); }

void TSQLOptionsPage::cbSQLUseCommitClick() {
    seSQLCommitRecCount->setEnabled(cbSQLUseCommit->isChecked());
    SetCommitStatementEnabled();
}

void TSQLOptionsPage::cbSQLCommitAfterClick() { SetCommitStatementEnabled(); }

// One statement serves both kinds of commit, so clearing one box must not disable the edit while
// the other is still checked.
void TSQLOptionsPage::SetCommitStatementEnabled() {
    edSQLCommitStatement->setEnabled(cbSQLUseCommit->isChecked() || cbSQLCommitAfter->isChecked());
}

void TSQLOptionsPage::PrepareSQLExport() {
    TMzSQLExport* E = FExporter;
    E->SetCreateTableStatement(cbSQLCreateTable->isChecked());
    // Copied even when the box is unchecked and the edit disabled.
    E->SetTableName(S(edSQLTableName->text()));
    // The exporter's own count is the fallback: with a count of 500, the text "abc" sets 500
    // again.
    E->SetCommitRecCount(EditNumber(seSQLCommitRecCount, E->CommitRecCount()));
    E->SetCommitAfterScript(cbSQLCommitAfter->isChecked());
    E->SetCommitStatement(S(edSQLCommitStatement->text()));
    E->SetNullString(S(edSQLNullStr->text()));
    std::string term = S(edSQLStatementTerm->text());
    // For an empty string term[0] would be the null character, so the terminator is set only when
    // there is text.
    if (!term.empty()) E->SetStatementTerm(term[0]);
}

}  // namespace mz
