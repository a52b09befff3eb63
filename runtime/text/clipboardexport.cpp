#include "text/clipboardexport.h"

#include "core/exportkinds.h"
#include "platform/desktop/process.h"
#include "platform/desktop/shell.h"
#include "platform/formatting/strutils.h"

namespace mz {

namespace {
constexpr const char* CRLF = "\r\n";

std::int32_t TextLength(const std::string& S) { return static_cast<std::int32_t>(Utf8Length(S)); }

void AppendRightAligned(std::string& Row, const std::string& Text, std::int32_t Width) {
    std::int32_t len = TextLength(Text);
    if (Width > len) Row.append(static_cast<std::size_t>(Width - len), ' ');
    Row += Text;
}
} // namespace

TMzClipboardExport::TMzClipboardExport(TComponent* AOwner) : TMzExport(AOwner) { SetFileName("Clipboard"); }

TClipboard* TMzClipboardExport::Clipboard() const { return FClipboard ? FClipboard : &mz::Clipboard(); }

std::string TMzClipboardExport::CellText(TField* Field) {
    std::string text = GetDataStr(Field);
    GetExportText(Field, text);
    return text;
}

void TMzClipboardExport::Place() {
    if (!FPlaced) FTarget->SetText(FPending);
    else FTarget->AppendText(FPending);
    FPlaced = true;
    FPending.clear();
}

bool TMzClipboardExport::Execute() {
    SetFileName("Dummy");
    TMzExport::Execute();
    TClipboard* clip = Clipboard();
    if (!clip->HasText()) throw EClipboardFormatError(SNoTextFormat);
    BeginExport();

    // The run's text exists only during the run, on every way out.
    struct EndOfRun {
        TMzClipboardExport& E;
        ~EndOfRun() {
            E.FPending.clear();
            E.FPending.shrink_to_fit();
            E.FTarget = nullptr;
        }
    } endOfRun{*this};
    FTarget = clip;
    FPlaced = false;
    FPending.clear();
    if (!Title().empty()) FPending.append(Title()).append(CRLF);
    std::size_t headerStart = FPending.size();
    for (const auto& line : *Header()) FPending.append(line).append(CRLF);
    if (FPending.size() > headerStart) FPending.append(CRLF);

    bool finished = FExportType == TExportType::etSeparated ? SeparatedRows() : FixedRows();
    if (!finished) {
        clip->Flush();
        return true;
    }
    for (const auto& line : *Footer()) FPending.append(line).append(CRLF);
    Place();
    clip->Flush();
    EndExport();
    TryShowFile();
    return true;
}

bool TMzClipboardExport::SeparatedRows() {
    TDataSet* ds = Dataset();
    const auto& fields = ExportedFieldList();
    if (ColHeaders()) {
        bool first = true;
        for (TField* f : fields) {
            if (!first) FPending.push_back(FSeparator);
            FPending += FieldCaptions()[f->Index()];
            first = false;
        }
        FPending.append(CRLF);
    }
    while (!ds->Eof()) {
        bool first = true;
        for (TField* f : fields) {
            if (!first) FPending.push_back(FSeparator);
            FPending += CellText(f);
            first = false;
        }
        FPending.append(CRLF);
        Place();
        RecordExported(ds->RecNo());
        ds->Next();
        if (StopIfRequested()) return false;
    }
    return true;
}

bool TMzClipboardExport::FixedRows() {
    TDataSet* ds = Dataset();
    const auto& fields = ExportedFieldList();
    FColumnWidths.Clear();
    for (int i = 0; i < ds->FieldCount(); ++i) FColumnWidths.AddValue(-1);
    if (ColHeaders())
        for (TField* f : fields) FColumnWidths.SetValue(f->Index(), TextLength(FieldCaptions()[f->Index()]));

    // Measuring pass: nothing is placed, so a stop here leaves the clipboard as it was.
    while (!ds->Eof()) {
        for (TField* f : fields) {
            std::int32_t len = TextLength(CellText(f));
            if (len > FColumnWidths.GetValue(f->Index())) FColumnWidths.SetValue(f->Index(), len);
        }
        RecordFetched(ds->RecNo());
        ds->Next();
        if (StopIfRequested()) return false;
    }
    for (int i = 0; i < FColumnWidths.Count(); ++i) FColumnWidths.SetValue(i, FColumnWidths.GetValue(i) + FSpacing);

    if (ColHeaders()) {
        for (TField* f : fields)
            AppendRightAligned(FPending, FieldCaptions()[f->Index()], FColumnWidths.GetValue(f->Index()));
        FPending.append(CRLF);
        Place();
    }
    // Writing pass: the stop request is not tested here.
    ds->First();
    while (!ds->Eof()) {
        for (TField* f : fields) AppendRightAligned(FPending, CellText(f), FColumnWidths.GetValue(f->Index()));
        FPending.append(CRLF);
        Place();
        RecordExported(ds->RecNo());
        ds->Next();
    }
    return true;
}

std::string ViewerDirectory(const std::string& Program) {
    std::string file = Program.find('/') == std::string::npos ? FindProgram(Program) : std::string();
    if (file.empty()) return "/usr/bin";
    return file.substr(0, file.rfind('/'));
}

std::string TMzClipboardExport::ViewerPath() const {
    if (SameNameAscii(FClipboardViewer, "Clipbrd.exe")) return ViewerDirectory(FClipboardViewer) + "/" + FClipboardViewer;
    return FClipboardViewer;
}

void TMzClipboardExport::TryShowFile() {
    if (!ShowFile() && !PrintFile()) return;
    std::string path = ViewerPath();
    if (ShowFile()) ShellExecute("", path);
    if (PrintFile()) ShellExecute("print", path);
}

const TPropertyTable& TMzClipboardExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using C = TMzClipboardExport;
        TPropertyBuilder<C>(t)
            .Enum("ExportType", "TExportType", {"etSeparated", "etFixed"},
                  [](const C& c) { return static_cast<int>(c.ExportType()); },
                  [](C& c, int v) { c.SetExportType(static_cast<TExportType>(v)); }, 0)
            .Char("Separator", [](const C& c) { return c.Separator(); }, [](C& c, char v) { c.SetSeparator(v); }, ',')
            .Integer("Spacing", [](const C& c) { return c.Spacing(); },
                     [](C& c, std::int64_t v) { c.SetSpacing(static_cast<int>(v)); }, 2)
            .String("ClipboardViewer", [](const C& c) { return c.ClipboardViewer(); },
                    [](C& c, const std::string& v) { c.SetClipboardViewer(v); })
            .Event("OnRecordFetched", "TRecordExportedEvent");
        AddSharedProperties(t, {"Dataset", "Title", "Formats", "UserFormats", "Header", "Footer", "Captions",
                                "ColHeaders", "ShowFile", "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// No file: the dialog keeps the filter and extension of the kind chosen before.
const TExportKindRegistration RegisterClipboard{ExportKindOf<TMzClipboardExport>({
    .Name = "clipboard",
    .Description = "Clipboard (delimited or fixed-width text)",
    .ClassName = "TMzClipboardExport",
    .AllowedExport = 12,
    .ItemText = "Windows Clipboard",
    .CanStream = false,
    .NeedsFile = false,
    .Documentation = "docs/clipboard.md",
})};

} // namespace

} // namespace mz
