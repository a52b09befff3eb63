// The abstract export component: shared properties, events, field selection, the
// record-loop protocol and the stop request.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/columnmeter.h"
#include "mzexport/core/valueformats.h"
#include "mzexport/data/db.h"
#include "mzexport/platform/components/lists.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/numberformat.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TRecordExportedEvent = std::function<void(TObject* Sender, int RecNo)>;
using TGetExportTextEvent = std::function<void(TObject* Sender, TField* Field, std::string& Text)>;

// Characters that a format's NormalString escapes.
using TSpecialCharacters = std::bitset<256>;

// Messages of the shared checks.
inline constexpr const char* SInvalidFileName = "Invalid file name!";
inline constexpr const char* SDatasetNotAssigned = "Dataset not assigned!";
inline constexpr const char* SDatasetNotActive = "Dataset not active!";

// How a cell's text is made from its field's value: GetDataStr first, then the format's
// NormalString and GetExportText in the order the format takes them.
enum class TCellOrder : unsigned char {
    coEventThenNormal,  // GetExportText, then NormalString
    coNormalThenEvent,  // NormalString, then GetExportText (the handler sees the escaped text)
    coEvent,            // GetExportText only
    coData,             // the value text as it is: no handler, no escaping
    coOwn,              // the format reads the field itself; the text stays empty
};

// Where a pass moves to the next record among the steps that follow a row.
enum class TNextRecord : unsigned char {
    nrAfterStop,    // row event, stop test, next record
    nrBeforeStop,   // row event, next record, stop test
    nrBeforeEvent,  // next record, row event (with the number of the record now current), stop test
};

// One walk of the record loop over the data set.
struct MZEXPORT_API TExportPass {
    bool Rewind = false;     // move to the first record before the pass
    bool Measuring = false;  // the pass writes no rows: its row event is RecordFetched
    bool StopTest = true;    // the stop request is looked at after each row
    TNextRecord Next = TNextRecord::nrAfterStop;
};

class MZEXPORT_API TMzExport : public TComponent, public IPublished {
public:
    explicit TMzExport(TComponent* AOwner = nullptr);
    ~TMzExport() override;

    // Runs the export; returns true when it finished or stopped, raises on failure.
    // The base part performs the shared checks and preparations (file name, data set,
    // captions, rewind); the formats run the whole protocol through RunExport, which
    // calls it first.
    virtual bool Execute();
    // Asks the running (or next) export to stop after the current record.
    void Stop() { FStopRequested = true; }
    bool StopRequested() const { return FStopRequested; }

