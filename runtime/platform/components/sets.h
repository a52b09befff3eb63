// A set of enumeration values, as the framework's "set of" types.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace mz {

template <typename E>
class TSet {
public:
    using Element = E;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        // Repeated values set the same bit again and change nothing.
        for (E v : values) FBits |= Bit(v);
    }
    // Takes the mask unchecked, so bits that match no enumerator are kept and count in Empty and
    // in comparisons.
    static constexpr TSet FromBits(std::uint64_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }

    constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr TSet& Include(E v) {
        FBits |= Bit(v);
        return *this;
    }
    constexpr TSet& Exclude(E v) {
        FBits &= ~Bit(v);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint64_t Bits() const { return FBits; }
    constexpr bool operator==(const TSet&) const = default;

private:
    // Value 3 gives mask 8. Enumerators must lie in 0 to 63, and the one being shifted must be 64
    // bits wide to reach the upper half.
    static constexpr std::uint64_t Bit(E v) { return std::uint64_t{1} << static_cast<unsigned>(v); }
    std::uint64_t FBits = 0;
};

}  // namespace mz
