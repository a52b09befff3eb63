// Formatting and conversion functions with the framework's semantics.
//
// Numbers are turned into decimal digits the way the framework's Str does (a double is
// written with 21 correctly rounded digits, then rounded half away from zero to the
// digits shown), a currency value from its exact digits; numeric patterns then round
// those digits half away from zero to the places they show, as FloatToDecimal does. Parsed patterns
// are cached per thread, keyed by the pattern text, so that formatting one cell costs
// one cache look-up and one pass over the parsed pattern.
#include "platform/sysutils.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <unordered_map>

#include <locale.h>

#include <unicode/unistr.h>
#include <unicode/stringoptions.h>

#include "platform/exceptions.h"

namespace mz {

namespace {

// ---- small helpers ----------------------------------------------------------------------

std::string Quoted(std::string_view S) {
    std::string R;
    R.reserve(S.size() + 2);
    R += '\'';
    R += S;
    R += '\'';
    return R;
}

[[noreturn]] void ConvertError(std::string_view Text, const char* What) {
    throw EConvertError(Quoted(Text) + " is not a valid " + What);
}

// A text under construction: short texts (a cell's value) stay on the stack.
class TextOut {
public:
    TextOut& operator+=(char C) {
        if (FLen < kCapacity)
            FBuf[FLen++] = C;
        else
            FMore += C;
        return *this;
    }
    TextOut& operator+=(std::string_view S) {
        if (FLen + S.size() <= kCapacity && FMore.empty()) {
            std::memcpy(FBuf + FLen, S.data(), S.size());
            FLen += S.size();
        } else {
            for (char C : S)
                *this += C;
        }
        return *this;
    }
    void append(std::size_t N, char C) {
        while (N-- > 0)
            *this += C;
    }
    void append(const char* B, const char* E) { *this += std::string_view(B, static_cast<std::size_t>(E - B)); }
    std::string str() const {
        std::string R(FBuf, FLen);
        if (!FMore.empty())
            R += FMore;
        return R;
    }

private:
    static constexpr std::size_t kCapacity = 200;
    char FBuf[kCapacity];
    std::size_t FLen = 0;
    std::string FMore;
};

template <class Out>
void AppendUInt(Out& O, std::uint64_t V, int MinDigits = 0) {
    if (V < 100 && MinDigits <= 2) {  // the fields of dates and times
        if (V >= 10 || MinDigits == 2)
            O += static_cast<char>('0' + V / 10);
        O += static_cast<char>('0' + V % 10);
        return;
    }
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, V);
    int Len = static_cast<int>(Res.ptr - Buf);
    if (Len < MinDigits)
        O.append(static_cast<std::size_t>(MinDigits - Len), '0');
    O.append(Buf, Res.ptr);
}

__extension__ typedef unsigned __int128 U128;

std::uint64_t AbsU64(std::int64_t V) {
    return V < 0 ? static_cast<std::uint64_t>(-(V + 1)) + 1 : static_cast<std::uint64_t>(V);
}

// Equality of two short texts (patterns are a few bytes long) without a library call:
// words of eight or four bytes, the last one overlapping the one before.
inline bool SameKey(std::string_view A, std::string_view B) {
    const std::size_t N = A.size();
    if (N != B.size())
        return false;
    const char* X = A.data();
    const char* Y = B.data();
    auto Same = [&](std::size_t At, auto Word) {
        std::memcpy(&Word, X + At, sizeof Word);
        decltype(Word) Other;
        std::memcpy(&Other, Y + At, sizeof Word);
        return Word == Other;
    };
    if (N >= 8) {
        for (std::size_t I = 0; I + 8 < N; I += 8)
            if (!Same(I, std::uint64_t{}))
                return false;
        return Same(N - 8, std::uint64_t{});
    }
    if (N >= 4)
        return Same(0, std::uint32_t{}) && Same(N - 4, std::uint32_t{});
    for (std::size_t I = 0; I < N; ++I)
        if (X[I] != Y[I])
            return false;
    return true;
}

// A small per-thread cache of parsed patterns. Entries are never removed while a
// formatting call may hold one: Trim() is called only at the start of a top-level call.
template <class T>
class PatternCache {
public:
    template <class Build>
    const T& Get(std::string_view Key, Build&& BuildFn) {
        // An export alternates between a handful of patterns (one per column type), asked
        // for in the same order row after row: the recent ones are found by comparison,
        // without hashing, starting with the last one found.
        for (std::size_t k = 0; k < kRecent; ++k) {
            const std::size_t i = (FLast + k) % kRecent;
            const Recent& r = FRecent[i];
            if (r.Value != nullptr && SameKey(Key, r.Key)) {
                FLast = i;
                return *r.Value;
            }
        }
        auto It = FMap.find(Key);
        if (It == FMap.end())
            It = FMap.emplace(std::string(Key), std::make_unique<T>(BuildFn(Key))).first;
        FLast = FNext;
        Recent& slot = FRecent[FNext];
        FNext = (FNext + 1) % kRecent;
        slot.Key = It->first;
        slot.Value = It->second.get();
        return *slot.Value;
    }
    void Trim() {
        if (FMap.size() > kLimit) {
            FMap.clear();
            for (auto& r : FRecent) r = Recent{};
        }
    }

private:
    static constexpr std::size_t kLimit = 512;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view A, std::string_view B) const { return A == B; }
    };
    std::unordered_map<std::string, std::unique_ptr<T>, Hash, Equal> FMap;
    static constexpr std::size_t kRecent = 8;
    struct Recent {
        std::string_view Key;  // points at the map's key, stable while the entry lives
        const T* Value = nullptr;
    };
    std::array<Recent, kRecent> FRecent{};
    std::size_t FNext = 0;
    std::size_t FLast = kRecent - 1;  // the slot found last
};

// The calling thread's object of type T, made on first use and freed when the thread
// ends. Reached through one pointer of the initial-exec model: a plain load from the
// thread's block, where a thread_local of a shared library otherwise costs a call into
// the dynamic linker on every access.
template <class T>
[[gnu::noinline]] T* MakePerThread() {
    thread_local std::unique_ptr<T> Owned;
    Owned = std::make_unique<T>();
    return Owned.get();
}

template <class T>
T& PerThread() {
    [[gnu::tls_model("initial-exec")]] static thread_local T* Fast = nullptr;
    if (Fast == nullptr) [[unlikely]]
        Fast = MakePerThread<T>();
    return *Fast;
}

// ---- decimal digits of a value -----------------------------------------------------------

constexpr int kDigitSlots = 20;

// value = 0.d0 d1 d2 ... * 10^Exponent; Digits ends at the first '\0' after rounding.
struct FloatRec {
    int Exponent = 0;
    bool Negative = false;
    bool NonZero = false;
    char Digits[kDigitSlots + 1];
};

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
        while (*P != 'e')
            S.D[K++] = *P++;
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
        if (*P != '.')
            G[K++] = *P;
    int ExactLen = K;
    while (ExactLen > 1 && G[ExactLen - 1] == '0')
        --ExactLen;
    if (ExactLen <= Gen) {
        int IntDigits = S.Exp >= 0 ? S.Exp + 1 : 0;
        return std::min(std::max(ExactLen, IntDigits), Gen);
    }
    if (std::memcmp(G, S.D, static_cast<std::size_t>(Gen)) == 0)
        return Gen;  // rounded down
    int Last = Gen;
    while (Last > 1 && S.D[Last - 1] == '0')
        --Last;
    return Last;
}

