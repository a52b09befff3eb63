/*
 * Runs a whole export over a data set and makes the cell texts for it, leaving output and layout
 * to virtual hooks. RunExport drives the run: Execute checks and prepares, the begin event fires,
 * the columns are fixed in FRunFields, and each pass walks the records. Cell text starts in
 * AppendColumnData, which uses patterns parsed per column and falls back to AppendDataStr;
 * escaping and the text event follow as CellOrder asks. Field selection and user patterns come
 * from a lazily rebuilt cache, and change counts tell the cache, parsed patterns and meters when
 * they are out of date. The rest registers published properties by name.
 */
#include "mzexport/core/export.h"

#include <algorithm>
#include <stdexcept>

#include "mzexport/platform/desktop/shell.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/numberformat.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

// What a run derives from the field selection and the user formats, rebuilt whenever
// the data set, its fields or one of the two lists changes.
struct TMzExport::Cache {
    const TDataSet* Dataset = nullptr;
    // All fields of the data set by index, kept to notice a field list that was replaced while its
    // size stayed the same.
    std::vector<TField*> Fields;
    // The all-ones start value stands for "not built from any list state yet"; Cached overwrites
    // both versions when it builds.
    std::uint64_t ExportedVersion = ~std::uint64_t{0};
    std::uint64_t UserFormatsVersion = ~std::uint64_t{0};
    std::vector<TField*> Exported;
    // An empty optional means that no line names the field, which differs from a line that names
    // it with an empty pattern.
    std::vector<std::optional<std::string>> UserPatterns;  // by field index
};

TMzExport::TMzExport(TComponent* AOwner)
    : TComponent(AOwner),
      FFormats(std::make_unique<TMzFormats>()),
      FUserFormats(std::make_unique<TStringList>()),
      FFooter(std::make_unique<TStringList>()),
      FHeader(std::make_unique<TStringList>()),
      FCaptions(std::make_unique<TStringList>()),
      FExportedFields(std::make_unique<TStringList>()) {}

TMzExport::~TMzExport() {
    // Without this the data set would keep a pointer to a destroyed component and notify it later.
    if (FDataset) FDataset->RemoveFreeNotification(this);
}

void TMzExport::SetFormats(const TMzFormats* Value) {
    // A null Value changes nothing. Otherwise FFormats stays the same object and only takes over
    // the content, so pointers handed out by Formats() remain valid; the list setters below work
    // the same way.
    if (Value) FFormats->Assign(Value);
}
void TMzExport::SetUserFormats(const TStrings* Value) {
    if (Value) FUserFormats->Assign(Value);
}
void TMzExport::SetFooter(const TStrings* Value) {
    if (Value) FFooter->Assign(Value);
}
void TMzExport::SetHeader(const TStrings* Value) {
    if (Value) FHeader->Assign(Value);
}
void TMzExport::SetCaptions(const TStrings* Value) {
    if (Value) FCaptions->Assign(Value);
}
void TMzExport::SetExportedFields(const TStrings* Value) {
    if (Value) FExportedFields->Assign(Value);
}

void TMzExport::SetDataset(TDataSet* Value) {
    if (Value == FDataset) return;
    // The registration moves from the old data set to the new one, so at most the current data set
    // notifies this component. The cache goes too, because it holds field pointers of the old one.
    if (FDataset) FDataset->RemoveFreeNotification(this);
    FDataset = Value;
    if (FDataset) FDataset->FreeNotification(this);
    FCache.reset();
}

void TMzExport::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The data set is being destroyed: forget it here, so that neither the destructor nor a later
    // run touches it, and drop the cached pointers to its fields.
    if (Operation == TOperation::opRemove && AComponent == FDataset) {
        FDataset = nullptr;
        FCache.reset();
    }
}

void TMzExport::SetFormatSettings(const TFormatSettings* Value) {
    // Only the pointer is kept, so the settings object must outlive its use here. Null makes
    // FormatSettings() return the process default again.
    FFormatSettings = Value;
    FFormats->SetSettings(Value);
}

