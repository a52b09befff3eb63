/*
 * Writes a data set's rows to a clipboard as text, either with a separator between cells or as
 * right-aligned columns. Text gathers in FPending, and Place moves it to the clipboard, so the
 * title and header lines wait there until the first placement. Separated output takes one pass
 * over the rows. Fixed output takes two: the first finds the column widths, and its end writes the
 * captions, which cannot be aligned sooner. The run works on FRunType and FTarget, both taken at
 * its start, rather than on the properties they come from.
 */
#include "mzexport/text/clipboardexport.h"

#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/desktop/process.h"
#include "mzexport/platform/desktop/shell.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/text/formulacells.h"

namespace mz {

namespace {
constexpr const char* CRLF = "\r\n";

std::int32_t TextLength(const std::string& S) { return static_cast<std::int32_t>(Utf8Length(S)); }

// Width counts characters, as TextLength does, not bytes, so multi-byte UTF-8 text still lines up.
// Text longer than Width is appended whole, never cut: width 7 puts four spaces before "abc" and
// none before an eight-character text.
void AppendRightAligned(std::string& Row, const std::string& Text, std::int32_t Width) {
    std::int32_t len = TextLength(Text);
    if (Width > len) Row.append(static_cast<std::size_t>(Width - len), ' ');
    Row += Text;
}
}  // namespace

TMzClipboardExport::TMzClipboardExport(TComponent* AOwner) : TMzExport(AOwner) { SetFileName("Clipboard"); }

TClipboard* TMzClipboardExport::Clipboard() const { return FClipboard ? FClipboard : &mz::Clipboard(); }

void TMzClipboardExport::Place() {
    if (!FPlaced)
        FTarget->SetText(FPending);
    else
        FTarget->AppendText(FPending);
    FPlaced = true;
    // Cleared after each placement, since text left here would be placed a second time by the next
    // call.
    FPending.clear();
}

bool TMzClipboardExport::Execute() {
    SetFileName("Dummy");
    return RunExport();
}

void TMzClipboardExport::CheckBeforeBegin() {
    if (!Clipboard()->HasText()) throw EClipboardFormatError(SNoTextFormat);
}

void TMzClipboardExport::PrepareExport() {
    // Must come first: Fixed() reads FRunType, so the choice of passes below would otherwise
    // follow the previous run's type.
    FRunType = FExportType;
    // The rows follow from where the data set stands; the fixed form measures them first
    // (nothing is placed then, so a stop leaves the clipboard as it was) and starts the
    // writing pass at the first record, where a stop request is not looked at.
    const TExportPass rows{.Next = TNextRecord::nrBeforeStop};
    if (Fixed())
        SetPasses({{.Measuring = true, .Next = TNextRecord::nrBeforeStop},
                   {.Rewind = true, .StopTest = false, .Next = TNextRecord::nrBeforeStop}});
    else
        SetPasses({rows});
}

// The run's text exists only during the run, on every way out.
void TMzClipboardExport::OpenOutput() {
    FTarget = Clipboard();
    FPlaced = false;
    FPending.clear();
}

void TMzClipboardExport::CloseOutput() { FTarget->Flush(); }

void TMzClipboardExport::ReleaseOutput() noexcept {
    FPending.clear();
    FPending.shrink_to_fit();
    FTarget = nullptr;
}

bool TMzClipboardExport::Neutralizes(const TField* Field) const {
    return FNeutralizeFormulas && !Fixed() && IsTextField(Field);
}

TCellOrder TMzClipboardExport::CellOrder(std::size_t Pass, const TField* Field) const {
    return Neutralizes(Field) ? TCellOrder::coOwn : TMzExport::CellOrder(Pass, Field);
}

// The quote mark is added before GetExportText gets the text, so whatever that call makes of it
// goes out without being neutralized again.
std::string TMzClipboardExport::NeutralizedCell(TField* Field) {
    std::string text = GetDataStr(Field);
    NeutralizeFormula(text);
    GetExportText(Field, text);
    return text;
}

void TMzClipboardExport::WritePreamble() {
    if (!Title().empty()) FPending.append(Title()).append(CRLF);
    std::size_t headerStart = FPending.size();
    for (const auto& line : *Header()) FPending.append(line).append(CRLF);
    // The blank line depends on header lines being present, not on their content: a single empty
    // line already adds a CRLF and so counts.
    if (FPending.size() > headerStart) FPending.append(CRLF);
    if (Fixed() || !ColHeaders()) return;
    bool first = true;
    for (TField* f : RunFields()) {
        if (!first) FPending.push_back(FSeparator);
        // A copy, so that neutralizing changes only the exported caption and not the stored one.
        std::string caption = FieldCaptions()[f->Index()];
        if (FNeutralizeFormulas) NeutralizeFormula(caption);
        FPending += caption;
        first = false;
    }
    FPending.append(CRLF);
}

void TMzClipboardExport::BeginPass(std::size_t Pass) {
    if (!Fixed() || Pass != 0) return;
    FMeasured = false;
    FColumnWidths.Clear();
    // The list has an entry for each field of the data set, not only the exported ones, because it
    // is addressed by the field's Index().
    for (int i = 0; i < Dataset()->FieldCount(); ++i) FColumnWidths.AddValue(-1);
    if (ColHeaders())
        for (TField* f : RunFields()) FColumnWidths.SetValue(f->Index(), TextLength(FieldCaptions()[f->Index()]));
}

void TMzClipboardExport::ExportRecord(std::size_t Pass) {
    if (!Fixed()) {
        AppendCells(
            FPending,
            [&](std::size_t i, TField*) {
                if (i > 0) FPending.push_back(FSeparator);
            },
            [&](std::size_t, TField* f, std::size_t) {
                // Only cells that CellOrder reports as coOwn need text from here; for other fields
                // this adds nothing.
                if (Neutralizes(f)) FPending += NeutralizedCell(f);
            });
    } else if (Pass == 0) {
        MeasureRecord();  // the widths are taken at the end of the pass
        FMeasured = true;
        return;
    } else {
        ForEachCell([&](std::size_t, TField* f, std::string& text) {
            AppendRightAligned(FPending, text, FColumnWidths.GetValue(f->Index()));
        });
    }
    FPending.append(CRLF);
    Place();
}

void TMzClipboardExport::EndPass(std::size_t Pass) {
    if (!Fixed() || Pass != 0) return;
    if (FMeasured) {
        const std::vector<TField*>& fields = RunFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int idx = fields[i]->Index();
            // Two numberings meet here: measured lengths go by position among the run's fields,
            // widths by the field's index in the data set.
            const auto len = static_cast<std::int32_t>(MeasuredLength(i));
            if (len > FColumnWidths.GetValue(idx)) FColumnWidths.SetValue(idx, len);
        }
    }
    // Spacing becomes part of the width and so appears as leading blanks. With the caption "Name",
    // a longest value of 6 characters and spacing 2, the width is max(4, 6) + 2 = 8.
    for (int i = 0; i < FColumnWidths.Count(); ++i) FColumnWidths.SetValue(i, FColumnWidths.GetValue(i) + FSpacing);
    if (ColHeaders()) {
        for (TField* f : RunFields())
            AppendRightAligned(FPending, FieldCaptions()[f->Index()], FColumnWidths.GetValue(f->Index()));
        FPending.append(CRLF);
        Place();
    }
}

