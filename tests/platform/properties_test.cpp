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

    const TPropertyTable& PublishedProperties() const override {
        static const TPropertyTable t = [] {
            TPropertyTable t;
            using S = TSample;
            TPropertyBuilder<S>(t)
                .String("Text", [](const S& s) { return s.Text; }, [](S& s, const std::string& v) { s.Text = v; })
                .Integer("Count", [](const S& s) { return s.Count; },
                         [](S& s, std::int64_t v) { s.Count = static_cast<int>(v); }, 3)
                .Boolean("Flag", [](const S& s) { return s.Flag; }, [](S& s, bool v) { s.Flag = v; }, true)
                .Char("Sep", [](const S& s) { return s.Sep; }, [](S& s, char c) { s.Sep = c; }, ';')
                .Enum("Kind", "TKind", {"kA", "kB"}, [](const S& s) { return static_cast<int>(s.Kind); },
                      [](S& s, int v) { s.Kind = static_cast<TKind>(v); }, 0)
                .Color("Color", [](const S& s) { return s.Color; }, [](S& s, TColor c) { s.Color = c; })
                .Object("Font", "TFont", [](S& s) -> TPersistent* { return &s.Font; })
                .Strings("Lines", [](S& s) { return &s.Lines; })
                .Event("OnThing", "TNotifyEvent");
            return t;
        }();
        return t;
    }
};

} // namespace

TEST(Properties, TableKeepsDeclarationOrderWithTypesAndDefaults) {
    TSample s;
    auto list = ListProperties(s);
    std::vector<std::string> paths;
    for (const auto& l : list) paths.push_back(l.Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Text", "Count", "Flag", "Sep", "Kind", "Color", "Font", "Font.Color",
                                               "Font.Name", "Font.Size", "Font.Style", "Lines", "OnThing"}));
    EXPECT_EQ(list[1].Info->Default, "3");
    EXPECT_EQ(list[2].Info->Default, "True");
    EXPECT_EQ(list[4].Info->TypeName, "TKind");
    EXPECT_EQ(list[12].Info->Kind, TPropKind::pkEvent);
}

TEST(Properties, SetByPathConvertsEachKind) {
    TSample s;
    SetPropertyByPath(s, "text", "hello");
    SetPropertyByPath(s, "Count", "-12");
    SetPropertyByPath(s, "Flag", "false");
    SetPropertyByPath(s, "Sep", ",");
    SetPropertyByPath(s, "Kind", "KB");
    SetPropertyByPath(s, "Color", "clBlue");
    SetPropertyByPath(s, "Font.Name", "Liberation Sans");
    SetPropertyByPath(s, "Font.Style", "[fsBold,fsItalic]");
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
    SetPropertyByPath(s, "Sep", "#9");
    EXPECT_EQ(s.Sep, '\t');
}

TEST(Properties, BadNamesAndValuesAreNamedInTheError) {
    TSample s;
    struct Case { const char* path; const char* value; const char* expect; } cases[] = {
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
    for (const auto& c : cases) {
        try {
            SetPropertyByPath(s, c.path, c.value);
            ADD_FAILURE() << c.path << " accepted " << c.value;
        } catch (const EPropertyError& e) {
            EXPECT_NE(e.Message().find(c.expect), std::string::npos) << e.Message();
        }
    }
    EXPECT_THROW(AppendToListProperty(s, "Count", "x"), EPropertyError);
    EXPECT_EQ(s.Count, 3);
}