// Rounds S to Keep digits; Keep may be 0. Str rounds half away from zero, and rounds up a
// "4" followed by "9"s whose last generated digits reach "8" or more.
void RoundDigits(StrDigits& S, int Keep, double AbsV, int Gen) {
    if (Keep >= S.N)
        return;
    char R = S.D[Keep];
    if (R == '4' && Keep + 1 < S.N && S.D[Keep + 1] == '9') {
        const int N = GeneratedCount(AbsV, S, Gen);
        if (Keep < N - 3 && S.D[N - 2] >= '8') {
            int I = N - 2;
            do
                --I;
            while (I != Keep && S.D[I] == '9');
            if (I == Keep)
                R = '9';
        }
    }
    S.N = Keep;
    if (R < '5')
        return;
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
    if (N >= kDigitSlots)
        N = kDigitSlots - 1;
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

// Drops a leading '-' when nothing but zeros, separators and exponent marks follow.
void RemoveNegativeZero(std::string& S, char DS, char TS) {
    if (S.size() < 2 || S[0] != '-')
        return;
    for (std::size_t I = 1; I < S.size(); ++I) {
        char C = S[I];
        if (C != '0' && C != DS && C != 'E' && C != '+' && C != TS)
            return;
    }
    S.erase(0, 1);
}

std::string SpecialText(double V) {
    if (std::isnan(V))
        return "Nan";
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

// Gen: 21 for values formatted as the framework's extended type (FormatFloat, Format),
// 17 for FloatToStr of a double.
std::string GeneralText(double V, int Precision, char DS, char TS, int Gen = 21) {
    if (!std::isfinite(V))
        return SpecialText(V);
    Precision = std::clamp(Precision, 1, 17);
    char M[24];
    int X = SciDigits(V, Gen, Precision, M);
    std::string Out;
    if (std::signbit(V))
        Out += '-';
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
        while (!Frac.empty() && Frac.back() == '0')
            Frac.pop_back();
        if (!Frac.empty()) {
            Out += DS;
            Out += Frac;
        }
    } else {
        Out += M[0];
        std::string Frac(M + 1);
        while (!Frac.empty() && Frac.back() == '0')
            Frac.pop_back();
        if (!Frac.empty()) {
            Out += DS;
            Out += Frac;
        }
        Out += 'E';
        if (X < 0)
            Out += '-';
        AppendUInt(Out, static_cast<std::uint64_t>(X < 0 ? -X : X));
    }
    RemoveNegativeZero(Out, DS, TS);
    return Out;
}

std::string ExponentText(double V, int Precision, int ExpDigits, char DS, char TS) {
    if (!std::isfinite(V))
        return SpecialText(V);
    Precision = std::clamp(Precision, 1, 17);
    char M[24];
    int X = SciDigits(V, 21, Precision, M);
    std::string Out;
    if (std::signbit(V))
        Out += '-';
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
    for (int I = 0; I < Dot; ++I)
        IntPart += I < S.N ? S.D[I] : '0';
    if (IntPart.empty())
        IntPart = "0";
    for (int I = 0; I < Decimals; ++I) {
        int Pos = Dot + I;
        Frac += (Pos >= 0 && Pos < S.N) ? S.D[Pos] : '0';
    }
}

void InsertGrouping(std::string& IntPart, char TS) {
    if (TS == '\0' || IntPart.size() <= 3)
        return;
    std::string G;
    G.reserve(IntPart.size() + IntPart.size() / 3);
    std::size_t Lead = IntPart.size() % 3;
    if (Lead == 0)
        Lead = 3;
    G.append(IntPart, 0, Lead);
    for (std::size_t I = Lead; I < IntPart.size(); I += 3) {
        G += TS;
        G.append(IntPart, I, 3);
    }
    IntPart.swap(G);
}

enum class FixedKind { Fixed, Number, Money };

std::string FixedText(double V, FixedKind Kind, int Decimals, const TFormatSettings& FS) {
    if (!std::isfinite(V))
        return SpecialText(V);
    std::string IntPart, Frac;
    FixedDigits(V, Decimals, IntPart, Frac);
    if (Kind != FixedKind::Fixed)
        InsertGrouping(IntPart, FS.ThousandSeparator);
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
        if (AllZero)
            Negative = false;
    }
    const std::string& Cur = FS.CurrencyString;
    if (!Negative) {
        switch (FS.CurrencyFormat) {
        case 1: return Num + Cur;
        case 2: return Cur + " " + Num;
        case 3: return Num + " " + Cur;
        default: return Cur + Num;
        }
    }
    switch (FS.NegCurrFormat) {
    case 1: return "-" + Cur + Num;
    case 2: return Cur + "-" + Num;
    case 3: return Cur + Num + "-";
    case 4: return "(" + Num + Cur + ")";
    case 5: return "-" + Num + Cur;
    case 6: return Num + "-" + Cur;
    case 7: return Num + Cur + "-";
    case 8: return "-" + Num + " " + Cur;
    case 9: return "-" + Cur + " " + Num;
    case 10: return Num + " " + Cur + "-";
    case 11: return Cur + " " + Num + "-";
    case 12: return Cur + " -" + Num;
    case 13: return Num + "- " + Cur;
    case 14: return "(" + Cur + " " + Num + ")";
    case 15: return "(" + Num + " " + Cur + ")";
    default: return "(" + Cur + Num + ")";
    }
}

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
    if (Sec.Scientific || Sec.RequestedDigits == 0)
        return;
    std::size_t First = Sec.Steps.size(), Last = 0;
    for (std::size_t I = 0; I < Sec.Steps.size(); ++I) {
        if (Sec.Steps[I].Op == NumOp::Exponent)
            return;
        if (Sec.Steps[I].Op == NumOp::Digit) {
            First = std::min(First, I);
            Last = I;
        }
    }
    if (First == Sec.Steps.size() || static_cast<int>(Last - First + 1) != Sec.RequestedDigits)
        return;
    for (std::size_t I = First; I <= Last; ++I)
        if (Sec.Steps[I].Op != NumOp::Digit)
            return;
    for (std::size_t I = 0; I < First; ++I)
        Sec.Prefix += Sec.Steps[I].C;
    for (std::size_t I = Last + 1; I < Sec.Steps.size(); ++I)
        Sec.Suffix += Sec.Steps[I].C;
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
                if (Sec.DecimalPos == 0)
                    Sec.DecimalPos = Sec.RequestedDigits + 1;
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
                    if (Sec.ExpSize > 4)
                        Sec.ExpSize = 4;
                }
                break;
            case '#':
                ++Sec.RequestedDigits;
                break;
            case '0':
                if (Sec.RequestedDigits < FirstDigit)
                    FirstDigit = Sec.RequestedDigits + 1;
                ++Sec.RequestedDigits;
                LastDigit = Sec.RequestedDigits + 1;
                break;
            default:
                break;
            }
        }
    }
    if (Sec.DecimalPos == 0)
        Sec.DecimalPos = Sec.RequestedDigits + 1;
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
                            while (I < Len && At(I + 1) == '0')
                                ++I;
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
        : FSec(Sec), FRec(R), FOut(Out), FDS(FS.DecimalSeparator), FTS(FS.ThousandSeparator),
          FGroup(Sec.Comma && FS.ThousandSeparator != '\0') {
        FDist = Sec.DecimalPos - 1;
        if (Sec.Scientific) {
            FPad = 0;
        } else {
            FPad = R.Exponent - (Sec.DecimalPos - 1);
            if (FPad >= 0)
                FDist = R.Exponent;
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
        if (FCurrent <= FAvailable)
            return FRec.Digits[FCurrent++];
        if (FDist <= FSec.LastDigit) {
            --FDist;
            return '\0';
        }
        return '0';
    }

    void WriteDigit(char D) {
        if (D == '\0')
            return;
        --FDist;
        if (FDist == -1) {
            FOut += FDS;
            FOut += D;
        } else {
            FOut += D;
            if (FGroup && FDist % 3 == 0 && FDist > 1)
                FOut += FTS;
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
    if (ValueIsZero)
        Exp = 0;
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
    if (Decimals < 0 || Decimals > 9)
        return false;
    const double A = std::fabs(V);
    if (!(A >= 0x1p-20 && A < kLimit[Decimals]))
        return false;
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
    if (std::fabs(Frac - 0.5) <= Margin)
        return false;
    if (Frac > 0.5)
        ++Q;
    return true;
}

// The digits of FastFixedScaled as a FloatRec (see there).
bool FastFixedDigits(double V, int Decimals, FloatRec& R) {
    std::uint64_t Q;
    if (!FastFixedScaled(V, Decimals, Q))
        return false;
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
    while (Len > 1 && R.Digits[Len - 1] == '0')
        --Len;
    R.Digits[Len] = '\0';
    return true;
}

// |Raw| ten-thousandths rounded half away from zero to Decimals (0..4) places, as a count
// of units of the last place. Exact: the digits of a currency value need no cut.
std::uint64_t CurrencyScaled(std::int64_t Raw, int Decimals) {
    const std::uint64_t Div = kPow10[4 - Decimals];
    return (AbsU64(Raw) + Div / 2) / Div;
}

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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
    case 0: break;
    case 1: Whole = Q / 10; break;
    case 2: Whole = Q / 100; break;
    case 3: Whole = Q / 1000; break;
    case 4: Whole = Q / 10000; break;
    default: Whole = Q / kPow10[Decimals]; break;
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
        if (I == 1)
            *--P = static_cast<char>('0' + Part);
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
    for (; Whole != 0; Whole /= 10)
        Put(static_cast<char>('0' + Whole % 10));
    while (Digits < Sec.FirstDigit)
        Put('0');
    return P;
}

// The section that formats a value of Sign (1 positive, 2 negative, 3 zero): the first
// one when the pattern has none for it or it is empty. Its number is given in S.
const NumSection& ChooseSection(const NumPattern& Pat, int Sign, int& S) {
    S = Sign;
    if (Pat.Count < S || Pat.Sections[S - 1].Empty)
        S = 1;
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
    if (!Sec.Plain)
        return nullptr;
    const int Decimals = Sec.RequestedDigits - Sec.DecimalPos + 1;
    if (Decimals > 9 || Sec.Prefix.size() + Sec.Suffix.size() + 2 * static_cast<std::size_t>(Sec.FirstDigit) > 100)
        return nullptr;
    std::uint64_t Q = 0;
    bool Negative = false;
    // Zero has no sign; a non-zero value keeps its sign when it rounds to zero.
    if (Sign != 3) {
        if (IsCurrency) {
            if (Decimals > 4)
                return nullptr;
            Q = CurrencyScaled(Raw, Decimals);
            Negative = Raw < 0;
        } else {
            if (!FastFixedScaled(Value, Decimals, Q))
                return nullptr;
            Negative = std::signbit(Value);
        }
    }
    char* P = End - Sec.Suffix.size();
    if (!Sec.Suffix.empty())
        std::memcpy(P, Sec.Suffix.data(), Sec.Suffix.size());
    P = WritePlainBackward(P, Sec, Q, Decimals, FS);
    if (!Sec.Prefix.empty()) {
        P -= Sec.Prefix.size();
        std::memcpy(P, Sec.Prefix.data(), Sec.Prefix.size());
    }
    if (Negative && S == 1)
        *--P = '-';
    return P;
}

// Sign: 1 positive, 2 negative, 3 zero. Returns false when the general format is to be
// used instead (empty section, value too large for the pattern). The digits come from
// the currency value when IsCurrency, else from the double.
bool FormatNumber(const NumPattern& Pat, int Sign, double Value, std::int64_t Raw, bool IsCurrency,
                  const TFormatSettings& FS, TextOut& Out) {
    int S;
    const NumSection& Sec = ChooseSection(Pat, Sign, S);
    if (Sec.Empty)
        return false;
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
    if (R.Digits[0] == '\0' && !Sec.Scientific)
        R.Exponent = 0;
    if (R.Exponent >= 18 && !Sec.Scientific)
        return false;
    if (R.Negative && S == 1)
        Out += '-';
    NumWriter W(Sec, R, FS, Out);
    for (const NumStep& St : Sec.Steps) {
        switch (St.Op) {
        case NumOp::Literal: Out += St.C; break;
        case NumOp::Digit: W.CopyDigit(); break;
        case NumOp::Exponent:
            AppendExponent(Out, St.C, R.Exponent - Sec.DecimalPos + 1, Sec.ExpSize, ValueIsZero);
            break;
        }
    }
    return true;
}

// ---- date and time -------------------------------------------------------------------------

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr int kDateDelta = 693594;         // days from 0001-01-01 to 1899-12-30, plus one
constexpr int kMaxDateSerial = 2958465;    // 9999-12-31
constexpr int kMinDateSerial = -693593;    // 0001-01-01

// Days since 1970-01-01 of a valid proleptic Gregorian date from 0001-01-01 on (32-bit
// steps).
std::int64_t DaysFromCivil(int Year, unsigned M, unsigned D) {
    const auto Y = static_cast<std::uint32_t>(Year) - (M <= 2);
    const std::uint32_t Era = Y / 400;
    const std::uint32_t Yoe = Y - Era * 400;
    const std::uint32_t Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const std::uint32_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return static_cast<std::int64_t>(Era * 146097 + Doe) - 719468;
}

// Days since 1970-01-01 of a date from 0001-01-01 on (so that the day count from
// 0000-03-01 is never negative and all steps fit 32 bits).
void CivilFromDays(std::int64_t Days, int& Y, int& M, int& D) {
    const auto Z = static_cast<std::uint32_t>(Days + 719468);
    const std::uint32_t Era = Z / 146097;
    const std::uint32_t Doe = Z - Era * 146097;
    const std::uint32_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const std::uint32_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const std::uint32_t Mp = (5 * Doy + 2) / 153;
    D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    Y = static_cast<int>(Yoe + Era * 400 + (M <= 2));
}

constexpr std::int64_t kUnixToSerial = 25569;  // 1970-01-01 as a day serial

// The value in whole milliseconds (half a millisecond rounds away from zero); the day is
// the integer part toward zero and the time of day its absolute remainder.
struct DateTimeParts {
    int Year = 0, Month = 0, Day = 0, DayOfWeek = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

void SplitDateTime(double V, std::int64_t& DaySerial, std::int64_t& TimeMs) {
    double Ms = V * static_cast<double>(kMSecsPerDay);
    Ms += Ms < 0 ? -0.5 : 0.5;
    if (!(std::fabs(Ms) < 9.0e18)) {
        DaySerial = V > 0 ? kMaxDateSerial : -kDateDelta;
        TimeMs = 0;
        return;
    }
    auto Total = static_cast<std::int64_t>(Ms);
    DaySerial = Total / kMSecsPerDay;
    TimeMs = (Total < 0 ? -Total : Total) % kMSecsPerDay;
}

DateTimeParts DecodeAll(double V) {
    DateTimeParts P;
    std::int64_t Day, Time;
    SplitDateTime(V, Day, Time);
    // The time of day is below 86,400,000 ms: 32-bit steps.
    const auto Ms = static_cast<std::uint32_t>(Time);
    const std::uint32_t Secs = Ms / 1000, Mins = Secs / 60, Hours = Mins / 60;
    P.MSec = static_cast<int>(Ms - Secs * 1000);
    P.Second = static_cast<int>(Secs - Mins * 60);
    P.Minute = static_cast<int>(Mins - Hours * 60);
    P.Hour = static_cast<int>(Hours);
    if (std::isnan(V))
        return P;
    if (Day > kMaxDateSerial)
        Day = kMaxDateSerial;
    // Days since 0000-12-31, a Sunday: the weekday counts from 1 for Sunday.
    const std::int64_t FromSunday = Day + kDateDelta;
    P.DayOfWeek = static_cast<int>(FromSunday >= 0 ? FromSunday % 7 : (FromSunday % 7 + 7) % 7) + 1;
    if (V <= -kDateDelta || Day < kMinDateSerial)
        return P;  // before 0001-01-01: year, month and day stay 0
    CivilFromDays(Day - kUnixToSerial, P.Year, P.Month, P.Day);
    return P;
}

// Date-time pattern tokens.
enum class DT : std::uint8_t {
    Literal, DateSep, TimeSep, Year2, Year4, Month, Month2, MonthShort, MonthLong,
    Minute, Minute2, Day, Day2, DayShort, DayLong, ShortDate, LongDate, Hour, Hour2,
    Hour12, Hour12_2, Second, Second2, MSec, MSec3, ShortTime, LongTime, DateAndTime,
    DateAndLongTime, SpaceIfTime, AmPmNames, AmPmText
};

struct DTToken {
    DT Kind;
    std::string Text;   // Literal; AmPmText: the text before noon
    std::string Text2;  // AmPmText: the text after noon
};

struct DTPattern {
    std::vector<DTToken> Tokens;
    bool Illegal = false;  // an 'a' that starts none of ampm, am/pm, a/p
    // The tokens write digits, separators and the pattern's own text only, at most
    // DirectLength characters: RenderDirect writes them straight into a buffer.
    bool Direct = false;
    std::size_t DirectLength = 0;
};

constexpr std::size_t kDirectRoom = 96;

// Sets Direct and DirectLength of a parsed pattern.
void FindDirectLayout(DTPattern& Pat) {
    if (Pat.Illegal)
        return;
    std::size_t Length = 0;
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
        case DT::Literal: Length += T.Text.size(); break;
        case DT::AmPmText: Length += std::max(T.Text.size(), T.Text2.size()); break;
        case DT::DateSep:
        case DT::TimeSep: Length += 1; break;
        case DT::Year2: case DT::Year4: case DT::Month: case DT::Month2: case DT::Minute: case DT::Minute2:
        case DT::Day: case DT::Day2: case DT::Hour: case DT::Hour2: case DT::Hour12: case DT::Hour12_2:
        case DT::Second: case DT::Second2: case DT::MSec: case DT::MSec3: Length += 4; break;
        default: return;  // names, locale patterns and words of the settings
        }
    }
    if (Length <= kDirectRoom) {
        Pat.Direct = true;
        Pat.DirectLength = Length;
    }
}

