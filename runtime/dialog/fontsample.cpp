/*
 * Lays out font sample rows, draws the sample text and runs the choice of a font. A box holds no
 * font: its paint event hands a painter to OnPaint, where PaintSample can draw a font that the
 * caller keeps. CheckFont changes such a font and calls update() on the box, so that a later paint
 * event shows the choice.
 */
#include "mzexport/dialog/fontsample.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/expconsts.h"
#include "mzexport/dialog/namedcontrols.h"
#include "mzexport/dialog/qtcolor.h"
#include "mzexport/dialog/qtfont.h"
#include "mzexport/dialog/qtstrings.h"

namespace mz {

TFontSampleBox::TFontSampleBox(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(160, 36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TFontSampleBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Calling an empty std::function would throw, so a box without a handler paints nothing.
    if (OnPaint) OnPaint(p);
}

void TFontSampleBox::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        Event->accept();
        emit DoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(Event);
}

TFontSampleRow AddFontSampleRow(QGridLayout* Grid, int Row, const QString& Caption, const char* BoxName,
                                const char* ButtonName) {
    // Grid must already belong to a widget, which becomes the parent of the row's controls.
    QWidget* parent = Grid->parentWidget();
    auto* box = new TFontSampleBox(parent);
    box->setObjectName(QString::fromLatin1(BoxName));
    QPushButton* button = NamedButton(parent, ButtonName, QObject::tr("Select..."));
    Grid->addWidget(new QLabel(Caption, parent), Row, 0);
    Grid->addWidget(box, Row, 1);
    Grid->addWidget(button, Row, 2, Qt::AlignVCenter);
    // click() does nothing on a disabled button, so the double click follows the button's enabled
    // state.
    QObject::connect(box, &TFontSampleBox::DoubleClicked, button, &QPushButton::click);
    return {box, button};
}

void PaintSample(const TFont& Font, const QWidget& Box, bool KeepColor, QPainter& Canvas) {
    const int w = Box.width(), h = Box.height();
    Canvas.setPen(QPen(Qt::black));
    Canvas.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // The rectangle's outline covers the box's outer pixels, as (0, 0)-(w, h) does.
    Canvas.drawRect(0, 0, w - 1, h - 1);
    QFont f = ToQFont(Font);
    Canvas.setFont(f);
    Canvas.setPen(KeepColor ? QtColor(Font.Color()) : QColor(Qt::black));
    const QString text = Q(ExpString(TExpString::SSampleText));
    QFontMetrics m(f, Canvas.device());
    // With a box 220 wide and a text of 101, x is 59; a text wider than the box gives a negative x
    // and is cut at both ends.
    int x = (w - m.horizontalAdvance(text)) / 2;
    int y = (h - m.height()) / 2;
    // drawText takes the baseline, hence the ascent added to the top of the line.
    Canvas.drawText(x, y + m.ascent(), text);
}

bool CheckFont(TFont& Font, QWidget* Box) {
    TFont chosen;
    // The dialog edits a copy, so cancelling leaves Font as it was.
    chosen.Assign(&Font);
    if (!CommonDialogs().PickFont(Box ? Box->window() : nullptr, chosen)) return false;
    Font.Assign(&chosen);
    if (Box) Box->update();
    return true;
}

}  // namespace mz
