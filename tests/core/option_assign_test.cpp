// Assign of the option classes whose published properties are all that Assign copies: a
// source with every property changed (nested fonts and lists included) gives a copy
// whose every property reads back the same, through the same tables as --set uses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "mzexport/core/valueformats.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/formats/xmlexport.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/rtf/rtfexport.h"
#include "mzexport/text/asciiexport.h"

using namespace mz;

namespace {

// A value of the property's type that differs from Current.
std::string OtherValue(const TPropInfo& Info, const std::string& Current) {
    // Works on the text form of a value, the same form SetPropertyByPath takes. Integers grow by 3
    // ("7" gives "10"), an enum moves to its next identifier and wraps from the last to the first,
    // and a set toggles between empty and its first member. Kinds without a case come back
    // unchanged, so a new kind needs one here or the "was not changed" check fails.
    switch (Info.Kind) {
        case TPropKind::pkString:
            return Current + "-changed";
        case TPropKind::pkInteger:
            return std::to_string(std::stoi(Current) + 3);
        case TPropKind::pkBoolean:
            return Current == "True" ? "False" : "True";
        case TPropKind::pkChar:
            return Current == "#" ? "%" : "#";
        case TPropKind::pkColor:
            return Current == "clLime" ? "clNavy" : "clLime";
        case TPropKind::pkEnum: {
            for (std::size_t i = 0; i < Info.Identifiers.size(); ++i)
                if (Info.Identifiers[i] == Current) return Info.Identifiers[(i + 1) % Info.Identifiers.size()];
            return Info.Identifiers.front();
        }
        case TPropKind::pkSet:
            return Current == "[]" ? "[" + Info.Identifiers.front() + "]" : "[]";
        default:
            return Current;
    }
}

// One test parameter: a class name for reports and a factory, so that the test can build
// independent source and target objects of a type it knows just as TPersistent.
struct TOptionClass {
    const char* Name;
    std::function<std::unique_ptr<TPersistent>()> Make;
    // GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
    // struct.
    friend void PrintTo(const TOptionClass& C, std::ostream* Out) { *Out << C.Name; }
};

class OptionAssign : public ::testing::TestWithParam<TOptionClass> {};

TEST_P(OptionAssign, CopiesEveryPublishedPropertyAndIgnoresOtherSources) {
    auto from = GetParam().Make();
    auto to = GetParam().Make();
    const auto fresh = ListProperties(*to);
    for (const auto& p : ListProperties(*from)) {
        // A string list is extended by a line that holds its own path, so two lists mixed up by
        // Assign would differ.
        if (p.Info->Kind == TPropKind::pkStrings)
            AppendToListProperty(*from, p.Path, "line=" + p.Path);
        else if (p.Info->SetText)
            SetPropertyByPath(*from, p.Path, OtherValue(*p.Info, p.Value));
    }
    const auto changed = ListProperties(*from);
    ASSERT_EQ(changed.size(), fresh.size());
    for (std::size_t i = 0; i < changed.size(); ++i) {
        // Proves that the source really differs from a new object; otherwise the last comparison
        // would pass even if Assign copied nothing. Object and event rows are skipped because the
        // loop above gives them no new value.
        if (changed[i].Info->Kind != TPropKind::pkObject && changed[i].Info->Kind != TPropKind::pkEvent) {
            EXPECT_NE(changed[i].Value, fresh[i].Value) << changed[i].Path << " was not changed";
        }
    }

    // For the TFont parameter this source does have the right class, but it is a default font, so
    // the value compared below is still the fresh one.
    TFont notAnOption;
    to->Assign(&notAnOption);
    to->Assign(nullptr);
    EXPECT_EQ(ListProperties(*to)[0].Value, fresh[0].Value);

    // Comes after the ignored sources, so it also shows that they left the target able to take a
    // real copy.
    to->Assign(from.get());
    const auto copied = ListProperties(*to);
    ASSERT_EQ(copied.size(), changed.size());
    for (std::size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i].Value, changed[i].Value) << copied[i].Path;
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionAssign,
    ::testing::Values(TOptionClass{"TTxtOptions", [] { return std::make_unique<TTxtOptions>(); }},
                      TOptionClass{"TXMLOptions", [] { return std::make_unique<TXMLOptions>(); }},
                      TOptionClass{"TLaTeXOptions", [] { return std::make_unique<TLaTeXOptions>(); }},
                      TOptionClass{"TRTFOptions", [] { return std::make_unique<TRTFOptions>(); }},
                      TOptionClass{"TTableOptions", [] { return std::make_unique<TTableOptions>(); }},
                      TOptionClass{"THTMLOptions", [] { return std::make_unique<THTMLOptions>(); }},
                      TOptionClass{"TMzFormats", [] { return std::make_unique<TMzFormats>(); }},
                      TOptionClass{"TFont", [] { return std::make_unique<TFont>(); }}),
    [](const ::testing::TestParamInfo<TOptionClass>& I) { return std::string(I.param.Name); });

}  // namespace
