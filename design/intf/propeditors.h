// The standard property editors, one for each kind of property, which serve every
// property that no registration claims.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "designintf.h"

namespace mz {

class TIntegerProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
};

class TCharProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
};

// True and False as the value list.
class TBoolProperty : public TEnumProperty {
public:
    using TEnumProperty::TEnumProperty;
    std::vector<std::string> GetValues() override { return {"False", "True"}; }
};

// A set: its value "[a,b]" is typed or built from the elements, shown below it.
class TSetProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
    // Whether the element is in the set of the first holder, and switching it.
    bool HasElement(const std::string& Element);
    void SetElement(const std::string& Element, bool On);
};

// A colour: the colour names as the value list, the colour dialog as Edit.
class TColorProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
    std::vector<std::string> GetValues() override;
    void Edit() override;
};

// A nested option object: its properties are shown below it; "(TTxtOptions)".
class TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    // The nested objects of the holders.
    std::vector<TPersistent*> Objects() const;
};

// A font: nested like an option object, and the font dialog as Edit.
class TFontProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    TPropertyAttributes GetAttributes() override;
    void Edit() override;
};

// A string list: "(TStrings)", edited in a small dialog of lines.
class TStringListProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void SetValue(const std::string& Value) override;  // the lines, separated by line ends
    void Edit() override;
    TStrings* List(int Index) const;
};

// A reference to another component of the form: the form's components of the wanted
// class as the value list, set by name ("" clears it).
class TComponentProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
    std::vector<std::string> GetValues() override;
    void SetValue(const std::string& Value) override;
    // Whether the property takes that component.
    bool Accepts(TComponent* Candidate) const;
};

// An event: shown, not editable (handlers are code).
class TMethodProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return paMultiSelect | paReadOnly; }
    std::string GetValue() override { return {}; }
};

std::unique_ptr<TPropertyEditor> StandardPropertyEditor(IDesigner* Designer, std::vector<TPersistent*> Holders,
                                                        const TPropInfo& Info);

// The lines editor of string lists: the lines of List, or nothing when cancelled.
// Replaceable, so that programs without a user (tests) can answer it.
using TStringsEditFunction = std::function<bool(QWidget* Parent, const std::string& Caption, std::string& Lines)>;
TStringsEditFunction SetStringsEditFunction(TStringsEditFunction F);
bool EditStringsText(QWidget* Parent, const std::string& Caption, std::string& Lines);

}  // namespace mz
