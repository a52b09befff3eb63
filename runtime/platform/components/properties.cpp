/*
 * Turns property tables into the operations that work on live objects: copying, reading, setting
 * and listing published properties by name. The path functions first let Resolve walk from the
 * root object through nested tables, which yields both the table entry and the object holding that
 * property; the entry's closures are then called on that holder. Scalars go through GetText and
 * SetText, while lists and nested objects are reached through GetObject. The text converters here
 * also serve the closures built by TPropertyBuilder, so what they write and what they accept must
 * stay in step.
 */
#include "mzexport/platform/components/properties.h"

#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace detail {

void BadPropertyValue(const std::string& Name, const std::string& TypeName, const std::string& Value) {
    throw EPropertyError("invalid value '" + Value + "' for property " + Name + " of type " + TypeName);
}

// The returned position doubles as the enumeration value or the set's bit number, so the order of
// Identifiers is significant. With duplicates the first match wins; -1 means no match.
int FindIdentifier(const std::vector<std::string>& Identifiers, const std::string& Text) {
    std::string t = Trim(Text);
    for (std::size_t i = 0; i < Identifiers.size(); ++i)
        if (SameText(Identifiers[i], t)) return static_cast<int>(i);
    return -1;
}

}  // namespace detail

// The pointer leads into FProps, so a later Add or Append on this table can invalidate it.
const TPropInfo* TPropertyTable::Find(const std::string& Name) const {
    for (const auto& p : FProps)
        if (SameText(p.Name, Name)) return &p;
    return nullptr;
}

void TPropertyTable::Append(const TPropertyTable& Other) {
    for (const auto& p : Other.FProps) FProps.push_back(p);
}

const TPropertyTable& PublishedPropertiesOf(const TPersistent& Obj) {
    // Static, because the caller receives a reference that must outlive this call.
    static const TPropertyTable empty;
    if (auto* p = dynamic_cast<const IPublished*>(&Obj)) return p->PublishedProperties();
    return empty;
}

void AssignPublished(const TPropertyTable& Table, TPersistent& Dest, const TPersistent& Source) {
    // An entry with neither Copy nor GetObject, as the builder makes for events and component
    // references, is passed over, so Dest keeps its own.
    for (const TPropInfo& p : Table.Properties()) {
        if (p.Copy) {
            p.Copy(Dest, Source);
        } else if (p.GetObject) {
            // The source's own object is only read: its Assign takes it as const.
            TPersistent* to = p.GetObject(Dest);
            const TPersistent* from = p.GetObject(const_cast<TPersistent&>(Source));
            // If either side has no object, Dest's property stays as it was.
            if (to && from) to->Assign(from);
        }
    }
}

std::string BoolToText(bool B) { return B ? "True" : "False"; }

// B is written only on success; on false it keeps its old value.
bool TextToBool(const std::string& S, bool& B) {
    std::string t = Trim(S);
    if (SameText(t, "true")) {
        B = true;
        return true;
    }
    if (SameText(t, "false")) {
        B = false;
        return true;
    }
    return false;
}

std::string CharToText(char C) {
    // Plain char may be signed: without this cast byte 233 could come out as -23.
    unsigned char u = static_cast<unsigned char>(C);
    // Control and non-ASCII bytes become their decimal code, so a tab gives "#9", a form the
    // SetText of Char reads back.
    if (u < 32 || u == 127 || u >= 128) return Prefixed("#", std::to_string(u));
    return std::string(1, C);
}

std::string ComponentText(const TComponent* C) {
    if (!C) return {};
    return C->Name().empty() ? std::string("(assigned)") : C->Name();
}

std::string SetToText(std::uint64_t Bits, const std::vector<std::string>& Identifiers) {
    std::string s = "[";
    bool first = true;
    for (std::size_t i = 0; i < Identifiers.size(); ++i) {
        // Element i owns bit i, so Bits 5 with identifiers a, b, c gives "[a,c]". A bit beyond the
        // last identifier leaves no trace in the text, and the shift allows at most 64
        // identifiers.
        if (Bits & (std::uint64_t{1} << i)) {
            if (!first) s += ",";
            s += Identifiers[i];
            first = false;
        }
    }
    return s + "]";
}