bool TMzExport::Execute() {
    // The checks go from the name to the state of the data set, and Active() can only be asked
    // once the pointer is known to be set. Nothing has been changed yet when one of them raises.
    if (FFileName.empty()) throw Exception(SInvalidFileName);
    if (!FDataset) throw Exception(SDatasetNotAssigned);
    if (!FDataset->Active()) throw Exception(SDatasetNotActive);
    BuildFieldCaptions();
    // The validity test in Cached compares pointers, counts and list versions, so it does not
    // notice a changed Visible or DisplayLabel. Dropping the cache makes the run evaluate the
    // selection afresh.
    FCache.reset();
    FLostValueCount = 0;
    // Without the rewind the export begins at whatever record is current.
    if (FGoToFirstRecord) FDataset->First();
    return true;
}

void TMzExport::BuildFieldCaptions() {
    // The result has one entry per data-set field, indexed like the data set and not like the
    // columns of the run.
    FFieldCaptions.Clear();
    std::string name, caption;
    for (int i = 0; i < FDataset->FieldCount(); ++i) {
        std::string current = FDataset->Fields(i)->DisplayName();
        // The lines apply in order and each is compared with the caption reached so far. If one
        // line maps A to B and a later one maps B to C, field A ends with caption C.
        for (const auto& line : *FCaptions)
            if (SplitNameValue(line, name, caption) && SameNameAscii(name, current)) current = caption;
        FFieldCaptions.Add(current);
    }
}

// ---- the record loop ------------------------------------------------------------------------

bool TMzExport::RunExport() {
    // The qualified call runs the base part only. A virtual call would enter a format's own
    // Execute, which is what leads here, and recurse.
    TMzExport::Execute();
    CheckBeforeBegin();
    BeginExport();

    // From here on the run works with what the begin handler left: captions, columns,
    // and the format's layout.
    if (!FDataset) throw Exception(SDatasetNotAssigned);
    if (!FDataset->Active()) throw Exception(SDatasetNotActive);
    BuildFieldCaptions();
    // Built only now, because a begin handler may change the selection. The copy also keeps the
    // columns fixed when the cache is rebuilt during the run.
    FRunFields.clear();
    for (TField* f : ExportedFieldList())
        if (TakesField(f)) FRunFields.push_back(f);
    // The change counts alone would not reveal that FRunFields now holds other columns, so the
    // parsed patterns of an earlier run are discarded explicitly.
    FColumnFormatsParsed = false;
    // One default pass, set before PrepareExport so that a format can replace it there through
    // SetPasses.
    FPasses.assign(1, TExportPass{});
    // typeid of *this gives the dynamic type, so this is false as soon as a descendant of the
    // format class is running. The shortcuts below depend on it, since such a descendant may
    // override escaping or the text event.
    FExactFormat = FormatClass() == typeid(*this);
    PrepareExport();
    FInPlaceEscaper = FExactFormat ? InPlaceEscaper() : nullptr;

    // Constructed before OpenOutput, so the cleanup also runs when opening fails halfway. It runs
    // after a normal CloseOutput and after a stop as well, so ReleaseOutput has to accept output
    // that is already closed.
    struct Release {
        TMzExport& E;
        ~Release() {
            E.ReleaseOutput();
            E.FRunFields.clear();
        }
    } release{*this};
    OpenOutput();
    WritePreamble();

    TDataSet* ds = FDataset;
    for (std::size_t p = 0; p < FPasses.size(); ++p) {
        // A copy, so the pass keeps its flags even if a hook replaces the list of passes
        // meanwhile.
        const TExportPass pass = FPasses[p];
        // A pass without Rewind starts where the data set stands. After a completed pass that is
        // the end, so a second pass over the same records needs the flag.
        if (pass.Rewind) ds->First();
        FCellOrders.resize(FRunFields.size());
        FCellSteps.resize(FRunFields.size());
        FMeters.resize(FRunFields.size());
        // Decided once per pass: a text handler assigned while the records run does not reach
        // columns that were set to csNone or csEscape here.
        const bool event = ExportTextCanChange();
        for (std::size_t i = 0; i < FRunFields.size(); ++i) {
            const TCellOrder order = CellOrder(p, FRunFields[i]);
            FCellOrders[i] = order;
            // Reduces the column's order to the work that is really needed. For example, coEvent
            // without a handler in the exact format class becomes csNone, and coEventThenNormal in
            // the same situation becomes csEscape; with a handler both stay csAll.
            TCellSteps steps = TCellSteps::csAll;
            if (order == TCellOrder::coOwn)
                steps = TCellSteps::csOwn;
            else if (order == TCellOrder::coData || (order == TCellOrder::coEvent && !event))
                steps = TCellSteps::csNone;
            else if (!event && FExactFormat)
                steps = TCellSteps::csEscape;
            FCellSteps[i] = steps;
        }
        // Has to follow the loop above, because the kind of meter depends on FCellSteps. False
        // starts the lengths of this pass from zero.
        SetUpMeters(false);
        BeginPass(p);
        while (!ds->Eof()) {
            ExportRecord(p);
            // Moving before RecNo is read makes the events report the next record: after the first
            // row is written they get the number of the second.
            if (pass.Next == TNextRecord::nrBeforeEvent) ds->Next();
            const int recNo = ds->RecNo();
            if (pass.Measuring)
                RecordFetched(recNo);
            else
                RecordExported(recNo);
            AfterRowEvent(p, recNo);
            if (pass.Next == TNextRecord::nrBeforeStop) ds->Next();
            // Tested after the row, so a request made before the loop still lets one record
            // through. A pass with StopTest off leaves the request standing, and with no records
            // it is not consumed here at all.
            if (pass.StopTest && FStopRequested) {
                // A stop skips EndPass, WriteClosing, EndExport and TryShowFile, so whatever the
                // document needs to be complete has to be written by Abort, before the output
                // closes.
                Abort();
                FStopRequested = false;
                CloseOutput();
                return true;
            }
            if (pass.Next == TNextRecord::nrAfterStop) ds->Next();
            AfterRecord(p);
        }
        EndPass(p);
    }
    WriteClosing();
    // The output is finished before the end event and the shell see the file.
    CloseOutput();
    EndExport();
    TryShowFile();
    return true;
}

