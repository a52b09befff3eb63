// Decimal digits of doubles and currency values the way the framework's Str makes them,
// and the general, exponent and fixed texts built from them.
#include "mzexport/platform/formatting/floattext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "mzexport/platform/formatting/formathelpers.h"

namespace mz::fmtutil {

namespace {

// ---- the framework's digit generation ----
// Str first produces Gen correctly rounded significant digits (21 for the extended type
// that the formatting functions take, 17 for a double), then rounds them half away from
// zero to the digits it prints.
struct StrDigits {
    char D[24];  // significant digits, not terminated; N of them are valid
    int N = 0;
    int Exp = 0;  // decimal exponent of D[0]
};

void GenerateDigits(double AbsV, int Gen, StrDigits& S) {
    char Buf[48];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, AbsV, std::chars_format::scientific, Gen - 1);
    S.D[0] = Buf[0];
    const char* P = Buf + 1;
    int K = 1;
    if (*P == '.') {
        ++P;
        while (*P != 'e') S.D[K++] = *P++;
    }
    ++P;
    std::from_chars(P + (*P == '+' ? 1 : 0), Res.ptr, S.Exp);
    S.N = K;
}

// The number of digits Str really holds before cutting: all digits of a value whose
// decimal expansion is short (with its integer digits), else Gen, less the zeros that
// a carry of the rounding to Gen digits left at the end.
int GeneratedCount(double AbsV, const StrDigits& S, int Gen) {
    char Buf[64];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, AbsV, std::chars_format::scientific, 30);
    char G[32];
    int K = 0;
    for (const char* P = Buf; P != Res.ptr && *P != 'e'; ++P)
        if (*P != '.') G[K++] = *P;
    int ExactLen = K;
    while (ExactLen > 1 && G[ExactLen - 1] == '0') --ExactLen;
    if (ExactLen <= Gen) {
        int IntDigits = S.Exp >= 0 ? S.Exp + 1 : 0;
        return std::min(std::max(ExactLen, IntDigits), Gen);
    }
    if (std::memcmp(G, S.D, static_cast<std::size_t>(Gen)) == 0) return Gen;  // rounded down
    int Last = Gen;
    while (Last > 1 && S.D[Last - 1] == '0') --Last;
    return Last;
}

// Rounds S to Keep digits; Keep may be 0. Str rounds half away from zero, and rounds up a
// "4" followed by "9"s whose last generated digits reach "8" or more.
void RoundDigits(StrDigits& S, int Keep, double AbsV, int Gen) {
    if (Keep >= S.N) return;
    char R = S.D[Keep];
    if (R == '4' && Keep + 1 < S.N && S.D[Keep + 1] == '9') {
        const int N = GeneratedCount(AbsV, S, Gen);
        if (Keep < N - 3 && S.D[N - 2] >= '8') {
            int I = N - 2;
            do --I;
            while (I != Keep && S.D[I] == '9');
            if (I == Keep) R = '9';
        }
    }
    S.N = Keep;
    if (R < '5') return;
    while (Keep > 0) {
        --Keep;
        if (++S.D[Keep] <= '9') {
            S.N = Keep + 1;
            return;
        }
    }
    S.D[0] = '1';
    S.N = 1;
    ++S.Exp;
}

// Precision significant digits of |V| (V finite, non-zero) as Str prints them.
void StrSignificant(double V, int Gen, int Precision, StrDigits& S) {
    GenerateDigits(std::fabs(V), Gen, S);
    RoundDigits(S, Precision, std::fabs(V), Gen);
}

}  // namespace

void DigitsOfDouble(double V, FloatRec& R) {
    R.Negative = std::signbit(V);
    std::memset(R.Digits, '0', kDigitSlots);
    R.Digits[kDigitSlots] = '\0';
    if (V == 0) {
        R.Exponent = 1;
        R.NonZero = false;
        return;
    }
    // Seventeen digits, as Str writes an extended value in 25 columns.
    StrDigits S;
    StrSignificant(V, 21, 17, S);
    std::memcpy(R.Digits, S.D, static_cast<std::size_t>(S.N));
    R.Exponent = S.Exp + 1;
    R.NonZero = true;
}