char UpCase(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

bool StartsWithNoCase(std::string_view S, std::size_t Pos, std::string_view What) {
    if (S.size() - Pos < What.size())
        return false;
    for (std::size_t I = 0; I < What.size(); ++I)
        if (UpCase(S[Pos + I]) != What[I])
            return false;
    return true;
}

// Nested: the pattern is a locale pattern inside another one (its own locale-pattern
// letters produce nothing); TimeFlag: it stands for a time, so 'm' means minutes.
DTPattern ParseDTPattern(std::string_view F, bool Nested, bool TimeFlag) {
    DTPattern R;
    auto Lit = [&](std::string_view S) {
        if (!R.Tokens.empty() && R.Tokens.back().Kind == DT::Literal)
            R.Tokens.back().Text += S;
        else
            R.Tokens.push_back({DT::Literal, std::string(S), {}});
    };
    auto Add = [&](DT K) { R.Tokens.push_back({K, {}, {}}); };

    bool Clock12 = false;
    for (std::size_t I = 0; I < F.size(); ++I) {
        char C = F[I];
        if (C == '\'' || C == '"') {
            ++I;
            while (I < F.size() && F[I] != C)
                ++I;
        } else if (C == 'A' || C == 'a') {
            if (StartsWithNoCase(F, I, "A/P") || StartsWithNoCase(F, I, "AMPM") ||
                StartsWithNoCase(F, I, "AM/PM")) {
                Clock12 = true;
                break;
            }
        }
    }

    char LastToken = ' ';
    std::size_t I = 0;
    while (I < F.size()) {
        const char Token = UpCase(F[I]);
        std::size_t Count = 1;
        switch (Token) {
        case '\'':
        case '"': {
            std::size_t P = I + 1;
            while (P < F.size() && F[P] != F[I])
                ++P;
            Lit(F.substr(I + 1, P - I - 1));
            Count = (P < F.size() ? P + 1 : P) - I;
            break;
        }
        case 'A':
            if (StartsWithNoCase(F, I, "AMPM")) {
                Count = 4;
                Add(DT::AmPmNames);
            } else if (StartsWithNoCase(F, I, "AM/PM")) {
                Count = 5;
                R.Tokens.push_back({DT::AmPmText, std::string(F.substr(I, 2)), std::string(F.substr(I + 3, 2))});
            } else if (StartsWithNoCase(F, I, "A/P")) {
                Count = 3;
                R.Tokens.push_back({DT::AmPmText, std::string(F.substr(I, 1)), std::string(F.substr(I + 2, 1))});
            } else {
                R.Illegal = true;
                return R;
            }
            break;
        case '/': Add(DT::DateSep); break;
        case ':': Add(DT::TimeSep); break;
        case ' ': case 'C': case 'D': case 'H': case 'M': case 'N': case 'S': case 'T':
        case 'Y': case 'Z': case 'F': {
            std::size_t P = I + 1;
            while (P < F.size() && UpCase(F[P]) == Token)
                ++P;
            Count = P - I;
            switch (Token) {
            case ' ': Lit(F.substr(I, Count)); break;
            case 'Y': Add(Count > 2 ? DT::Year4 : DT::Year2); break;
            case 'M':
                if (LastToken == 'H' || TimeFlag)
                    Add(Count == 1 ? DT::Minute : DT::Minute2);
                else
                    Add(Count == 1 ? DT::Month : Count == 2 ? DT::Month2 : Count == 3 ? DT::MonthShort : DT::MonthLong);
                break;
            case 'D':
                if (Count <= 4)
                    Add(Count == 1 ? DT::Day : Count == 2 ? DT::Day2 : Count == 3 ? DT::DayShort : DT::DayLong);
                else if (!Nested)
                    Add(Count == 5 ? DT::ShortDate : DT::LongDate);
                break;
            case 'H':
                if (Clock12)
                    Add(Count == 1 ? DT::Hour12 : DT::Hour12_2);
                else
                    Add(Count == 1 ? DT::Hour : DT::Hour2);
                break;
            case 'N': Add(Count == 1 ? DT::Minute : DT::Minute2); break;
            case 'S': Add(Count == 1 ? DT::Second : DT::Second2); break;
            case 'Z': Add(Count == 1 ? DT::MSec : DT::MSec3); break;
            case 'T':
                if (!Nested)
                    Add(Count == 1 ? DT::ShortTime : DT::LongTime);
                break;
            // Inside a locale pattern the date and time parts of 'c' and 'f' are empty;
            // only the blank between them remains.
            case 'C': Add(Nested ? DT::SpaceIfTime : DT::DateAndTime); break;
            case 'F':
                if (Nested)
                    Lit(" ");
                else
                    Add(DT::DateAndLongTime);
                break;
            default: break;
            }
            LastToken = Token;
            break;
        }
        default:
            Lit(F.substr(I, 1));
            break;
        }
        I += Count;
    }
    FindDirectLayout(R);
    return R;
}

struct DTCaches {
    PatternCache<DTPattern> Top, NestedDate, NestedTime;
};

const DTPattern& CachedDTPattern(DTCaches& C, std::string_view F, bool Nested, bool TimeFlag) {
    if (!Nested)
        return C.Top.Get(F, [](std::string_view K) { return ParseDTPattern(K, false, false); });
    if (TimeFlag)
        return C.NestedTime.Get(F, [](std::string_view K) { return ParseDTPattern(K, true, true); });
    return C.NestedDate.Get(F, [](std::string_view K) { return ParseDTPattern(K, true, false); });
}

// Writes V (below 100) with two digits, or with one when it is below ten and One is set.
char* PutSmall(char* O, unsigned V, bool One) {
    if (One && V < 10) {
        *O++ = static_cast<char>('0' + V);
        return O;
    }
    std::memcpy(O, kTwoDigits + 2 * V, 2);
    return O + 2;
}

// Writes V (below 10000) with at least MinDigits digits (1 to 4).
char* PutUpTo4(char* O, unsigned V, int MinDigits) {
    const int Len = V >= 1000 ? 4 : V >= 100 ? 3 : V >= 10 ? 2 : 1;
    for (int I = Len; I < MinDigits; ++I)
        *O++ = '0';
    char* E = O + Len;
    for (char* P = E; P != O; V /= 10)
        *--P = static_cast<char>('0' + V % 10);
    return E;
}

// A Direct pattern's text, written at O; returns its end.
char* RenderDirect(const DTPattern& Pat, const DateTimeParts& P, const TFormatSettings& FS, char* O) {
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
        case DT::Literal:
            std::memcpy(O, T.Text.data(), T.Text.size());
            O += T.Text.size();
            break;
        case DT::DateSep: *O++ = FS.DateSeparator; break;
        case DT::TimeSep: *O++ = FS.TimeSeparator; break;
        case DT::Year2: O = PutSmall(O, static_cast<unsigned>(P.Year % 100), false); break;
        case DT::Year4:  // years 0 to 9999
            O = PutSmall(O, static_cast<unsigned>(P.Year / 100), false);
            O = PutSmall(O, static_cast<unsigned>(P.Year % 100), false);
            break;
        case DT::Month: O = PutSmall(O, static_cast<unsigned>(P.Month), true); break;
        case DT::Month2: O = PutSmall(O, static_cast<unsigned>(P.Month), false); break;
        case DT::Minute: O = PutSmall(O, static_cast<unsigned>(P.Minute), true); break;
        case DT::Minute2: O = PutSmall(O, static_cast<unsigned>(P.Minute), false); break;
        case DT::Day: O = PutSmall(O, static_cast<unsigned>(P.Day), true); break;
        case DT::Day2: O = PutSmall(O, static_cast<unsigned>(P.Day), false); break;
        case DT::Hour: O = PutSmall(O, static_cast<unsigned>(P.Hour), true); break;
        case DT::Hour2: O = PutSmall(O, static_cast<unsigned>(P.Hour), false); break;
        case DT::Hour12:
        case DT::Hour12_2: {
            const int H = P.Hour % 12;
            O = PutSmall(O, static_cast<unsigned>(H == 0 ? 12 : H), T.Kind == DT::Hour12);
            break;
        }
        case DT::Second: O = PutSmall(O, static_cast<unsigned>(P.Second), true); break;
        case DT::Second2: O = PutSmall(O, static_cast<unsigned>(P.Second), false); break;
        case DT::MSec: O = PutUpTo4(O, static_cast<unsigned>(P.MSec), 1); break;
        case DT::MSec3: O = PutUpTo4(O, static_cast<unsigned>(P.MSec), 3); break;
        case DT::AmPmText: {
            const std::string& W = P.Hour < 12 ? T.Text : T.Text2;
            std::memcpy(O, W.data(), W.size());
            O += W.size();
            break;
        }
        default: break;  // not in a Direct pattern
        }
    }
    return O;
}