TCellOrder TMzExport::CellOrder(std::size_t Pass, const TField* Field) const {
    (void)Pass;
    (void)Field;
    // The base neither escapes nor tells passes or fields apart. In the exact format class with no
    // handler assigned, RunExport turns this into csNone.
    return TCellOrder::coEvent;
}

// The general route through NormalString, at the price of a temporary string for the argument and
// one for the result.
void TMzExport::AppendNormalString(std::string& Out, std::string_view S) const { Out += NormalString(std::string(S)); }

void TMzExport::NormalizeInto(std::string& Out, const std::string& Text) {
    // In the exact class both escaping methods agree, so the appending one can reuse the buffer. A
    // descendant may have overridden NormalString alone, so there that method must be the one
    // called.
    if (FExactFormat) {
        Out.clear();
        AppendNormalString(Out, Text);
    } else {
        Out = NormalString(Text);
    }
}

std::string& TMzExport::FinishCellText(std::size_t I, std::string& Text) {
    TField* f = FRunFields[I];
    // The result refers to Text or to the shared FNormalText, so it holds only until the next cell
    // is made. In coEventThenNormal the handler's additions get escaped too; in coNormalThenEvent
    // what it adds reaches the output unescaped.
    switch (FCellOrders[I]) {
        case TCellOrder::coEventThenNormal:
            FireGetExportText(f, Text);
            NormalizeInto(FNormalText, Text);
            return FNormalText;
        case TCellOrder::coNormalThenEvent:
            NormalizeInto(FNormalText, Text);
            FireGetExportText(f, FNormalText);
            return FNormalText;
        case TCellOrder::coEvent:
            FireGetExportText(f, Text);
            return Text;
        case TCellOrder::coData:
        case TCellOrder::coOwn:
            break;
    }
    return Text;
}

int TMzExport::TextCodePage() const { return CP_UTF8; }

