// Colours between the library (TColor, red in the low byte) and Qt (QColor).
#pragma once

#include <QColor>

#include "mzexport/platform/components/colors.h"

namespace mz {

// System colours are resolved to RGB first.
inline QColor QtColor(TColor Color) {
    TColor c = ColorToRGB(Color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace mz
