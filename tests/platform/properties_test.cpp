/*
 * Exercises published property tables, through which objects are listed, read, set and copied by
 * property name and text value. Two sample classes show the two ways to declare a table: TSample
 * passes lambdas and spells out its enumeration names, while TTyped passes member pointers and
 * takes the names from TEnumInfo. Each class builds its table once, in a local static, and the
 * table holds accessors rather than values, so the object is handed in with each call. A dotted
 * path such as Font.Name leads through an object property into that object's own properties.
 */
#include <gtest/gtest.h>

#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/components/properties.h"

using namespace mz;

namespace {

enum class TKind { kA, kB };

class TSample : public TPersistent, public IPublished {
public:
    std::string Text = "x";
    int Count = 3;
    bool Flag = true;
    char Sep = ';';
    TKind Kind = TKind::kA;
    TColor Color = clRed;
    TFont Font;
    TStringList Lines;

    // The table is built on the first call and then shared by all objects of the class. The
    // defaults given to the builder repeat the member initialisers above, 3 for Count and ordinal
    // 0 for kA, and the two have to be changed together.
    const TPropertyTable& PublishedProperties() const override {
        static const TPropertyTable t = [] {
            TPropertyTable t;
            using S = TSample;
            // The builder fills the local table through a reference, and the order of the chained
            // calls is the order in which the properties are listed.
            TPropertyBuilder<S>(t)
                .String(
                    "Text", [](const S& s) { return s.Text; }, [](S& s, const std::string& v) { s.Text = v; })
                .Integer(
                    "Count", [](const S& s) { return s.Count; },
                    [](S& s, std::int64_t v) { s.Count = static_cast<int>(v); }, 3)
                .Boolean(
                    "Flag", [](const S& s) { return s.Flag; }, [](S& s, bool v) { s.Flag = v; }, true)
                .Char(
                    "Sep", [](const S& s) { return s.Sep; }, [](S& s, char c) { s.Sep = c; }, ';')
                .Enum(
                    "Kind", "TKind", {"kA", "kB"}, [](const S& s) { return static_cast<int>(s.Kind); },
                    [](S& s, int v) { s.Kind = static_cast<TKind>(v); }, 0)
                .Color(
                    "Color", [](const S& s) { return s.Color; }, [](S& s, TColor c) { s.Color = c; })
                .Object("Font", "TFont", [](S& s) -> TPersistent* { return &s.Font; })
                .Strings("Lines", [](S& s) { return &s.Lines; })
                .Event("OnThing", "TNotifyEvent");
            return t;
        }();
        return t;
    }
};

}  // namespace

TEST(Properties, TableKeepsDeclarationOrderWithTypesAndDefaults) {
    TSample s;
    auto list = ListProperties(s);
    std::vector<std::string> paths;
    for (const auto& l : list) paths.push_back(l.Path);
    // An object property gives its own entry first and then its nested ones, with the path as
    // prefix. Lines gives a single entry, and the event is listed although it has no accessors.
    // The fixed indexes below depend on this order.
    EXPECT_EQ(paths, (std::vector<std::string>{"Text", "Count", "Flag", "Sep", "Kind", "Color", "Font", "Font.Color",
                                               "Font.Name", "Font.Size", "Font.Style", "Lines", "OnThing"}));
    // Defaults are kept as text in the form the property is written in, so the number 3 becomes
    // "3" and true becomes "True".
    EXPECT_EQ(list[1].Info->Default, "3");
    EXPECT_EQ(list[2].Info->Default, "True");
    EXPECT_EQ(list[4].Info->TypeName, "TKind");
    EXPECT_EQ(list[12].Info->Kind, TPropKind::pkEvent);
}

TEST(Properties, SetByPathConvertsEachKind) {
    TSample s;
    // The lower-case name finds Text, and further down KB is taken for kB: neither property names
    // nor enumeration names depend on case.
    SetPropertyByPath(s, "text", "hello");
    SetPropertyByPath(s, "Count", "-12");
    SetPropertyByPath(s, "Flag", "false");
    SetPropertyByPath(s, "Sep", ",");
    SetPropertyByPath(s, "Kind", "KB");
    SetPropertyByPath(s, "Color", "clBlue");
    SetPropertyByPath(s, "Font.Name", "Liberation Sans");
    SetPropertyByPath(s, "Font.Style", "[fsBold,fsItalic]");
    // The text is added as one line as it stands; its equals sign and commas do not split it.
    AppendToListProperty(s, "Lines", "Price=#,##0.00");
    EXPECT_EQ(s.Text, "hello");
    EXPECT_EQ(s.Count, -12);
    EXPECT_FALSE(s.Flag);
    EXPECT_EQ(s.Sep, ',');
    EXPECT_EQ(s.Kind, TKind::kB);
    EXPECT_EQ(s.Color, clBlue);
    EXPECT_EQ(s.Font.Name(), "Liberation Sans");
    EXPECT_TRUE(s.Font.Style().Contains(TFontStyle::fsItalic));
    EXPECT_EQ(s.Lines[0], "Price=#,##0.00");
    EXPECT_EQ(GetPropertyByPath(s, "Font.Style"), "[fsBold,fsItalic]");
    // A number sign with a decimal code stands for a character that is awkward to type, here code
    // 9, the tab.
    SetPropertyByPath(s, "Sep", "#9");
    EXPECT_EQ(s.Sep, '\t');
}

