/*
 * Puts modal Qt dialogs behind the ICommonDialogs interface: file, colour and font choice, text
 * input, messages and questions. Callers reach them through CommonDialogs(), which returns the
 * object installed with SetCommonDialogs or else a built-in Qt one. Opening and saving share one
 * helper that turns a request into a configured QFileDialog. Each dialog blocks in its own event
 * loop; a cancelled one yields no value, false or the caller's default, and leaves the caller's
 * data unchanged.
 */
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/qtcolor.h"
#include "mzexport/dialog/qtfont.h"
#include "mzexport/dialog/qtstrings.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

namespace mz {

ICommonDialogs::~ICommonDialogs() = default;

namespace {

// Null means that the built-in Qt dialogs are used. The pointer is not owned: nothing here deletes
// it, so an installed object must stay alive until it is replaced.
ICommonDialogs* Installed = nullptr;

// Empty request fields are skipped, which leaves Qt's own defaults in place. The result is the
// first selected path, or nullopt when there is none.
std::optional<std::string> RunFileDialog(QWidget* Parent, const TFileDialogRequest& R, QFileDialog::AcceptMode Mode) {
    QFileDialog d(Parent);
    // Set before the other properties, because Qt wants this option fixed before the dialog is
    // configured or shown.
    d.setOption(QFileDialog::DontUseNativeDialog);
    // The filters' descriptions already name their patterns: show them as they stand.
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setAcceptMode(Mode);
    // Saving must accept a name that does not exist yet; opening insists on an existing file.
    d.setFileMode(Mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!R.Title.empty()) d.setWindowTitle(Q(R.Title));
    QStringList filters = QtNameFilters(R.Filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // FilterIndex counts from 1 within the list QtNameFilters returned. With three filters, 2
        // selects the second, while 0 or 9 falls back to the first.
        int i = R.FilterIndex - 1;
        d.selectNameFilter(filters[i >= 0 && i < filters.size() ? i : 0]);
    }
    if (!R.DefaultExt.empty()) d.setDefaultSuffix(Q(R.DefaultExt));
    if (!R.FileName.empty()) d.selectFile(Q(R.FileName));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first().toStdString();
}

// A TColor keeps red in the lowest byte, then green, then blue, so 0x0000FF becomes QColor(255, 0,
// 0). The bytes are taken from ColorToRGB's result, not from C itself.
QColor ToQColor(TColor C) {
    TColor rgb = ColorToRGB(C);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Packs the channels in the order ToQColor unpacks them: red 255, green 128, blue 0 gives
// 0x0080FF. Alpha is dropped.
TColor FromQColor(const QColor& C) { return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16)); }

}  // namespace

ICommonDialogs& CommonDialogs() {
    static TQtCommonDialogs qt;
    return Installed ? *Installed : qt;
}

// Returns the previous pointer so that a caller can put it back later; null restores the built-in
// dialogs.
ICommonDialogs* SetCommonDialogs(ICommonDialogs* Dialogs) {
    ICommonDialogs* previous = Installed;
    Installed = Dialogs;
    return previous;
}

// Converts alternating descriptions and pattern lists into Qt's form: "Text|*.txt;*.log|All|*.*"
// becomes "Text (*.txt *.log)" and "All (*.*)".
QStringList QtNameFilters(const std::string& Filter) {
    QStringList parts = Q(Filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        // An odd number of parts leaves the last description without patterns; it then gets "*"
        // below.
        if (i + 1 < parts.size())
            for (const QString& p : parts[i + 1].split(QLatin1Char(';')))
                if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        // Drops the empty pair that an empty Filter or a trailing '|' produces.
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
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!c.isValid()) return std::nullopt;
    return FromQColor(c);
}

namespace {

// The colours of the font dialog's colour list: the sixteen basic colours, as the
// framework's font dialog offers them.
const std::pair<TColor, const char*> FontColors[] = {
    {clBlack, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Black")},
    {clMaroon, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Maroon")},
    {clGreen, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Green")},
    {clOlive, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Olive")},
    {clNavy, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Navy")},
    {clPurple, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Purple")},
    {clTeal, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Teal")},
    {clGray, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Gray")},
    {clSilver, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Silver")},
    {clRed, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Red")},
    {clLime, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Lime")},
    {clYellow, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Yellow")},
    {clBlue, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Blue")},
    {clFuchsia, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Fuchsia")},
    {clAqua, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "Aqua")},
    {clWhite, QT_TRANSLATE_NOOP("mz::TQtCommonDialogs", "White")},
};

QIcon ColorSwatch(TColor Color) {
    QPixmap p(16, 12);
    p.fill(QtColor(Color));
    return QIcon(p);
}

}  // namespace

// Font is written only after OK, so cancelling leaves it as it was. The widgets are children of
// the stack dialog and are destroyed with it on either return.
bool TQtCommonDialogs::PickFont(QWidget* Parent, TFont& Font) {
    QDialog d(Parent);
    d.setObjectName(QStringLiteral("FontDialog"));
    d.setWindowTitle(QCoreApplication::translate("mz::TQtCommonDialogs", "Font"));
    auto* layout = new QVBoxLayout(&d);
    // Qt's font chooser, embedded without its own buttons; a colour list below it.
    auto* chooser = new QFontDialog(&d);
    chooser->setObjectName(QStringLiteral("FontChooser"));
    // A QFontDialog is a top-level window by default; this flag makes it an ordinary child that
    // the layout can hold.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    chooser->setCurrentFont(ToQFont(Font));
    layout->addWidget(chooser);
    auto* row = new QHBoxLayout;
    auto* colors = new QComboBox(&d);
    colors->setObjectName(QStringLiteral("cbxFontColor"));
    // Each entry carries its TColor as item data, which the lookup and the final read use, so
    // translated names do not matter.
    for (auto [color, name] : FontColors)
        colors->addItem(ColorSwatch(color), QCoreApplication::translate("mz::TQtCommonDialogs", name), color);
    int current = colors->findData(Font.Color());
    if (current < 0) {
        // A colour outside the list stays the choice until the user picks another.
        colors->insertItem(0, ColorSwatch(Font.Color()), QCoreApplication::translate("mz::TQtCommonDialogs", "Custom"),
                           Font.Color());
        // The custom entry was inserted at the top, ahead of the listed colours.
        current = 0;
    }
    colors->setCurrentIndex(current);
    auto* label = new QLabel(QCoreApplication::translate("mz::TQtCommonDialogs", "&Color:"), &d);
    label->setBuddy(colors);
    row->addWidget(label);
    row->addWidget(colors);
    row->addStretch(1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    if (d.exec() != QDialog::Accepted) return false;
    AssignQFont(Font, chooser->currentFont());
    // The chooser covers the font but not its colour, which comes from the selected entry's data.
    Font.SetColor(colors->currentData().toInt());
    return true;
}

// Cancelling returns Default, so callers cannot tell it from confirming the unchanged text.
// Confirming an empty field returns an empty string.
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
    // Escape or closing the box counts as No, since Qt takes the sole No button as the escape
    // button.
    return box.exec() == QMessageBox::Yes;
}

// Blocks until dismissed, like ShowMessage, but shows the critical icon.
void TQtCommonDialogs::ShowError(QWidget* Parent, const std::string& Message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), Q(Message), QMessageBox::Ok, Parent);
    box.exec();
}

}  // namespace mz
