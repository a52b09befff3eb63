// The longest cell text of a column over the records of a measuring pass, found from what
// decides it: where a column's texts depend on nothing but the value and its pattern, the
// texts are not made for every record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mzexport/api.h"
#include "mzexport/data/db.h"
#include "mzexport/platform/formatting/formatsettings.h"

namespace mz {

class MZEXPORT_API TColumnMeter {
public:
    // What decides the column's longest text.
    enum class TKind : unsigned char {
        mkCells,     // every text is made and measured (Take)
        mkFixed,     // every non-null value has a text of one length
        mkNumber,    // FormatFloat with a pattern whose length grows with |value| (an integer or float field)
        mkCurrency,  // FormatCurr with such a pattern
        mkBoolean,   // one of two texts
        mkText,      // the value's own text (a string field)
    };

    TKind Kind() const { return FKind; }

    // Measures every cell.
    void SetCells() { Set(TKind::mkCells); }
    // Every non-null value's text has Length characters.
    void SetFixed(int Length) {
        Set(TKind::mkFixed);
        FFixed = static_cast<std::size_t>(Length);
    }
    // FormatFloat(Pattern, value) of an integer (Integer) or a float field; Pattern passes
    // NumberLengthGrowsWithMagnitude.
    void SetNumber(const std::string& Pattern, bool Integer, const TFormatSettings& FS) {
        Set(TKind::mkNumber);
        FPattern = Pattern;
        FInteger = Integer;
        FSettings = &FS;
    }
    void SetCurrency(const std::string& Pattern, const TFormatSettings& FS) {
        Set(TKind::mkCurrency);
        FPattern = Pattern;
        FSettings = &FS;
    }
    // The texts of true and false.
    void SetBoolean(const std::string& TrueText, const std::string& FalseText) {
        Set(TKind::mkBoolean);
        FTrueLength = TextLength(TrueText);
        FFalseLength = TextLength(FalseText);
    }
    // The field's own text (AppendAsString of a string field).
    void SetText() { Set(TKind::mkText); }

    // One cell of the current record (not for mkCells).
    void TakeValue(const TField* Field);
    // The length of one cell's text, measured by the caller (mkCells, or a value that the
    // meter cannot judge by its magnitude).
    void Take(std::size_t Length) {
        if (Length > FLongest) FLongest = Length;
    }

    // The length in characters of the longest text of the values taken; 0 when none was
    // or all were null.
    std::size_t Longest() const;

private:
    void Set(TKind Kind);
    static std::size_t TextLength(const std::string& Text);

    TKind FKind = TKind::mkCells;
    bool FInteger = false;
    std::string FPattern;
    const TFormatSettings* FSettings = nullptr;
    std::size_t FFixed = 0, FTrueLength = 0, FFalseLength = 0;
    std::size_t FLongest = 0;  // of the texts measured one by one
    // The values farthest from zero on either side of the sign bit, when there are any.
    bool FHasPositive = false, FHasNegative = false;
    double FMaxPositive = 0, FMinNegative = 0;
    std::int64_t FMaxRaw = 0, FMinRaw = 0;
    bool FHasTrue = false, FHasFalse = false, FHasValue = false;
};

}  // namespace mz
