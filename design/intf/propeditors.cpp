/*
 * Shows and changes the properties of one or more holders as text, value lists and dialogs.
 * StandardPropertyEditor picks the editor class from the kind of the property and hands it the
 * holders. Sets and colours work through the value's text, read with GetStrValue and written with
 * SetStrValue. Fonts, string lists and component references instead go to each holder's object
 * through the accessors in PropInfo(), then call Modified() once. Editors may run without a
 * designer: dialogs then get no parent, and component references find no candidates. The dialog
 * for string lists sits behind one replaceable function that all editors share.
 */
#include "propeditors.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "mzexport/data/db.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

// ---- sets ----

TPropertyAttributes TSetProperty::GetAttributes() { return paMultiSelect | paSubProperties | paRevertable; }

// Bit i of the parsed set stands for Identifiers[i]. With the identifiers a, b, c the value
// "[a,c]" gives bits 5, so asking for "c" tests (5 >> 2) & 1 and yields true. A name that is no
// identifier counts as not in the set.
bool TSetProperty::HasElement(const std::string& Element) {
    std::uint64_t bits = 0;
    TextToSet(GetStrValue(), PropInfo().Identifiers, bits);
    const auto& ids = PropInfo().Identifiers;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (SameText(ids[i], Element)) return (bits >> i) & 1u;
    return false;
}

// Changes one bit of the parsed set and writes the whole set back as text. With a, b, c and
// "[a,c]" (bits 5), switching "b" on gives 5 | 2 = 7, and switching "a" off gives 5 & ~1 = 4. An
// unknown name changes no bit, yet the value is still written. The mask has 64 bits, so a set may
// have at most 64 identifiers.
void TSetProperty::SetElement(const std::string& Element, bool On) {
    std::uint64_t bits = 0;
    TextToSet(GetStrValue(), PropInfo().Identifiers, bits);
    const auto& ids = PropInfo().Identifiers;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (SameText(ids[i], Element)) bits = On ? bits | (std::uint64_t{1} << i) : bits & ~(std::uint64_t{1} << i);
    SetStrValue(SetToText(bits, ids));
}

// ---- colours ----

TPropertyAttributes TColorProperty::GetAttributes() { return paMultiSelect | paDialog | paValueList | paRevertable; }

std::vector<std::string> TColorProperty::GetValues() {
    // GetAttributes does not ask for sorting, so the order of this table is the order in which the
    // names are returned.
    static const TColor colors[] = {clBlack,         clMaroon,
                                    clGreen,         clOlive,
                                    clNavy,          clPurple,
                                    clTeal,          clGray,
                                    clSilver,        clRed,
                                    clLime,          clYellow,
                                    clBlue,          clFuchsia,
                                    clAqua,          clWhite,
                                    clMoneyGreen,    clSkyBlue,
                                    clCream,         clMedGray,
                                    clNone,          clDefault,
                                    clScrollBar,     clBackground,
                                    clActiveCaption, clInactiveCaption,
                                    clMenu,          clWindow,
                                    clWindowFrame,   clMenuText,
                                    clWindowText,    clCaptionText,
                                    clActiveBorder,  clInactiveBorder,
                                    clAppWorkSpace,  clHighlight,
                                    clHighlightText, clBtnFace,
                                    clBtnShadow,     clGrayText,
                                    clBtnText,       clInactiveCaptionText,
                                    clBtnHighlight,  cl3DDkShadow,
                                    cl3DLight,       clInfoText,
                                    clInfoBk};
    std::vector<std::string> out;
    for (TColor c : colors) out.push_back(ColorToString(c));
    return out;
}

void TColorProperty::Edit() {
    TColor current = clBlack;
    StringToColor(GetStrValue(), current);
    // An empty result means that no colour was chosen, and the property is then not written.
    if (auto chosen = CommonDialogs().PickColor(Designer() ? Designer()->DialogParent() : nullptr, current))
        SetStrValue(ColorToString(*chosen));
}

// ---- nested objects and fonts ----

TPropertyAttributes TClassProperty::GetAttributes() { return paMultiSelect | paSubProperties | paReadOnly; }

