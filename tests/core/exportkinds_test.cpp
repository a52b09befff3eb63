// The registry of export kinds: the library's kinds as the dialog and the tool see them,
// ownership of the components it creates, lookups by extension and the nearest name.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mzexport/core/exportkinds.h"
#include "mzexport/excel/excelexport.h"
#include "mzexport/excel/xlsxexport.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/formats/jsonexport.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/formats/markdownexport.h"
#include "mzexport/formats/sqlexport.h"
#include "mzexport/formats/xmlexport.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/rtf/rtfexport.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"

using namespace mz;

namespace {

// The template arguments let each row below store a plain function pointer that tests for its
// class. A descendant of the class passes too.
template <class T>
bool Is(TMzExport* E) {
    return dynamic_cast<T*>(E) != nullptr;
}

// The dialog's list of kinds: ordinal = position, item text, save filter, default
// extension, the component and the ExportType that selects the kind.
struct KindRow {
    const char* Name;
    const char* ItemText;
    const char* Filter;
    const char* Extension;
    const char* ClassName;
    // Empty for kinds whose component has no such property to set; the test then skips reading it.
    const char* ExportType;
    bool (*IsClass)(TMzExport*);
};
// A row's position is compared with the kind's AllowedExport, so moving a row or adding one in the
// middle shifts the ordinals expected of all rows after it.
const KindRow DialogKinds[] = {
    {"xls", "MS Excel", "Microsoft Excel files (*.xls)|*.xls", ".xls", "TMzExcelExport", "", Is<TMzExcelExport>},
    {"doc", "MS Word", "Microsoft Word files (*.doc)|*.doc", ".doc", "TMzRTFExport", "", Is<TMzRTFExport>},
    {"rtf", "RTF", "RTF files (*.rtf)|*.rtf", ".rtf", "TMzRTFExport", "", Is<TMzRTFExport>},
    {"html", "HTML", "HTML files (*.html, *.htm)|*.html;*.htm", ".html", "TMzHTMLExport", "", Is<TMzHTMLExport>},
    {"txt", "Text file", "Text files (*.txt)|*.txt", ".txt", "TMzASCIIExport", "etTxt", Is<TMzASCIIExport>},
    {"xml", "XML", "XML files (*.xml)|*.xml", ".xml", "TMzXMLExport", "", Is<TMzXMLExport>},
    {"dbf", "DBF", "DBF files (*.dbf)|*.dbf", ".dbf", "TMzDBFExport", "", Is<TMzDBFExport>},
    {"csv", "CSV file", "CSV files (*.csv)|*.csv", ".csv", "TMzASCIIExport", "etCSV", Is<TMzASCIIExport>},
    {"dif", "DIFF file", "DIF files (*.dif)|*.dif", ".dif", "TMzASCIIExport", "etDIF", Is<TMzASCIIExport>},
    {"slk", "SYLK file", "SYLK files (*.slk)|*.slk", ".slk", "TMzASCIIExport", "etSYLK", Is<TMzASCIIExport>},
    {"tex", "LaTeX", "LaTeX files (*.tex)|*.tex", ".tex", "TMzLaTeXExport", "", Is<TMzLaTeXExport>},
    {"sql", "SQL", "SQL files (*.sql)|*.sql", ".sql", "TMzSQLExport", "", Is<TMzSQLExport>},
    {"clipboard", "Windows Clipboard", "", "", "TMzClipboardExport", "", Is<TMzClipboardExport>},
    {"xlsx", "MS Excel (xlsx)", "Microsoft Excel workbooks (*.xlsx)|*.xlsx", ".xlsx", "TMzXLSXExport", "",
     Is<TMzXLSXExport>},
    {"json", "JSON", "JSON files (*.json)|*.json", ".json", "TMzJSONExport", "", Is<TMzJSONExport>},
    {"md", "Markdown", "Markdown files (*.md, *.markdown)|*.md;*.markdown", ".md", "TMzMarkdownExport", "",
     Is<TMzMarkdownExport>},
};
// Records the components that tell it they are going away.
class TWatcher : public TComponent {
public:
    // By the time a test reads these pointers the components are gone: compare the addresses, but
    // do not follow them.
    std::vector<TComponent*> Removed;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        if (Operation == TOperation::opRemove) Removed.push_back(AComponent);
        // The base class is still called, so that its own bookkeeping of linked components goes
        // on.
        TComponent::Notification(AComponent, Operation);
    }
};

