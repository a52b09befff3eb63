// Published properties: each class's table lists its published properties, those of its
// base class first, with their type, default, access to the value as text and a typed
// copy. A table is declared once per class from its accessors (TPropertyBuilder);
// mzexport's --set and --list-properties, the dialog and the option classes' Assign
// (AssignFromTable) all go through these tables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/colors.h"
#include "mzexport/platform/components/component.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/components/properties_fwd.h"
#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/errors/exceptions.h"

namespace mz {

enum class TPropKind {
    pkString,
    pkInteger,
    pkBoolean,
    pkChar,
    pkEnum,
    pkSet,
    pkColor,
    pkObject,   // a nested persistent object with its own table
    pkStrings,  // a string list
    pkEvent,
    pkComponent,  // a reference to another component (Dataset)
};

// An unknown property, or a value that does not fit its type. The message names it.
class MZEXPORT_API EPropertyError : public Exception {
public:
    using Exception::Exception;
};

struct MZEXPORT_API TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::pkString;
    std::string TypeName;  // "string", "Integer", "Boolean", "Char", "TASCIIExportType" ...
    bool HasDefault = false;
    std::string Default;                   // the declared default as text, when HasDefault
    bool Stored = true;                    // whether the value is stored with the form
    std::vector<std::string> Identifiers;  // enumeration values, or the set's element values

    // Scalar kinds: the value as text, and setting it from text (validated).
    std::function<std::string(const TPersistent&)> GetText;
    std::function<void(TPersistent&, const std::string&)> SetText;
    // pkObject and pkStrings: the owned object.
    std::function<TPersistent*(TPersistent&)> GetObject;
    // pkComponent: the referenced component, and setting it (nullptr clears it). The
    // setter raises EPropertyError for a component of the wrong class.
    std::function<TComponent*(const TPersistent&)> GetComponent;
    std::function<void(TPersistent&, TComponent*)> SetComponent;
    // Scalar kinds that can be set: copies the value from Source to Dest (two objects of
    // the table's class) through the accessors, without going through text.
    std::function<void(TPersistent& Dest, const TPersistent& Source)> Copy;
};

class MZEXPORT_API TPropertyTable {
public:
    const std::vector<TPropInfo>& Properties() const { return FProps; }
    // Case-insensitive lookup by name; nullptr when absent.
    const TPropInfo* Find(const std::string& Name) const;
    void Add(TPropInfo Info) { FProps.push_back(std::move(Info)); }
    void Append(const TPropertyTable& Other);

private:
    std::vector<TPropInfo> FProps;
};

// The table of a persistent object, or an empty one when it publishes nothing.
MZEXPORT_API const TPropertyTable& PublishedPropertiesOf(const TPersistent& Obj);

// Value text of each scalar kind.
MZEXPORT_API std::string BoolToText(bool B);                  // "True" / "False"
MZEXPORT_API bool TextToBool(const std::string& S, bool& B);  // true/false, any case
MZEXPORT_API std::string CharToText(char C);
MZEXPORT_API std::string ComponentText(const TComponent* C);  // name, "(assigned)", or "" for none
MZEXPORT_API std::string SetToText(std::uint64_t Bits, const std::vector<std::string>& Identifiers);  // "[a,b]"
MZEXPORT_API bool TextToSet(const std::string& S, const std::vector<std::string>& Identifiers, std::uint64_t& Bits);

// Resolves a dotted path ("TxtOptions.Spacing", "HTMLOptions.TextFont.Name") and sets
// the scalar property from text. Raises EPropertyError naming the property.
MZEXPORT_API void SetPropertyByPath(TPersistent& Root, const std::string& Path, const std::string& Value);
// Appends a line to the string-list property at Path.
MZEXPORT_API void AppendToListProperty(TPersistent& Root, const std::string& Path, const std::string& Line);
// Reads a scalar property (or a list as its lines joined with CR LF) as text.
MZEXPORT_API std::string GetPropertyByPath(TPersistent& Root, const std::string& Path);

struct MZEXPORT_API TPropertyListing {
    std::string Path;  // dotted path
    const TPropInfo* Info;
    std::string Value;  // current value as text (lists: their lines joined by "|"), "" for events
};
// Every published property, nested objects expanded after their own entry.
MZEXPORT_API std::vector<TPropertyListing> ListProperties(TPersistent& Root);

// Copies every property of Table from Source to Dest, in the table's order: scalar values
// through their setters, nested objects and string lists by their own Assign. Both must
// be objects of the table's class (or derived from it).
MZEXPORT_API void AssignPublished(const TPropertyTable& Table, TPersistent& Dest, const TPersistent& Source);

// The Assign of an option class whose published properties are all it copies: from
// another C (or an object derived from C), through C's own table. Any other source, nil
// and Dest itself are ignored without error.
template <class C>
void AssignFromTable(C& Dest, const TPersistent* Source) {
    auto* from = dynamic_cast<const C*>(Source);
    if (!from || from == &Dest) return;
    AssignPublished(Dest.C::PublishedProperties(), Dest, *from);
}

// Builds the table of a class C from typed accessors.
template <class C>
class TPropertyBuilder {
public:
    explicit TPropertyBuilder(TPropertyTable& Table) : FTable(Table) {}