TEST(Properties, BadNamesAndValuesAreNamedInTheError) {
    TSample s;
    struct Case {
        const char* path;
        const char* value;
        const char* expect;
    } cases[] = {
        {"Nope", "1", "unknown property Nope"},
        {"Font.Nope", "1", "unknown property Font.Nope"},
        {"Count", "ten", "invalid value 'ten' for property Count of type Integer"},
        {"Flag", "yes", "invalid value 'yes' for property Flag of type Boolean"},
        {"Sep", "ab", "invalid value 'ab' for property Sep of type Char"},
        {"Kind", "kC", "invalid value 'kC' for property Kind of type TKind"},
        {"Font.Style", "[fsBold,fsHeavy]", "invalid value '[fsBold,fsHeavy]' for property Style of type TFontStyles"},
        {"Color", "reddish", "invalid value 'reddish' for property Color of type TColor"},
        {"OnThing", "x", "cannot be set from text"},
        {"Text.Sub", "x", "has no nested properties"},
    };
    // An unknown name is reported with its full path, Font.Nope, but a bad value only with the
    // last part, Style for Font.Style. Only a part of each message is compared.
    for (const auto& c : cases) {
        try {
            SetPropertyByPath(s, c.path, c.value);
            ADD_FAILURE() << c.path << " accepted " << c.value;
        } catch (const EPropertyError& e) {
            EXPECT_NE(e.Message().find(c.expect), std::string::npos) << e.Message();
        }
    }
    EXPECT_THROW(AppendToListProperty(s, "Count", "x"), EPropertyError);
    // Neither the rejected "ten" nor the failed append has touched the value, which is still the
    // initial one.
    EXPECT_EQ(s.Count, 3);
}

// ---- tables declared from accessors and enumeration tables --------------------------------

namespace {

enum class TShade { shLight, shMedium, shDark };
enum class TEdge { edTop, edBottom };
using TEdges = TSet<TEdge>;

}  // namespace

namespace mz {
// A specialisation has to stand in the namespace of its template, so the unnamed namespace is
// closed before this and opened again after it.
template <>
struct TEnumInfo<TShade> {
    static constexpr std::string_view TypeName = "TShade";
    // The position in the array is the value of the enumerator, shDark being 2, so the names must
    // keep the order of the enumeration, and the enumeration must count up from 0 without gaps.
    static constexpr std::array<std::string_view, 3> Identifiers{"shLight", "shMedium", "shDark"};
};
template <>
struct TEnumInfo<TEdge> {
    static constexpr std::string_view TypeName = "TEdge";
    // Needed because the enumeration is also used as a set: a property holding a single value
    // reports TypeName, one holding a set reports this name.
    static constexpr std::string_view SetTypeName = "TEdges";
    static constexpr std::array<std::string_view, 2> Identifiers{"edTop", "edBottom"};
};
}  // namespace mz

namespace {

// Published through its accessors, as the library's option classes are.
class TTyped : public TPersistent, public IPublished {
public:
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& V) { FCaption = V; }
    int Width() const { return FWidth; }
    void SetWidth(int V) { FWidth = V; }
    TShade Shade() const { return FShade; }
    void SetShade(TShade V) { FShade = V; }
    TEdges Edges() const { return FEdges; }
    void SetEdges(TEdges V) { FEdges = V; }
    // The pointer refers to a member, so the object keeps ownership and callers change the font in
    // place.
    TFont* Font() { return &FFont; }
    TStringList* Lines() { return &FLines; }

