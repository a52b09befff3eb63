// Numeric patterns (FormatFloat, FormatCurr) with the framework's semantics.
//
// Numbers are turned into decimal digits the way the framework's Str does (a double is
// written with 21 correctly rounded digits, then rounded half away from zero to the
// digits shown), a currency value from its exact digits; numeric patterns then round
// those digits half away from zero to the places they show, as FloatToDecimal does. Parsed patterns
// are cached per thread, keyed by the pattern text, so that formatting one cell costs
// one cache look-up and one pass over the parsed pattern.
#include "mzexport/platform/formatting/numberformat.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "mzexport/platform/formatting/floattext.h"
#include "mzexport/platform/formatting/formathelpers.h"
#include "mzexport/platform/formatting/integers.h"

namespace mz {

using namespace fmtutil;

namespace {

// ---- numeric patterns (FormatFloat, FormatCurr) ------------------------------------------

enum class NumOp : std::uint8_t { Literal, Digit, Exponent };

struct NumStep {
    NumOp Op;
    char C;  // the literal, or the exponent's sign character
};

struct NumSection {
    std::vector<NumStep> Steps;
    bool Empty = true;
    bool Comma = false;       // a ',' stands in the section: group the integer digits
    bool Scientific = false;  // E+ / E- notation
    int DecimalPos = 0;       // 1 + the number of placeholders before the point
    int FirstDigit = 0;       // mandatory integer digits ('0' placeholders and what follows)
    int LastDigit = 0;        // minus the number of mandatory decimals
    int RequestedDigits = 0;  // all placeholders
    int ExpSize = 0;          // digits of the exponent (at most 4)
    // The placeholders stand together, with literal text only before and after them, and
    // there is no exponent: the number is written in one piece (WritePlainNumber).
    bool Plain = false;
    std::string Prefix, Suffix;  // the literal text around the placeholders of a plain section
};

struct NumPattern {
    int Count = 0;
    NumSection Sections[3];
};

bool IsQuote(char C) { return C == '"' || C == '\''; }

// Sets Plain, Prefix and Suffix: a section qualifies when its digit steps form one run, as
// many as it has placeholders, and it has no exponent.
void FindPlainLayout(NumSection& Sec) {
    if (Sec.Scientific || Sec.RequestedDigits == 0) return;
    std::size_t First = Sec.Steps.size(), Last = 0;
    for (std::size_t I = 0; I < Sec.Steps.size(); ++I) {
        if (Sec.Steps[I].Op == NumOp::Exponent) return;
        if (Sec.Steps[I].Op == NumOp::Digit) {
            First = std::min(First, I);
            Last = I;
        }
    }
    if (First == Sec.Steps.size() || static_cast<int>(Last - First + 1) != Sec.RequestedDigits) return;
    for (std::size_t I = First; I <= Last; ++I)
        if (Sec.Steps[I].Op != NumOp::Digit) return;
    for (std::size_t I = 0; I < First; ++I) Sec.Prefix += Sec.Steps[I].C;
    for (std::size_t I = Last + 1; I < Sec.Steps.size(); ++I) Sec.Suffix += Sec.Steps[I].C;
    Sec.Plain = true;
}

NumSection AnalyzeSection(std::string_view S) {
    NumSection Sec;
    Sec.Empty = S.empty();
    const int Len = static_cast<int>(S.size());
    int FirstDigit = INT_MAX;
    int LastDigit = 0;
    bool InQuote = false;
    char Q = 0;
    // Pass 1: the placeholder counts and flags. Indices are 1-based like the pattern
    // language's definition, so that the end-of-section rules read the same.
    auto At = [&](int I) { return S[static_cast<std::size_t>(I - 1)]; };
    for (int I = 1; I <= Len; ++I) {
        char C = At(I);
        if (IsQuote(C)) {
            if (InQuote)
                InQuote = C != Q;
            else {
                InQuote = true;
                Q = C;
            }
        } else if (!InQuote) {
            switch (C) {
                case '.':
                    if (Sec.DecimalPos == 0) Sec.DecimalPos = Sec.RequestedDigits + 1;
                    break;
                case ',':
                    Sec.Comma = true;
                    break;
                case 'e':
                case 'E':
                    ++I;
                    if (I < Len) {
                        C = At(I);
                        Sec.Scientific = C == '-' || C == '+';
                        if (Sec.Scientific)
                            while (I < Len && At(I + 1) == '0') {
                                ++Sec.ExpSize;
                                ++I;
                            }
                        if (Sec.ExpSize > 4) Sec.ExpSize = 4;
                    }
                    break;
                case '#':
                    ++Sec.RequestedDigits;
                    break;
                case '0':
                    if (Sec.RequestedDigits < FirstDigit) FirstDigit = Sec.RequestedDigits + 1;
                    ++Sec.RequestedDigits;
                    LastDigit = Sec.RequestedDigits + 1;
                    break;
                default:
                    break;
            }
        }
    }
    if (Sec.DecimalPos == 0) Sec.DecimalPos = Sec.RequestedDigits + 1;
    Sec.LastDigit = std::min(Sec.DecimalPos - LastDigit, 0);
    Sec.FirstDigit = FirstDigit == INT_MAX ? 0 : std::max(Sec.DecimalPos - FirstDigit, 0);

    // Pass 2: the output steps.
    bool InLiteral = false;
    Q = ' ';
    for (int I = 1; I <= Len; ++I) {
        char C = At(I);
        if (IsQuote(C)) {
            if (InLiteral)
                InLiteral = C != Q;
            else {
                InLiteral = true;
                Q = C;
            }
        } else if (InLiteral) {
            Sec.Steps.push_back({NumOp::Literal, C});
        } else {
            switch (C) {
                case '0':
                case '#':
                    Sec.Steps.push_back({NumOp::Digit, 0});
                    break;
                case '.':
                case ',':
                    break;
                case 'e':
                case 'E':
                    Sec.Steps.push_back({NumOp::Literal, C});
                    if (Sec.Scientific) {
                        ++I;
                        if (I <= Len) {
                            C = At(I);
                            if (C == '+' || C == '-') {
                                Sec.Steps.push_back({NumOp::Exponent, C});
                                while (I < Len && At(I + 1) == '0') ++I;
                            }
                        }
                    } else if (I < Len) {
                        ++I;
                        Sec.Steps.push_back({NumOp::Literal, At(I)});
                    }
                    break;
                default:
                    Sec.Steps.push_back({NumOp::Literal, C});
                    break;
            }
        }
    }
    FindPlainLayout(Sec);
    return Sec;
}

NumPattern ParseNumPattern(std::string_view P) {
    NumPattern R;
    std::size_t Start = 0;
    bool InQuote = false;
    char Q = 0;
    for (std::size_t I = 0; I < P.size() && R.Count < 2; ++I) {
        char C = P[I];
        if (IsQuote(C)) {
            if (InQuote)
                InQuote = C != Q;
            else {
                InQuote = true;
                Q = C;
            }
        } else if (C == ';' && !InQuote) {
            R.Sections[R.Count++] = AnalyzeSection(P.substr(Start, I - Start));
            Start = I + 1;
        }
    }
    // The last section ends at a third ';' (anything after it is ignored) or at the end.
    std::size_t End = P.size();
    InQuote = false;
    for (std::size_t I = Start; I < P.size() && R.Count == 2; ++I) {
        char C = P[I];
        if (IsQuote(C)) {
            if (InQuote)
                InQuote = C != Q;
            else {
                InQuote = true;
                Q = C;
            }
        } else if (C == ';' && !InQuote) {
            End = I;
            break;
        }
    }
    R.Sections[R.Count++] = AnalyzeSection(P.substr(Start, End - Start));
    return R;
}

const NumPattern& CachedNumPattern(std::string_view P) {
    PatternCache<NumPattern>& C = PerThread<PatternCache<NumPattern>>();
    C.Trim();
    return C.Get(P, [](std::string_view K) { return ParseNumPattern(K); });
}

class NumWriter {
public:
    NumWriter(const NumSection& Sec, const FloatRec& R, const TFormatSettings& FS, TextOut& Out)
        : FSec(Sec),
          FRec(R),
          FOut(Out),
          FDS(FS.DecimalSeparator),
          FTS(FS.ThousandSeparator),
          FGroup(Sec.Comma && FS.ThousandSeparator != '\0') {
        FDist = Sec.DecimalPos - 1;
        if (Sec.Scientific) {
            FPad = 0;
        } else {
            FPad = R.Exponent - (Sec.DecimalPos - 1);
            if (FPad >= 0) FDist = R.Exponent;
        }
        FAvailable = static_cast<int>(std::strlen(R.Digits)) - 1;
    }