void AppendName(TextOut& Out, const std::string* Names, int Count, int Index) {
    if (Index >= 1 && Index <= Count)
        Out += Names[Index - 1];
}

void RenderDT(DTCaches& C, const DTPattern& Pat, const DateTimeParts& P, const TFormatSettings& FS, TextOut& Out) {
    if (Pat.Illegal)
        throw EConvertError("Illegal character in format string");
    auto Nested = [&](const std::string& F, bool TimeFlag) {
        const DTPattern& N = CachedDTPattern(C, F, true, TimeFlag);
        RenderDT(C, N, P, FS, Out);
    };
    for (const DTToken& T : Pat.Tokens) {
        switch (T.Kind) {
        case DT::Literal: Out += T.Text; break;
        case DT::DateSep: Out += FS.DateSeparator; break;
        case DT::TimeSep: Out += FS.TimeSeparator; break;
        case DT::Year2: AppendUInt(Out, static_cast<unsigned>(P.Year % 100), 2); break;
        case DT::Year4: AppendUInt(Out, static_cast<unsigned>(P.Year), 4); break;
        case DT::Month: AppendUInt(Out, static_cast<unsigned>(P.Month)); break;
        case DT::Month2: AppendUInt(Out, static_cast<unsigned>(P.Month), 2); break;
        case DT::MonthShort: AppendName(Out, FS.ShortMonthNames.data(), 12, P.Month); break;
        case DT::MonthLong: AppendName(Out, FS.LongMonthNames.data(), 12, P.Month); break;
        case DT::Minute: AppendUInt(Out, static_cast<unsigned>(P.Minute)); break;
        case DT::Minute2: AppendUInt(Out, static_cast<unsigned>(P.Minute), 2); break;
        case DT::Day: AppendUInt(Out, static_cast<unsigned>(P.Day)); break;
        case DT::Day2: AppendUInt(Out, static_cast<unsigned>(P.Day), 2); break;
        case DT::DayShort: AppendName(Out, FS.ShortDayNames.data(), 7, P.DayOfWeek); break;
        case DT::DayLong: AppendName(Out, FS.LongDayNames.data(), 7, P.DayOfWeek); break;
        case DT::ShortDate: Nested(FS.ShortDateFormat, false); break;
        case DT::LongDate: Nested(FS.LongDateFormat, false); break;
        case DT::Hour: AppendUInt(Out, static_cast<unsigned>(P.Hour)); break;
        case DT::Hour2: AppendUInt(Out, static_cast<unsigned>(P.Hour), 2); break;
        case DT::Hour12:
        case DT::Hour12_2: {
            int H = P.Hour % 12;
            AppendUInt(Out, static_cast<unsigned>(H == 0 ? 12 : H), T.Kind == DT::Hour12 ? 0 : 2);
            break;
        }
        case DT::Second: AppendUInt(Out, static_cast<unsigned>(P.Second)); break;
        case DT::Second2: AppendUInt(Out, static_cast<unsigned>(P.Second), 2); break;
        case DT::MSec: AppendUInt(Out, static_cast<unsigned>(P.MSec)); break;
        case DT::MSec3: AppendUInt(Out, static_cast<unsigned>(P.MSec), 3); break;
        case DT::ShortTime: Nested(FS.ShortTimeFormat, true); break;
        case DT::LongTime: Nested(FS.LongTimeFormat, true); break;
        case DT::DateAndTime:
            Nested(FS.ShortDateFormat, false);
            if (P.Hour != 0 || P.Minute != 0 || P.Second != 0) {
                Out += ' ';
                Nested(FS.LongTimeFormat, true);
            }
            break;
        case DT::DateAndLongTime:
            Nested(FS.ShortDateFormat, false);
            Out += ' ';
            Nested(FS.LongTimeFormat, true);
            break;
        case DT::SpaceIfTime:
            if (P.Hour != 0 || P.Minute != 0 || P.Second != 0)
                Out += ' ';
            break;
        case DT::AmPmNames: Out += P.Hour < 12 ? FS.TimeAMString : FS.TimePMString; break;
        case DT::AmPmText: Out += P.Hour < 12 ? T.Text : T.Text2; break;
        }
    }
}

