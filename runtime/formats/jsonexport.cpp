/*
 * Writes each record as one JSON object, either inside an array or on a line of its own. Before
 * the records, the columns of the run are worked out once: a value kind from the field type and a
 * key that is already escaped. Each record is then assembled in FLine and handed to the writer in
 * one call. FFirstRow links the preamble, the records and the ending, since it decides where
 * commas and line breaks go. The writer exists only from OpenOutput until CloseOutput or
 * ReleaseOutput.
 */
#include "mzexport/formats/jsonexport.h"

#include "mzexport/core/exportkinds.h"
#include "mzexport/core/uniquenames.h"
#include "mzexport/formats/jsonescape.h"
#include "mzexport/platform/files/textwriter.h"
#include "mzexport/platform/formatting/iso8601.h"

namespace mz {

TMzJSONExport::TMzJSONExport(TComponent* AOwner) : TMzExport(AOwner) {}
// Defined here because the header only forward-declares TTextWriter, and destroying the unique_ptr
// needs the complete type.
TMzJSONExport::~TMzJSONExport() = default;

void TMzJSONExport::PrepareExport() {
    FColumns.clear();
    std::vector<std::string> captions;
    // Captions are looked up by the field's own index but collected in run order, so FKeys[i]
    // belongs to RunFields()[i] below.
    for (TField* f : RunFields()) captions.push_back(FieldCaptions()[f->Index()]);
    FKeys = UniqueNames(std::move(captions));
    for (std::size_t i = 0; i < RunFields().size(); ++i) {
        TField* f = RunFields()[i];
        // A column starts as text, and types that the switch does not name stay that way.
        TColumn c{f, TValueKind::vkText, 0, UserFormatFor(f) != nullptr, {}};
        switch (f->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftAutoInc:
            case TFieldType::ftLargeint:
                c.Kind = TValueKind::vkInteger;
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
                c.Kind = TValueKind::vkFloat;
                break;
            case TFieldType::ftBCD:
                c.Kind = TValueKind::vkDecimal;
                c.Scale = f->Size();
                break;
            case TFieldType::ftBoolean:
                c.Kind = TValueKind::vkBoolean;
                break;
            case TFieldType::ftDate:
                c.Kind = TValueKind::vkDate;
                break;
            case TFieldType::ftTime:
                c.Kind = TValueKind::vkTime;
                break;
            case TFieldType::ftDateTime:
                c.Kind = TValueKind::vkDateTime;
                break;
            default:
                break;
        }
        // A user format makes the value the formatted text.
        if (c.Formatted) c.Kind = TValueKind::vkText;
        // The key is escaped here once per run, so bytes replaced in it are counted once and not
        // again for each record.
        NoteReplaced(AppendJSONString(c.Key, FKeys[i]));
        c.Key += ':';
        FColumns.push_back(std::move(c));
    }
}

void TMzJSONExport::OpenOutput() { FFile = std::make_unique<TTextWriter>(FileName()); }

void TMzJSONExport::CloseOutput() {
    FFile->Close();
    // With the pointer null, a later Abort does not write a second ending.
    FFile.reset();
}

void TMzJSONExport::ReleaseOutput() noexcept { FFile.reset(); }

void TMzJSONExport::WritePreamble() {
    // Reset for every run; otherwise a second run of the same object would put a comma before its
    // first record.
    FFirstRow = true;
    if (!FNDJSON) FFile->Write("[");
}

void TMzJSONExport::AppendPlain(const TColumn& C, std::string& Out) {
    TField* f = C.Field;
    if (f->IsNull()) return;
    switch (C.Kind) {
        case TValueKind::vkText:
            if (C.Formatted)
                Out += GetDataStr(f);
            else
                f->AppendAsString(Out);
            break;
        case TValueKind::vkInteger:
            AppendJSONInteger(Out, f->AsLargeInt());
            break;
        case TValueKind::vkFloat: {
            // NaN is the one value unequal to itself, and an infinity minus itself is NaN, which
            // is unequal to 0; a finite value gives exactly 0.
            const double v = f->AsFloat();
            // The event sees NaN and the infinities without the quotes of their JSON form.
            if (v != v)
                Out += "NaN";
            else if (v - v != 0)
                Out += v < 0 ? "-Infinity" : "Infinity";
            else
                AppendJSONNumber(Out, v);
            break;
        }
        case TValueKind::vkDecimal:
            AppendJSONDecimal(Out, f->AsCurrency(), C.Scale);
            break;
        case TValueKind::vkBoolean:
            Out += f->AsBoolean() ? "true" : "false";
            break;
        case TValueKind::vkDate:
            AppendISODate(Out, f->AsDateTime());
            break;
        case TValueKind::vkTime:
            AppendISOTime(Out, f->AsDateTime());
            break;
        case TValueKind::vkDateTime:
            AppendISODateTime(Out, f->AsDateTime());
            break;
    }
}

// Out must not be FText, which is cleared and reused here. When a handler may change the text, the
// plain form is built, copied and compared after the event. A changed text becomes a string
// whatever the column's kind: 5 changed to 5 pcs is written as "5 pcs". An unchanged one falls
// through to the typed output, so a null field stays null and a number stays unquoted.
void TMzJSONExport::AppendValue(const TColumn& C, std::string& Out) {
    TField* f = C.Field;
    if (ExportTextCanChange()) {
        FText.clear();
        AppendPlain(C, FText);
        FBefore = FText;
        GetExportText(f, FText);
        // A text the handler changed is written as a string.
        if (FText != FBefore) {
            NoteReplaced(AppendJSONString(Out, FText));
            return;
        }
    }
    if (f->IsNull()) {
        Out += "null";
        return;
    }
    switch (C.Kind) {
        // Floats do not go through AppendPlain here, because its bare NaN and Infinity are not
        // valid JSON.
        case TValueKind::vkFloat:
            AppendJSONNumber(Out, f->AsFloat());
            return;
        // The plain text of these kinds is already a valid JSON literal and needs no quotes.
        case TValueKind::vkInteger:
        case TValueKind::vkDecimal:
        case TValueKind::vkBoolean:
            AppendPlain(C, Out);
            return;
        default:
            FText.clear();
            AppendPlain(C, FText);
            NoteReplaced(AppendJSONString(Out, FText));
    }
}

// In array form the separator comes before each object, so no trailing comma has to be removed at
// the end. Two records give "[", a line break, the first object, a comma and line break, the
// second object, and then the ending. In NDJSON form each object ends its own line instead.
void TMzJSONExport::ExportRecord(std::size_t) {
    FLine.clear();
    if (!FNDJSON) FLine += FFirstRow ? "\n" : ",\n";
    FFirstRow = false;
    FLine += '{';
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
        if (i != 0) FLine += ',';
        FLine += FColumns[i].Key;
        AppendValue(FColumns[i], FLine);
    }
    FLine += '}';
    if (FNDJSON) FLine += '\n';
    FFile->Write(FLine);
}

