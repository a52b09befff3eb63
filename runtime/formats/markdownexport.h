// Markdown export: a GitHub-flavoured table (caption row, alignment row, one row per
// record), with the title as a heading and the header and footer lines as paragraphs.
#pragma once

#include <memory>
#include <string>

#include "mzexport/api.h"
#include "mzexport/core/export.h"

namespace mz {

class TTextWriter;

class MZEXPORT_API TMzMarkdownExport : public TMzExport {
public:
    explicit TMzMarkdownExport(TComponent* AOwner = nullptr);
    ~TMzMarkdownExport() override;

    bool Execute() override;
    // Inline Markdown text (AppendMarkdownInline).
    std::string NormalString(const std::string& S) const override;

    const TPropertyTable& PublishedProperties() const override;

protected:
    // A stopped export needs no closing: the rows written form a complete table.
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coEventThenNormal; }
    void AppendNormalString(std::string& Out, std::string_view S) const override;
    const std::type_info& FormatClass() const override { return typeid(TMzMarkdownExport); }

private:
    void WriteParagraphs(const TStrings& Lines);

    std::unique_ptr<TTextWriter> FFile;
    std::string FLine;
};

}  // namespace mz