// The reverse of SetToText: with identifiers a, b, c both "[a,c]" and "a, c" give 5. The brackets
// are optional, and an empty text or "[]" is the empty set. Bits is cleared and filled along the
// way, so after a false result it may hold part of the set.
bool TextToSet(const std::string& S, const std::vector<std::string>& Identifiers, std::uint64_t& Bits) {
    std::string t = Trim(S);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
    Bits = 0;
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t comma = t.find(',', start);
        std::string item =
            Trim(std::string_view(t).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) {
            int i = detail::FindIdentifier(Identifiers, item);
            if (i < 0) return false;
            // OR makes a repeated element harmless.
            Bits |= std::uint64_t{1} << i;
        } else if (comma != std::string::npos) {
            return false;  // an empty element between commas
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

namespace {

// Walks the dotted path to the object that holds the last name; returns its entry.
const TPropInfo& Resolve(TPersistent& Root, const std::string& Path, TPersistent*& Holder) {
    // For "TxtOptions.Spacing" the first round finds TxtOptions and moves Holder to that object;
    // the second finds Spacing in its table and returns, leaving Holder on the object the entry's
    // accessors must be called with.
    Holder = &Root;
    std::size_t start = 0;
    std::string walked;
    while (true) {
        std::size_t dot = Path.find('.', start);
        std::string name = Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Keeps the path up to the current name for the messages: if B is unknown in "A.B.C", the
        // error names "A.B".
        walked += (walked.empty() ? "" : ".") + name;
        const TPropInfo* info = PublishedPropertiesOf(*Holder).Find(name);
        if (!info) throw EPropertyError("unknown property " + walked);
        // The last name is returned whatever its kind; callers decide which kinds they accept.
        if (dot == std::string::npos) return *info;
        if (info->Kind != TPropKind::pkObject || !info->GetObject)
            throw EPropertyError("property " + walked + " has no nested properties");
        Holder = info->GetObject(*Holder);
        if (!Holder) throw EPropertyError("property " + walked + " is not assigned");
        start = dot + 1;
    }
}

}  // namespace

void SetPropertyByPath(TPersistent& Root, const std::string& Path, const std::string& Value) {
    TPersistent* holder;
    const TPropInfo& info = Resolve(Root, Path, holder);
    switch (info.Kind) {
        case TPropKind::pkStrings: {
            // A whole list: lines separated by CR LF, LF or "\n" escapes are not used here.
            auto* list = dynamic_cast<TStrings*>(info.GetObject(*holder));
            if (!list) throw EPropertyError("property " + Path + " is not assigned");
            // Replaces the list's whole contents, unlike AppendToListProperty, which adds one
            // line.
            list->SetText(Value);
            return;
        }
        case TPropKind::pkObject:
            throw EPropertyError("property " + Path + " is an object; set its properties with " + Path + ".NAME");
        case TPropKind::pkEvent:
        case TPropKind::pkComponent:
            throw EPropertyError("property " + Path + " of type " + info.TypeName + " cannot be set from text");
        default:
            if (!info.SetText) throw EPropertyError("property " + Path + " is read-only");
            // The closure validates the text and raises EPropertyError itself when it does not
            // fit.
            info.SetText(*holder, Value);
    }
}

void AppendToListProperty(TPersistent& Root, const std::string& Path, const std::string& Line) {
    TPersistent* holder;
    const TPropInfo& info = Resolve(Root, Path, holder);
    if (info.Kind != TPropKind::pkStrings)
        throw EPropertyError("property " + Path + " is not a string list (type " + info.TypeName + ")");
    auto* list = dynamic_cast<TStrings*>(info.GetObject(*holder));
    if (!list) throw EPropertyError("property " + Path + " is not assigned");
    list->Add(Line);
}

std::string GetPropertyByPath(TPersistent& Root, const std::string& Path) {
    TPersistent* holder;
    const TPropInfo& info = Resolve(Root, Path, holder);
    if (info.Kind == TPropKind::pkStrings) {
        auto* list = dynamic_cast<TStrings*>(info.GetObject(*holder));
        return list ? list->Text() : std::string();
    }
    // Nested objects and events have no GetText, so they read as an empty string rather than an
    // error.
    if (!info.GetText) return {};
    return info.GetText(*holder);
}

namespace {

// Works depth first: an entry is pushed before its children, whose Prefix grows by its name and a
// dot. Objects must not lead back to themselves, or the recursion would not end. Info points into
// the class's table, which therefore has to outlive the listing.
void ListInto(TPersistent& Obj, const std::string& Prefix, std::vector<TPropertyListing>& Out) {
    for (const auto& p : PublishedPropertiesOf(Obj).Properties()) {
        TPropertyListing l{Prefix + p.Name, &p, {}};
        if (p.GetText) l.Value = p.GetText(Obj);
        if (p.Kind == TPropKind::pkStrings) {
            if (auto* list = dynamic_cast<TStrings*>(p.GetObject(Obj))) {
                // The separator goes before every line but the first, so lines a and b give "a|b".
                for (int i = 0; i < list->Count(); ++i) l.Value += (i ? "|" : "") + (*list)[i];
            }
        }
        Out.push_back(l);
        if (p.Kind == TPropKind::pkObject && p.GetObject) {
            // An unassigned nested object is still listed itself, just without children.
            if (TPersistent* child = p.GetObject(Obj)) ListInto(*child, Prefix + p.Name + ".", Out);
        }
    }
}

}  // namespace

std::vector<TPropertyListing> ListProperties(TPersistent& Root) {
    std::vector<TPropertyListing> out;
    ListInto(Root, "", out);
    return out;
}

}  // namespace mz