void TMzJSONExport::EndDocument() {
    // With no records the bracket closes directly, giving [] and a line break. An NDJSON file
    // needs no ending, so without records nothing is written to it.
    if (!FNDJSON) FFile->Write(FFirstRow ? "]\n" : "\n]\n");
}

void TMzJSONExport::WriteClosing() { EndDocument(); }

// A stopped export ends the array, so the document holds the records written.
void TMzJSONExport::Abort() {
    // The ending can only be written while the writer is open; a run that stops before OpenOutput
    // has none.
    if (FFile) EndDocument();
    TMzExport::Abort();
}

bool TMzJSONExport::Execute() { return RunExport(); }

const TPropertyTable& TMzJSONExport::PublishedProperties() const {
    // Built on the first call and shared by all objects of the class; the members are passed as
    // pointers, so the table holds no object's values.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using X = TMzJSONExport;
        // The default given here matches the initial value of FNDJSON and has to change together
        // with it.
        TPropertyBuilder<X>(t).Boolean("NDJSON", &X::NDJSON, &X::SetNDJSON, false);
        AddSharedProperties(t, {"FileName", "Dataset", "UserFormats", "Captions", "ShowFile", "OnBeginExport",
                                "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

const TExportKindRegistration RegisterJson{ExportKindOf<TMzJSONExport>({
    .Name = "json",
    .Description = "JSON (array of objects, or one object per line)",
    .Extension = ".json",
    .ClassName = "TMzJSONExport",
    .AllowedExport = 14,
    .ItemText = "JSON",
    .Filter = "JSON files (*.json)|*.json",
    .Documentation = "docs/json.md",
})};

}  // namespace

}  // namespace mz
