/*
 * Implements the base editors of the design-time interface and the registry that decides which
 * editor serves a property or component. Plug-ins add entries through the Register functions, and
 * the designer later asks GetPropertyEditor or GetComponentEditor, which search those entries and
 * fall back to a standard editor. A property editor shows the text of its first holder but writes
 * to all of them, then notifies the designer. The registry is one shared object without locking,
 * and the order of registration matters because it settles ties.
 */
#include "designintf.h"

#include "propeditors.h"

#include "mzexport/platform/formatting/strutils.h"

namespace mz {

// Defining the destructors here gives the classes' vtables and type information one home in the
// shared library.
IDesigner::~IDesigner() = default;
TComponentEditor::~TComponentEditor() = default;

// ---- property editors -------------------------------------------------------------------

TPropertyEditor::TPropertyEditor(IDesigner* Designer, std::vector<TPersistent*> Holders, const TPropInfo* Info)
    : FDesigner(Designer), FHolders(std::move(Holders)), FInfo(Info) {}

TPropertyEditor::~TPropertyEditor() = default;

TPropertyAttributes TPropertyEditor::GetAttributes() { return paMultiSelect | paRevertable; }

std::string TPropertyEditor::GetValue() { return GetStrValue(); }

void TPropertyEditor::SetValue(const std::string& Value) { SetStrValue(Value); }

std::vector<std::string> TPropertyEditor::GetValues() { return {}; }

void TPropertyEditor::Edit() {}

TPersistent* TPropertyEditor::GetComponent(int Index) const {
    // An index outside 0 to PropCount() - 1 gives nullptr, so callers can probe without checking
    // the count first.
    if (Index < 0 || Index >= PropCount()) return nullptr;
    return FHolders[static_cast<std::size_t>(Index)];
}

void TPropertyEditor::Modified() {
    // An editor may be created without a designer; the notification is then dropped.
    if (FDesigner) FDesigner->Modified();
}

std::string TPropertyEditor::GetStrValue() const {
    // A property that cannot be read as text shows as empty instead of raising an error.
    if (FHolders.empty() || !FInfo->GetText) return {};
    return FInfo->GetText(*FHolders.front());
}

void TPropertyEditor::SetStrValue(const std::string& Value) {
    // Thrown before the loop, so a read-only property leaves every holder unchanged.
    if (!FInfo->SetText) throw EPropertyError("property " + FInfo->Name + " is read-only");
    // Every holder is checked by the first setting: a value that does not fit raises
    // before anything changed.
    for (TPersistent* h : FHolders) FInfo->SetText(*h, Value);
    // Reached only once the last holder has taken the value.
    Modified();
}

TPropertyAttributes TStringProperty::GetAttributes() { return paMultiSelect | paRevertable; }

TPropertyAttributes TEnumProperty::GetAttributes() { return paMultiSelect | paValueList | paSortList | paRevertable; }

std::vector<std::string> TEnumProperty::GetValues() { return PropInfo().Identifiers; }

// ---- component editors ------------------------------------------------------------------

void TComponentEditor::Edit() {
    // The first verb doubles as the double-click action. A derived class that raises GetVerbCount
    // should also override GetVerb and ExecuteVerb, whose base versions do nothing.
    if (GetVerbCount() > 0) ExecuteVerb(0);
}
void TComponentEditor::ExecuteVerb(int) {}
std::string TComponentEditor::GetVerb(int) { return {}; }
int TComponentEditor::GetVerbCount() { return 0; }

void TDefaultEditor::Edit() {
    // Clears the result of an earlier walk, which would otherwise keep the new one from being
    // recorded.
    FFirstEvent.clear();
    TComponent* c = Component();
    bool go = true;
    for (const TPropInfo& p : PublishedPropertiesOf(*c).Properties()) {
        // The editor lives for one pass of the loop, so EditProperty must not keep a reference to
        // it.
        auto editor = GetPropertyEditor(Designer(), {c}, p);
        EditProperty(*editor, go);
        // Ending the walk early also skips ShowProperty below.
        if (!go) return;
    }
    if (!FFirstEvent.empty() && Designer()) Designer()->ShowProperty(FFirstEvent);
}

// The flag is left untouched, so the default walk visits every property even after it has found an
// event.
void TDefaultEditor::EditProperty(TPropertyEditor& Prop, bool&) {
    if (FFirstEvent.empty() && Prop.PropInfo().Kind == TPropKind::pkEvent) FFirstEvent = Prop.GetName();
}

// ---- registrations ----------------------------------------------------------------------

namespace {

struct TRegistry {
    std::vector<TPalettePage> Pages;
    std::vector<TPropertyEditorRegistration> PropertyEditors;
    std::vector<TComponentEditorRegistration> ComponentEditors;
};

TRegistry& Registry() {
    // Built on the first call, so registering works however early a plug-in does it.
    static TRegistry r;
    return r;
}

}  // namespace

void RegisterComponents(const std::string& Page, const std::vector<TClassRef>& Classes) {
    auto& pages = Registry().Pages;
    for (auto& p : pages)
        if (p.Name == Page) {
            // Classes are appended as given; one registered twice appears twice.
            p.Classes.insert(p.Classes.end(), Classes.begin(), Classes.end());
            return;
        }
    pages.push_back({Page, Classes});
}

void RegisterPropertyEditor(const std::string& PropertyType, const TClassRef& ComponentClass,
                            const std::string& PropertyName, const TPropertyEditorClass& Editor) {
    Registry().PropertyEditors.push_back({PropertyType, ComponentClass, PropertyName, Editor});
}

void RegisterComponentEditor(const TClassRef& ComponentClass, const TComponentEditorClass& Editor) {
    Registry().ComponentEditors.push_back({ComponentClass, Editor});
}

const std::vector<TPalettePage>& PalettePages() { return Registry().Pages; }
const std::vector<TPropertyEditorRegistration>& PropertyEditorRegistrations() { return Registry().PropertyEditors; }
const std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations() { return Registry().ComponentEditors; }

// Invalidates pointers obtained from FindPropertyEditor. The entries hold factories whose code may
// live in a plug-in, so this has to run while that plug-in is still loaded.
void ClearRegistrations() { Registry() = TRegistry{}; }

const TPropertyEditorRegistration* FindPropertyEditor(const TPersistent& Holder, const TPropInfo& Info) {
    const TPropertyEditorRegistration* best = nullptr;
    for (const auto& r : Registry().PropertyEditors) {
        if (!SameText(r.PropertyType, Info.TypeName) || !r.ComponentClass.IsInstance(&Holder)) continue;
        if (!r.PropertyName.empty() && !SameText(r.PropertyName, Info.Name)) continue;
        if (best) {
            // A named registration beats an unnamed one; then the more derived class; a
            // later one replaces an equal one.
            bool named = !r.PropertyName.empty(), bestNamed = !best->PropertyName.empty();
            // When just one of the two has a name, class depth no longer counts: an entry naming
            // the property for a base class beats an unnamed one for a derived class, in either
            // order of registration.
            if (named != bestNamed) {
                if (!named) continue;
            } else if (!r.ComponentClass.InheritsFrom(best->ComponentClass)) {
                continue;
            }
        }
        best = &r;
    }
    return best;
}

// The first holder alone decides which editor is used. The editor keeps the address of Info, so
// Info must outlive it.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(IDesigner* Designer, std::vector<TPersistent*> Holders,
                                                   const TPropInfo& Info) {
    if (!Holders.empty())
        if (const TPropertyEditorRegistration* r = FindPropertyEditor(*Holders.front(), Info))
            return r->Editor.Create(Designer, std::move(Holders), &Info);
    return StandardPropertyEditor(Designer, std::move(Holders), Info);
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent& Component, IDesigner* Designer) {
    const TComponentEditorRegistration* best = nullptr;
    for (const auto& r : Registry().ComponentEditors) {
        if (!r.ComponentClass.IsInstance(&Component)) continue;
        // InheritsFrom also holds for the same class, so a later registration replaces an earlier
        // one, while a base class never displaces a descendant.
        if (best && !r.ComponentClass.InheritsFrom(best->ComponentClass)) continue;
        best = &r;
    }
    if (best) return best->Editor.Create(&Component, Designer);
    return std::make_unique<TDefaultEditor>(&Component, Designer);
}

}  // namespace mz
