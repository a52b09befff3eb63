// The property editors and component editors of the export components.
#pragma once

#include <string>

#include "intf/designintf.h"

namespace mz {

// Keeps the value handling of an enumeration property and adds a dialog, which changes the colours
// and font of the component as well as the template when the custom template is chosen.
class TMzHTMLTemplateProperty : public TEnumProperty {
public:
    using TEnumProperty::TEnumProperty;
    void Edit() override;  // the HTML template editor
};

// Date and time formats: typed text, or one of the locale's patterns.
class TMzDateTimeFormatProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override;
    std::vector<std::string> GetValues() override;
};
// Narrows the list to the short and long date patterns; the drop-down flag comes from the base
// class.
class TMzDateFormatProperty : public TMzDateTimeFormatProperty {
public:
    using TMzDateTimeFormatProperty::TMzDateTimeFormatProperty;
    std::vector<std::string> GetValues() override;
};
// The same for the short and long time patterns.
class TMzTimeFormatProperty : public TMzDateTimeFormatProperty {
public:
    using TMzDateTimeFormatProperty::TMzDateTimeFormatProperty;
    std::vector<std::string> GetValues() override;
};

// A file name chosen in the open-file dialog with the editor's filter.
class TMzFileNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    // Calls GetDefaultExt and GetFilter, so a descendant supplies those two and leaves this method
    // alone.
    void Edit() override;
    TPropertyAttributes GetAttributes() override;
    // Written without the dot; empty in this class, as is the filter.
    virtual std::string GetDefaultExt();
    virtual std::string GetFilter();
};

// Declares an editor that differs from its base only in the two texts. Each class listed below
// needs both methods defined in expdsgn.cpp, or the link fails.
#define MZ_FILE_NAME_PROPERTY(Class)                    \
    class Class : public TMzFileNameProperty {          \
    public:                                             \
        using TMzFileNameProperty::TMzFileNameProperty; \
        std::string GetDefaultExt() override;           \
        std::string GetFilter() override;               \
    };
MZ_FILE_NAME_PROPERTY(TMzExcelFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzRTFFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzHTMLFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzLaTeXFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzASCIIFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzCSSFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzSQLFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzAppFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzXMLFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzDBFFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzCFGFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzXLSXFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzJSONFileNameProperty)
MZ_FILE_NAME_PROPERTY(TMzMarkdownFileNameProperty)
#undef MZ_FILE_NAME_PROPERTY

class TMzExportAboutProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    void Edit() override;
    // Replaces the inherited flags instead of adding to them: a dialog button and no typing.
    TPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
};

// Adds the fields editor and the about box to the component's menu as verbs 0 and 1. Double-click
// behaviour stays that of TDefaultEditor.
class TMzExportEditor : public TDefaultEditor {
public:
    using TDefaultEditor::TDefaultEditor;
    void Edit() override;
    void ExecuteVerb(int Index) override;
    std::string GetVerb(int Index) override;
    int GetVerbCount() override;
};

// Keeps the two inherited verbs and appends the template editor as verb 2.
class TMzHTMLExportEditor : public TMzExportEditor {
public:
    using TMzExportEditor::TMzExportEditor;
    void Edit() override;
    void ExecuteVerb(int Index) override;
    std::string GetVerb(int Index) override;
    int GetVerbCount() override;

protected:
    // Picks HTMLTemplate as the property that Edit opens.
    void EditProperty(TPropertyEditor& Prop, bool& Continue) override;
};

// The suite's about box: its name and version.
void ShowAboutBox(QWidget* Parent);
// Its text.
std::string AboutText();

// "Owner.Name" for the editors' captions.
std::string QualifiedName(const TComponent& Component);

}  // namespace mz