std::string TClassProperty::GetValue() { return "(" + PropInfo().TypeName + ")"; }

// Holders without a nested object are left out, so the result can be shorter than PropCount() and
// an index into it need not be the index of the holder.
std::vector<TPersistent*> TClassProperty::Objects() const {
    std::vector<TPersistent*> out;
    for (int i = 0; i < PropCount(); ++i)
        if (TPersistent* o = PropInfo().GetObject ? PropInfo().GetObject(*GetComponent(i)) : nullptr) out.push_back(o);
    return out;
}

TPropertyAttributes TFontProperty::GetAttributes() { return paMultiSelect | paSubProperties | paDialog | paReadOnly; }

void TFontProperty::Edit() {
    auto objects = Objects();
    auto* first = objects.empty() ? nullptr : dynamic_cast<TFont*>(objects.front());
    if (!first) return;
    // The dialog works on a copy, so cancelling leaves every font as it was. Once accepted, the
    // copy is assigned to the fonts of all holders, which makes them equal even where they
    // differed before.
    TFont font;
    font.Assign(first);
    if (!CommonDialogs().PickFont(Designer() ? Designer()->DialogParent() : nullptr, font)) return;
    for (TPersistent* o : objects) o->Assign(&font);
    Modified();
}

// ---- string lists ----

TPropertyAttributes TStringListProperty::GetAttributes() { return paMultiSelect | paDialog | paReadOnly; }

std::string TStringListProperty::GetValue() { return "(TStrings)"; }

// Null when the holder is missing, when the property has no object accessor, or when the object is
// not a TStrings; callers must test for it.
TStrings* TStringListProperty::List(int Index) const {
    TPersistent* h = GetComponent(Index);
    return h && PropInfo().GetObject ? dynamic_cast<TStrings*>(PropInfo().GetObject(*h)) : nullptr;
}

void TStringListProperty::SetValue(const std::string& Value) {
    for (int i = 0; i < PropCount(); ++i)
        if (TStrings* l = List(i)) l->SetText(Value);
    Modified();
}

// The dialog starts from the first holder's list, and the accepted text replaces the lists of all
// holders. Without a list in the first holder nothing opens, even if later holders have one.
void TStringListProperty::Edit() {
    TStrings* first = List(0);
    if (!first) return;
    std::string lines = first->Text();
    if (EditStringsText(Designer() ? Designer()->DialogParent() : nullptr, GetName(), lines) && lines != first->Text())
        SetValue(lines);
}

namespace {

// A static inside the function is built on the first call, so an editor can be installed even
// during the start-up of other static objects. An empty function stands for the built-in Qt
// dialog.
TStringsEditFunction& StringsEditor() {
    static TStringsEditFunction f;
    return f;
}

bool QtEditStrings(QWidget* Parent, const std::string& Caption, std::string& Lines) {
    QDialog dlg(Parent);
    dlg.setObjectName("StringsEditDlg");
    dlg.setWindowTitle(QString::fromStdString("String List Editor - " + Caption));
    // The dialog is the parent of its widgets and deletes them when it leaves scope.
    auto* edit = new QPlainTextEdit(&dlg);
    edit->setObjectName("Memo");
    std::string shown = Lines;
    // The editor shows LF; the list's text ends each line with CR LF.
    std::string plain;
    for (char c : shown)
        if (c != '\r') plain += c;
    // Drops only the last line end, which the editor would show as an extra empty line:
    // "a\r\nb\r\n" becomes "a\nb". A list ending in an empty line, "a\r\n\r\n", becomes "a\n" and
    // keeps that line visible.
    if (!plain.empty() && plain.back() == '\n') plain.pop_back();
    edit->setPlainText(QString::fromStdString(plain));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dlg.resize(420, 300);
    if (dlg.exec() != QDialog::Accepted) return false;
    // Written only after OK, so a cancelled dialog leaves the caller's text alone. The text comes
    // back with LF between lines.
    Lines = edit->toPlainText().toStdString();
    return true;
}

}  // namespace

