/*
 * Loads a form file and picks out the export component, its data set and its export kind for a
 * --form run. LoadFormExport refuses clashing options, finds the component, then makes the file
 * names in the form absolute or relative to the form's folder before anything uses them.
 * KindOfComponent comes last, since it needs the resolved output name. Misuse of options raises
 * UsageError, while a form that lacks what is needed raises Exception.
 */
#include "formrun.h"

#include "mzexport/data/sqlitedataset.h"
#include "mzexport/platform/components/classes.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/files/filenames.h"

namespace mzexport {

using namespace mz;

namespace {

// A relative file name of the form is taken from the form file's folder.
std::string FromFormFolder(const std::string& FormFile, const std::string& Name) {
    // The folder keeps its trailing slash, so plain joining works: "/data/a.mzf" and "out.csv"
    // give "/data/out.csv". A form file named without a folder leaves the name relative to the
    // current directory.
    if (Name.empty() || Name[0] == '/') return Name;
    std::string dir = ExtractFilePath(FormFile);
    return dir.empty() ? Name : dir + Name;
}

std::string ExportComponentNames(const TForm& Form) {
    std::string names;
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (dynamic_cast<TMzExport*>(Form.Components(i)))
            names += (names.empty() ? "" : ", ") + Form.Components(i)->Name();
    return names.empty() ? std::string("none") : names;
}

// Does nothing when the object has no such string property or it cannot be both read and written,
// so callers may try a name that not every class publishes. An empty value stays empty and keeps
// meaning "no file".
void ResolveFileProperty(TPersistent& Obj, const char* Name, const std::string& FormFile) {
    const TPropInfo* p = PublishedPropertiesOf(Obj).Find(Name);
    if (!p || p->Kind != TPropKind::pkString || !p->GetText || !p->SetText) return;
    std::string v = p->GetText(Obj);
    if (!v.empty()) p->SetText(Obj, FromFormFolder(FormFile, v));
}

}  // namespace

const TExportKind& KindOfComponent(TMzExport& Exporter, const std::string& Output) {
    const TComponentClass* cls = ComponentClassOf(Exporter);
    const TPropInfo* typeProp = PublishedPropertiesOf(Exporter).Find("ExportType");
    std::string type = typeProp && typeProp->GetText ? typeProp->GetText(Exporter) : std::string();
    const TExportKind* first = nullptr;
    std::string ext = ExtractFileExt(Output);
    for (const TExportKind* k : ExportKinds()) {
        if (!cls || k->ClassName != cls->Name) continue;
        // A kind without an ExportType fits a component of its class whatever its type; one with
        // an ExportType must match exactly.
        if (!k->ExportType.empty() && k->ExportType != type) continue;
        if (!first) first = k;
        if (ext.size() > 1 && k->HasExtension(ext)) return *k;
    }
    if (!first) throw Exception("component " + Exporter.Name() + " is of no export kind");
    return *first;
}

FormExport LoadFormExport(const Options& O) {
    const char* clash = !O.Db.empty()             ? "--db"
                        : !O.Pg.empty()           ? "--pg"
                        : !O.Table.empty()        ? "--table"
                        : !O.Query.empty()        ? "--query"
                        : !O.Format.empty()       ? "--format"
                        : !O.LoadTemplate.empty() ? "--load-template"
                        : !O.SaveTemplate.empty() ? "--save-template"
                                                  : nullptr;
    if (clash)
        throw UsageError{std::string("--form takes the component and its data set from the form file; leave out ") +
                         clash};

    FormExport fe;
    // The data set must stay closed at this point: its DatabaseName is still to be resolved below,
    // and Run opens it later.
    fe.Form = LoadFormFromFile(O.Form, {.ApplyLoaded = false});
    TComponent* c = nullptr;
    if (O.Component.empty()) {
        for (int i = 0; i < fe.Form->ComponentCount(); ++i)
            if (dynamic_cast<TMzExport*>(fe.Form->Components(i))) {
                // A second export component makes the choice ambiguous, which the user can cure
                // with an option, hence UsageError.
                if (c)
                    throw UsageError{"the form has several export components (" + ExportComponentNames(*fe.Form) +
                                     "): choose one with --component NAME"};
                c = fe.Form->Components(i);
            }
        if (!c) throw Exception(O.Form + " holds no export component");
    } else {
        c = fe.Form->FindComponent(O.Component);
        if (!c)
            throw Exception(O.Form + " has no component named '" + O.Component +
                            "' (export components: " + ExportComponentNames(*fe.Form) + ")");
    }
    // A component found by name may be of any class, so the cast can fail here. The raw pointers
    // in fe stay valid only as long as fe.Form lives.
    fe.Exporter = dynamic_cast<TMzExport*>(c);
    if (!fe.Exporter) {
        const TComponentClass* cls = ComponentClassOf(*c);
        throw Exception(c->Name() + " is a " + (cls ? cls->Name : std::string("component")) +
                        ", not an export component (export components: " + ExportComponentNames(*fe.Form) + ")");
    }
    fe.Data = fe.Exporter->Dataset();
    if (!fe.Data) throw Exception(c->Name() + " has no Dataset in " + O.Form);
    if (auto* lite = dynamic_cast<TSQLiteDataSet*>(fe.Data)) ResolveFileProperty(*lite, "DatabaseName", O.Form);
    ResolveFileProperty(*fe.Exporter, "FileName", O.Form);
    ResolveFileProperty(*fe.Exporter, "CSSFileName", O.Form);
    // Read after FileName was resolved above, so Output already carries the form's folder.
    fe.Output = fe.Exporter->FileName();
    // An -o name takes precedence in choosing the kind, and unlike FileName it is not moved to the
    // form's folder.
    fe.Kind = &KindOfComponent(*fe.Exporter, O.Output.empty() ? fe.Output : O.Output);
    return fe;
}

}  // namespace mzexport
