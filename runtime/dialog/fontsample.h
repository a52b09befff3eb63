// The font samples of the Excel and Word/RTF option pages: a paint box that shows a
// font on "AaBbCc XxYyZz", and the choice of a font through the font dialog.
#pragma once

#include <functional>

#include <QFont>
#include <QWidget>

#include "mzexport/platform/components/fonts.h"

class QGridLayout;
class QPainter;
class QPushButton;

namespace mz {

// A paint box: its owner paints it (Paint) and a double click reports DoubleClicked.
class TFontSampleBox : public QWidget {
    Q_OBJECT
public:
    explicit TFontSampleBox(QWidget* Parent = nullptr);
    // Called with the box's painter on every repaint.
    std::function<void(QPainter&)> OnPaint;
    QSize sizeHint() const override { return {220, 44}; }
signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

// A row of a font page in Grid: the caption, a sample box and its "Select..." button,
// named BoxName and ButtonName. A double click on the box acts as the button.
struct TFontSampleRow {
    TFontSampleBox* Box;
    QPushButton* Button;
};
TFontSampleRow AddFontSampleRow(QGridLayout* Grid, int Row, const QString& Caption, const char* BoxName,
                                const char* ButtonName);

// Paints Box: a black rectangle around white, and the sample text in a copy of Font
// (black unless KeepColor) centred by whole pixels (halves rounded toward zero).
void PaintSample(const TFont& Font, const QWidget& Box, bool KeepColor, QPainter& Canvas);

// Lets the user change Font in the font dialog (preset to it); when confirmed the choice
// is copied into Font and Box is repainted. Returns whether it was confirmed.
bool CheckFont(TFont& Font, QWidget* Box);

}  // namespace mz