    // ---- properties
    TMzFormats* Formats() const { return FFormats.get(); }
    void SetFormats(const TMzFormats* Value);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) {
        if (Value != FFileName) FFileName = Value;
    }
    TDataSet* Dataset() const { return FDataset; }
    virtual void SetDataset(TDataSet* Value);
    TStrings* UserFormats() const { return FUserFormats.get(); }
    void SetUserFormats(const TStrings* Value);
    TStrings* Footer() const { return FFooter.get(); }
    void SetFooter(const TStrings* Value);
    TStrings* Header() const { return FHeader.get(); }
    void SetHeader(const TStrings* Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) {
        if (Value != FTitle) FTitle = Value;
    }
    TStrings* Captions() const { return FCaptions.get(); }
    void SetCaptions(const TStrings* Value);
    TStrings* ExportedFields() const { return FExportedFields.get(); }
    void SetExportedFields(const TStrings* Value);
    bool ShowFile() const { return FShowFile; }
    void SetShowFile(bool Value) { FShowFile = Value; }
    bool GoToFirstRecord() const { return FGoToFirstRecord; }
    void SetGoToFirstRecord(bool Value) { FGoToFirstRecord = Value; }
    bool ColHeaders() const { return FColHeaders; }
    void SetColHeaders(bool Value) { FColHeaders = Value; }
    bool PrintFile() const { return FPrintFile; }
    void SetPrintFile(bool Value) { FPrintFile = Value; }
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    const TSpecialCharacters& SpecialCharacters() const { return FSpecialCharacters; }
    void SetSpecialCharacters(const TSpecialCharacters& Value) { FSpecialCharacters = Value; }

    // The locale settings used for value texts (the process default when none is set).
    // Inline: every cell's text asks for them.
    const TFormatSettings& FormatSettings() const {
        if (FFormatSettings) return *FFormatSettings;
        if (!FDefaultSettings) FDefaultSettings = &DefaultFormatSettings();
        return *FDefaultSettings;
    }
    void SetFormatSettings(const TFormatSettings* Value);

    // The code page of the formats that write 8-bit text in a chosen code page (those that
    // publish it): 0, the default, takes the process setting (SystemCodePage) when a run
    // starts. Each component has its own, so exports on several threads may differ.
    int CodePage() const { return FCodePage; }
    void SetCodePage(int Value) { FCodePage = Value; }
    // The code page in which the next run writes its text, resolved from CodePage and
    // the process setting; raises EConvertError naming the code page when the format
    // cannot be written in it. The base (formats whose text is UTF-8 or escapes every
    // other character) returns CP_UTF8 and ignores CodePage.
    virtual int TextCodePage() const;
    // How many values of the last run lost characters that its code page lacks (each such
    // character written as "?"): cells, captions, titles, header and footer lines, names.
    std::int64_t LostValueCount() const { return FLostValueCount; }

    // The resolved caption of every data-set field for the current run.
    const TStrings& FieldCaptions() const { return FFieldCaptions; }

    // ---- events
    TNotifyEvent OnBeginExport;
    TRecordExportedEvent OnRecordExported;
    TNotifyEvent OnEndExport;
    TNotifyEvent OnStopExport;
    TGetExportTextEvent OnGetExportText;

    // The four properties every component publishes; descendants append their own.
    const TPropertyTable& PublishedProperties() const override;

    // Whether a field belongs to the export.
    bool IsExported(const TField* Field) const;
    // The exported fields in data-set order (recomputed when the selection changes; the
    // reference is valid until the selection, the user formats or the fields change).
    const std::vector<TField*>& ExportedFieldList() const;
    // The columns of the running export: the exported fields taken after OnBeginExport,
    // fixed for the whole run.
    const std::vector<TField*>& RunFields() const { return FRunFields; }

    // The formatted text of a field's current value: a user format, or the default
    // format of its type.
    std::string GetDataStr(TField* Field) const;
    // The same text appended to Out.
    void AppendDataStr(TField* Field, std::string& Out) const;
    // The date-time pattern that makes the text of a date, time or date-time field: its
    // user format, or the default of its type; nullptr for the other types.
    const std::string* DateTimePatternFor(const TField* Field) const;
    // Escapes a value for the format; the base returns it unchanged.
    virtual std::string NormalString(const std::string& S) const { return S; }