// ---- text scanning (dates and times) ---------------------------------------------------------

int CurrentYear() {
    std::time_t Now = std::time(nullptr);
    std::tm Tm{};
    localtime_r(&Now, &Tm);
    return Tm.tm_year + 1900;
}

struct Scanner {
    std::string_view S;
    std::size_t Pos = 0;

    void Blanks() {
        while (Pos < S.size() && S[Pos] == ' ')
            ++Pos;
    }
    bool AtEnd() const { return Pos >= S.size(); }
    bool Number(int& N, int& Len) {
        Blanks();
        std::size_t I = Pos;
        int V = 0;
        while (I < S.size() && S[I] >= '0' && S[I] <= '9' && V < 1000) {
            V = V * 10 + (S[I] - '0');
            ++I;
        }
        if (I == Pos)
            return false;
        Len = static_cast<int>(I - Pos);
        Pos = I;
        N = V;
        return true;
    }
    bool Char(char C) {
        Blanks();
        if (Pos < S.size() && S[Pos] == C) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Text(std::string_view T) {
        Blanks();
        if (T.empty() || S.size() - Pos < T.size())
            return false;
        if (!SameText(S.substr(Pos, T.size()), T) && !AnsiSameText(S.substr(Pos, T.size()), T))
            return false;
        Pos += T.size();
        return true;
    }
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder GetDateOrder(std::string_view F) {
    for (char C : F) {
        switch (UpCase(C)) {
        case 'Y': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

bool ScanDate(Scanner& Sc, const TFormatSettings& FS, TDateTime& Value) {
    DateOrder Order = GetDateOrder(FS.ShortDateFormat);
    int N1, N2, N3, L1, L2, L3;
    if (!(Sc.Number(N1, L1) && Sc.Char(FS.DateSeparator) && Sc.Number(N2, L2)))
        return false;
    int Y, M, D;
    if (Sc.Char(FS.DateSeparator)) {
        if (!Sc.Number(N3, L3))
            return false;
        int YearLen;
        switch (Order) {
        case DateOrder::MDY: Y = N3; YearLen = L3; M = N1; D = N2; break;
        case DateOrder::DMY: Y = N3; YearLen = L3; M = N2; D = N1; break;
        default: Y = N1; YearLen = L1; M = N2; D = N3; break;
        }
        if (YearLen <= 2) {
            int CenturyBase = CurrentYear() - FS.TwoDigitYearCenturyWindow;
            Y += CenturyBase / 100 * 100;
            if (FS.TwoDigitYearCenturyWindow > 0 && Y < CenturyBase)
                Y += 100;
        }
    } else {
        Y = CurrentYear();
        if (Order == DateOrder::DMY) {
            D = N1;
            M = N2;
        } else {
            M = N1;
            D = N2;
        }
    }
    Sc.Char(FS.DateSeparator);
    Sc.Blanks();
    return TryEncodeDate(Y, M, D, Value);
}

bool ScanTime(Scanner& Sc, const TFormatSettings& FS, TDateTime& Value) {
    int BaseHour = -1;
    if (Sc.Text(FS.TimeAMString) || Sc.Text("AM"))
        BaseHour = 0;
    else if (Sc.Text(FS.TimePMString) || Sc.Text("PM"))
        BaseHour = 12;
    if (BaseHour >= 0)
        Sc.Blanks();
    int Hour, Min = 0, Sec = 0, MSec = 0, L;
    if (!Sc.Number(Hour, L))
        return false;
    if (Sc.Char(FS.TimeSeparator)) {
        if (!Sc.Number(Min, L))
            return false;
        if (Sc.Char(FS.TimeSeparator)) {
            if (!Sc.Number(Sec, L))
                return false;
            if (Sc.Char(FS.DecimalSeparator) && !Sc.Number(MSec, L))
                return false;
        }
    }
    if (BaseHour < 0) {
        if (Sc.Text(FS.TimeAMString) || Sc.Text("AM"))
            BaseHour = 0;
        else if (Sc.Text(FS.TimePMString) || Sc.Text("PM"))
            BaseHour = 12;
    }
    if (BaseHour >= 0) {
        if (Hour == 0 || Hour > 12)
            return false;
        if (Hour == 12)
            Hour = 0;
        Hour += BaseHour;
    }
    Sc.Blanks();
    return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

// ---- integer and float text --------------------------------------------------------------------

// The framework's Val for integers: leading blanks, a sign, decimal digits or hex after
// '$', 'x' or '0x'. Hex may use the full unsigned range of the type (it wraps).
template <class Int>
bool ParseInt(std::string_view S, Int& Out) {
    using U = std::make_unsigned_t<Int>;
    std::size_t I = 0;
    while (I < S.size() && S[I] == ' ')
        ++I;
    bool Neg = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) {
        Neg = S[I] == '-';
        ++I;
    }
    bool Hex = false;
    if (I < S.size() && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    if (I >= S.size())
        return false;
    U V = 0;
    const U Limit = Neg ? static_cast<U>(std::numeric_limits<Int>::max()) + 1
                        : static_cast<U>(std::numeric_limits<Int>::max());
    for (; I < S.size(); ++I) {
        char C = S[I];
        unsigned Dig;
        if (C >= '0' && C <= '9')
            Dig = static_cast<unsigned>(C - '0');
        else if (Hex && C >= 'a' && C <= 'f')
            Dig = static_cast<unsigned>(C - 'a' + 10);
        else if (Hex && C >= 'A' && C <= 'F')
            Dig = static_cast<unsigned>(C - 'A' + 10);
        else
            return false;
        if (Hex) {
            if (V > (std::numeric_limits<U>::max() >> 4))
                return false;
            V = static_cast<U>((V << 4) | Dig);
        } else {
            if (V > (Limit - Dig) / 10)
                return false;
            V = static_cast<U>(V * 10 + Dig);
        }
    }
    if (Neg)
        V = static_cast<U>(U(0) - V);
    Out = static_cast<Int>(V);
    return true;
}

// Checks the syntax of a decimal number with the settings' decimal separator and copies
// it with '.' into Buf: blanks, sign, digits, separator, digits, E, sign, digits, blanks.
bool NormalizeFloat(std::string_view S, char DS, std::string& Buf, bool AllowExponent = true) {
    std::size_t I = 0, N = S.size();
    while (I < N && S[I] == ' ')
        ++I;
    while (N > I && S[N - 1] == ' ')
        --N;
    Buf.clear();
    if (I < N && (S[I] == '+' || S[I] == '-'))
        Buf += S[I++];
    bool Digits = false;
    while (I < N && S[I] >= '0' && S[I] <= '9') {
        Buf += S[I++];
        Digits = true;
    }
    if (I < N && S[I] == DS) {
        Buf += '.';
        ++I;
        while (I < N && S[I] >= '0' && S[I] <= '9') {
            Buf += S[I++];
            Digits = true;
        }
    }
    if (!Digits)
        return false;
    if (I < N && AllowExponent && (S[I] == 'e' || S[I] == 'E')) {
        Buf += 'e';
        ++I;
        if (I < N && (S[I] == '+' || S[I] == '-'))
            Buf += S[I++];
        bool ExpDigits = false;
        while (I < N && S[I] >= '0' && S[I] <= '9') {
            Buf += S[I++];
            ExpDigits = true;
        }
        if (!ExpDigits)
            return false;
    }
    return I == N;
}

locale_t CNumericLocale() {
    static locale_t L = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return L;
}

}  // namespace

// ---- Currency ---------------------------------------------------------------------------------

Currency Currency::FromDouble(double Value) {
    auto Fail = [&]() -> EConvertError {
        return EConvertError(Quoted(FloatToStr(Value, TFormatSettings::CLocale())) + " is not a valid currency value");
    };
    if (!std::isfinite(Value))
        throw Fail();
    if (Value == 0)
        return Currency{};
    // |Value| = M * 2^E exactly; |Value| * 10000 rounded half away from zero in 128 bits.
    int Exp2 = 0;
    double Fr = std::frexp(std::fabs(Value), &Exp2);
    auto M = static_cast<std::uint64_t>(std::ldexp(Fr, 53));
    int E = Exp2 - 53;
    U128 Num = static_cast<U128>(M) * Scale;
    U128 R;
    if (E >= 0) {
        if (E > 60)
            throw Fail();
        R = Num << E;
    } else if (-E >= 100) {
        R = 0;
    } else {
        int K = -E;
        R = (Num + (static_cast<U128>(1) << (K - 1))) >> K;
    }
    const U128 Limit = Value < 0 ? static_cast<U128>(INT64_MAX) + 1 : static_cast<U128>(INT64_MAX);
    if (R > Limit)
        throw Fail();
    auto U = static_cast<std::uint64_t>(R);
    return FromRaw(Value < 0 ? static_cast<std::int64_t>(std::uint64_t(0) - U) : static_cast<std::int64_t>(U));
}

Currency Currency::FromInt(std::int64_t Value) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max() / Scale;
    if (Value > Max || Value < -Max)
        throw EConvertError(Quoted(IntToStr(Value)) + " is not a valid currency value");
    return FromRaw(Value * Scale);
}

// ---- numeric and date-time patterns ------------------------------------------------------------

namespace {

// The texts of FormatFloat, FormatCurr and FormatDateTime: written into Buf where the
// plain and direct routes apply (most cells), else into Long.
std::string_view FloatText(std::string_view Format, double Value, const TFormatSettings& FS, char* Buf,
                           std::string& Long) {
    if (!std::isfinite(Value) || Format.empty())
        return Long = GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator);
    const NumPattern& Pat = CachedNumPattern(Format);
    const int Sign = Value > 0 ? 1 : Value < 0 ? 2 : 3;
    if (const char* P = FormatPlain(Pat, Sign, Value, 0, false, FS, Buf + kPlainRoom))
        return std::string_view(P, static_cast<std::size_t>(Buf + kPlainRoom - P));
    TextOut Out;
    if (!FormatNumber(Pat, Sign, Value, 0, false, FS, Out))
        return Long = GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator);
    return Long = Out.str();
}

std::string_view CurrText(std::string_view Format, Currency Value, const TFormatSettings& FS, char* Buf,
                          std::string& Long) {
    if (Format.empty())
        return Long = GeneralText(Value.ToDouble(), 15, FS.DecimalSeparator, FS.ThousandSeparator);
    const NumPattern& Pat = CachedNumPattern(Format);
    const int Sign = Value.Raw > 0 ? 1 : Value.Raw < 0 ? 2 : 3;
    if (const char* P = FormatPlain(Pat, Sign, 0, Value.Raw, true, FS, Buf + kPlainRoom))
        return std::string_view(P, static_cast<std::size_t>(Buf + kPlainRoom - P));
    TextOut Out;
    if (!FormatNumber(Pat, Sign, 0, Value.Raw, true, FS, Out))
        return Long = GeneralText(Value.ToDouble(), 15, FS.DecimalSeparator, FS.ThousandSeparator);
    return Long = Out.str();
}

static_assert(kDirectRoom <= kPlainRoom);

std::string_view DateTimeText(std::string_view Format, TDateTime Value, const TFormatSettings& FS, char* Buf,
                              std::string& Long) {
    DTCaches& C = PerThread<DTCaches>();
    C.Top.Trim();
    C.NestedDate.Trim();
    C.NestedTime.Trim();
    const DTPattern& Pat = CachedDTPattern(C, Format.empty() ? std::string_view("c") : Format, false, false);
    const DateTimeParts P = DecodeAll(Value);
    if (Pat.Direct)
        return std::string_view(Buf, static_cast<std::size_t>(RenderDirect(Pat, P, FS, Buf) - Buf));
    TextOut Out;
    RenderDT(C, Pat, P, FS, Out);
    return Long = Out.str();
}

}  // namespace

std::string FormatFloat(std::string_view Format, double Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    const std::string_view T = FloatText(Format, Value, FS, Buf, Long);
    if (T.data() == Long.data())
        return Long;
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
    if (T.data() == Long.data())
        return Long;
    return std::string(T);
}

void FormatCurrTo(std::string& Out, std::string_view Format, Currency Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    Out += CurrText(Format, Value, FS, Buf, Long);
}

std::string FormatDateTime(std::string_view Format, TDateTime Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    const std::string_view T = DateTimeText(Format, Value, FS, Buf, Long);
    if (T.data() == Long.data())
        return Long;
    return std::string(T);
}

void FormatDateTimeTo(std::string& Out, std::string_view Format, TDateTime Value, const TFormatSettings& FS) {
    char Buf[kPlainRoom];
    std::string Long;
    Out += DateTimeText(Format, Value, FS, Buf, Long);
}

// ---- Format ---------------------------------------------------------------------------------------

std::string Format(std::string_view Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& FS) {
    auto Invalid = [&]() -> EConvertError {
        return EConvertError("Format " + Quoted(Fmt) + " invalid or incompatible with argument");
    };
    auto Missing = [&]() -> EConvertError { return EConvertError("No argument for format " + Quoted(Fmt)); };

    std::string Out;
    std::size_t ArgPos = 0;
    std::size_t I = 0;
    const std::size_t N = Fmt.size();
    auto ReadNumber = [&](int& V) -> bool {
        if (I < N && Fmt[I] == '*') {
            ++I;
            if (ArgPos >= Args.size())
                throw Missing();
            const auto* P = std::get_if<std::int64_t>(&Args[ArgPos++]);
            if (P == nullptr)
                throw Invalid();
            V = static_cast<int>(std::clamp<std::int64_t>(*P, -100000, 100000));
            return true;
        }
        if (I >= N || Fmt[I] < '0' || Fmt[I] > '9')
            return false;
        std::int64_t X = 0;
        while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
            X = std::min<std::int64_t>(X * 10 + (Fmt[I] - '0'), 100000);
            ++I;
        }
        V = static_cast<int>(X);
        return true;
    };

    while (I < N) {
        std::size_t Next = Fmt.find('%', I);
        if (Next == std::string_view::npos) {
            Out.append(Fmt.substr(I));
            break;
        }
        Out.append(Fmt.substr(I, Next - I));
        I = Next + 1;
        if (I >= N)
            throw Invalid();
        if (Fmt[I] == '%') {
            Out += '%';
            ++I;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type; index, width and prec may be '*'.
        int Width = -1, Prec = -1, Num = 0;
        bool Left = false;
        bool HaveNum = ReadNumber(Num);
        if (I < N && Fmt[I] == ':') {
            ArgPos = HaveNum ? static_cast<std::size_t>(std::max(Num, 0)) : 0;
            ++I;
            HaveNum = false;
        }
        if (!HaveNum) {
            if (I < N && Fmt[I] == '-') {
                Left = true;
                ++I;
            }
            HaveNum = ReadNumber(Num);
        }
        if (HaveNum) {
            Width = Num;
            if (Width < 0) {
                Left = true;
                Width = -Width;
            }
        }
        if (I < N && Fmt[I] == '.') {
            ++I;
            if (!ReadNumber(Prec))
                Prec = 0;
            if (Prec < 0)
                Prec = -1;
        }
        if (I >= N)
            throw Invalid();
        const char Type = UpCase(Fmt[I++]);
        if (ArgPos >= Args.size())
            throw Missing();
        const TVarRec& Arg = Args[ArgPos++];
        std::string Item;
        const auto* IntArg = std::get_if<std::int64_t>(&Arg);
        const auto* DblArg = std::get_if<double>(&Arg);
        switch (Type) {
        case 'D':
        case 'U': {
            if (IntArg == nullptr)
                throw Invalid();
            bool Neg = Type == 'D' && *IntArg < 0;
            std::uint64_t U = Type == 'D' ? AbsU64(*IntArg) : static_cast<std::uint64_t>(*IntArg);
            if (Neg)
                Item += '-';
            AppendUInt(Item, U, Prec);
            break;
        }
        case 'X': {
            if (IntArg == nullptr)
                throw Invalid();
            char Buf[20];
            auto Res = std::to_chars(Buf, Buf + sizeof Buf, static_cast<std::uint64_t>(*IntArg), 16);
            int Len = static_cast<int>(Res.ptr - Buf);
            if (Prec > Len)
                Item.append(static_cast<std::size_t>(std::min(Prec, 64) - Len), '0');
            for (char* P = Buf; P != Res.ptr; ++P)
                Item += UpCase(*P);
            break;
        }
        case 'S': {
            if (const auto* S = std::get_if<std::string>(&Arg))
                Item = *S;
            else if (const auto* C = std::get_if<char>(&Arg))
                Item = std::string(1, *C);
            else
                throw Invalid();
            if (Prec >= 0 && Item.size() > static_cast<std::size_t>(Prec))
                Item.resize(static_cast<std::size_t>(Prec));
            break;
        }
        case 'C': {
            if (const auto* C = std::get_if<char>(&Arg))
                Item = std::string(1, *C);
            else if (IntArg != nullptr && *IntArg >= 0 && *IntArg <= 255)
                Item = std::string(1, static_cast<char>(*IntArg));
            else
                throw Invalid();
            break;
        }
        case 'E':
            if (DblArg == nullptr)
                throw Invalid();
            Item = ExponentText(*DblArg, Prec < 0 ? 15 : Prec, 3, FS.DecimalSeparator, FS.ThousandSeparator);
            break;
        case 'F':
            if (DblArg == nullptr)
                throw Invalid();
            Item = FixedText(*DblArg, FixedKind::Fixed, Prec < 0 ? 2 : std::min(Prec, 18), FS);
            break;
        case 'G':
            if (DblArg == nullptr)
                throw Invalid();
            Item = GeneralText(*DblArg, Prec < 0 ? 15 : Prec, FS.DecimalSeparator, FS.ThousandSeparator);
            break;
        case 'N':
            if (DblArg == nullptr)
                throw Invalid();
            Item = FixedText(*DblArg, FixedKind::Number, Prec < 0 ? 2 : std::min(Prec, 17), FS);
            break;
        case 'M':
            if (DblArg == nullptr)
                throw Invalid();
            Item = FixedText(*DblArg, FixedKind::Money, Prec < 0 ? std::clamp(FS.CurrencyDecimals, 0, 18) : std::min(Prec, 18), FS);
            break;
        default:
            throw Invalid();
        }
        if (Width > 0 && Item.size() < static_cast<std::size_t>(Width)) {
            std::string Pad(static_cast<std::size_t>(Width) - Item.size(), ' ');
            Item = Left ? Item + Pad : Pad + Item;
        }
        Out += Item;
    }
    return Out;
}

// ---- value to text ----------------------------------------------------------------------------------

std::string IntToStr(std::int64_t Value) {
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value);
    return std::string(Buf, Res.ptr);
}

std::string IntToHex(std::int64_t Value, int Digits) {
    char Buf[20];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, static_cast<std::uint64_t>(Value), 16);
    std::string Out;
    int Len = static_cast<int>(Res.ptr - Buf);
    if (Digits > Len)
        Out.append(static_cast<std::size_t>(std::min(Digits, 64) - Len), '0');
    for (char* P = Buf; P != Res.ptr; ++P)
        Out += UpCase(*P);
    return Out;
}