    // Copying goes through the table, so a property added there is copied without a change here,
    // and a field left out of it is not.
    void Assign(const TPersistent* Source) override { AssignFromTable(*this, Source); }
    const TPropertyTable& PublishedProperties() const override {
        static const TPropertyTable t = [] {
            TPropertyTable t;
            using T = TTyped;
            TPropertyBuilder<T>(t)
                .String("Caption", &T::Caption, &T::SetCaption)
                .Integer("Width", &T::Width, &T::SetWidth, 10)
                .Enum("Shade", &T::Shade, &T::SetShade, TShade::shMedium)
                .Set("Edges", &T::Edges, &T::SetEdges, TEdges{TEdge::edTop})
                .Object("Font", "TFont", &T::Font)
                .Strings("Lines", &T::Lines);
            return t;
        }();
        return t;
    }

private:
    std::string FCaption;
    // These initial values have to agree with the defaults declared in the table.
    int FWidth = 10;
    TShade FShade = TShade::shMedium;
    TEdges FEdges{TEdge::edTop};
    TFont FFont;
    TStringList FLines;
};

}  // namespace

TEST(Properties, EnumerationsAndSetsTakeTheirNamesFromTheEnumerationsTable) {
    static_assert(EnumIdentifier(TShade::shDark) == "shDark");
    // The value 3 is one past the last name and yields an empty text instead of reading beyond the
    // array.
    static_assert(EnumIdentifier(static_cast<TShade>(3)).empty());
    TTyped t;
    const TPropertyTable& table = t.PublishedProperties();
    const TPropInfo* shade = table.Find("Shade");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->TypeName, "TShade");
    EXPECT_EQ(shade->Identifiers, (std::vector<std::string>{"shLight", "shMedium", "shDark"}));
    EXPECT_EQ(shade->Default, "shMedium");
    const TPropInfo* edges = table.Find("Edges");
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->TypeName, "TEdges");
    EXPECT_EQ(edges->Default, "[edTop]");

    SetPropertyByPath(t, "Shade", "shdark");
    SetPropertyByPath(t, "Edges", "[edBottom]");
    SetPropertyByPath(t, "Width", "42");
    EXPECT_EQ(t.Shade(), TShade::shDark);
    EXPECT_EQ(t.Edges(), TEdges{TEdge::edBottom});
    EXPECT_EQ(t.Width(), 42);
    EXPECT_EQ(GetPropertyByPath(t, "Shade"), "shDark");
    try {
        SetPropertyByPath(t, "Shade", "shPale");
        ADD_FAILURE() << "shPale accepted";
    } catch (const EPropertyError& e) {
        EXPECT_NE(e.Message().find("invalid value 'shPale' for property Shade of type TShade"), std::string::npos)
            << e.Message();
    }
    // The refused shPale leaves the value set before it in place.
    EXPECT_EQ(t.Shade(), TShade::shDark);

    TShade s = TShade::shLight;
    EXPECT_TRUE(EnumFromIdentifier("shDark", s));
    EXPECT_EQ(s, TShade::shDark);
    // The prefix is part of the name. On failure the output argument keeps its value, as the next
    // line shows.
    EXPECT_FALSE(EnumFromIdentifier("dark", s));
    EXPECT_EQ(s, TShade::shDark);
}

TEST(Properties, AssignFromTheTableCopiesEveryPropertyAndIgnoresOtherSources) {
    TTyped from;
    from.SetCaption("Orders");
    from.SetWidth(7);
    from.SetShade(TShade::shDark);
    from.SetEdges(TEdges{TEdge::edTop, TEdge::edBottom});
    from.Font()->SetName("Liberation Serif");
    from.Font()->SetSize(14);
    from.Lines()->Add("a=1");
    from.Lines()->Add("b=2");

    TTyped to;
    // This line must be gone after the assignment. If the lists were merged, the count checked
    // below would be 3 and not 2.
    to.Lines()->Add("old");
    to.Assign(&from);
    auto a = ListProperties(from), b = ListProperties(to);
    // The loop uses one index for both lists, so a difference in length has to stop the test
    // first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].Value, b[i].Value) << a[i].Path;
    // The copy holds its own objects: changing the source afterwards leaves it alone.
    from.Font()->SetSize(20);
    from.Lines()->Add("c=3");
    EXPECT_EQ(to.Font()->Size(), 14);
    EXPECT_EQ(to.Lines()->Count(), 2);

    // Any other source, nil and the object itself change nothing.
    TSample other;
    // TSample also has properties called Font and Lines, but equal names are not enough: a source
    // of another class is ignored as a whole.
    to.Assign(&other);
    to.Assign(nullptr);
    // Copying a list onto itself could clear it before it is read, so the line count below guards
    // this case too.
    to.Assign(&to);
    EXPECT_EQ(to.Caption(), "Orders");
    EXPECT_EQ(to.Shade(), TShade::shDark);
    EXPECT_EQ(to.Lines()->Count(), 2);
}