protected:
    // Ends an export on a stop request; the base fires OnStopExport. Formats first write
    // what closes their document.
    virtual void Abort() { StopExport(); }
    // Opens and/or prints the finished file with the shell.
    virtual void TryShowFile();

    // The event operations: each fires its event when one is assigned.
    virtual void BeginExport() {
        if (OnBeginExport) OnBeginExport(this);
    }
    virtual void EndExport() {
        if (OnEndExport) OnEndExport(this);
    }
    virtual void RecordExported(int RecNo) {
        if (OnRecordExported) OnRecordExported(this, RecNo);
    }
    virtual void StopExport() {
        if (OnStopExport) OnStopExport(this);
    }
    virtual void GetExportText(TField* Field, std::string& Text) {
        if (OnGetExportText) OnGetExportText(this, Field, Text);
    }
    // The row event of a measuring or counting pass; the formats that have such a pass
    // fire their OnRecordFetched.
    virtual void RecordFetched(int RecNo) { (void)RecNo; }
    void ClearStopRequest() { FStopRequested = false; }
    // Counts a value of the run in which Replaced characters were written as "?".
    void NoteReplaced(std::size_t Replaced) {
        if (Replaced != 0) ++FLostValueCount;
    }
    void AddLostValues(std::size_t Values) { FLostValueCount += static_cast<std::int64_t>(Values); }

    // ---- the record loop ---------------------------------------------------------------
    // RunExport performs the whole export in this order: the shared part of Execute;
    // CheckBeforeBegin; BeginExport; the captions again (a begin handler may change
    // Captions) and the run's columns; PrepareExport, where the format derives its layout
    // from the state the handler left; OpenOutput; WritePreamble; each pass of Passes()
    // (BeginPass, per record ExportRecord, the row event, AfterRowEvent, the stop test
    // and AfterRecord in the pass's order, EndPass); WriteClosing; CloseOutput;
    // EndExport; TryShowFile. A stop request calls Abort, consumes the request and ends
    // with CloseOutput. ReleaseOutput runs on every way out, also after an exception.
    bool RunExport();

    // Before OnBeginExport, after the shared checks: what must hold before anything fires.
    virtual void CheckBeforeBegin() {}
    // After OnBeginExport: checks and layout (columns, widths, formats ...) from the
    // current properties, and the passes. Nothing is written yet.
    virtual void PrepareExport() {}
    // Creates the output; CloseOutput finishes and closes it (raising when that fails);
    // ReleaseOutput drops whatever is still open without reporting.
    virtual void OpenOutput() {}
    virtual void CloseOutput() {}
    virtual void ReleaseOutput() noexcept {}
    // Title, header lines, caption row: as far as the format has them.
    virtual void WritePreamble() {}
    virtual void BeginPass(std::size_t Pass) { (void)Pass; }
    // Writes (or, in a measuring pass, measures) the current record.
    virtual void ExportRecord(std::size_t Pass) { (void)Pass; }
    // Right after the row event, with the record number it reported (the SQL commit
    // interval).
    virtual void AfterRowEvent(std::size_t Pass, int RecNo) { (void)Pass, (void)RecNo; }
    // After the stop test and the move, when the pass goes on (the end of an HTML page).
    virtual void AfterRecord(std::size_t Pass) { (void)Pass; }
    virtual void EndPass(std::size_t Pass) { (void)Pass; }
    // Footer lines, end records.
    virtual void WriteClosing() {}
    // Whether an exported field becomes a column of the run (the dBase table has no
    // column for a BLOB field).
    virtual bool TakesField(const TField* Field) const {
        (void)Field;
        return true;
    }
    // The order in which a column's text is made in a pass; the base takes GetDataStr
    // and GetExportText.
    virtual TCellOrder CellOrder(std::size_t Pass, const TField* Field) const;

    // The passes of the run: one plain pass unless PrepareExport sets others.
    void SetPasses(std::initializer_list<TExportPass> Passes) { FPasses.assign(Passes); }
    const std::vector<TExportPass>& Passes() const { return FPasses; }

    // Calls Write(Index, Field, Text) for every column of the run, in data-set order,
    // with the cell text made in the column's order of the current pass (empty for
    // coOwn). The text lives until Write returns. With Before, Before(Index, Field) is
    // called first for each cell, before its text is made; when it returns a bool, a
    // cell it returns false for is left out.
    template <class Before, class Write>
    void ForEachCell(Before&& B, Write&& W) {
        const std::size_t n = FRunFields.size();
        for (std::size_t i = 0; i < n; ++i) {
            if constexpr (std::is_same_v<std::invoke_result_t<Before&, std::size_t, TField*>, bool>) {
                if (!B(i, FRunFields[i])) continue;
            } else {
                B(i, FRunFields[i]);
            }
            ForEachCellOf(i, W);
        }
    }
    template <class Write>
    void ForEachCell(Write&& W) {
        ForEachCell([](std::size_t, TField*) {}, W);
    }
    // A measuring pass calls MeasureRecord for every record; MeasuredLength(I) is then the
    // length in characters (Utf8Length) of the longest text that ForEachCell would have
    // handed over for column I in that pass (0 when every value was null). Where nothing
    // can change a column's texts, they are not made for every record: a date-time
    // pattern of fixed width, a number pattern whose texts grow with the magnitude of
    // the value (only the extreme values are formatted), a Boolean's two texts, a string
    // field's own length.
    void MeasureRecord();
    std::size_t MeasuredLength(std::size_t I) const { return FMeters[I].Longest(); }
    // Appends every column's cell text to Out, made as ForEachCell makes it (escaped
    // straight into Out where the column's order allows): Before(Index, Field) appends
    // what precedes the text, After(Index, Field, Start) what follows it, Start being
    // where the text begins in Out (so After may look at it, or rework it).
    template <class Before, class After>
    void AppendCells(std::string& Out, Before&& B, After&& A) {
        const std::size_t n = FRunFields.size();
        for (std::size_t i = 0; i < n; ++i) {
            TField* f = FRunFields[i];
            B(i, f);
            const std::size_t start = Out.size();
            const TCellSteps steps = FCellSteps[i];
            if (steps == TCellSteps::csNone) {
                AppendColumnData(i, Out);
            } else if (steps == TCellSteps::csEscape && FInPlaceEscaper) {
                AppendColumnData(i, Out);
                FInPlaceEscaper(Out, start, FCellText);
            } else if (steps != TCellSteps::csOwn) {
                std::string& text = FCellText;
                text.clear();
                AppendColumnData(i, text);
                if (steps == TCellSteps::csEscape)
                    AppendNormalString(Out, text);
                else
                    Out += FinishCellText(i, text);
            }
            A(i, f, start);
        }
    }

    // Makes the cell text of column I as ForEachCell does and hands it to Write.
    template <class Write>
    void ForEachCellOf(std::size_t I, Write&& W) {
        TField* f = FRunFields[I];
        const TCellSteps steps = FCellSteps[I];
        if (steps == TCellSteps::csOwn) {
            FNoText.clear();
            W(I, f, FNoText);
            return;
        }
        // The text is made in a buffer that the cells share (no string of its own).
        std::string& text = FCellText;
        text.clear();
        AppendColumnData(I, text);
        std::string* cell = &text;
        if (steps == TCellSteps::csEscape) {
            FNormalText.clear();
            AppendNormalString(FNormalText, text);
            cell = &FNormalText;
        } else if (steps == TCellSteps::csAll) {
            cell = &FinishCellText(I, text);
        }
        W(I, f, *cell);
    }

    // Appends NormalString(S) to Out; a format whose escaper can append in place
    // overrides both alike.
    virtual void AppendNormalString(std::string& Out, std::string_view S) const;
    // An escaper that reworks in place the text appended to Out from Start on into what
    // AppendNormalString would have appended for it (Scratch is a buffer it may use). A
    // format that has one returns it; AppendCells then makes the text of a cell that only
    // needs escaping straight in the output, without a copy of its own.
    using TInPlaceEscaper = void (*)(std::string& Out, std::size_t Start, std::string& Scratch);
    virtual TInPlaceEscaper InPlaceEscaper() const { return nullptr; }
    // The format class: it overrides NormalString and AppendNormalString alike and none
    // of the event operations. While the component is exactly of this class (no
    // descendant can have overridden them) the record loop escapes in place and leaves
    // out GetExportText when no handler is assigned.
    virtual const std::type_info& FormatClass() const { return typeid(TMzExport); }
    // Whether GetExportText may change a cell's text in this run: a handler is assigned,
    // or a descendant of the format class may override it.
    bool ExportTextCanChange() const { return OnGetExportText || !FExactFormat; }

    // The pattern of the first UserFormats line that names the field (by label or name),
    // or nullptr: the formats that keep values typed write such a field's formatted text.
    const std::string* UserFormatFor(const TField* Field) const;

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Builds the base table; descendants call this and append their properties.
    static void AddBaseProperties(TPropertyTable& Table);

