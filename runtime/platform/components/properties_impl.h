// Template bodies of TPropertyBuilder; included by properties.h.
#pragma once

#include <algorithm>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/integers.h"

namespace mz {

namespace detail {
// Declared here because the closures below call it from template code, while its body is in
// properties.cpp. As it never returns, a closure cannot reach its setter with a value that failed
// to parse.
[[noreturn]] MZEXPORT_API void BadPropertyValue(const std::string& Name, const std::string& TypeName,
                                                const std::string& Value);
MZEXPORT_API int FindIdentifier(const std::vector<std::string>& Identifiers, const std::string& Text);
}  // namespace detail

// As in the other builder methods, the closures capture the accessors by value, since the entry
// outlives the builder call. They cast TPersistent to C without a check, so a table may only be
// used with objects of C or a class derived from it.
template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Integer(const std::string& Name, std::function<std::int64_t(const C&)> Get,
                                                  std::function<void(C&, std::int64_t)> Set,
                                                  std::optional<std::int64_t> Default) {
    TPropInfo p = Base(Name, TPropKind::pkInteger, "Integer");
    // Without a default, HasDefault stays false and Default stays empty; the two must be read
    // together.
    if (Default) {
        p.HasDefault = true;
        p.Default = IntToStr(*Default);
    }
    p.GetText = [Get](const TPersistent& o) { return IntToStr(Get(static_cast<const C&>(o))); };
    p.SetText = [Set, Name](TPersistent& o, const std::string& v) {
        // Text is parsed into 32 bits, although the accessors, and so Copy, carry 64.
        std::int32_t i;
        if (!TryStrToInt(v, i)) detail::BadPropertyValue(Name, "Integer", v);
        Set(static_cast<C&>(o), i);
    };
    p.Copy = CopyThrough(Get, Set);
    FTable.Add(std::move(p));
    return *this;
}

template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Boolean(const std::string& Name, std::function<bool(const C&)> Get,
                                                  std::function<void(C&, bool)> Set, std::optional<bool> Default) {
    TPropInfo p = Base(Name, TPropKind::pkBoolean, "Boolean");
    if (Default) {
        p.HasDefault = true;
        p.Default = BoolToText(*Default);
    }
    p.GetText = [Get](const TPersistent& o) { return BoolToText(Get(static_cast<const C&>(o))); };
    p.SetText = [Set, Name](TPersistent& o, const std::string& v) {
        bool b;
        // Parsing comes before the setter, so a refused text leaves the object unchanged.
        if (!TextToBool(v, b)) detail::BadPropertyValue(Name, "Boolean", v);
        Set(static_cast<C&>(o), b);
    };
    p.Copy = CopyThrough(Get, Set);
    FTable.Add(std::move(p));
    return *this;
}

// The text form is the character itself or "#" with its decimal code, matching CharToText.
template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Char(const std::string& Name, std::function<char(const C&)> Get,
                                               std::function<void(C&, char)> Set, std::optional<char> Default) {
    TPropInfo p = Base(Name, TPropKind::pkChar, "Char");
    if (Default) {
        p.HasDefault = true;
        p.Default = CharToText(*Default);
    }
    p.GetText = [Get](const TPersistent& o) { return CharToText(Get(static_cast<const C&>(o))); };
    p.SetText = [Set, Name](TPersistent& o, const std::string& v) {
        // One byte, or #n for a character given by its code.
        if (v.size() == 1) {
            Set(static_cast<C&>(o), v[0]);
            return;
        }
        std::int32_t code;
        // "#65" sets 'A' and "#256" is refused. A lone "#" has already been taken above as the
        // character itself. The text is not trimmed, so that a single space can be set.
        if (v.size() > 1 && v[0] == '#' && TryStrToInt(v.substr(1), code) && code >= 0 && code <= 255) {
            Set(static_cast<C&>(o), static_cast<char>(code));
            return;
        }
        detail::BadPropertyValue(Name, "Char", v);
    };
    p.Copy = CopyThrough(Get, Set);
    FTable.Add(std::move(p));
    return *this;
}

// Values are positions in Identifiers: with identifiers a, b, c the text "c" passes 2 to Set and 2
// reads back as "c". The list must therefore start at value 0 and have no gaps.
template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Enum(const std::string& Name, const std::string& TypeName,
                                               std::vector<std::string> Identifiers, std::function<int(const C&)> Get,
                                               std::function<void(C&, int)> Set, std::optional<int> Default,
                                               bool Stored) {
    TPropInfo p = Base(Name, TPropKind::pkEnum, TypeName);
    p.Identifiers = Identifiers;
    p.Stored = Stored;
    if (Default) {
        p.HasDefault = true;
        // at() throws std::out_of_range when the default has no identifier, so a mismatched table
        // fails while it is being built.
        p.Default = Identifiers.at(static_cast<std::size_t>(*Default));
    }
    p.GetText = [Get, Identifiers](const TPersistent& o) {
        int v = Get(static_cast<const C&>(o));
        // A value outside the identifiers is shown as its number instead of indexing past the
        // list; SetText matches identifiers only.
        return v >= 0 && v < static_cast<int>(Identifiers.size()) ? Identifiers[static_cast<std::size_t>(v)]
                                                                  : IntToStr(v);
    };
    p.SetText = [Set, Name, TypeName, Identifiers](TPersistent& o, const std::string& v) {
        int i = detail::FindIdentifier(Identifiers, v);
        if (i < 0) detail::BadPropertyValue(Name, TypeName, v);
        Set(static_cast<C&>(o), i);
    };
    // Copy hands over the integer itself, so even a value without an identifier reaches Dest's
    // setter, which a trip through text would not allow.
    p.Copy = CopyThrough(Get, Set);
    FTable.Add(std::move(p));
    return *this;
}

// The accessors exchange the whole set as a bit mask, with bit i standing for Identifiers[i].
// SetText thus replaces the set and does not add to it.
template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Set(const std::string& Name, const std::string& TypeName,
                                              std::vector<std::string> Identifiers,
                                              std::function<std::uint64_t(const C&)> Get,
                                              std::function<void(C&, std::uint64_t)> Setter,
                                              std::optional<std::uint64_t> Default) {
    TPropInfo p = Base(Name, TPropKind::pkSet, TypeName);
    p.Identifiers = Identifiers;
    if (Default) {
        p.HasDefault = true;
        // A default of 0 becomes "[]" with HasDefault true, which differs from having no default.
        p.Default = SetToText(*Default, Identifiers);
    }
    p.GetText = [Get, Identifiers](const TPersistent& o) {
        return SetToText(Get(static_cast<const C&>(o)), Identifiers);
    };
    p.SetText = [Setter, Name, TypeName, Identifiers](TPersistent& o, const std::string& v) {
        std::uint64_t bits;
        // TextToSet may leave a partial mask when it fails, so bits must not reach Setter in that
        // case.
        if (!TextToSet(v, Identifiers, bits)) detail::BadPropertyValue(Name, TypeName, v);
        Setter(static_cast<C&>(o), bits);
    };
    // Raw bits are copied, including those SetToText would drop for lack of an identifier.
    p.Copy = CopyThrough(Get, Setter);
    FTable.Add(std::move(p));
    return *this;
}

template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Color(const std::string& Name, std::function<TColor(const C&)> Get,
                                                std::function<void(C&, TColor)> Set, std::optional<TColor> Default) {
    TPropInfo p = Base(Name, TPropKind::pkColor, "TColor");
    if (Default) {
        p.HasDefault = true;
        p.Default = ColorToString(*Default);
    }
    // Text goes through ColorToString and StringToColor, while Copy passes the TColor value
    // directly.
    p.GetText = [Get](const TPersistent& o) { return ColorToString(Get(static_cast<const C&>(o))); };
    p.SetText = [Set, Name](TPersistent& o, const std::string& v) {
        TColor c;
        if (!StringToColor(v, c)) detail::BadPropertyValue(Name, "TColor", v);
        Set(static_cast<C&>(o), c);
    };
    p.Copy = CopyThrough(Get, Set);
    FTable.Add(std::move(p));
    return *this;
}

// Leaves GetText, SetText and Copy empty. AssignPublished relies on the missing Copy to fall
// through to GetObject and the object's own Assign, and Resolve and ListInto use GetObject to
// descend.
template <class C>
TPropertyBuilder<C>& TPropertyBuilder<C>::Object(const std::string& Name, const std::string& TypeName,
                                                 std::function<TPersistent*(C&)> Get) {
    TPropInfo p = Base(Name, TPropKind::pkObject, TypeName);
    // Yields C's own object, not a copy, so changes made through a dotted path land in it. It may
    // be null, which the callers test for.
    p.GetObject = [Get](TPersistent& o) { return Get(static_cast<C&>(o)); };
    FTable.Add(std::move(p));
    return *this;
}

}  // namespace mz
