// Fonts between the library (TFont: name, size in points, style, colour) and Qt (QFont,
// which has no colour).
#pragma once

#include <QFont>

#include "mzexport/dialog/qtstrings.h"
#include "mzexport/platform/components/fonts.h"

namespace mz {

// Name, size (10 points when it has none) and style.
inline QFont ToQFont(const TFont& Font) {
    QFont f(Q(Font.Name()));
    f.setPointSize(Font.Size() > 0 ? Font.Size() : 10);
    f.setBold(Font.Style().Contains(TFontStyle::fsBold));
    f.setItalic(Font.Style().Contains(TFontStyle::fsItalic));
    f.setUnderline(Font.Style().Contains(TFontStyle::fsUnderline));
    f.setStrikeOut(Font.Style().Contains(TFontStyle::fsStrikeOut));
    return f;
}

// Copies the name, the size (when Qt knows it in points) and the style into Font; its
// colour stays.
inline void AssignQFont(TFont& Font, const QFont& F) {
    Font.SetName(S(F.family()));
    if (F.pointSize() > 0) Font.SetSize(F.pointSize());
    TFontStyles style;
    if (F.bold()) style.Include(TFontStyle::fsBold);
    if (F.italic()) style.Include(TFontStyle::fsItalic);
    if (F.underline()) style.Include(TFontStyle::fsUnderline);
    if (F.strikeOut()) style.Include(TFontStyle::fsStrikeOut);
    Font.SetStyle(style);
}

}  // namespace mz