private:
    struct Cache;
    void BuildFieldCaptions();
    void NormalizeInto(std::string& Out, const std::string& Text);
    void FireGetExportText(TField* Field, std::string& Text) {
        if (!FExactFormat)
            GetExportText(Field, Text);
        else if (OnGetExportText)
            OnGetExportText(this, Field, Text);
    }
    // Applies the column's event and escaping to its value text; returns Text or the
    // escaped text.
    std::string& FinishCellText(std::size_t I, std::string& Text);
    const Cache& Cached(bool CheckFields) const;
    // The length of every text that GetDataStr gives for a non-null value of the field,
    // when its pattern fixes it; -1 otherwise.
    int FixedTextLength(const TField* Field) const;
    // AppendDataStr for column I of the run, with the column's pattern parsed once (again
    // when the patterns change).
    void AppendColumnData(std::size_t I, std::string& Out) const;
    void ParseColumnFormats() const;
    // Sets up how a column whose texts nothing changes (csNone) is measured.
    void SetUpMeter(TColumnMeter& Meter, TField* Field) const;
    // Sets up the meters of the csNone columns for the current patterns; a meter set up
    // before keeps the longest length it found.
    void SetUpMeters(bool Keep);

    std::unique_ptr<TMzFormats> FFormats;
    std::string FFileName;
    TDataSet* FDataset = nullptr;
    std::unique_ptr<TStrings> FUserFormats, FFooter, FHeader, FCaptions, FExportedFields;
    std::string FTitle;
    TStringList FFieldCaptions;
    bool FShowFile = false;
    bool FGoToFirstRecord = true;
    bool FStopRequested = false;
    bool FColHeaders = true;
    std::string FAbout;
    bool FPrintFile = false;
    TSpecialCharacters FSpecialCharacters;
    int FCodePage = 0;
    std::int64_t FLostValueCount = 0;
    const TFormatSettings* FFormatSettings = nullptr;
    // The process default object (its address never changes), looked up once.
    mutable const TFormatSettings* FDefaultSettings = nullptr;
    mutable std::unique_ptr<Cache> FCache;

    // State of the running export.
    std::vector<TField*> FRunFields;
    std::vector<TCellOrder> FCellOrders;  // per column, for the current pass
    // What follows GetDataStr for a column in the current pass: nothing, the in-place
    // escaper alone (no event can change the text), or the column's whole order; or no
    // value text at all (coOwn).
    enum class TCellSteps : unsigned char { csNone, csEscape, csAll, csOwn };
    std::vector<TCellSteps> FCellSteps;
    // Per column of the run: how AppendColumnData makes the value text, parsed for the
    // change counts of Formats and UserFormats it was parsed with.
    struct TColumnFormat {
        enum class TKind : unsigned char { ckData, ckInteger, ckFloat, ckCurrency, ckBooleanNumber, ckDateTime };
        TKind Kind = TKind::ckData;  // ckData: AppendDataStr
        TNumberPattern Number;
        TDateTimePattern DateTime;
    };
    mutable std::vector<TColumnFormat> FColumnFormats;
    mutable std::uint64_t FParsedFormats = 0, FParsedUserFormats = 0;
    mutable bool FColumnFormatsParsed = false;
    // Per column, for the current pass: what measures its texts (MeasureRecord), set up
    // for these change counts and settings.
    std::vector<TColumnMeter> FMeters;
    std::uint64_t FMeterFormats = 0, FMeterUserFormats = 0;
    const TFormatSettings* FMeterSettings = nullptr;
    std::vector<TExportPass> FPasses;
    bool FExactFormat = false;                  // the component is exactly of its FormatClass
    TInPlaceEscaper FInPlaceEscaper = nullptr;  // of the format, while exactly of its class
    std::string FNormalText, FNoText;
    std::string FCellText;  // the value text of the current cell (ForEachCell, AppendCells)
};