std::string FloatToStr(double Value, const TFormatSettings& FS) {
    return GeneralText(Value, 15, FS.DecimalSeparator, FS.ThousandSeparator, 17);
}

std::string CurrToStr(Currency Value, const TFormatSettings& FS) {
    std::string Out;
    if (Value.Raw < 0)
        Out += '-';
    std::uint64_t U = AbsU64(Value.Raw);
    AppendUInt(Out, U / Currency::Scale);
    auto Frac = static_cast<unsigned>(U % Currency::Scale);
    if (Frac != 0) {
        Out += FS.DecimalSeparator;
        char Buf[5] = {static_cast<char>('0' + Frac / 1000), static_cast<char>('0' + Frac / 100 % 10),
                       static_cast<char>('0' + Frac / 10 % 10), static_cast<char>('0' + Frac % 10), 0};
        int Len = 4;
        while (Buf[Len - 1] == '0')
            --Len;
        Out.append(Buf, static_cast<std::size_t>(Len));
    }
    return Out;
}

std::string DateToStr(TDateTime Value, const TFormatSettings& FS) {
    return FormatDateTime(FS.ShortDateFormat, Value, FS);
}

std::string TimeToStr(TDateTime Value, const TFormatSettings& FS) {
    return FormatDateTime(FS.LongTimeFormat, Value, FS);
}