// Builds a kind for the registry tests, where the component behind it does not matter. An Ordinal
// of -1 puts it outside the dialog. The first extension is the main one and the rest are extras.
TExportKind Kind(std::string Name, int Ordinal, std::vector<std::string> Extensions = {}) {
    TExportKind k = ExportKindOf<TMzASCIIExport>({.Name = std::move(Name), .ClassName = "TMzASCIIExport"});
    k.AllowedExport = Ordinal;
    // An empty list has no front element, and begin() + 1 would lie beyond its end.
    if (!Extensions.empty()) {
        k.Extension = Extensions.front();
        k.ExtraExtensions.assign(Extensions.begin() + 1, Extensions.end());
    }
    return k;
}

std::vector<std::string> Names(const std::vector<const TExportKind*>& Kinds) {
    std::vector<std::string> names;
    for (const TExportKind* k : Kinds) names.push_back(k->Name);
    return names;
}

}  // namespace

TEST(ExportKinds, TheLibraryHasTheDialogsKindsInOrdinalOrder) {
    const auto& kinds = ExportKinds();
    // Has to stop the test: the loop takes its bound from the library's list and would read past
    // the end of DialogKinds if that were longer.
    ASSERT_EQ(kinds.size(), std::size(DialogKinds));
    for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
        const KindRow& row = DialogKinds[i];
        SCOPED_TRACE(row.Name);
        const TExportKind* k = kinds[static_cast<std::size_t>(i)];
        EXPECT_EQ(k->Name, row.Name);
        EXPECT_EQ(k->AllowedExport, i);
        // Compares addresses: the lookups by ordinal and by name must hand out the very object in
        // the list, not an equal copy.
        EXPECT_EQ(FindExportKindByAllowedExport(i), k);
        EXPECT_EQ(FindExportKind(row.Name), k);
        EXPECT_EQ(k->ItemText, row.ItemText);
        EXPECT_EQ(k->Filter, row.Filter);
        EXPECT_EQ(k->Extension, row.Extension);
        EXPECT_EQ(k->ClassName, row.ClassName);
        EXPECT_EQ(k->ExportType, row.ExportType);
        // The component is of the named class and set up for the kind.
        auto e = k->MakeUnique();
        EXPECT_TRUE(row.IsClass(e.get()));
        // Tests the first character, which is the terminating zero of an empty string.
        if (*row.ExportType) {
            EXPECT_EQ(GetPropertyByPath(*e, "ExportType"), row.ExportType);
        }
    }
    // The sixteen kinds have the ordinals 0 to 15, so 16 is the first one past the end. The -1
    // below marks kinds outside the dialog and must not find one.
    EXPECT_EQ(FindExportKindByAllowedExport(16), nullptr);
    EXPECT_EQ(FindExportKindByAllowedExport(-1), nullptr);
    EXPECT_EQ(FindExportKind("CSV"), nullptr);  // command-line names are exact
}

// The pattern part of each filter is rebuilt from the kind's extensions: html has .html and .htm,
// which gives "*.html;*.htm". A kind without extensions, such as the clipboard, must have no
// filter and need no file.
TEST(ExportKinds, FiltersOfferExactlyTheKindsExtensions) {
    for (const TExportKind* k : ExportKinds()) {
        SCOPED_TRACE(k->Name);
        std::string patterns;
        for (const std::string& e : k->Extensions()) patterns += (patterns.empty() ? "*" : ";*") + e;
        if (patterns.empty()) {
            EXPECT_TRUE(k->Filter.empty());
            EXPECT_FALSE(k->NeedsFile);
            continue;
        }
        auto bar = k->Filter.find('|');
        ASSERT_NE(bar, std::string::npos) << k->Filter;
        EXPECT_EQ(k->Filter.substr(bar + 1), patterns);
        // The label in front of the bar has to name the main extension first, right after the
        // bracket.
        EXPECT_NE(k->Filter.find("(*" + k->Extension), std::string::npos) << k->Filter;
        // Every extension of the library's kinds belongs to that kind alone.
        for (const std::string& e : k->Extensions()) EXPECT_EQ(FindExportKindByExtension(e), k) << e;
    }
}