bool TMzExport::IsExported(const TField* Field) const {
    if (!Field) return false;
    // The visibility and BLOB rules apply only while no selection is given. A hidden or BLOB field
    // that the list names is exported, although TakesField may still refuse it as a column.
    if (FExportedFields->Empty()) return Field->Visible() && !Field->IsBlob();
    for (const auto& line : *FExportedFields)
        if (AnsiSameText(line, Field->FieldName())) return true;
    // Labels count as well as field names. Neither loop affects column order, which follows the
    // data set and not the list.
    for (const auto& line : *FExportedFields)
        if (AnsiSameText(line, Field->DisplayLabel())) return true;
    return false;
}

const TMzExport::Cache& TMzExport::Cached(bool CheckFields) const {
    // The cheap part of the test, which needs no walk over the fields. Without a data set it fails
    // each time, and the rebuild then yields an empty cache.
    bool valid = FCache && FCache->Dataset == FDataset && FDataset &&
                 static_cast<int>(FCache->Fields.size()) == FDataset->FieldCount() &&
                 FCache->ExportedVersion == FExportedFields->ChangeCount() &&
                 FCache->UserFormatsVersion == FUserFormats->ChangeCount();
    // Comparing every field pointer catches a list rebuilt with the same number of fields.
    // Per-cell callers pass false and check just their own field.
    if (valid && CheckFields) {
        for (int i = 0; i < FDataset->FieldCount(); ++i)
            if (FCache->Fields[static_cast<std::size_t>(i)] != FDataset->Fields(i)) {
                valid = false;
                break;
            }
    }
    if (valid) return *FCache;

    auto c = std::make_unique<Cache>();
    c->Dataset = FDataset;
    c->ExportedVersion = FExportedFields->ChangeCount();
    c->UserFormatsVersion = FUserFormats->ChangeCount();
    if (FDataset) {
        std::string name, pattern;
        for (int i = 0; i < FDataset->FieldCount(); ++i) {
            TField* f = FDataset->Fields(i);
            c->Fields.push_back(f);
            if (IsExported(f)) c->Exported.push_back(f);
            std::optional<std::string> user;
            // The first line that names the field by label or by name wins; later lines for it are
            // ignored.
            for (const auto& line : *FUserFormats) {
                if (SplitNameValue(line, name, pattern) &&
                    (SameNameAscii(name, f->DisplayLabel()) || SameNameAscii(name, f->FieldName()))) {
                    user = pattern;
                    break;
                }
            }
            // Pushed for every field, also without a pattern, so that UserPatterns and Fields
            // share their indexes.
            c->UserPatterns.push_back(std::move(user));
        }
    }
    // The new cache replaces the old one only when complete, so an exception during the build
    // leaves FCache as it was. References into the old cache end here.
    FCache = std::move(c);
    return *FCache;
}

const std::vector<TField*>& TMzExport::ExportedFieldList() const { return Cached(true).Exported; }

const std::string* TMzExport::UserFormatFor(const TField* Field) const {
    // Called for every cell. Without user formats there is nothing to look up; otherwise
    // only the asked field is checked against the cache, and a field list that changed
    // under it rebuilds the cache once.
    if (FUserFormats->Empty()) return nullptr;
    const Cache* c = &Cached(false);
    auto i = static_cast<std::size_t>(Field->Index());
    // A mismatch means that the fields changed under the cache, or that the field is not one of
    // this data set. The full check sorts out the first case.
    if (i >= c->Fields.size() || c->Fields[i] != Field) c = &Cached(true);
    // Tested again after the possible rebuild, so a foreign field gets nullptr and not another
    // field's pattern. The pointer leads into the cache and is good until the next rebuild.
    if (i < c->Fields.size() && c->Fields[i] == Field && c->UserPatterns[i]) return &*c->UserPatterns[i];
    return nullptr;
}

std::string TMzExport::GetDataStr(TField* Field) const {
    std::string text;
    // A null field value leaves the text empty.
    AppendDataStr(Field, text);
    return text;
}

