// The plug-in's registrations, as the designer sees them after calling its entry point,
// and the rules by which the designer picks an editor.
#include "design_support.h"

#include "designerwindow.h"
#include "expdsgn.h"
#include "expreg.h"
#include "intf/propeditors.h"
#include "mzexport/dialog/exportdialog.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"

using namespace designtest;

TEST(Registrations, PalettePageWithTheThirteenComponentsInOrder) {
    // The pages are shared by the whole process and stand in the order of registration, so the
    // plug-in has to register before any other page for its own to be at the front.
    const auto& pages = PalettePages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front().Name, "Orvane Kormeld");
    std::vector<std::string> names;
    for (const auto& c : pages.front().Classes) names.push_back(c.Name());
    // Comparing whole vectors checks the order and the number of components along with their
    // names.
    EXPECT_EQ(names, (std::vector<std::string>{"TMzExportDialog", "TMzExcelExport", "TMzRTFExport", "TMzHTMLExport",
                                               "TMzXMLExport", "TMzDBFExport", "TMzASCIIExport", "TMzSQLExport",
                                               "TMzLaTeXExport", "TMzClipboardExport", "TMzXLSXExport", "TMzJSONExport",
                                               "TMzMarkdownExport"}));
}

TEST(Registrations, TheTwentyPropertyEditorsInOrder) {
    std::vector<std::string> got;
    // Each registration is flattened to type, class, property and editor, so that one comparison
    // covers all four parts and the order.
    for (const auto& r : PropertyEditorRegistrations())
        got.push_back(r.PropertyType + " " + r.ComponentClass.Name() + " " + r.PropertyName + " " + r.Editor.Name);
    // About is registered twice: the TMzExport entry reaches the exports derived from it, and the
    // export dialog has an entry of its own. The three format editors are registered for
    // TMzFormats, the class of the nested options, and so serve every component that holds one.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "THTMLTemplate TMzHTMLExport HTMLTemplate TMzHTMLTemplateProperty",
                       "string TMzFormats DateTimeFormat TMzDateTimeFormatProperty",
                       "string TMzFormats DateFormat TMzDateFormatProperty",
                       "string TMzFormats TimeFormat TMzTimeFormatProperty",
                       "string TMzExcelExport FileName TMzExcelFileNameProperty",
                       "string TMzRTFExport FileName TMzRTFFileNameProperty",
                       "string TMzHTMLExport FileName TMzHTMLFileNameProperty",
                       "string TMzHTMLExport CSSFileName TMzCSSFileNameProperty",
                       "string TMzLaTeXExport FileName TMzLaTeXFileNameProperty",
                       "string TMzASCIIExport FileName TMzASCIIFileNameProperty",
                       "string TMzSQLExport FileName TMzSQLFileNameProperty",
                       "string TMzClipboardExport ClipboardViewer TMzAppFileNameProperty",
                       "string TMzXMLExport FileName TMzXMLFileNameProperty",
                       "string TMzDBFExport FileName TMzDBFFileNameProperty",
                       "string TMzXLSXExport FileName TMzXLSXFileNameProperty",
                       "string TMzJSONExport FileName TMzJSONFileNameProperty",
                       "string TMzMarkdownExport FileName TMzMarkdownFileNameProperty",
                       "string TMzExportDialog SaveFileName TMzCFGFileNameProperty",
                       "string TMzExport About TMzExportAboutProperty",
                       "string TMzExportDialog About TMzExportAboutProperty",
                   }));
}

TEST(Registrations, TheComponentEditorsAndWhichOneServesEachClass) {
    std::vector<std::string> got;
    for (const auto& r : ComponentEditorRegistrations()) got.push_back(r.ComponentClass.Name() + " " + r.Editor.Name);
    EXPECT_EQ(got, (std::vector<std::string>{"TMzExport TMzExportEditor", "TMzHTMLExport TMzHTMLExportEditor"}));

    TMzHTMLExport html;
    TMzASCIIExport csv;
    TMzExportDialog dialog;
    // The temporary editor lives until the end of this statement, so the raw pointer is valid for
    // the cast.
    EXPECT_TRUE(dynamic_cast<TMzHTMLExportEditor*>(GetComponentEditor(html, nullptr).get()));
    auto plain = GetComponentEditor(csv, nullptr);
    // The CSV export has no entry of its own and gets the one for its base class TMzExport. The
    // next check makes sure it is not given the HTML editor.
    EXPECT_TRUE(dynamic_cast<TMzExportEditor*>(plain.get()));
    EXPECT_FALSE(dynamic_cast<TMzHTMLExportEditor*>(plain.get()));
    // The export dialog matches neither entry, so it gets the default editor instead of a null
    // pointer.
    auto none = GetComponentEditor(dialog, nullptr);
    EXPECT_FALSE(dynamic_cast<TMzExportEditor*>(none.get()));
    EXPECT_TRUE(dynamic_cast<TDefaultEditor*>(none.get()));
}

