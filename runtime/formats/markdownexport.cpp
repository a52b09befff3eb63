/*
 * Renders an export run as a Markdown document: an optional title heading, header paragraphs, the
 * table, then footer paragraphs. Most text is built in the reused buffer FLine and passed to
 * FFile, so the writer must exist from OpenOutput until CloseOutput or ReleaseOutput resets it.
 * WritePreamble must come before ExportRecord, because Markdown recognises a table only by its
 * caption and alignment rows.
 */
#include "mzexport/formats/markdownexport.h"

#include "mzexport/core/exportkinds.h"
#include "mzexport/formats/markdownescape.h"
#include "mzexport/platform/files/textwriter.h"

namespace mz {

TMzMarkdownExport::TMzMarkdownExport(TComponent* AOwner) : TMzExport(AOwner) {}
TMzMarkdownExport::~TMzMarkdownExport() = default;

std::string TMzMarkdownExport::NormalString(const std::string& S) const { return MarkdownInline(S); }

void TMzMarkdownExport::AppendNormalString(std::string& Out, std::string_view S) const { AppendMarkdownInline(Out, S); }

void TMzMarkdownExport::OpenOutput() { FFile = std::make_unique<TTextWriter>(FileName()); }

void TMzMarkdownExport::CloseOutput() {
    FFile->Close();
    FFile.reset();
}

// Unlike CloseOutput, drops the writer without calling Close on it; with no writer this does
// nothing.
void TMzMarkdownExport::ReleaseOutput() noexcept { FFile.reset(); }

// Each line a paragraph of its own, so that the lines stay apart when rendered.
void TMzMarkdownExport::WriteParagraphs(const TStrings& Lines) {
    for (const auto& line : Lines) {
        FLine.clear();
        AppendMarkdownParagraph(FLine, line);
        FLine += "\n\n";
        FFile->Write(FLine);
    }
}

void TMzMarkdownExport::WritePreamble() {
    if (!Title().empty()) {
        FLine = "# ";
        AppendMarkdownHeading(FLine, Title());
        FLine += "\n\n";
        FFile->Write(FLine);
    }
    WriteParagraphs(*Header());
    // A table needs its caption row: without ColHeaders its cells are empty.
    FLine = "|";
    for (TField* f : RunFields()) {
        FLine += ' ';
        // FieldCaptions is looked up by the field's own index, not by the column's position in
        // this loop.
        if (ColHeaders()) AppendMarkdownInline(FLine, FieldCaptions()[f->Index()]);
        FLine += " |";
    }
    FLine += "\n|";
    // Numbers are right-aligned.
    for (TField* f : RunFields()) FLine += dynamic_cast<const TNumericField*>(f) ? " ---: |" : " --- |";
    FLine += '\n';
    FFile->Write(FLine);
}

void TMzMarkdownExport::ExportRecord(std::size_t) {
    FLine = "|";
    // The callbacks add the blank and the separator around the cells, so two cells a and b give "|
    // a | b |", the shape of the caption row.
    AppendCells(
        FLine, [&](std::size_t, TField*) { FLine += ' '; }, [&](std::size_t, TField*, std::size_t) { FLine += " |"; });
    FLine += '\n';
    FFile->Write(FLine);
}

void TMzMarkdownExport::WriteClosing() {
    if (Footer()->Count() > 0) {
        // The blank line ends the table; without it the first footer line would be read as another
        // table row.
        FFile->Write("\n");
        WriteParagraphs(*Footer());
    }
}

bool TMzMarkdownExport::Execute() { return RunExport(); }

const TPropertyTable& TMzMarkdownExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        AddSharedProperties(
            t, {"FileName", "Dataset", "Title", "Formats", "UserFormats", "Header", "Footer", "Captions", "ShowFile",
                "ColHeaders", "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

const TExportKindRegistration RegisterMd{ExportKindOf<TMzMarkdownExport>({
    .Name = "md",
    .Description = "Markdown table (GitHub-flavoured)",
    .Extension = ".md",
    .ExtraExtensions = {".markdown"},
    .ClassName = "TMzMarkdownExport",
    .AllowedExport = 15,
    .ItemText = "Markdown",
    .Filter = "Markdown files (*.md, *.markdown)|*.md;*.markdown",
    .Documentation = "docs/markdown.md",
})};

}  // namespace

}  // namespace mz