// Only whole extensions count: ".cs" and ".csvx" miss csv on either side. "" and "." must find
// nothing, although the clipboard kind has an empty extension.
TEST(ExportKinds, ExtensionLookupIgnoresCaseAndTheDot) {
    struct Case {
        const char* Ext;
        const char* Kind;  // nullptr: none
    } cases[] = {
        {".csv", "csv"},   {"csv", "csv"}, {".CSV", "csv"}, {".htm", "html"}, {"HTML", "html"},   {".Doc", "doc"},
        {".pdf", nullptr}, {"", nullptr},  {".", nullptr},  {".cs", nullptr}, {".csvx", nullptr},
    };
    for (const auto& c : cases) {
        const TExportKind* k = FindExportKindByExtension(c.Ext);
        if (c.Kind) {
            ASSERT_NE(k, nullptr) << c.Ext;
            EXPECT_EQ(k->Name, c.Kind) << c.Ext;
        } else {
            // The message is built only when the check fails, so the name is not read through a
            // null pointer when nothing was found.
            EXPECT_EQ(k, nullptr) << c.Ext << " found " << k->Name;
        }
    }
}

// The owner dies at the end of the inner block and takes the component with it, while the watcher
// outlives both. One entry in Removed shows that the component went away then, and was reported
// once.
TEST(ExportKinds, AComponentWithAnOwnerIsFreedByTheOwnerAlone) {
    for (const TExportKind* k : ExportKinds()) {
        SCOPED_TRACE(k->Name);
        TWatcher watcher;
        TMzExport* e = nullptr;
        {
            TComponent owner;
            e = k->Create(&owner);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Owner(), &owner);
            ASSERT_EQ(owner.ComponentCount(), 1);
            EXPECT_EQ(owner.Components(0), e);
            // Links the two components, which have no owner in common, so that the watcher is told
            // when e is destroyed.
            watcher.FreeNotification(e);
        }
        ASSERT_EQ(watcher.Removed.size(), 1u);
        EXPECT_EQ(watcher.Removed.front(), e);
        // Without owner, the returned pointer holds it.
        auto free = k->MakeUnique();
        EXPECT_EQ(free->Owner(), nullptr);
    }
}

// One component, owned by the form, is switched through all four text kinds. The list ends with
// txt, the kind it was created as, so the way back is tested too.
TEST(ExportKinds, ConfigureSwitchesASharedComponentBetweenItsKinds) {
    TComponent form;
    TMzExport* ascii = FindExportKind("txt")->Create(&form);
    for (const char* name : {"csv", "slk", "dif", "txt"}) {
        FindExportKind(name)->Configure(*ascii);
        EXPECT_EQ(GetPropertyByPath(*ascii, "ExportType"), FindExportKind(name)->ExportType);
    }
}

TEST(ExportKinds, HooksFollowTheComponentsAbilities) {
    for (const TExportKind* k : ExportKinds()) {
        SCOPED_TRACE(k->Name);
        auto e = k->MakeUnique();
        // These two classes have the handler that the measuring pass sets; for every other kind
        // the hook must be empty, which callers can test before using it.
        bool measures = Is<TMzASCIIExport>(e.get()) || Is<TMzClipboardExport>(e.get());
        EXPECT_EQ(bool(k->SetOnRecordFetched), measures);
        EXPECT_EQ(bool(k->LoadTemplate) && bool(k->SaveTemplate), Is<TMzHTMLExport>(e.get()));
        EXPECT_EQ(bool(k->StreamRefusal), Is<TMzHTMLExport>(e.get()));
    }
    // HTML streams one page with its style block inside, nothing more.
    const TExportKind* html = FindExportKind("html");
    auto e = html->MakeUnique();
    // The unchecked cast relies on the html kind making a TMzHTMLExport, which the test of the
    // dialog's kinds confirms.
    auto& h = static_cast<TMzHTMLExport&>(*e);
    EXPECT_EQ(html->StreamRefusal(h), "");
    h.SetMaxRecords(10);
    EXPECT_NE(html->StreamRefusal(h), "");
    // Back to no limit before the next setting is tried, so the refusal below can come only from
    // the external style sheet.
    h.SetMaxRecords(0);
    h.SetUsingCSS(TUsingCSS::usExternal);
    EXPECT_NE(html->StreamRefusal(h), "");
    // The measuring pass's handler reaches the component.
    const TExportKind* csv = FindExportKind("csv");
    auto c = csv->MakeUnique();
    csv->SetOnRecordFetched(*c, [](TObject*, int) {});
    EXPECT_TRUE(bool(static_cast<TMzASCIIExport&>(*c).OnRecordFetched));
}