const std::string* TMzExport::DateTimePatternFor(const TField* Field) const {
    // Types without a date or time leave before the user-format lookup, so a user pattern on a
    // number field is not mistaken for a date pattern.
    switch (Field->DataType()) {
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
            break;
        default:
            return nullptr;
    }
    // The pointer leads into the cache or, below, into FFormats; callers must use it before either
    // changes.
    if (const std::string* pattern = UserFormatFor(Field)) return pattern;
    switch (Field->DataType()) {
        case TFieldType::ftDate:
            return &FFormats->DateFormat();
        case TFieldType::ftTime:
            return &FFormats->TimeFormat();
        default:
            return &FFormats->DateTimeFormat();
    }
}

int TMzExport::FixedTextLength(const TField* Field) const {
    const std::string* pattern = DateTimePatternFor(Field);
    if (!pattern) return -1;
    try {
        return FormatDateTimeWidth(*pattern, FormatSettings());
    } catch (const EConvertError&) {
        return -1;  // a pattern that cannot be read fails where a value is formatted
    }
}

void TMzExport::ParseColumnFormats() const {
    // The same choice of pattern as AppendDataStr makes.
    FColumnFormats.assign(FRunFields.size(), TColumnFormat{});
    using K = TColumnFormat::TKind;
    for (std::size_t i = 0; i < FRunFields.size(); ++i) {
        const TField* f = FRunFields[i];
        TColumnFormat& c = FColumnFormats[i];
        const std::string* user = UserFormatFor(f);
        auto number = [&](K kind, const std::string& pattern) {
            c.Number = TNumberPattern(pattern);
            c.Kind = kind;
        };
        // Caught per column, so one unreadable pattern does not stop the others from being parsed.
        // The column falls back to AppendDataStr, which raises at its first non-null value; a
        // column of nulls exports without an error.
        try {
            switch (f->DataType()) {
                case TFieldType::ftSmallint:
                case TFieldType::ftInteger:
                case TFieldType::ftWord:
                case TFieldType::ftAutoInc:
                    number(K::ckInteger, user ? *user : FFormats->IntegerFormat());
                    break;
                case TFieldType::ftBoolean:
                    // Without a user pattern the column stays ckData, and AppendDataStr supplies
                    // the true and false texts.
                    if (user) number(K::ckBooleanNumber, *user);
                    break;
                case TFieldType::ftFloat:
                case TFieldType::ftBCD:
                    number(K::ckFloat, user ? *user : FFormats->FloatFormat());
                    break;
                case TFieldType::ftCurrency:
                    number(K::ckCurrency, user ? *user : FFormats->CurrencyFormat());
                    break;
                case TFieldType::ftDate:
                case TFieldType::ftTime:
                case TFieldType::ftDateTime:
                    // The dereference relies on DateTimePatternFor returning a pattern for exactly
                    // these three types.
                    c.DateTime = TDateTimePattern(*DateTimePatternFor(f));
                    c.Kind = K::ckDateTime;
                    break;
                default:
                    break;
            }
        } catch (const EConvertError&) {
            c = TColumnFormat{};  // a pattern that cannot be read fails where a value is formatted
        }
    }
    // Stored for AppendColumnData, which compares them at each cell.
    FParsedFormats = FFormats->ChangeCount();
    FParsedUserFormats = FUserFormats->ChangeCount();
    FColumnFormatsParsed = true;
}

void TMzExport::AppendColumnData(std::size_t I, std::string& Out) const {
    // A handler may change the patterns between two cells, so this is checked per call; the next
    // cell then uses the new pattern. The format settings are not part of the test because they
    // are passed along with each value.
    if (!FColumnFormatsParsed || FParsedFormats != FFormats->ChangeCount() ||
        FParsedUserFormats != FUserFormats->ChangeCount())
        ParseColumnFormats();
    const TColumnFormat& c = FColumnFormats[I];
    TField* f = FRunFields[I];
    using K = TColumnFormat::TKind;
    // Has to come before the null test only in the sense that AppendDataStr does its own.
    if (c.Kind == K::ckData) return AppendDataStr(f, Out);
    // Null appends nothing, so no pattern can turn it into a zero or a date.
    if (f->IsNull()) return;
    const TFormatSettings& fs = FormatSettings();
    switch (c.Kind) {
        case K::ckInteger:
            return c.Number.AppendFloat(Out, static_cast<double>(f->AsInteger()), fs);
        case K::ckFloat:
            return c.Number.AppendFloat(Out, f->AsFloat(), fs);
        case K::ckCurrency:
            return c.Number.AppendCurr(Out, f->AsCurrency(), fs);
        case K::ckBooleanNumber:
            return c.Number.AppendFloat(Out, f->AsBoolean() ? 1.0 : 0.0, fs);
        case K::ckDateTime:
            return c.DateTime.Append(Out, f->AsDateTime(), fs);
        case K::ckData:
            break;
    }
}