void DigitsOfCurrency(std::int64_t Raw, FloatRec& R) {
    R.Negative = Raw < 0;
    std::memset(R.Digits, '0', kDigitSlots);
    R.Digits[kDigitSlots] = '\0';
    if (Raw == 0) {
        R.Exponent = 1;
        R.NonZero = false;
        return;
    }
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, AbsU64(Raw));
    int Len = static_cast<int>(Res.ptr - Buf);
    std::memcpy(R.Digits, Buf, static_cast<std::size_t>(Len));
    R.Exponent = Len - 4;
    R.NonZero = true;
}

// Rounds to Precision significant digits or Decimals digits after the point, whichever
// is fewer, half away from zero, and drops trailing zeros.
void RoundRec(FloatRec& R, int Precision, int Decimals) {
    char* D = R.Digits;
    int N = (Decimals + R.Exponent < Precision) ? Decimals + R.Exponent : Precision;
    if (N >= kDigitSlots) N = kDigitSlots - 1;
    if (N == 0) {
        if (D[0] >= '5') {
            D[0] = '1';
            D[1] = '\0';
            ++R.Exponent;
        } else {
            D[0] = '\0';
        }
    } else if (N > 0) {
        if (D[N] >= '5') {
            do {
                D[N] = '\0';
                --N;
                ++D[N];
            } while (N != 0 && D[N] > '9');
            if (D[0] > '9') {
                D[0] = '1';
                ++R.Exponent;
            }
        } else {
            D[N] = '0';
            while (N > -1 && D[N] == '0') {
                D[N] = '\0';
                --N;
            }
        }
    } else {
        D[0] = '\0';
    }
    if (D[0] == '\0' && !R.NonZero) {
        R.Exponent = 0;
        R.Negative = false;
    }
}

// ---- the framework's float-to-text formats (general, exponent, fixed, number, money) ----

namespace {

// Drops a leading '-' when nothing but zeros, separators and exponent marks follow.
void RemoveNegativeZero(std::string& S, char DS, char TS) {
    if (S.size() < 2 || S[0] != '-') return;
    for (std::size_t I = 1; I < S.size(); ++I) {
        char C = S[I];
        if (C != '0' && C != DS && C != 'E' && C != '+' && C != TS) return;
    }
    S.erase(0, 1);
}

std::string SpecialText(double V) {
    if (std::isnan(V)) return "Nan";
    return V > 0 ? "+Inf" : "-Inf";
}

// Precision significant digits of V (zero gives zeros) and the exponent of the first.
int SciDigits(double V, int Gen, int Precision, char* Mantissa) {
    if (V == 0) {
        std::memset(Mantissa, '0', static_cast<std::size_t>(Precision));
        Mantissa[Precision] = '\0';
        return 0;
    }
    StrDigits S;
    StrSignificant(V, Gen, Precision, S);
    std::memcpy(Mantissa, S.D, static_cast<std::size_t>(S.N));
    std::memset(Mantissa + S.N, '0', static_cast<std::size_t>(Precision - S.N));
    Mantissa[Precision] = '\0';
    return S.Exp;
}

}  // namespace

std::string GeneralText(double V, int Precision, char DS, char TS, int Gen) {
    if (!std::isfinite(V)) return SpecialText(V);
    Precision = std::clamp(Precision, 1, 17);
    char M[24];
    int X = SciDigits(V, Gen, Precision, M);
    std::string Out;
    if (std::signbit(V)) Out += '-';
    if (X < Precision && X > -6) {
        std::string Frac;
        if (X >= 0) {
            Out.append(M, static_cast<std::size_t>(X + 1));
            Frac.assign(M + X + 1);
        } else {
            Out += '0';
            Frac.assign(static_cast<std::size_t>(-X - 1), '0');
            Frac += M;
        }
        while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
        if (!Frac.empty()) {
            Out += DS;
            Out += Frac;
        }
    } else {
        Out += M[0];
        std::string Frac(M + 1);
        while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
        if (!Frac.empty()) {
            Out += DS;
            Out += Frac;
        }
        Out += 'E';
        if (X < 0) Out += '-';
        AppendUInt(Out, static_cast<std::uint64_t>(X < 0 ? -X : X));
    }
    RemoveNegativeZero(Out, DS, TS);
    return Out;
}

