// String helpers: trimming, ASCII letter case, case-insensitive comparison.
#include "mzexport/platform/formatting/strutils.h"

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include "mzexport/platform/formatting/formathelpers.h"

namespace mz {

using namespace fmtutil;

std::string Trim(std::string_view S) {
    // [B, E) shrinks from both ends. Every byte up to the space goes, so tabs, line breaks and
    // other control characters too. The unsigned cast keeps UTF-8 bytes from 0x80 up from counting
    // as negative where char is signed. For all-blank text B meets E and the result is empty.
    std::size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
    return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
    std::size_t B = 0;
    while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
    std::size_t E = S.size();
    while (E > 0 && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
    return std::string(S.substr(0, E));
}

std::string UpperCase(std::string_view S) {
    std::string R(S);
    for (char& C : R) C = UpCase(C);
    return R;
}

std::string LowerCase(std::string_view S) {
    std::string R(S);
    // Bytes of multi-byte UTF-8 characters lie outside 'A'..'Z' and pass through unchanged.
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
    return R;
}

int CompareText(std::string_view A, std::string_view B) {
    std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        auto CA = static_cast<unsigned char>(UpCase(A[I]));
        auto CB = static_cast<unsigned char>(UpCase(B[I]));
        // The first differing byte decides, so callers can rely on the sign only: "abc" against
        // "ABD" gives 67 - 68 = -1.
        if (CA != CB) return static_cast<int>(CA) - static_cast<int>(CB);
    }
    // With a common prefix the shorter text sorts first.
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

// UpCase maps byte to byte, so texts of different size can't match and the comparison is skipped.
bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

bool AnsiSameText(std::string_view A, std::string_view B) {
    // Equal ASCII texts return here without the two UTF-16 conversions.
    if (SameText(A, B)) return true;
    // Full Unicode case folding ("STRASSE" equals "straße").
    icu::UnicodeString UA = icu::UnicodeString::fromUTF8(icu::StringPiece(A.data(), static_cast<int32_t>(A.size())));
    icu::UnicodeString UB = icu::UnicodeString::fromUTF8(icu::StringPiece(B.data(), static_cast<int32_t>(B.size())));
    // Default folding ignores the locale: "I" equals "i" but not the dotless "ı".
    return UA.caseCompare(UB, U_FOLD_CASE_DEFAULT) == 0;
}

std::size_t Utf8Length(std::string_view S) {
    // Counts the bytes that start a character: all but the continuation bytes 10xxxxxx,
    // eight bytes at a time.
    std::size_t N = S.size(), I = 0;
    const char* P = S.data();
    for (; I + 8 <= S.size(); I += 8) {
        std::uint64_t W;
        // memcpy allows a load from an unaligned address.
        std::memcpy(&W, P + I, 8);
        // The shift brings each inverted bit 6 under bit 7, so a flag survives only for 10xxxxxx:
        // 0xA9 gives 1, 0xC3 gives 0. Bits carried into the neighbouring byte land in its bit 0
        // and are masked off.
        std::uint64_t Cont = (W & (~W << 1) & 0x8080808080808080ULL) >> 7;    // 1 per continuation byte
        // The sum is at most 8, so no byte overflows into the next.
        N -= static_cast<std::size_t>((Cont * 0x0101010101010101ULL) >> 56);  // their sum, in the top byte
    }
    // The last 0 to 7 bytes are tested singly.
    for (; I < S.size(); ++I)
        if ((static_cast<unsigned char>(P[I]) & 0xC0) == 0x80) --N;
    return N;
}

}  // namespace mz
