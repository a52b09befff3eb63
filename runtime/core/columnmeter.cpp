#include "mzexport/core/columnmeter.h"

#include <algorithm>
#include <cmath>

#include "mzexport/platform/formatting/numberformat.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Below this magnitude a pattern that passes NumberLengthGrowsWithMagnitude gives texts
// whose length grows with it; a value beyond (or not finite) is measured on its own.
constexpr double kMonotoneLimit = 1e15;

// Keeps the value farthest from zero on its side of the sign.
template <class T>
void Extend(T Value, bool Negative, bool& HasPositive, T& MaxPositive, bool& HasNegative, T& MinNegative) {
    if (Negative) {
        if (!HasNegative || Value < MinNegative) MinNegative = Value;
        HasNegative = true;
    } else {
        if (!HasPositive || Value > MaxPositive) MaxPositive = Value;
        HasPositive = true;
    }
}

}  // namespace

void TColumnMeter::Set(TKind Kind) {
    *this = TColumnMeter{};
    FKind = Kind;
}

std::size_t TColumnMeter::TextLength(const std::string& Text) { return Utf8Length(Text); }

void TColumnMeter::TakeValue(const TField* Field) {
    // Once a fixed-width text or both Boolean texts have been seen, no value can widen
    // the column: its values are not read any more.
    if ((FKind == TKind::mkFixed && FHasValue) || (FKind == TKind::mkBoolean && FHasTrue && FHasFalse)) return;
    if (Field->IsNull()) return;
    switch (FKind) {
        case TKind::mkCells:
            break;
        case TKind::mkFixed:
            FHasValue = true;
            break;
        case TKind::mkNumber: {
            const double v = FInteger ? static_cast<double>(Field->AsInteger()) : Field->AsFloat();
            if (!(std::fabs(v) < kMonotoneLimit)) {
                std::string text;
                FormatFloatTo(text, FPattern, v, *FSettings);
                Take(Utf8Length(text));
            } else {
                Extend(v, std::signbit(v), FHasPositive, FMaxPositive, FHasNegative, FMinNegative);
            }
            break;
        }
        case TKind::mkCurrency: {
            const std::int64_t raw = Field->AsCurrency().Raw;
            Extend(raw, raw < 0, FHasPositive, FMaxRaw, FHasNegative, FMinRaw);
            break;
        }
        case TKind::mkBoolean:
            (Field->AsBoolean() ? FHasTrue : FHasFalse) = true;
            break;
        case TKind::mkText:
            Take(static_cast<const TStringField*>(Field)->AsStringLength());
            break;
    }
}

std::size_t TColumnMeter::Longest() const {
    std::size_t longest = FLongest;
    auto take = [&](const std::string& text) { longest = std::max(longest, Utf8Length(text)); };
    switch (FKind) {
        case TKind::mkCells:
        case TKind::mkText:
            break;
        case TKind::mkFixed:
            if (FHasValue) longest = std::max(longest, FFixed);
            break;
        case TKind::mkNumber:
            if (FHasPositive) take(FormatFloat(FPattern, FMaxPositive, *FSettings));
            if (FHasNegative) take(FormatFloat(FPattern, FMinNegative, *FSettings));
            break;
        case TKind::mkCurrency:
            if (FHasPositive) take(FormatCurr(FPattern, Currency::FromRaw(FMaxRaw), *FSettings));
            if (FHasNegative) take(FormatCurr(FPattern, Currency::FromRaw(FMinRaw), *FSettings));
            break;
        case TKind::mkBoolean:
            if (FHasTrue) longest = std::max(longest, FTrueLength);
            if (FHasFalse) longest = std::max(longest, FFalseLength);
            break;
    }
    return longest;
}

}  // namespace mz
