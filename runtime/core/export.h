// The abstract export component: shared properties, events, field selection, the
// record-loop protocol and the stop request.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/valueformats.h"
#include "data/db.h"
#include "platform/components/lists.h"
#include "platform/components/properties.h"
#include "platform/components/strings.h"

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

class TMzExport : public TComponent, public IPublished {
public:
    explicit TMzExport(TComponent* AOwner = nullptr);
    ~TMzExport() override;

    // Runs the export; returns true when it finished or stopped, raises on failure.
    // The base part performs the shared checks and preparations; formats call it first.
    virtual bool Execute();
    // Asks the running (or next) export to stop after the current record.
    void Stop() { FStopRequested = true; }
    bool StopRequested() const { return FStopRequested; }

    // ---- properties
    TMzFormats* Formats() const { return FFormats.get(); }
    void SetFormats(const TMzFormats* Value);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { if (Value != FFileName) FFileName = Value; }
    TDataSet* Dataset() const { return FDataset; }
    virtual void SetDataset(TDataSet* Value);
    TStrings* UserFormats() const { return FUserFormats.get(); }
    void SetUserFormats(const TStrings* Value);
    TStrings* Footer() const { return FFooter.get(); }
    void SetFooter(const TStrings* Value);
    TStrings* Header() const { return FHeader.get(); }
    void SetHeader(const TStrings* Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { if (Value != FTitle) FTitle = Value; }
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
    // The exported fields in data-set order (recomputed when the selection changes).
    const std::vector<TField*>& ExportedFieldList() const;

    // The formatted text of a field's current value: a user format, or the default
    // format of its type.
    std::string GetDataStr(TField* Field) const;
    // Escapes a value for the format; the base returns it unchanged.
    virtual std::string NormalString(const std::string& S) const { return S; }

protected:
    // Ends an export on a stop request; the base fires OnStopExport.
    virtual void Abort() { StopExport(); }
    // Opens and/or prints the finished file with the shell.
    virtual void TryShowFile();

    void BeginExport() { if (OnBeginExport) OnBeginExport(this); }
    void EndExport() { if (OnEndExport) OnEndExport(this); }
    void RecordExported(int RecNo) { if (OnRecordExported) OnRecordExported(this, RecNo); }
    void StopExport() { if (OnStopExport) OnStopExport(this); }
    void GetExportText(TField* Field, std::string& Text) {
        if (OnGetExportText) OnGetExportText(this, Field, Text);
    }
    void ClearStopRequest() { FStopRequested = false; }
    // Counts a value of the run in which Replaced characters were written as "?".
    void NoteReplaced(std::size_t Replaced) {
        if (Replaced != 0) ++FLostValueCount;
    }
    void AddLostValues(std::size_t Values) { FLostValueCount += static_cast<std::int64_t>(Values); }
    // Called after a row: when a stop was requested, ends the export the format's way
    // (Abort) and consumes the request. Returns whether the export stops here.
    bool StopIfRequested() {
        if (!FStopRequested) return false;
        Abort();
        FStopRequested = false;
        return true;
    }

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Builds the base table; descendants call this and append their properties.
    static void AddBaseProperties(TPropertyTable& Table);

private:
    struct Cache;
    const Cache& Cached(bool CheckFields) const;
    const std::string* UserFormatFor(const TField* Field) const;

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
};

// Property-table helpers for the shared properties that descendants publish.
void AddFileNameProperty(TPropertyTable& T);
void AddTitleProperty(TPropertyTable& T);
void AddFormatsProperty(TPropertyTable& T);
void AddUserFormatsProperty(TPropertyTable& T);
void AddHeaderProperty(TPropertyTable& T);
void AddFooterProperty(TPropertyTable& T);
void AddCaptionsProperty(TPropertyTable& T);
void AddShowFileProperty(TPropertyTable& T);
void AddColHeadersProperty(TPropertyTable& T);
void AddDatasetProperty(TPropertyTable& T);
// OnBeginExport, OnRecordExported, OnEndExport, OnStopExport, OnGetExportText in the
// order given by Names (formats list them in different orders).
void AddEventProperty(TPropertyTable& T, const std::string& Name);
// Adds the shared properties a format publishes, by name, in the order given (FileName,
// Dataset, Title, Formats, UserFormats, Header, Footer, Captions, ShowFile, ColHeaders,
// CodePage and the five shared events).
void AddSharedProperties(TPropertyTable& T, std::initializer_list<const char*> Names);

} // namespace mz
