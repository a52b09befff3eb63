// The design-time interfaces: what a component library registers with the designer
// (palette pages, property editors, component editors) and the editor classes it
// derives its own from. The designer (tools/mzexport-designer) and the plug-ins it loads
// share this library, and with it one set of registrations.
//
// Property editors are found by the rules of the framework's designer: a registration
// names a property type (the type name of the property's table entry: "string",
// "THTMLTemplate" ...), a class (the registration applies to that class and all its
// descendants) and a property name (empty: every property of that type). Of the
// registrations that fit a property, the one with a name wins over one without, then the
// one for the most derived class; among equal ones the later registration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/platform/components/component.h"
#include "mzexport/platform/components/properties.h"

class QWidget;

namespace mz {

// The designer as the editors see it.
class IDesigner {
public:
    virtual ~IDesigner();
    // "The form was modified": a property or a component changed outside the inspector.
    virtual void Modified() = 0;
    // The form whose components are edited (it owns them).
    virtual TComponent* Root() const = 0;
    // The window the editors' dialogs belong to (nullptr: none).
    virtual QWidget* DialogParent() const { return nullptr; }
    // Shows a property of the selected component in the inspector (the default editing
    // walk's result for a component without an editor of its own).
    virtual void ShowProperty(const std::string& Name) { (void)Name; }
};

// A class as registrations name it: its name (as the class registry and the form files
// know it) and how to tell its instances and its descendants.
class TClassRef {
public:
    template <class T>
    static TClassRef Of(std::string Name) {
        TClassRef c;
        c.FName = std::move(Name);
        c.FIsInstance = [](const TPersistent* P) { return dynamic_cast<const T*>(P) != nullptr; };
        c.FThrow = [] { throw static_cast<T*>(nullptr); };
        c.FCatches = [](const std::function<void()>& Thrower) {
            try {
                Thrower();
            } catch (T*) {
                return true;
            } catch (...) {}
            return false;
        };
        return c;
    }
    const std::string& Name() const { return FName; }
    bool IsInstance(const TPersistent* P) const { return FIsInstance && FIsInstance(P); }
    // Whether this class is Other or one of its descendants (a pointer to this class
    // converts to one to Other).
    bool InheritsFrom(const TClassRef& Other) const { return Other.FCatches(FThrow); }

private:
    std::string FName;
    std::function<bool(const TPersistent*)> FIsInstance;
    std::function<void()> FThrow;
    std::function<bool(const std::function<void()>&)> FCatches;
};

// ---- property editors -------------------------------------------------------------------

enum TPropertyAttribute : std::uint32_t {
    paValueList = 1u << 0,      // offers GetValues in a drop-down list (other text may still be typed)
    paSubProperties = 1u << 1,  // has nested properties, shown below it
    paDialog = 1u << 2,         // Edit opens a dialog: the inspector shows an ellipsis button
    paMultiSelect = 1u << 3,    // can be edited for several selected components at once
    paSortList = 1u << 4,       // the value list is shown sorted
    paReadOnly = 1u << 5,       // the value cannot be typed into
    paRevertable = 1u << 6,     // can be set back to its inherited value
};
using TPropertyAttributes = std::uint32_t;

// One property of the selected components. Holders are the objects that carry the
// property (the components, or their nested option objects: every component's Formats
// for a date format); the first one is the one whose value is shown.
class TPropertyEditor {
public:
    TPropertyEditor(IDesigner* Designer, std::vector<TPersistent*> Holders, const TPropInfo* Info);
    virtual ~TPropertyEditor();

    virtual TPropertyAttributes GetAttributes();
    // The value as the inspector shows it, of the first holder.
    virtual std::string GetValue();
    // Sets the value on every holder from text, then tells the designer.
    virtual void SetValue(const std::string& Value);
    // The values of the drop-down list (paValueList).
    virtual std::vector<std::string> GetValues();
    // What the ellipsis button (paDialog) and a double click do. Nothing by default.
    virtual void Edit();