std::string DateTimeToStr(TDateTime Value, const TFormatSettings& FS) { return FormatDateTime("c", Value, FS); }

// ---- text to value ----------------------------------------------------------------------------------

bool TryStrToInt(std::string_view S, std::int32_t& Value) { return ParseInt(S, Value); }

bool TryStrToInt64(std::string_view S, std::int64_t& Value) { return ParseInt(S, Value); }

std::int32_t StrToInt(std::string_view S) {
    std::int32_t V;
    if (!ParseInt(S, V))
        ConvertError(S, "integer value");
    return V;
}

std::int64_t StrToInt64(std::string_view S) {
    std::int64_t V;
    if (!ParseInt(S, V))
        ConvertError(S, "integer value");
    return V;
}

std::int32_t StrToIntDef(std::string_view S, std::int32_t Default) {
    std::int32_t V;
    return ParseInt(S, V) ? V : Default;
}

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS) {
    std::string Buf;
    if (!NormalizeFloat(S, FS.DecimalSeparator, Buf))
        return false;
    const char* B = Buf.data();
    const char* E = B + Buf.size();
    if (*B == '+')
        ++B;
    double V = 0;
    auto Res = std::from_chars(B, E, V);
    if (Res.ec == std::errc::result_out_of_range) {
        // Underflow gives zero (or a subnormal); overflow is an error.
        V = strtod_l(B, nullptr, CNumericLocale());
        if (std::isinf(V))
            return false;
    } else if (Res.ec != std::errc() || Res.ptr != E) {
        return false;
    }
    Value = V;
    return true;
}