    void CopyDigit() {
        if (FPad == 0) {
            WriteDigit(GetDigit());
        } else if (FPad < 0) {
            ++FPad;
            if (FDist <= FSec.FirstDigit)
                WriteDigit('0');
            else
                --FDist;
        } else {
            while (FPad > 0) {
                WriteDigit(GetDigit());
                --FPad;
            }
            WriteDigit(GetDigit());
        }
    }

private:
    char GetDigit() {
        if (FCurrent <= FAvailable) return FRec.Digits[FCurrent++];
        if (FDist <= FSec.LastDigit) {
            --FDist;
            return '\0';
        }
        return '0';
    }

    void WriteDigit(char D) {
        if (D == '\0') return;
        --FDist;
        if (FDist == -1) {
            FOut += FDS;
            FOut += D;
        } else {
            FOut += D;
            if (FGroup && FDist % 3 == 0 && FDist > 1) FOut += FTS;
        }
    }

    const NumSection& FSec;
    const FloatRec& FRec;
    TextOut& FOut;
    char FDS, FTS;
    bool FGroup;
    int FDist = 0, FPad = 0, FAvailable = -1, FCurrent = 0;
};

void AppendExponent(TextOut& Out, char Sign, int Exp, int Size, bool ValueIsZero) {
    if (ValueIsZero) Exp = 0;
    if (Exp < 0)
        Out += '-';
    else if (Sign == '+')
        Out += '+';
    AppendUInt(Out, static_cast<std::uint64_t>(Exp < 0 ? -Exp : Exp), Size);
}

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// |V| rounded to Decimals places, as a count of units of the last place (Q), straight
// from the exact binary value, when that gives what the framework's route (17 significant
// digits, then rounding) gives: at most 17 significant digits are kept, and the value is
// far enough from a rounding tie for the 17-digit step not to matter (its error is at
// most half a unit of the 17th digit, plus the round-up of 4-9-8 endings). Returns false
// when the general route must decide.
bool FastFixedScaled(double V, int Decimals, std::uint64_t& Q) {
    static constexpr double kLimit[10] = {1e17, 1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8};
    if (Decimals < 0 || Decimals > 9) return false;
    const double A = std::fabs(V);
    if (!(A >= 0x1p-20 && A < kLimit[Decimals])) return false;
    // A whole number (the value of an integer field) scales exactly.
    if (const auto W = static_cast<std::uint64_t>(A); static_cast<double>(W) == A) {
        Q = W * kPow10[Decimals];
        return true;
    }
    // A = M * 2^-K exactly (A is normal here).
    const auto Bits = std::bit_cast<std::uint64_t>(A);
    const std::uint64_t M = (Bits & 0x000FFFFFFFFFFFFFULL) | 0x0010000000000000ULL;
    const int K = 1075 - static_cast<int>(Bits >> 52);  // -1 <= K <= 72 here
    const U128 N = static_cast<U128>(M) * kPow10[Decimals];
    double Frac;
    if (K <= 0) {
        Q = static_cast<std::uint64_t>(N << -K);
        Frac = 0;
    } else {
        Q = static_cast<std::uint64_t>(N >> K);
        const U128 Rem = N - (static_cast<U128>(Q) << K);
        const double RemD = static_cast<double>(static_cast<std::uint64_t>(Rem >> 64)) * 0x1p64 +
                            static_cast<double>(static_cast<std::uint64_t>(Rem));
        Frac = RemD * std::bit_cast<double>(static_cast<std::uint64_t>(1023 - K) << 52);  // * 2^-K
    }
    // Half a unit of the 17th significant digit, in units of the last place kept, is at
    // most (Q + 1) * 0.5e-16; with 17 digits kept the 17-digit step only shifts values
    // within a few thousandths of the tie.
    const double Margin = Q >= 10000000000000000ULL ? 0.003 : (static_cast<double>(Q) + 1) * 1.1e-16;
    if (std::fabs(Frac - 0.5) <= Margin) return false;
    if (Frac > 0.5) ++Q;
    return true;
}

// The digits of FastFixedScaled as a FloatRec (see there).
bool FastFixedDigits(double V, int Decimals, FloatRec& R) {
    std::uint64_t Q;
    if (!FastFixedScaled(V, Decimals, Q)) return false;
    R.Negative = std::signbit(V);
    R.NonZero = true;
    if (Q == 0) {
        R.Digits[0] = '\0';
        R.Exponent = 0;
        return true;
    }
    auto Res = std::to_chars(R.Digits, R.Digits + kDigitSlots, Q);
    int Len = static_cast<int>(Res.ptr - R.Digits);
    R.Exponent = Len - Decimals;
    while (Len > 1 && R.Digits[Len - 1] == '0') --Len;
    R.Digits[Len] = '\0';
    return true;
}

// |Raw| ten-thousandths rounded half away from zero to Decimals (0..4) places, as a count
// of units of the last place. Exact: the digits of a currency value need no cut.
std::uint64_t CurrencyScaled(std::int64_t Raw, int Decimals) {
    const std::uint64_t Div = kPow10[4 - Decimals];
    return (AbsU64(Raw) + Div / 2) / Div;
}

// The number of a plain section for Q units of the Decimals-th place (Decimals <= 9),
// written backwards so that it ends at End; returns its start. The integer digits (none
// for a value below one) are padded with zeros to the mandatory ones and grouped; the
// decimal separator and the fraction digits follow when any remain once the zeros at
// their end that no mandatory decimal keeps are dropped. The same text as the
// digit-by-digit writer (NumWriter) gives.
char* WritePlainBackward(char* End, const NumSection& Sec, std::uint64_t Q, int Decimals, const TFormatSettings& FS) {
    char* P = End;
    std::uint64_t Whole = Q, Part = 0;
    switch (Decimals) {  // constant divisors for the usual places
        case 0:
            break;
        case 1:
            Whole = Q / 10;
            break;
        case 2:
            Whole = Q / 100;
            break;
        case 3:
            Whole = Q / 1000;
            break;
        case 4:
            Whole = Q / 10000;
            break;
        default:
            Whole = Q / kPow10[Decimals];
            break;
    }
    Part = Q - Whole * kPow10[Decimals];
    int FracLen = Decimals;
    while (FracLen > -Sec.LastDigit && Part % 10 == 0) {
        Part /= 10;
        --FracLen;
    }
    if (FracLen > 0) {
        int I = FracLen;
        for (; I >= 2; I -= 2) {
            P -= 2;
            std::memcpy(P, kTwoDigits + 2 * (Part % 100), 2);
            Part /= 100;
        }
        if (I == 1) *--P = static_cast<char>('0' + Part);
        *--P = FS.DecimalSeparator;
    }
    // A separator stands before every third digit from the right, except the first one.
    const char TS = FS.ThousandSeparator;
    const bool Group = Sec.Comma && TS != '\0';
    int Digits = 0, UntilSeparator = 3;
    if (Group) {
        for (; Whole >= 1000; Whole /= 1000, Digits += 3) {
            const auto Chunk = static_cast<unsigned>(Whole % 1000);
            P -= 3;
            P[0] = static_cast<char>('0' + Chunk / 100);
            std::memcpy(P + 1, kTwoDigits + 2 * (Chunk % 100), 2);
            *--P = TS;
        }
    } else {
        for (; Whole >= 100; Whole /= 100, Digits += 2) {
            P -= 2;
            std::memcpy(P, kTwoDigits + 2 * (Whole % 100), 2);
        }
    }
    auto Put = [&](char D) {
        if (Group && UntilSeparator == 0) {
            *--P = TS;
            UntilSeparator = 3;
        }
        *--P = D;
        ++Digits;
        --UntilSeparator;
    };
    for (; Whole != 0; Whole /= 10) Put(static_cast<char>('0' + Whole % 10));
    while (Digits < Sec.FirstDigit) Put('0');
    return P;
}

// The section that formats a value of Sign (1 positive, 2 negative, 3 zero): the first
// one when the pattern has none for it or it is empty. Its number is given in S.
const NumSection& ChooseSection(const NumPattern& Pat, int Sign, int& S) {
    S = Sign;
    if (Pat.Count < S || Pat.Sections[S - 1].Empty) S = 1;
    return Pat.Sections[S - 1];
}

// Room for what a plain section writes: sign, literals, at most 20 integer digits or the
// mandatory ones, their separators, the decimal separator and at most nine decimals.
constexpr std::size_t kPlainRoom = 160;

// Formats the value when the chosen section is plain and the value's rounded digits come
// straight from it (zero, a currency value to at most four places, a double as
// FastFixedScaled allows): the text ends at End, its start is returned. nullptr leaves
// the value to FormatNumber.
const char* FormatPlain(const NumPattern& Pat, int Sign, double Value, std::int64_t Raw, bool IsCurrency,
                        const TFormatSettings& FS, char* End) {
    int S;
    const NumSection& Sec = ChooseSection(Pat, Sign, S);
    if (!Sec.Plain) return nullptr;
    const int Decimals = Sec.RequestedDigits - Sec.DecimalPos + 1;
    if (Decimals > 9 || Sec.Prefix.size() + Sec.Suffix.size() + 2 * static_cast<std::size_t>(Sec.FirstDigit) > 100)
        return nullptr;
    std::uint64_t Q = 0;
    bool Negative = false;
    // Zero has no sign; a non-zero value keeps its sign when it rounds to zero.
    if (Sign != 3) {
        if (IsCurrency) {
            if (Decimals > 4) return nullptr;
            Q = CurrencyScaled(Raw, Decimals);
            Negative = Raw < 0;
        } else {
            if (!FastFixedScaled(Value, Decimals, Q)) return nullptr;
            Negative = std::signbit(Value);
        }
    }
    char* P = End - Sec.Suffix.size();
    if (!Sec.Suffix.empty()) std::memcpy(P, Sec.Suffix.data(), Sec.Suffix.size());
    P = WritePlainBackward(P, Sec, Q, Decimals, FS);
    if (!Sec.Prefix.empty()) {
        P -= Sec.Prefix.size();
        std::memcpy(P, Sec.Prefix.data(), Sec.Prefix.size());
    }
    if (Negative && S == 1) *--P = '-';
    return P;
}

// Sign: 1 positive, 2 negative, 3 zero. Returns false when the general format is to be
// used instead (empty section, value too large for the pattern). The digits come from
// the currency value when IsCurrency, else from the double.
bool FormatNumber(const NumPattern& Pat, int Sign, double Value, std::int64_t Raw, bool IsCurrency,
                  const TFormatSettings& FS, TextOut& Out) {
    int S;
    const NumSection& Sec = ChooseSection(Pat, Sign, S);
    if (Sec.Empty) return false;
    const bool ValueIsZero = Sign == 3;
    int Precision, Decimals;
    if (Sec.Scientific) {
        Precision = Sec.RequestedDigits;
        Decimals = 9999;
    } else {
        Precision = IsCurrency ? kDigitSlots : 18;
        Decimals = Sec.RequestedDigits - Sec.DecimalPos + 1;
    }
    FloatRec R;
    if (IsCurrency || Sec.Scientific || ValueIsZero || !FastFixedDigits(Value, Decimals, R)) {
        if (IsCurrency)
            DigitsOfCurrency(Raw, R);
        else
            DigitsOfDouble(Value, R);
        RoundRec(R, Precision, Decimals);
    }
    // A value that rounds to nothing prints as zero does (keeping its sign).
    if (R.Digits[0] == '\0' && !Sec.Scientific) R.Exponent = 0;
    if (R.Exponent >= 18 && !Sec.Scientific) return false;
    if (R.Negative && S == 1) Out += '-';
    NumWriter W(Sec, R, FS, Out);
    for (const NumStep& St : Sec.Steps) {
        switch (St.Op) {
            case NumOp::Literal:
                Out += St.C;
                break;
            case NumOp::Digit:
                W.CopyDigit();
                break;
            case NumOp::Exponent:
                AppendExponent(Out, St.C, R.Exponent - Sec.DecimalPos + 1, Sec.ExpSize, ValueIsZero);
                break;
        }
    }
    return true;
}

}  // namespace

// ---- Currency ---------------------------------------------------------------------------------

Currency Currency::FromDouble(double Value) {
    auto Fail = [&]() -> EConvertError {
        return EConvertError(Quoted(FloatToStr(Value, TFormatSettings::CLocale())) + " is not a valid currency value");
    };
    if (!std::isfinite(Value)) throw Fail();
    if (Value == 0) return Currency{};
    // |Value| = M * 2^E exactly; |Value| * 10000 rounded half away from zero in 128 bits.
    int Exp2 = 0;
    double Fr = std::frexp(std::fabs(Value), &Exp2);
    auto M = static_cast<std::uint64_t>(std::ldexp(Fr, 53));
    int E = Exp2 - 53;
    U128 Num = static_cast<U128>(M) * Scale;
    U128 R;
    if (E >= 0) {
        if (E > 60) throw Fail();
        R = Num << E;
    } else if (-E >= 100) {
        R = 0;
    } else {
        int K = -E;
        R = (Num + (static_cast<U128>(1) << (K - 1))) >> K;
    }
    const U128 Limit = Value < 0 ? static_cast<U128>(INT64_MAX) + 1 : static_cast<U128>(INT64_MAX);
    if (R > Limit) throw Fail();
    auto U = static_cast<std::uint64_t>(R);
    return FromRaw(Value < 0 ? static_cast<std::int64_t>(std::uint64_t(0) - U) : static_cast<std::int64_t>(U));
}

Currency Currency::FromInt(std::int64_t Value) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max() / Scale;
    if (Value > Max || Value < -Max) throw EConvertError(Quoted(IntToStr(Value)) + " is not a valid currency value");
    return FromRaw(Value * Scale);
}