    // The edited objects: 0 is the first selected.
    TPersistent* GetComponent(int Index) const;
    int PropCount() const { return static_cast<int>(FHolders.size()); }
    const TPropInfo& PropInfo() const { return *FInfo; }
    const std::string& GetName() const { return FInfo->Name; }
    IDesigner* Designer() const { return FDesigner; }
    // Tells the designer that the form was modified.
    void Modified();

protected:
    std::string GetStrValue() const;
    void SetStrValue(const std::string& Value);

private:
    IDesigner* FDesigner;
    std::vector<TPersistent*> FHolders;
    const TPropInfo* FInfo;
};

// A string property: typed text.
class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
};

// An enumeration: its identifiers as the value list.
class TEnumProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override;
    std::vector<std::string> GetValues() override;
};

// ---- component editors ------------------------------------------------------------------

// What the designer offers for a component: the verbs of its context menu and what a
// double click does.
class TComponentEditor {
public:
    TComponentEditor(TComponent* Component, IDesigner* Designer) : FComponent(Component), FDesigner(Designer) {}
    virtual ~TComponentEditor();
    virtual void Edit();
    virtual void ExecuteVerb(int Index);
    virtual std::string GetVerb(int Index);
    virtual int GetVerbCount();
    TComponent* Component() const { return FComponent; }
    IDesigner* Designer() const { return FDesigner; }

private:
    TComponent* FComponent;
    IDesigner* FDesigner;
};

// The framework's default component editor: Edit walks the component's properties and
// hands each one's editor to EditProperty, until one ends the walk. The default
// EditProperty keeps the first event property, which the designer then shows.
class TDefaultEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    void Edit() override;

protected:
    // Continue = false ends the walk.
    virtual void EditProperty(TPropertyEditor& Prop, bool& Continue);

private:
    std::string FFirstEvent;
};

// ---- registrations ----------------------------------------------------------------------

using TPropertyEditorFactory =
    std::function<std::unique_ptr<TPropertyEditor>(IDesigner*, std::vector<TPersistent*>, const TPropInfo*)>;
using TComponentEditorFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent*, IDesigner*)>;

struct TPropertyEditorClass {
    std::string Name;
    TPropertyEditorFactory Create;
    template <class E>
    static TPropertyEditorClass Of(std::string Name) {
        return {std::move(Name), [](IDesigner* D, std::vector<TPersistent*> H, const TPropInfo* I) {
                    return std::unique_ptr<TPropertyEditor>(new E(D, std::move(H), I));
                }};
    }
};

struct TComponentEditorClass {
    std::string Name;
    TComponentEditorFactory Create;
    template <class E>
    static TComponentEditorClass Of(std::string Name) {
        return {std::move(Name),
                [](TComponent* C, IDesigner* D) { return std::unique_ptr<TComponentEditor>(new E(C, D)); }};
    }
};

struct TPalettePage {
    std::string Name;
    std::vector<TClassRef> Classes;
};

struct TPropertyEditorRegistration {
    std::string PropertyType;
    TClassRef ComponentClass;
    std::string PropertyName;
    TPropertyEditorClass Editor;
};

struct TComponentEditorRegistration {
    TClassRef ComponentClass;
    TComponentEditorClass Editor;
};

// Adds the classes to a palette page (a page registered again gets the classes added).
void RegisterComponents(const std::string& Page, const std::vector<TClassRef>& Classes);
void RegisterPropertyEditor(const std::string& PropertyType, const TClassRef& ComponentClass,
                            const std::string& PropertyName, const TPropertyEditorClass& Editor);
void RegisterComponentEditor(const TClassRef& ComponentClass, const TComponentEditorClass& Editor);

const std::vector<TPalettePage>& PalettePages();
const std::vector<TPropertyEditorRegistration>& PropertyEditorRegistrations();
const std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations();
// Forgets every registration (a designer that unloads its plug-ins; tests).
void ClearRegistrations();

// The registration that serves a property of Holder; nullptr when none does.
const TPropertyEditorRegistration* FindPropertyEditor(const TPersistent& Holder, const TPropInfo& Info);
// The editor of a property: the registered one, else the standard editor of its kind.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(IDesigner* Designer, std::vector<TPersistent*> Holders,
                                                   const TPropInfo& Info);
// The component editor: the registered one of the most derived class, else TDefaultEditor.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent& Component, IDesigner* Designer);

}  // namespace mz