// Registered out of order on purpose. The ordinals 0, 3 and 7 come first, then the two kinds with
// -1 by name. Gaps are allowed: nothing is found for 1.
TEST(ExportKindRegistry, OrderComesFromTheOrdinalsThenTheNames) {
    TExportKindRegistry r;
    r.Register(Kind("zeta", -1));
    r.Register(Kind("third", 7));
    r.Register(Kind("alpha", -1));
    r.Register(Kind("first", 0));
    r.Register(Kind("second", 3));
    EXPECT_EQ(Names(r.Kinds()), (std::vector<std::string>{"first", "second", "third", "alpha", "zeta"}));
    EXPECT_EQ(r.FindByAllowedExport(3)->Name, "second");
    EXPECT_EQ(r.FindByAllowedExport(1), nullptr);
    EXPECT_EQ(r.Find("alpha")->Name, "alpha");
    EXPECT_EQ(r.Find("alph"), nullptr);
}

// A refused kind must leave the registry as it was: "other" is not in the list afterwards, and
// "one" still has ordinal 0, not 5. The ordinal -1 may repeat, unlike the others.
TEST(ExportKindRegistry, ATwiceRegisteredNameOrOrdinalIsRefused) {
    TExportKindRegistry r;
    r.Register(Kind("one", 0));
    r.Register(Kind("two", -1));
    EXPECT_THROW(r.Register(Kind("one", 5)), std::logic_error);
    EXPECT_THROW(r.Register(Kind("other", 0)), std::logic_error);
    EXPECT_THROW(r.Register(Kind("", 1)), std::logic_error);
    r.Register(Kind("three", -1));  // any number of kinds outside the dialog
    EXPECT_EQ(Names(r.Kinds()), (std::vector<std::string>{"one", "three", "two"}));
    EXPECT_EQ(r.Find("one")->AllowedExport, 0);
}

// With ".htm" claimed twice, the single lookup gives null instead of choosing by order.
// KindsWithExtension returns both, so a caller can tell this from an unknown extension and name
// the candidates.
TEST(ExportKindRegistry, AnExtensionOfTwoKindsNamesBothAndPicksNeither) {
    TExportKindRegistry r;
    r.Register(Kind("page", 0, {".html", ".htm"}));
    r.Register(Kind("web", 1, {".htm"}));
    r.Register(Kind("none", 2));
    EXPECT_EQ(r.FindByExtension(".html")->Name, "page");
    EXPECT_EQ(r.FindByExtension(".htm"), nullptr);
    EXPECT_EQ(Names(r.KindsWithExtension("HTM")), (std::vector<std::string>{"page", "web"}));
    EXPECT_TRUE(r.KindsWithExtension("").empty());  // a kind without files owns no empty extension
}

// Swapping two neighbouring letters counts as one edit: "cvs" is one step from csv. "text" is one
// deletion from both txt and tex, and txt has the lower ordinal. "clpbord" lacks an i and an a,
// two edits, which a name as long as clipboard allows.
TEST(ExportKinds, SuggestionsForMistypedNames) {
    struct Case {
        const char* Typed;
        const char* Nearest;  // "" for none
    } cases[] = {
        {"cvs", "csv"},  // transposition
        {"CSV", "csv"},  // letter case
        {"htlm", "html"},
        {"htm", "html"},  // the extension for the name
        {".csv", "csv"},
        {"text", "txt"},  // as near to tex: the earlier kind wins
        {"xslx", "xlsx"},
        {"xsl", "xls"},
        {"clipbord", "clipboard"},  // longer names allow two edits
        {"clpbord", "clipboard"},
        {"pdf", ""},  // two edits from dbf: too far for a short name
        {"excel", ""},
        {"", ""},
    };
    // An empty answer means that nothing was near enough, as for "excel", which resembles an item
    // text but no kind's name.
    for (const auto& c : cases) EXPECT_EQ(SuggestExportKind(c.Typed), c.Nearest) << c.Typed;
}