// ---- numeric and date-time patterns ------------------------------------------------------------

namespace {

// The texts of FormatFloat, FormatCurr and FormatDateTime: written into Buf where the
// plain and direct routes apply (most cells), else into Long.
std::string_view FloatText(const NumPattern& Pat, double Value, const TFormatSettings& FS, char* Buf,
                           std::string& Long) {
    const int Sign = Value > 0 ? 1 : Value < 0 ? 2 : 3;
    if (const char* P = FormatPlain(Pat, Sign, Value, 0, false, FS, Buf + kPlainRoom))
        return std::string_view(P, static_cast<std::size_t>(Buf + kPlainRoom - P));
    TextOut Out;
    if (!FormatNumber(Pat, Sign, Value, 0, false, FS, Out))
        return Long = GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator);
    return Long = Out.str();
}

std::string_view CurrText(const NumPattern& Pat, Currency Value, const TFormatSettings& FS, char* Buf,
                          std::string& Long) {
    const int Sign = Value.Raw > 0 ? 1 : Value.Raw < 0 ? 2 : 3;
    if (const char* P = FormatPlain(Pat, Sign, 0, Value.Raw, true, FS, Buf + kPlainRoom))
        return std::string_view(P, static_cast<std::size_t>(Buf + kPlainRoom - P));
    TextOut Out;
    if (!FormatNumber(Pat, Sign, 0, Value.Raw, true, FS, Out))
        return Long = GeneralText(Value.ToDouble(), 15, FS.DecimalSeparator, FS.ThousandSeparator);
    return Long = Out.str();
}

