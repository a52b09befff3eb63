// Format: the framework's printf-like formatting of a list of values.
#include "mzexport/platform/formatting/format.h"

#include <algorithm>
#include <charconv>

#include "mzexport/platform/formatting/floattext.h"
#include "mzexport/platform/formatting/formathelpers.h"

namespace mz {

using namespace fmtutil;

// Walks Fmt once from left to right and copies the text between conversions as it stands. ArgPos
// is the shared cursor into Args: each '*' and each conversion takes one argument from it, and an
// index moves it. Errors are thrown at the first bad conversion, so no partial text is returned,
// and arguments left over at the end are ignored.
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
            if (ArgPos >= Args.size()) throw Missing();
            const auto* P = std::get_if<std::int64_t>(&Args[ArgPos++]);
            if (P == nullptr) throw Invalid();
            // Keeps the sign, because a negative width means left alignment and a negative
            // precision means none given. The clamp makes the narrowing to int lossless.
            V = static_cast<int>(std::clamp<std::int64_t>(*P, -100000, 100000));
            return true;
        }
        if (I >= N || Fmt[I] < '0' || Fmt[I] > '9') return false;
        std::int64_t X = 0;
        while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
            // Saturates at 100000 at each digit, so a long run of digits can't overflow X; the
            // digits are still all consumed.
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
        if (I >= N) throw Invalid();
        if (Fmt[I] == '%') {
            Out += '%';
            ++I;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type; index, width and prec may be '*'.
        int Width = -1, Prec = -1, Num = 0;
        bool Left = false;
        // The first number may be an index or a width, and only the character after it decides.
        // For "%1:8d" Num is 1, the ':' turns it into the index, and 8 is read as the width below.
        bool HaveNum = ReadNumber(Num);
        if (I < N && Fmt[I] == ':') {
            // An index counts from 0 and also moves the cursor for what follows: after "%0:d" a
            // plain "%d" takes argument 1. A ':' without a number means index 0.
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
            // Only a '*' can give a negative width; -8 pads to 8 on the right, as "%-8d" does.
            if (Width < 0) {
                Left = true;
                Width = -Width;
            }
        }
        if (I < N && Fmt[I] == '.') {
            ++I;
            // A point without digits means precision 0, while no point at all leaves -1, which
            // selects each type's default.
            if (!ReadNumber(Prec)) Prec = 0;
            if (Prec < 0) Prec = -1;
        }
        if (I >= N) throw Invalid();
        const char Type = UpCase(Fmt[I++]);
        if (ArgPos >= Args.size()) throw Missing();
        const TVarRec& Arg = Args[ArgPos++];
        std::string Item;
        // The stored alternative must match exactly. An integer given to %f leaves DblArg null and
        // raises the error; there is no conversion between the two.
        const auto* IntArg = std::get_if<std::int64_t>(&Arg);
        const auto* DblArg = std::get_if<double>(&Arg);
        switch (Type) {
            case 'D':
            case 'U': {
                if (IntArg == nullptr) throw Invalid();
                bool Neg = Type == 'D' && *IntArg < 0;
                // AbsU64 also covers the lowest 64-bit value, whose magnitude doesn't fit the
                // signed type. For %u a negative value is reinterpreted, so -1 prints as
                // 18446744073709551615.
                std::uint64_t U = Type == 'D' ? AbsU64(*IntArg) : static_cast<std::uint64_t>(*IntArg);
                if (Neg) Item += '-';
                // Prec is the least number of digits, without the sign: "%.5d" of -42 gives
                // "-00042".
                AppendUInt(Item, U, Prec);
                break;
            }
            case 'X': {
                if (IntArg == nullptr) throw Invalid();
                char Buf[20];
                auto Res = std::to_chars(Buf, Buf + sizeof Buf, static_cast<std::uint64_t>(*IntArg), 16);
                int Len = static_cast<int>(Res.ptr - Buf);
                // At most 64 digits result, however large Prec is; the value itself has no more
                // than 16. 255 with "%.4x" gives "00FF".
                if (Prec > Len) Item.append(static_cast<std::size_t>(std::min(Prec, 64) - Len), '0');
                for (char* P = Buf; P != Res.ptr; ++P) Item += UpCase(*P);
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
                if (DblArg == nullptr) throw Invalid();
                Item = ExponentText(*DblArg, Prec < 0 ? 15 : Prec, 3, FS.DecimalSeparator, FS.ThousandSeparator);
                break;
            case 'F':
                if (DblArg == nullptr) throw Invalid();
                Item = FixedText(*DblArg, FixedKind::Fixed, Prec < 0 ? 2 : std::min(Prec, 18), FS);
                break;
            case 'G':
                if (DblArg == nullptr) throw Invalid();
                Item = GeneralText(*DblArg, Prec < 0 ? 15 : Prec, FS.DecimalSeparator, FS.ThousandSeparator);
                break;
            case 'N':
                if (DblArg == nullptr) throw Invalid();
                Item = FixedText(*DblArg, FixedKind::Number, Prec < 0 ? 2 : std::min(Prec, 17), FS);
                break;
            case 'M':
                if (DblArg == nullptr) throw Invalid();
                Item = FixedText(*DblArg, FixedKind::Money,
                                 Prec < 0 ? std::clamp(FS.CurrencyDecimals, 0, 18) : std::min(Prec, 18), FS);
                break;
            default:
                throw Invalid();
        }
        // Width is a minimum in bytes: a longer item is kept whole.
        if (Width > 0 && Item.size() < static_cast<std::size_t>(Width)) {
            std::string Pad(static_cast<std::size_t>(Width) - Item.size(), ' ');
            Item = Left ? Item + Pad : Pad + Item;
        }
        Out += Item;
    }
    return Out;
}

}  // namespace mz