void TMzExport::SetUpMeter(TColumnMeter& Meter, TField* Field) const {
    // The same choice of pattern as AppendDataStr makes.
    Meter.SetCells();
    const TFormatSettings& fs = FormatSettings();
    const std::string* user = UserFormatFor(Field);
    auto number = [&](const std::string& pattern, bool integer) {
        // Formatting just the extreme values is valid only if a larger magnitude never gives a
        // shorter text; other patterns stay with the default.
        if (NumberLengthGrowsWithMagnitude(pattern)) Meter.SetNumber(pattern, integer, fs);
    };
    switch (Field->DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
            return number(user ? *user : FFormats->IntegerFormat(), true);
        case TFieldType::ftBoolean:
            if (user)
                Meter.SetBoolean(FormatFloat(*user, 1.0, fs), FormatFloat(*user, 0.0, fs));
            else
                Meter.SetBoolean(FFormats->BooleanTrue(), FFormats->BooleanFalse());
            return;
        case TFieldType::ftFloat:
        case TFieldType::ftBCD:
            return number(user ? *user : FFormats->FloatFormat(), false);
        case TFieldType::ftCurrency: {
            const std::string& pattern = user ? *user : FFormats->CurrencyFormat();
            if (NumberLengthGrowsWithMagnitude(pattern)) Meter.SetCurrency(pattern, fs);
            return;
        }
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
            // A negative width means that the pattern has no fixed length or cannot be read, so
            // each text is measured.
            if (const int fixed = FixedTextLength(Field); fixed >= 0) Meter.SetFixed(fixed);
            return;
        default:
            // The text of the library's own string fields is their value as it is; another
            // class may make it differently.
            if (const std::type_info& t = typeid(*Field); t == typeid(TStringField) || t == typeid(TWideStringField) ||
                                                          t == typeid(TMeasuredStringField) || t == typeid(TGuidField))
                Meter.SetText();
            return;
    }
}

void TMzExport::SetUpMeters(bool Keep) {
    for (std::size_t i = 0; i < FRunFields.size(); ++i) {
        TColumnMeter& meter = FMeters[i];
        // Read before the meter is set up again and handed back through Take. If 12 characters
        // were found under the old pattern and the new one gives 8, the column still measures 12.
        const std::size_t longest = Keep ? meter.Longest() : 0;
        // Only untouched value texts can be predicted from the field. Escaping or a handler may
        // change the length, so those columns measure the finished cell.
        if (FCellSteps[i] == TCellSteps::csNone)
            SetUpMeter(meter, FRunFields[i]);
        else
            meter.SetCells();
        meter.Take(longest);
    }
    // Remembered so that MeasureRecord can tell when the meters no longer fit the patterns or
    // settings in force.
    FMeterFormats = FFormats->ChangeCount();
    FMeterUserFormats = FUserFormats->ChangeCount();
    FMeterSettings = &FormatSettings();
}

void TMzExport::MeasureRecord() {
    // A row handler that changes the patterns or the settings changes the texts of the
    // records that follow: what was found so far is kept, the rest measured by the new ones.
    if (FMeterFormats != FFormats->ChangeCount() || FMeterUserFormats != FUserFormats->ChangeCount() ||
        FMeterSettings != &FormatSettings())
        SetUpMeters(true);
    const std::size_t n = FRunFields.size();
    for (std::size_t i = 0; i < n; ++i) {
        TColumnMeter& meter = FMeters[i];
        if (meter.Kind() != TColumnMeter::TKind::mkCells) {
            meter.TakeValue(FRunFields[i]);
            continue;
        }
        // Takes the same route as writing a cell, so text handlers fire during measuring too and
        // fire again in a pass that writes the record. Lengths count characters, not bytes.
        ForEachCellOf(i, [&](std::size_t, TField*, const std::string& text) { meter.Take(Utf8Length(text)); });
    }
}