std::string_view FloatText(std::string_view Format, double Value, const TFormatSettings& FS, char* Buf,
                           std::string& Long) {
    if (!std::isfinite(Value) || Format.empty())
        return Long = GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator);
    return FloatText(CachedNumPattern(Format), Value, FS, Buf, Long);
}

std::string_view CurrText(std::string_view Format, Currency Value, const TFormatSettings& FS, char* Buf,
                          std::string& Long) {
    if (Format.empty()) return Long = GeneralText(Value.ToDouble(), 15, FS.DecimalSeparator, FS.ThousandSeparator);
    return CurrText(CachedNumPattern(Format), Value, FS, Buf, Long);
}

}  // namespace

TNumberPattern::TNumberPattern(std::string_view Format) {
    if (!Format.empty()) FParsed = std::make_shared<const NumPattern>(ParseNumPattern(Format));
}

void TNumberPattern::AppendFloat(std::string& Out, double Value, const TFormatSettings& FS) const {
    char Buf[kPlainRoom];
    std::string Long;
    if (!FParsed || !std::isfinite(Value))
        Out += GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator);
    else
        Out += FloatText(*static_cast<const NumPattern*>(FParsed.get()), Value, FS, Buf, Long);
}

void TNumberPattern::AppendCurr(std::string& Out, Currency Value, const TFormatSettings& FS) const {
    char Buf[kPlainRoom];
    std::string Long;
    if (!FParsed)
        Out += GeneralText(Value.ToDouble(), 15, FS.DecimalSeparator, FS.ThousandSeparator);
    else
        Out += CurrText(*static_cast<const NumPattern*>(FParsed.get()), Value, FS, Buf, Long);
}

