#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/qtstrings.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace mz {

ICommonDialogs::~ICommonDialogs() = default;

namespace {

ICommonDialogs* Installed = nullptr;


std::optional<std::string> RunFileDialog(QWidget* Parent, const TFileDialogRequest& R, QFileDialog::AcceptMode Mode) {
    QFileDialog d(Parent);
    d.setOption(QFileDialog::DontUseNativeDialog);
    // The filters' descriptions already name their patterns: show them as they stand.
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setAcceptMode(Mode);
    d.setFileMode(Mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!R.Title.empty()) d.setWindowTitle(Q(R.Title));
    QStringList filters = QtNameFilters(R.Filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        int i = R.FilterIndex - 1;
        d.selectNameFilter(filters[i >= 0 && i < filters.size() ? i : 0]);
    }
    if (!R.DefaultExt.empty()) d.setDefaultSuffix(Q(R.DefaultExt));
    if (!R.FileName.empty()) d.selectFile(Q(R.FileName));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first().toStdString();
}

QColor ToQColor(TColor C) {
    TColor rgb = ColorToRGB(C);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& C) {
    return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16));
}

} // namespace

ICommonDialogs& CommonDialogs() {
    static TQtCommonDialogs qt;
    return Installed ? *Installed : qt;
}

ICommonDialogs* SetCommonDialogs(ICommonDialogs* Dialogs) {
    ICommonDialogs* previous = Installed;
    Installed = Dialogs;
    return previous;
}

QStringList QtNameFilters(const std::string& Filter) {
    QStringList parts = Q(Filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        if (i + 1 < parts.size())
            for (const QString& p : parts[i + 1].split(QLatin1Char(';')))
                if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        if (description.isEmpty() && patterns.isEmpty()) continue;
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    }
    return out;
}

QString ApplicationTitle() {
    QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QApplication::applicationName() : t;
}

std::optional<std::string> TQtCommonDialogs::SaveFile(QWidget* Parent, const TFileDialogRequest& Request) {
    return RunFileDialog(Parent, Request, QFileDialog::AcceptSave);
}

std::optional<std::string> TQtCommonDialogs::OpenFile(QWidget* Parent, const TFileDialogRequest& Request) {
    return RunFileDialog(Parent, Request, QFileDialog::AcceptOpen);
}

std::optional<TColor> TQtCommonDialogs::PickColor(QWidget* Parent, TColor Initial) {
    QColor c = QColorDialog::getColor(ToQColor(Initial), Parent, QString(), QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return std::nullopt;
    return FromQColor(c);
}

bool TQtCommonDialogs::PickFont(QWidget* Parent, TFont& Font) {
    QFont initial(Q(Font.Name()));
    initial.setPointSize(Font.Size() > 0 ? Font.Size() : 10);
    initial.setBold(Font.Style().Contains(TFontStyle::fsBold));
    initial.setItalic(Font.Style().Contains(TFontStyle::fsItalic));
    initial.setUnderline(Font.Style().Contains(TFontStyle::fsUnderline));
    initial.setStrikeOut(Font.Style().Contains(TFontStyle::fsStrikeOut));
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, initial, Parent, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok) return false;
    Font.SetName(f.family().toStdString());
    if (f.pointSize() > 0) Font.SetSize(f.pointSize());
    TFontStyles style;
    if (f.bold()) style.Include(TFontStyle::fsBold);
    if (f.italic()) style.Include(TFontStyle::fsItalic);
    if (f.underline()) style.Include(TFontStyle::fsUnderline);
    if (f.strikeOut()) style.Include(TFontStyle::fsStrikeOut);
    Font.SetStyle(style);
    return true;
}

std::string TQtCommonDialogs::InputBox(QWidget* Parent, const std::string& Caption, const std::string& Prompt,
                                       const std::string& Default) {
    bool ok = false;
    QString text = QInputDialog::getText(Parent, Q(Caption), Q(Prompt), QLineEdit::Normal, Q(Default), &ok);
    return ok ? text.toStdString() : Default;
}

void TQtCommonDialogs::ShowMessage(QWidget* Parent, const std::string& Text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), Q(Text), QMessageBox::Ok, Parent);
    box.exec();
}

bool TQtCommonDialogs::AskYesNo(QWidget* Parent, const std::string& Text) {
    // The standard buttons carry their mnemonics (Alt+Y, Alt+N); Yes is the default
    // button, as the framework's question box has its first button.
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), Q(Text), QMessageBox::Yes | QMessageBox::No, Parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TQtCommonDialogs::ShowError(QWidget* Parent, const std::string& Message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), Q(Message), QMessageBox::Ok, Parent);
    box.exec();
}

} // namespace mz