void TMzExport::AppendDataStr(TField* Field, std::string& Out) const {
    // Null gives no text for any type, including Boolean, where it stays distinct from false.
    if (Field->IsNull()) return;
    const TFormatSettings& fs = FormatSettings();
    // This choice of pattern is mirrored in ParseColumnFormats and SetUpMeter. A type handled
    // differently here must change there as well, or column texts and measured widths stop
    // matching GetDataStr.
    if (const std::string* pattern = UserFormatFor(Field)) {
        switch (Field->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftAutoInc:
                // Integers go through the floating-point formatter, so a pattern with decimals
                // works on them: 42 is passed on as 42.0.
                return FormatFloatTo(Out, *pattern, static_cast<double>(Field->AsInteger()), fs);
            case TFieldType::ftBoolean:
                // A Boolean has no integer value of its own: under a pattern it is the
                // number 1 (true) or 0 (false).
                return FormatFloatTo(Out, *pattern, Field->AsBoolean() ? 1.0 : 0.0, fs);
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                return FormatFloatTo(Out, *pattern, Field->AsFloat(), fs);
            case TFieldType::ftCurrency:
                return FormatCurrTo(Out, *pattern, Field->AsCurrency(), fs);
            case TFieldType::ftDate:
            case TFieldType::ftTime:
            case TFieldType::ftDateTime:
                return FormatDateTimeTo(Out, *pattern, Field->AsDateTime(), fs);
            default:
                // A user pattern has no effect on the remaining types, such as strings; they give
                // their own text.
                return Field->AppendAsString(Out);
        }
    }
    switch (Field->DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
            return FormatFloatTo(Out, FFormats->IntegerFormat(), static_cast<double>(Field->AsInteger()), fs);
        case TFieldType::ftBoolean:
            Out += Field->AsBoolean() ? FFormats->BooleanTrue() : FFormats->BooleanFalse();
            return;
        case TFieldType::ftFloat:
        case TFieldType::ftBCD:
            return FormatFloatTo(Out, FFormats->FloatFormat(), Field->AsFloat(), fs);
        case TFieldType::ftCurrency:
            return FormatCurrTo(Out, FFormats->CurrencyFormat(), Field->AsCurrency(), fs);
        case TFieldType::ftDate:
            return FormatDateTimeTo(Out, FFormats->DateFormat(), Field->AsDateTime(), fs);
        case TFieldType::ftTime:
            return FormatDateTimeTo(Out, FFormats->TimeFormat(), Field->AsDateTime(), fs);
        case TFieldType::ftDateTime:
            return FormatDateTimeTo(Out, FFormats->DateTimeFormat(), Field->AsDateTime(), fs);
        default:
            return Field->AppendAsString(Out);
    }
}

void TMzExport::TryShowFile() {
    // The two flags are independent; with both set, the file is opened first and then sent to
    // print. RunExport gets here only after a run that was not stopped.
    if (FShowFile) ShellExecute("open", FFileName);
    if (FPrintFile) ShellExecute("print", FFileName);
}

// ---- published properties ---------------------------------------------------------------

void TMzExport::AddBaseProperties(TPropertyTable& Table) {
    using E = TMzExport;
    // The last argument of each Boolean equals the initial value of its member in the class.
    TPropertyBuilder<E>(Table)
        .String("About", &E::About, &E::SetAbout)
        .Strings("ExportedFields", &E::ExportedFields)
        .Boolean("GoToFirstRecord", &E::GoToFirstRecord, &E::SetGoToFirstRecord, true)
        .Boolean("PrintFile", &E::PrintFile, &E::SetPrintFile, false);
}