// Property-table helpers for the shared properties that descendants publish.
MZEXPORT_API void AddFileNameProperty(TPropertyTable& T);
MZEXPORT_API void AddTitleProperty(TPropertyTable& T);
MZEXPORT_API void AddFormatsProperty(TPropertyTable& T);
MZEXPORT_API void AddUserFormatsProperty(TPropertyTable& T);
MZEXPORT_API void AddHeaderProperty(TPropertyTable& T);
MZEXPORT_API void AddFooterProperty(TPropertyTable& T);
MZEXPORT_API void AddCaptionsProperty(TPropertyTable& T);
MZEXPORT_API void AddShowFileProperty(TPropertyTable& T);
MZEXPORT_API void AddColHeadersProperty(TPropertyTable& T);
MZEXPORT_API void AddDatasetProperty(TPropertyTable& T);
// OnBeginExport, OnRecordExported, OnEndExport, OnStopExport, OnGetExportText in the
// order given by Names (formats list them in different orders).
MZEXPORT_API void AddEventProperty(TPropertyTable& T, const std::string& Name);
// Adds the shared properties a format publishes, by name, in the order given (FileName,
// Dataset, Title, Formats, UserFormats, Header, Footer, Captions, ShowFile, ColHeaders,
// CodePage and the five shared events).
MZEXPORT_API void AddSharedProperties(TPropertyTable& T, std::initializer_list<const char*> Names);

}  // namespace mz
