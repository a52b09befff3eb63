// Helpers shared by the formatting and conversion modules of this folder: the error of a
// text that does not convert, a text buffer that keeps short texts on the stack, decimal
// digits, and the per-thread caches of parsed patterns. Not part of the public headers.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "mzexport/platform/errors/exceptions.h"

namespace mz::fmtutil {

// ---- small helpers ----------------------------------------------------------------------

inline std::string Quoted(std::string_view S) {
    std::string R;
    R.reserve(S.size() + 2);
    R += '\'';
    R += S;
    R += '\'';
    return R;
}

[[noreturn]] inline void ConvertError(std::string_view Text, const char* What) {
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
            for (char C : S) *this += C;
        }
        return *this;
    }
    void append(std::size_t N, char C) {
        while (N-- > 0) *this += C;
    }
    void append(const char* B, const char* E) { *this += std::string_view(B, static_cast<std::size_t>(E - B)); }
    std::string str() const {
        std::string R(FBuf, FLen);
        if (!FMore.empty()) R += FMore;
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
        if (V >= 10 || MinDigits == 2) O += static_cast<char>('0' + V / 10);
        O += static_cast<char>('0' + V % 10);
        return;
    }
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, V);
    int Len = static_cast<int>(Res.ptr - Buf);
    if (Len < MinDigits) O.append(static_cast<std::size_t>(MinDigits - Len), '0');
    O.append(Buf, Res.ptr);
}

__extension__ typedef unsigned __int128 U128;

inline std::uint64_t AbsU64(std::int64_t V) {
    return V < 0 ? static_cast<std::uint64_t>(-(V + 1)) + 1 : static_cast<std::uint64_t>(V);
}

// Equality of two short texts (patterns are a few bytes long) without a library call:
// words of eight or four bytes, the last one overlapping the one before.
inline bool SameKey(std::string_view A, std::string_view B) {
    const std::size_t N = A.size();
    if (N != B.size()) return false;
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
            if (!Same(I, std::uint64_t{})) return false;
        return Same(N - 8, std::uint64_t{});
    }
    if (N >= 4) return Same(0, std::uint32_t{}) && Same(N - 4, std::uint32_t{});
    for (std::size_t I = 0; I < N; ++I)
        if (X[I] != Y[I]) return false;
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
        if (It == FMap.end()) It = FMap.emplace(std::string(Key), std::make_unique<T>(BuildFn(Key))).first;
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

inline char UpCase(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

inline constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace mz::fmtutil
