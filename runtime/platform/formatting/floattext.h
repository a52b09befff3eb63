// The framework's digit generation and its float-to-text formats (general, exponent,
// fixed, number, money), shared by the numeric patterns, Format and FloatToStr.
#pragma once

#include <cstdint>
#include <string>

#include "mzexport/platform/formatting/formatsettings.h"

namespace mz::fmtutil {

// ---- decimal digits of a value -----------------------------------------------------------

constexpr int kDigitSlots = 20;

// value = 0.d0 d1 d2 ... * 10^Exponent; Digits ends at the first '\0' after rounding.
struct FloatRec {
    int Exponent = 0;
    bool Negative = false;
    bool NonZero = false;
    char Digits[kDigitSlots + 1];
};

// The digits of a double as the framework's Str gives them (21 significant digits,
// correctly rounded), and the exact digits of a currency value.
void DigitsOfDouble(double V, FloatRec& R);
void DigitsOfCurrency(std::int64_t Raw, FloatRec& R);
// Rounds the digits half away from zero to Precision significant digits and Decimals
// places.
void RoundRec(FloatRec& R, int Precision, int Decimals);

// Gen: 21 for values formatted as the framework's extended type (FormatFloat, Format),
// 17 for FloatToStr of a double.
std::string GeneralText(double V, int Precision, char DS, char TS, int Gen = 21);
std::string ExponentText(double V, int Precision, int ExpDigits, char DS, char TS);

enum class FixedKind { Fixed, Number, Money };

std::string FixedText(double V, FixedKind Kind, int Decimals, const TFormatSettings& FS);

}  // namespace mz::fmtutil