std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    const std::string_view T = FloatText(Format, Value, FS, Buf, Long);
    if (T.data() == Long.data()) return Long;
    return std::string(T);
}

void FormatFloatTo(std::string& Out, std::string_view Format, double Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    Out += FloatText(Format, Value, FS, Buf, Long);
}

std::string FormatCurr(std::string_view Format, Currency Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    const std::string_view T = CurrText(Format, Value, FS, Buf, Long);
    if (T.data() == Long.data()) return Long;
    return std::string(T);
}

void FormatCurrTo(std::string& Out, std::string_view Format, Currency Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    Out += CurrText(Format, Value, FS, Buf, Long);
}

bool NumberLengthGrowsWithMagnitude(std::string_view Format) {
    // The digits of such a value are its magnitude rounded to the decimals shown (a
    // monotone function of it); the integer digits and their separators only grow with
    // it, and the sign, the literals and the decimals do not change. An optional decimal
    // ('#') would drop trailing zeros, another section would give zero or negative values
    // texts of their own, and from 1e18 on the general format takes over.
    if (Format.empty()) return false;
    const NumPattern& Pat = CachedNumPattern(Format);
    if (Pat.Count != 1) return false;
    const NumSection& Sec = Pat.Sections[0];
    if (Sec.Empty || !Sec.Plain || Sec.Scientific || Sec.RequestedDigits == 0) return false;
    const int Decimals = Sec.RequestedDigits - Sec.DecimalPos + 1;
    return Decimals >= 0 && Decimals <= 9 && Sec.LastDigit == -Decimals;
}

std::string FloatToStr(double Value, const TFormatSettings& FS) {
    return GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator, 17);
}

std::string CurrToStr(Currency Value, const TFormatSettings& FS) {
    std::string Out;
    if (Value.Raw < 0) Out += '-';
    std::uint64_t U = AbsU64(Value.Raw);
    AppendUInt(Out, U / Currency::Scale);
    auto Frac = static_cast<unsigned>(U % Currency::Scale);
    if (Frac != 0) {
        Out += FS.DecimalSeparator;
        char Buf[5] = {static_cast<char>('0' + Frac / 1000), static_cast<char>('0' + Frac / 100 % 10),
                       static_cast<char>('0' + Frac / 10 % 10), static_cast<char>('0' + Frac % 10), 0};
        int Len = 4;
        while (Buf[Len - 1] == '0') --Len;
        Out.append(Buf, static_cast<std::size_t>(Len));
    }
    return Out;
}

}  // namespace mz
