// The identifiers of an enumeration, declared once beside it and read by everything that
// shows or parses its values: the property tables (--set, --list-properties, form files,
// the designer's inspector), file layouts and messages.
//
//   template <> struct TEnumInfo<TSQLDialect> {
//       static constexpr std::string_view TypeName = "TSQLDialect";
//       static constexpr std::array<std::string_view, 3> Identifiers{"sdDefault", "sdSQLite", "sdPostgreSQL"};
//   };
//
// Identifiers are in the order of the enumerators, which run from 0 without gaps. An
// enumeration used as the element of a set type may also name that type (SetTypeName).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mz {

template <class E>
struct TEnumInfo;  // specialised once per published enumeration

template <class E>
concept PublishedEnum = std::is_enum_v<E> && requires {
    { TEnumInfo<E>::TypeName } -> std::convertible_to<std::string_view>;
    TEnumInfo<E>::Identifiers.size();
};

// The type name of E ("TSQLDialect").
template <PublishedEnum E>
constexpr std::string_view EnumTypeName() {
    return TEnumInfo<E>::TypeName;
}

// The name of the set type whose elements are E ("TFontStyles").
template <PublishedEnum E>
constexpr std::string_view SetTypeName() {
    return TEnumInfo<E>::SetTypeName;
}

// The identifier of a value ("sdSQLite"); empty for a value outside the enumeration.
template <PublishedEnum E>
constexpr std::string_view EnumIdentifier(E Value) {
    auto i = static_cast<std::size_t>(Value);
    return i < TEnumInfo<E>::Identifiers.size() ? TEnumInfo<E>::Identifiers[i] : std::string_view{};
}

// All identifiers of E, in enumerator order.
template <PublishedEnum E>
std::vector<std::string> EnumIdentifiers() {
    return {TEnumInfo<E>::Identifiers.begin(), TEnumInfo<E>::Identifiers.end()};
}

// The value whose identifier is Text (exact spelling); false when there is none.
template <PublishedEnum E>
constexpr bool EnumFromIdentifier(std::string_view Text, E& Value) {
    for (std::size_t i = 0; i < TEnumInfo<E>::Identifiers.size(); ++i) {
        if (TEnumInfo<E>::Identifiers[i] == Text) {
            Value = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

}  // namespace mz