const TPropertyTable& TMzExport::PublishedProperties() const {
    // Built at the first call and shared by all instances; the language makes this initialization
    // thread-safe. A descendant with more properties needs a table of its own.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        return t;
    }();
    return table;
}

using E = TMzExport;

void AddFileNameProperty(TPropertyTable& T) {
    TPropertyBuilder<E>(T).String("FileName", &E::FileName, &E::SetFileName);
}
void AddTitleProperty(TPropertyTable& T) { TPropertyBuilder<E>(T).String("Title", &E::Title, &E::SetTitle); }
void AddFormatsProperty(TPropertyTable& T) { TPropertyBuilder<E>(T).Object("Formats", "TMzFormats", &E::Formats); }
void AddUserFormatsProperty(TPropertyTable& T) { TPropertyBuilder<E>(T).Strings("UserFormats", &E::UserFormats); }
void AddHeaderProperty(TPropertyTable& T) { TPropertyBuilder<E>(T).Strings("Header", &E::Header); }
void AddFooterProperty(TPropertyTable& T) { TPropertyBuilder<E>(T).Strings("Footer", &E::Footer); }
void AddCaptionsProperty(TPropertyTable& T) { TPropertyBuilder<E>(T).Strings("Captions", &E::Captions); }
void AddShowFileProperty(TPropertyTable& T) {
    TPropertyBuilder<E>(T).Boolean("ShowFile", &E::ShowFile, &E::SetShowFile, false);
}
void AddColHeadersProperty(TPropertyTable& T) {
    TPropertyBuilder<E>(T).Boolean("ColHeaders", &E::ColHeaders, &E::SetColHeaders, true);
}
void AddCodePageProperty(TPropertyTable& T) {
    TPropertyBuilder<E>(T).Integer("CodePage", &E::CodePage, &E::SetCodePage, 0);
}
void AddDatasetProperty(TPropertyTable& T) {
    // The setter calls the virtual SetDataset, so a descendant's override, the free notification
    // and the cache reset apply here too.
    TPropertyBuilder<E>(T).Component<TDataSet>(
        "Dataset", "TDataSet", [](const E& e) { return e.Dataset(); }, [](E& e, TDataSet* d) { e.SetDataset(d); });
}
void AddEventProperty(TPropertyTable& T, const std::string& Name) {
    // A name not listed below is registered as a plain notify event without any check. The strings
    // match the aliases of the callback types in the header.
    std::string type = "TNotifyEvent";
    if (Name == "OnRecordExported" || Name == "OnRecordFetched")
        type = "TRecordExportedEvent";
    else if (Name == "OnGetExportText")
        type = "TGetExportTextEvent";
    TPropertyBuilder<E>(T).Event(Name, type);
}

void AddSharedProperties(TPropertyTable& T, std::initializer_list<const char*> Names) {
    static const std::pair<const char*, void (*)(TPropertyTable&)> adders[] = {
        {"FileName", AddFileNameProperty},
        {"Dataset", AddDatasetProperty},
        {"Title", AddTitleProperty},
        {"Formats", AddFormatsProperty},
        {"UserFormats", AddUserFormatsProperty},
        {"Header", AddHeaderProperty},
        {"Footer", AddFooterProperty},
        {"Captions", AddCaptionsProperty},
        {"ShowFile", AddShowFileProperty},
        {"ColHeaders", AddColHeadersProperty},
        {"CodePage", AddCodePageProperty},
    };
    for (const char* name : Names) {
        std::string n = name;
        // rfind with position 0 tests for a prefix. Names starting with "On" go to the events and
        // do not reach the table, so no ordinary shared property may start that way.
        if (n.rfind("On", 0) == 0) {
            AddEventProperty(T, n);
            continue;
        }
        auto it = std::find_if(std::begin(adders), std::end(adders), [&](const auto& a) { return n == a.first; });
        // An unknown name is a programming error in the calling format. Properties named before it
        // have already been added to T when this is thrown.
        if (it == std::end(adders)) throw std::logic_error("no shared property " + n);
        it->second(T);
    }
}

}  // namespace mz