std::string ExponentText(double V, int Precision, int ExpDigits, char DS, char TS) {
    if (!std::isfinite(V)) return SpecialText(V);
    Precision = std::clamp(Precision, 1, 17);
    char M[24];
    int X = SciDigits(V, 21, Precision, M);
    std::string Out;
    if (std::signbit(V)) Out += '-';
    Out += M[0];
    if (M[1] != '\0') {
        Out += DS;
        Out += M + 1;
    }
    Out += 'E';
    Out += X < 0 ? '-' : '+';
    AppendUInt(Out, static_cast<std::uint64_t>(X < 0 ? -X : X), std::clamp(ExpDigits, 0, 4));
    RemoveNegativeZero(Out, DS, TS);
    return Out;
}

namespace {

// Integer and fraction digits of |V| rounded to Decimals places (no sign).
void FixedDigits(double V, int Decimals, std::string& IntPart, std::string& Frac) {
    StrDigits S;
    S.N = 0;
    S.Exp = 0;
    if (V != 0) {
        GenerateDigits(std::fabs(V), 21, S);
        int Cut = S.Exp + 1 + Decimals;
        if (Cut < 0)
            S.N = 0;
        else
            RoundDigits(S, Cut, std::fabs(V), 21);
    }
    const int Dot = S.N == 0 ? 0 : S.Exp + 1;  // digits before the point
    IntPart.clear();
    Frac.clear();
    for (int I = 0; I < Dot; ++I) IntPart += I < S.N ? S.D[I] : '0';
    if (IntPart.empty()) IntPart = "0";
    for (int I = 0; I < Decimals; ++I) {
        int Pos = Dot + I;
        Frac += (Pos >= 0 && Pos < S.N) ? S.D[Pos] : '0';
    }
}

void InsertGrouping(std::string& IntPart, char TS) {
    if (TS == '\0' || IntPart.size() <= 3) return;
    std::string G;
    G.reserve(IntPart.size() + IntPart.size() / 3);
    std::size_t Lead = IntPart.size() % 3;
    if (Lead == 0) Lead = 3;
    G.append(IntPart, 0, Lead);
    for (std::size_t I = Lead; I < IntPart.size(); I += 3) {
        G += TS;
        G.append(IntPart, I, 3);
    }
    IntPart.swap(G);
}

}  // namespace

std::string FixedText(double V, FixedKind Kind, int Decimals, const TFormatSettings& FS) {
    if (!std::isfinite(V)) return SpecialText(V);
    std::string IntPart, Frac;
    FixedDigits(V, Decimals, IntPart, Frac);
    if (Kind != FixedKind::Fixed) InsertGrouping(IntPart, FS.ThousandSeparator);
    std::string Num = IntPart;
    if (!Frac.empty()) {
        Num += FS.DecimalSeparator;
        Num += Frac;
    }
    bool Negative = std::signbit(V);
    if (Kind != FixedKind::Money) {
        std::string Out = Negative ? "-" + Num : Num;
        RemoveNegativeZero(Out, FS.DecimalSeparator, FS.ThousandSeparator);
        return Out;
    }
    if (Negative && Num.size() > 1) {
        bool AllZero = std::all_of(Num.begin(), Num.end(), [&](char C) {
            return C == '0' || C == FS.DecimalSeparator || C == FS.ThousandSeparator;
        });
        if (AllZero) Negative = false;
    }
    const std::string& Cur = FS.CurrencyString;
    if (!Negative) {
        switch (FS.CurrencyFormat) {
            case 1:
                return Num + Cur;
            case 2:
                return Cur + " " + Num;
            case 3:
                return Num + " " + Cur;
            default:
                return Cur + Num;
        }
    }
    switch (FS.NegCurrFormat) {
        case 1:
            return "-" + Cur + Num;
        case 2:
            return Cur + "-" + Num;
        case 3:
            return Cur + Num + "-";
        case 4:
            return "(" + Num + Cur + ")";
        case 5:
            return "-" + Num + Cur;
        case 6:
            return Num + "-" + Cur;
        case 7:
            return Num + Cur + "-";
        case 8:
            return "-" + Num + " " + Cur;
        case 9:
            return "-" + Cur + " " + Num;
        case 10:
            return Num + " " + Cur + "-";
        case 11:
            return Cur + " " + Num + "-";
        case 12:
            return Cur + " -" + Num;
        case 13:
            return Num + "- " + Cur;
        case 14:
            return "(" + Cur + " " + Num + ")";
        case 15:
            return "(" + Num + " " + Cur + ")";
        default:
            return "(" + Cur + Num + ")";
    }
}

}  // namespace mz::fmtutil