TEST(Registrations, EditorsReachDescendantsAndNestedOptionObjects) {
    TMzASCIIExport csv;
    TMzClipboardExport clip;
    TMzExportDialog dialog;
    // A dotted path leads through nested objects to the property; an empty editor name means that
    // no registration is expected.
    struct Case {
        TPersistent* Component;
        std::string Path;
        std::string Editor;  // a class of the plug-in, or "" for the standard editor
    } cases[] = {
        {&csv, "FileName", "TMzASCIIFileNameProperty"},
        {&csv, "About", "TMzExportAboutProperty"},
        {&clip, "About", "TMzExportAboutProperty"},
        {&csv, "Formats.DateFormat", "TMzDateFormatProperty"},
        {&dialog, "DefaultFormats.TimeFormat", "TMzTimeFormatProperty"},
        {&dialog, "DefaultFormats.DateTimeFormat", "TMzDateTimeFormatProperty"},
        {&dialog, "SaveFileName", "TMzCFGFileNameProperty"},
        {&dialog, "About", "TMzExportAboutProperty"},
        {&dialog, "FileName", ""},
        {&csv, "Title", ""},
        {&clip, "ClipboardViewer", "TMzAppFileNameProperty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        TPersistent* holder = c.Component;
        std::string path = c.Path;
        // Each pass replaces the holder with the object the part before the dot names. For
        // DefaultFormats.TimeFormat one pass makes the formats object the holder and leaves
        // TimeFormat, and the loop ends as no dot remains. Each part before a dot must be a
        // published object property, since the result of Find is used unchecked.
        for (auto dot = path.find('.'); dot != std::string::npos; dot = path.find('.')) {
            holder = PublishedPropertiesOf(*holder).Find(path.substr(0, dot))->GetObject(*holder);
            path = path.substr(dot + 1);
        }
        const TPropInfo* info = PublishedPropertiesOf(*holder).Find(path);
        ASSERT_TRUE(info);
        // The lookup gets the object that directly holds the property, not the component at the
        // start of the path; this is how an entry for TMzFormats is found from both the export and
        // the dialog.
        const TPropertyEditorRegistration* r = FindPropertyEditor(*holder, *info);
        EXPECT_EQ(r ? r->Editor.Name : std::string(), c.Editor);
    }
    // Without a registration the standard editor of the kind serves.
    EXPECT_TRUE(dynamic_cast<TStringProperty*>(EditorFor(nullptr, dialog, "FileName").get()));
    // A shared property name is not enough: FileName has file name editors on the exports, but
    // none is registered for the dialog's FileName.
    EXPECT_FALSE(dynamic_cast<TMzFileNameProperty*>(EditorFor(nullptr, dialog, "FileName").get()));
}

namespace {
// Three editors that differ only in type, so that the registered name tells which entry was
// picked.
class TOne : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
};
class TTwo : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
};
class TThree : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
};
}  // namespace

TEST(Registrations, TheMostSpecificRegistrationWins) {
    // The plug-in's own entries have to go first, or they would take part in the choice.
    ClearRegistrations();
    TMzHTMLExport html;
    TMzASCIIExport csv;
    const TPropInfo& title = *PublishedPropertiesOf(html).Find("Title");
    // Gives the name of the winning entry, or "none" where the lookup returns null.
    auto editorOf = [](TPersistent& C, const TPropInfo& P) {
        const TPropertyEditorRegistration* r = FindPropertyEditor(C, P);
        return r ? r->Editor.Name : std::string("none");
    };
    // Every string property of every export, by an empty name.
    RegisterPropertyEditor("string", TClassRef::Of<TMzExport>("TMzExport"), "", TPropertyEditorClass::Of<TOne>("TOne"));
    EXPECT_EQ(editorOf(html, title), "TOne");
    EXPECT_EQ(editorOf(csv, *PublishedPropertiesOf(csv).Find("Title")), "TOne");
    // A more derived class wins for its instances only, whatever the order.
    RegisterPropertyEditor("string", TClassRef::Of<TMzHTMLExport>("TMzHTMLExport"), "",
                           TPropertyEditorClass::Of<TTwo>("TTwo"));
    // The base class is registered again after the derived one, to show that the latest entry does
    // not win by being last.
    RegisterPropertyEditor("string", TClassRef::Of<TMzExport>("TMzExport"), "", TPropertyEditorClass::Of<TOne>("TOne"));
    EXPECT_EQ(editorOf(html, title), "TTwo");
    EXPECT_EQ(editorOf(csv, *PublishedPropertiesOf(csv).Find("Title")), "TOne");
    // A named registration wins over the unnamed ones, even for a base class.
    RegisterPropertyEditor("string", TClassRef::Of<TMzExport>("TMzExport"), "Title",
                           TPropertyEditorClass::Of<TThree>("TThree"));
    // The name counts for more than the class: TThree is registered for the base TMzExport and
    // still beats TTwo, registered for TMzHTMLExport itself.
    EXPECT_EQ(editorOf(html, title), "TThree");
    // Another type is not served.
    EXPECT_EQ(editorOf(html, *PublishedPropertiesOf(html).Find("ShowFile")), "none");

    // The registrations are shared by all tests in the process, so the ones made here are dropped
    // and the usual ones put back. The plug-in goes first because the palette test expects its
    // page at the front. The checks above are all EXPECT, which lets the test run on to this point
    // after a failure; an ASSERT would return early and leave the wrong entries for later tests.
    ClearRegistrations();
    MzExportDesignRegister();
    mzdesigner::RegisterDataAccessPage();
}