void TMzClipboardExport::WriteClosing() {
    for (const auto& line : *Footer()) FPending.append(line).append(CRLF);
    // Runs even when no row was exported, so a title or header still pending is placed together
    // with the footer. With nothing pending and nothing placed before, the clipboard's text is
    // replaced by an empty one.
    Place();
}

std::string ViewerDirectory(const std::string& Program) {
    // Only a bare name is searched for; one containing a slash goes straight to the /usr/bin
    // fallback.
    std::string file = Program.find('/') == std::string::npos ? FindProgram(Program) : std::string();
    if (file.empty()) return "/usr/bin";
    return file.substr(0, file.rfind('/'));
}

std::string TMzClipboardExport::ViewerPath() const {
    if (SameNameAscii(FClipboardViewer, "Clipbrd.exe"))
        return ViewerDirectory(FClipboardViewer) + "/" + FClipboardViewer;
    return FClipboardViewer;
}

void TMzClipboardExport::TryShowFile() {
    if (!ShowFile() && !PrintFile()) return;
    std::string path = ViewerPath();
    // Both options may be set, in which case the viewer is started twice, first to show and then
    // to print.
    if (ShowFile()) ShellExecute("", path);
    if (PrintFile()) ShellExecute("print", path);
}

const TPropertyTable& TMzClipboardExport::PublishedProperties() const {
    // Built on the first call and shared by all instances afterwards, so it must not depend on the
    // state of any one object.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using C = TMzClipboardExport;
        TPropertyBuilder<C>(t)
            .Enum("ExportType", &C::ExportType, &C::SetExportType, TExportType::etSeparated)
            .Char("Separator", &C::Separator, &C::SetSeparator, ',')
            .Integer("Spacing", &C::Spacing, &C::SetSpacing, 2)
            .String("ClipboardViewer", &C::ClipboardViewer, &C::SetClipboardViewer)
            .Event("OnRecordFetched", "TRecordExportedEvent");
        AddSharedProperties(
            t, {"Dataset", "Title", "Formats", "UserFormats", "Header", "Footer", "Captions", "ColHeaders", "ShowFile",
                "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        // Beyond the classic properties, after them.
        TPropertyBuilder<C>(t).Boolean("NeutralizeFormulas", &C::NeutralizeFormulas, &C::SetNeutralizeFormulas, false);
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

}  // namespace

}  // namespace mz