// Returns the function installed before, so that a caller can put it back later. Passing an empty
// function brings back the built-in dialog.
TStringsEditFunction SetStringsEditFunction(TStringsEditFunction F) {
    TStringsEditFunction old = std::move(StringsEditor());
    StringsEditor() = std::move(F);
    return old;
}

bool EditStringsText(QWidget* Parent, const std::string& Caption, std::string& Lines) {
    if (StringsEditor()) return StringsEditor()(Parent, Caption, Lines);
    return QtEditStrings(Parent, Caption, Lines);
}

// ---- component references ----

TPropertyAttributes TComponentProperty::GetAttributes() {
    return paMultiSelect | paValueList | paSortList | paRevertable;
}

// Null is never accepted, since dynamic_cast of a null pointer is null as well.
bool TComponentProperty::Accepts(TComponent* Candidate) const {
    // The reference's declared class: data sets are the only references the tables hold.
    if (PropInfo().TypeName == "TDataSet") return dynamic_cast<TDataSet*>(Candidate) != nullptr;
    return Candidate != nullptr;
}

std::vector<std::string> TComponentProperty::GetValues() {
    std::vector<std::string> out;
    TComponent* root = Designer() ? Designer()->Root() : nullptr;
    if (!root) return out;
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        // Unnamed components are left out because SetValue finds its target by name.
        if (Accepts(c) && !c->Name().empty()) out.push_back(c->Name());
    }
    return out;
}

// The name is resolved and checked before any holder is touched, so a rejected name throws with
// all references unchanged. Blank text leaves the target null, which clears the reference.
void TComponentProperty::SetValue(const std::string& Value) {
    TComponent* target = nullptr;
    std::string name = Trim(Value);
    if (!name.empty()) {
        TComponent* root = Designer() ? Designer()->Root() : nullptr;
        for (int i = 0; root && i < root->ComponentCount(); ++i)
            if (SameText(root->Components(i)->Name(), name)) target = root->Components(i);
        if (!target || !Accepts(target))
            throw EPropertyError("'" + name + "' is no " + PropInfo().TypeName + " of the form (property " + GetName() +
                                 ")");
    }
    for (int i = 0; i < PropCount(); ++i) PropInfo().SetComponent(*GetComponent(i), target);
    Modified();
}

// ---- the standard editor of each kind ----

std::unique_ptr<TPropertyEditor> StandardPropertyEditor(IDesigner* Designer, std::vector<TPersistent*> Holders,
                                                        const TPropInfo& Info) {
    // The editor class cannot be deduced from an argument, hence the explicit operator() calls
    // below. Each call moves Holders away, so only one may run, and every case returns at once.
    // Info is passed by address, not copied.
    auto make = [&]<class E>() -> std::unique_ptr<TPropertyEditor> {
        return std::make_unique<E>(Designer, std::move(Holders), &Info);
    };
    switch (Info.Kind) {
        case TPropKind::pkString:
            return make.operator()<TStringProperty>();
        case TPropKind::pkInteger:
            return make.operator()<TIntegerProperty>();
        case TPropKind::pkBoolean:
            return make.operator()<TBoolProperty>();
        case TPropKind::pkChar:
            return make.operator()<TCharProperty>();
        case TPropKind::pkEnum:
            return make.operator()<TEnumProperty>();
        case TPropKind::pkSet:
            return make.operator()<TSetProperty>();
        case TPropKind::pkColor:
            return make.operator()<TColorProperty>();
        case TPropKind::pkObject:
            // Fonts share the kind of other nested objects and are told apart by type name, to get
            // the font dialog.
            if (Info.TypeName == "TFont") return make.operator()<TFontProperty>();
            return make.operator()<TClassProperty>();
        case TPropKind::pkStrings:
            return make.operator()<TStringListProperty>();
        case TPropKind::pkEvent:
            return make.operator()<TMethodProperty>();
        case TPropKind::pkComponent:
            return make.operator()<TComponentProperty>();
    }
    // Reached only when Kind holds none of the values listed above; the base editor then serves
    // the property.
    return make.operator()<TPropertyEditor>();
}

}  // namespace mz