double StrToFloat(std::string_view S, const TFormatSettings& FS) {
    double V;
    if (!TryStrToFloat(S, V, FS))
        ConvertError(S, "floating point value");
    return V;
}

Currency StrToCurr(std::string_view S, const TFormatSettings& FS) {
    std::string Buf;
    if (!NormalizeFloat(S, FS.DecimalSeparator, Buf))
        ConvertError(S, "floating point value");
    // Exact decimal arithmetic: collect the digits, shift by the exponent, round the
    // fifth decimal half away from zero.
    std::size_t I = 0;
    bool Neg = false;
    if (Buf[I] == '+' || Buf[I] == '-')
        Neg = Buf[I++] == '-';
    std::string Digits;
    int PointShift = 0;  // digits after the point
    bool AfterPoint = false;
    for (; I < Buf.size() && Buf[I] != 'e'; ++I) {
        if (Buf[I] == '.') {
            AfterPoint = true;
            continue;
        }
        Digits += Buf[I];
        if (AfterPoint)
            ++PointShift;
    }
    long Exp = 0;
    if (I < Buf.size()) {
        const char* B = Buf.data() + I + 1;
        if (*B == '+')
            ++B;
        auto Res = std::from_chars(B, Buf.data() + Buf.size(), Exp);
        if (Res.ec != std::errc())
            ConvertError(S, "floating point value");
    }
    std::size_t First = Digits.find_first_not_of('0');
    if (First == std::string::npos)
        return Currency{};
    Digits.erase(0, First);
    // value = Digits * 10^(Exp - PointShift); scaled by 10^4:
    long Shift = Exp - PointShift + 4;
    if (Shift > 19 || static_cast<long>(Digits.size()) + Shift > 19)
        ConvertError(S, "floating point value");
    U128 Acc = 0;
    bool RoundUp = false;
    long Keep = static_cast<long>(Digits.size()) + std::min(Shift, 0L);
    for (long K = 0; K < Keep; ++K)
        Acc = Acc * 10 + static_cast<unsigned>(Digits[static_cast<std::size_t>(K)] - '0');
    if (Keep >= 0 && Keep < static_cast<long>(Digits.size()))
        RoundUp = Digits[static_cast<std::size_t>(Keep)] >= '5';
    for (long K = 0; K < Shift; ++K)
        Acc *= 10;
    if (RoundUp)
        ++Acc;
    const U128 Limit = Neg ? static_cast<U128>(INT64_MAX) + 1 : static_cast<U128>(INT64_MAX);
    if (Acc > Limit)
        ConvertError(S, "floating point value");
    auto U = static_cast<std::uint64_t>(Acc);
    return Currency::FromRaw(Neg ? static_cast<std::int64_t>(std::uint64_t(0) - U) : static_cast<std::int64_t>(U));
}

TDateTime StrToDate(std::string_view S, const TFormatSettings& FS) {
    Scanner Sc{S};
    TDateTime V;
    if (!ScanDate(Sc, FS, V) || !Sc.AtEnd())
        ConvertError(S, "date");
    return V;
}

TDateTime StrToTime(std::string_view S, const TFormatSettings& FS) {
    Scanner Sc{S};
    TDateTime V;
    if (!ScanTime(Sc, FS, V) || !Sc.AtEnd())
        ConvertError(S, "time");
    return V;
}

TDateTime StrToDateTime(std::string_view S, const TFormatSettings& FS) {
    Scanner Sc{S};
    TDateTime Date, Time = 0;
    if (ScanDate(Sc, FS, Date)) {
        if (Sc.AtEnd() || (ScanTime(Sc, FS, Time) && Sc.AtEnd()))
            return Date >= 0 ? Date + Time : Date - Time;
    }
    Scanner Sc2{S};
    if (ScanTime(Sc2, FS, Time) && Sc2.AtEnd())
        return Time;
    ConvertError(S, "date and time");
}

// ---- calendar -------------------------------------------------------------------------------------------

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
    static constexpr int Days[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                        {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > Days[IsLeapYear(Year)][Month - 1])
        return false;
    Value = static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                                kUnixToSerial);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        return false;
    Value = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / static_cast<double>(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime V;
    if (!TryEncodeDate(Year, Month, Day, V))
        throw EConvertError("Invalid argument to date encode");
    return V;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime V;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, V))
        throw EConvertError("Invalid argument to time encode");
    return V;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    DateTimeParts P = DecodeAll(Value);
    Year = P.Year;
    Month = P.Month;
    Day = P.Day;
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    DateTimeParts P = DecodeAll(Value);
    Hour = P.Hour;
    Min = P.Minute;
    Sec = P.Second;
    MSec = P.MSec;
}

int DayOfWeek(TDateTime Value) { return DecodeAll(Value).DayOfWeek; }

// ---- strings ---------------------------------------------------------------------------------------------------

std::string Trim(std::string_view S) {
    std::size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
    std::size_t B = 0;
    while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
    std::size_t E = S.size();
    while (E > 0 && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return std::string(S.substr(0, E));
}

std::string UpperCase(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        C = UpCase(C);
    return R;
}

std::string LowerCase(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C + 32);
    return R;
}

int CompareText(std::string_view A, std::string_view B) {
    std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        auto CA = static_cast<unsigned char>(UpCase(A[I]));
        auto CB = static_cast<unsigned char>(UpCase(B[I]));
        if (CA != CB)
            return static_cast<int>(CA) - static_cast<int>(CB);
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

bool AnsiSameText(std::string_view A, std::string_view B) {
    if (SameText(A, B))
        return true;
    // Full Unicode case folding ("STRASSE" equals "straße").
    icu::UnicodeString UA = icu::UnicodeString::fromUTF8(icu::StringPiece(A.data(), static_cast<int32_t>(A.size())));
    icu::UnicodeString UB = icu::UnicodeString::fromUTF8(icu::StringPiece(B.data(), static_cast<int32_t>(B.size())));
    return UA.caseCompare(UB, U_FOLD_CASE_DEFAULT) == 0;
}

std::size_t Utf8Length(std::string_view S) {
    // Counts the bytes that start a character: all but the continuation bytes 10xxxxxx,
    // eight bytes at a time.
    std::size_t N = S.size(), I = 0;
    const char* P = S.data();
    for (; I + 8 <= S.size(); I += 8) {
        std::uint64_t W;
        std::memcpy(&W, P + I, 8);
        std::uint64_t Cont = (W & (~W << 1) & 0x8080808080808080ULL) >> 7;  // 1 per continuation byte
        N -= static_cast<std::size_t>((Cont * 0x0101010101010101ULL) >> 56);  // their sum, in the top byte
    }
    for (; I < S.size(); ++I)
        if ((static_cast<unsigned char>(P[I]) & 0xC0) == 0x80) --N;
    return N;
}

// ---- file names -------------------------------------------------------------------------------------------------

namespace {
bool IsPathDelim(char C) { return C == '/' || C == '\\'; }

// Index of the '.' that starts the extension, or npos.
std::size_t ExtensionDot(std::string_view F) {
    for (std::size_t I = F.size(); I > 0; --I) {
        char C = F[I - 1];
        if (C == '.')
            return I - 1;
        if (IsPathDelim(C) || C == ':')
            break;
    }
    return std::string_view::npos;
}

std::size_t NameStart(std::string_view F) {
    for (std::size_t I = F.size(); I > 0; --I)
        if (IsPathDelim(F[I - 1]) || F[I - 1] == ':')
            return I;
    return 0;
}
}  // namespace

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
    std::size_t Dot = ExtensionDot(FileName);
    std::string R(FileName.substr(0, Dot == std::string_view::npos ? FileName.size() : Dot));
    R += Extension;
    return R;
}

std::string ExtractFileExt(std::string_view FileName) {
    std::size_t Dot = ExtensionDot(FileName);
    return Dot == std::string_view::npos ? std::string() : std::string(FileName.substr(Dot));
}

std::string ExtractFileName(std::string_view FileName) { return std::string(FileName.substr(NameStart(FileName))); }

std::string ExtractFilePath(std::string_view FileName) { return std::string(FileName.substr(0, NameStart(FileName))); }

} // namespace mz