    TPropertyBuilder& String(const std::string& Name, std::function<std::string(const C&)> Get,
                             std::function<void(C&, const std::string&)> Set, bool Stored = true) {
        TPropInfo p = Base(Name, TPropKind::pkString, "string");
        p.Stored = Stored;
        p.GetText = [Get](const TPersistent& o) { return Get(static_cast<const C&>(o)); };
        p.SetText = [Set](TPersistent& o, const std::string& v) { Set(static_cast<C&>(o), v); };
        p.Copy = CopyThrough(Get, Set);
        FTable.Add(std::move(p));
        return *this;
    }
    TPropertyBuilder& Integer(const std::string& Name, std::function<std::int64_t(const C&)> Get,
                              std::function<void(C&, std::int64_t)> Set,
                              std::optional<std::int64_t> Default = std::nullopt);
    TPropertyBuilder& Boolean(const std::string& Name, std::function<bool(const C&)> Get,
                              std::function<void(C&, bool)> Set, std::optional<bool> Default = std::nullopt);
    TPropertyBuilder& Char(const std::string& Name, std::function<char(const C&)> Get,
                           std::function<void(C&, char)> Set, std::optional<char> Default = std::nullopt);
    TPropertyBuilder& Enum(const std::string& Name, const std::string& TypeName, std::vector<std::string> Identifiers,
                           std::function<int(const C&)> Get, std::function<void(C&, int)> Set,
                           std::optional<int> Default = std::nullopt, bool Stored = true);
    TPropertyBuilder& Set(const std::string& Name, const std::string& TypeName, std::vector<std::string> Identifiers,
                          std::function<std::uint64_t(const C&)> Get, std::function<void(C&, std::uint64_t)> Set,
                          std::optional<std::uint64_t> Default = std::nullopt);
    TPropertyBuilder& Color(const std::string& Name, std::function<TColor(const C&)> Get,
                            std::function<void(C&, TColor)> Set, std::optional<TColor> Default = std::nullopt);
    // A nested persistent object or a string list that C owns.
    TPropertyBuilder& Object(const std::string& Name, const std::string& TypeName, std::function<TPersistent*(C&)> Get);
    TPropertyBuilder& Strings(const std::string& Name, std::function<TStrings*(C&)> Get) {
        TPropInfo p = Base(Name, TPropKind::pkStrings, "TStrings");
        p.GetObject = [Get](TPersistent& o) -> TPersistent* { return Get(static_cast<C&>(o)); };
        FTable.Add(std::move(p));
        return *this;
    }
    // A reference to another component (not owned); its text is the component's name,
    // "(assigned)" for one without a name, empty for none. It cannot be set from text; a
    // form names the component, which is looked up and passed to SetComponent (a
    // component of another class than T is refused).
    template <class T>
    TPropertyBuilder& Component(const std::string& Name, const std::string& TypeName, std::function<T*(const C&)> Get,
                                std::function<void(C&, T*)> Set) {
        TPropInfo p = Base(Name, TPropKind::pkComponent, TypeName);
        p.GetText = [Get](const TPersistent& o) { return ComponentText(Get(static_cast<const C&>(o))); };
        p.GetComponent = [Get](const TPersistent& o) -> TComponent* { return Get(static_cast<const C&>(o)); };
        p.SetComponent = [Set, Name, TypeName](TPersistent& o, TComponent* v) {
            T* t = dynamic_cast<T*>(v);
            if (v && !t)
                throw EPropertyError("component " + ComponentText(v) + " is not a " + TypeName + " (property " + Name +
                                     ")");
            Set(static_cast<C&>(o), t);
        };
        FTable.Add(std::move(p));
        return *this;
    }
    TPropertyBuilder& Event(const std::string& Name, const std::string& TypeName) {
        FTable.Add(Base(Name, TPropKind::pkEvent, TypeName));
        return *this;
    }

    // An enumeration with its own table of identifiers (TEnumInfo, enuminfo.h), which
    // gives the type name and the identifiers. Get and Set are C's accessors (member
    // function pointers or callables): Enum("SQLDialect", &S::SQLDialect, &S::SetSQLDialect).
    template <class Getter, class Setter, class E = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>>
    requires PublishedEnum<E> TPropertyBuilder& Enum(const std::string& Name, Getter Get, Setter Put,
                                                     std::optional<std::type_identity_t<E>> Default = std::nullopt,
                                                     bool Stored = true) {
        return Enum(
            Name, std::string(EnumTypeName<E>()), EnumIdentifiers<E>(),
            [Get](const C& c) { return static_cast<int>(std::invoke(Get, c)); },
            [Put](C& c, int v) { std::invoke(Put, c, static_cast<E>(v)); },
            Default ? std::optional<int>(static_cast<int>(*Default)) : std::nullopt, Stored);
    }
    // A set of such an enumeration's values (TSet<E>); its type name is the enumeration's
    // SetTypeName.
    template <class Getter, class Setter, class S = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>>
    requires PublishedEnum<typename S::Element> TPropertyBuilder& Set(
        const std::string& Name, Getter Get, Setter Put,
        std::optional<std::type_identity_t<S>> Default = std::nullopt) {
        using E = typename S::Element;
        return Set(
            Name, std::string(SetTypeName<E>()), EnumIdentifiers<E>(),
            [Get](const C& c) { return std::invoke(Get, c).Bits(); },
            [Put](C& c, std::uint64_t b) { std::invoke(Put, c, S::FromBits(b)); },
            Default ? std::optional<std::uint64_t>(Default->Bits()) : std::nullopt);
    }

private:
    // The Copy of a scalar property: Set(Dest, Get(Source)).
    template <class G, class S>
    static std::function<void(TPersistent&, const TPersistent&)> CopyThrough(G Get, S Set) {
        return [Get, Set](TPersistent& Dest, const TPersistent& Source) {
            Set(static_cast<C&>(Dest), Get(static_cast<const C&>(Source)));
        };
    }
    static TPropInfo Base(const std::string& Name, TPropKind Kind, const std::string& TypeName) {
        TPropInfo p;
        p.Name = Name;
        p.Kind = Kind;
        p.TypeName = TypeName;
        return p;
    }
    TPropertyTable& FTable;
};

}  // namespace mz

#include "mzexport/platform/components/properties_impl.h"
