// LaTeX export: a LaTeX 2e or LaTeX 2.09 document with one ruled tabular environment.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/export.h"
#include "platform/files/textwriter.h"

namespace mz {

enum class TLaTeXVersion { LaTeX209, LaTeX2e };
enum class TDocumentStyle { dsArticle, dsBook };

// ---- escaper ------------------------------------------------------------------------------

// The characters that LaTeX text cannot take as they are: # $ % & \ ^ _ { } ~ < > | "
// and the control characters.
TSpecialCharacters LaTeXSpecialCharacters();

// Appends S as LaTeX text. A character of Specials is replaced: \ ^ ~ < > | by the text
// commands that print them (\textbackslash{} ...), " by \char34{} (no babel shorthand
// can take it), a control character (line breaks, tabs ...) by a blank, and any other
// by itself after a backslash (\# \$ \% \& \_ \{ \}). Pairs that the fonts would join
// into another glyph (-- '' `` ,, !` ?`) are kept apart with {}. LaTeX 2e text stays
// UTF-8; with DefaultFontsOnly a character that LaTeX's default fonts cannot print
// (Greek, Cyrillic, CJK ...) becomes "?", as in a code page that lacks it. LaTeX 2.09
// has no input encodings: there non-ASCII letters become accent commands (é -> \'{e},
// ß -> \ss{}) and the characters it cannot print "?". Bytes that are not UTF-8 become "?".
void AppendLaTeXEscaped(std::string& Out, std::string_view S, TLaTeXVersion Version,
                        const TSpecialCharacters& Specials, bool DefaultFontsOnly = true);
std::string LaTeXEscape(std::string_view S, TLaTeXVersion Version = TLaTeXVersion::LaTeX2e,
                        bool DefaultFontsOnly = true);

// The inputenc option of a code page: utf8 for 65001, latin1 ... for the ISO 8859 code
// pages, ascii for 20127, applemac for 10000, "cp" and the number for the others.
std::string InputEncodingOption(int CodePage);

// ---- TLaTeXOptions --------------------------------------------------------------------------

class TLaTeXOptions : public TPersistent, public IPublished {
public:
    TLaTeXOptions();

    TLaTeXVersion LaTeXVersion() const { return FLaTeXVersion; }
    void SetLaTeXVersion(TLaTeXVersion Value) { FLaTeXVersion = Value; }
    TDocumentStyle DocumentStyle() const { return FDocumentStyle; }
    void SetDocumentStyle(TDocumentStyle Value) { FDocumentStyle = Value; }
    const std::string& DocumentParams() const { return FDocumentParams; }
    void SetDocumentParams(const std::string& Value) { if (Value != FDocumentParams) FDocumentParams = Value; }
    // 0 or a negative value stores the system's code page.
    int CodePage() const { return FCodePage; }
    void SetCodePage(int Value);
    const std::string& Languages() const { return FLanguages; }
    void SetLanguages(const std::string& Value) { if (Value != FLanguages) FLanguages = Value; }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    TLaTeXVersion FLaTeXVersion = TLaTeXVersion::LaTeX2e;
    TDocumentStyle FDocumentStyle = TDocumentStyle::dsArticle;
    std::string FDocumentParams = "a4paper";
    int FCodePage;
    std::string FLanguages = "english";
};

// ---- TLaTeX -----------------------------------------------------------------------------------

// The document file: lines ended by CR LF, text converted from UTF-8 to CodePage
// (CP_UTF8 writes it as it is).
class TLaTeX : public TObject {
public:
    explicit TLaTeX(const std::string& FileName, int CodePage);
    ~TLaTeX() override;

    void StrWrite(std::string_view S);
    void StrWriteln(std::string_view S);
    void UsePackage(std::string_view Package, std::string_view Options);
    void BeginEnv(std::string_view Name, std::string_view Argument = {});
    void EndEnv(std::string_view Name);
    void HLine() { StrWriteln("\\hline"); }
    void NewLine() { StrWriteln("\\\\"); }
    void EmptyLine() { StrWriteln(""); }
    // Flushes and closes; raises when the data cannot be written.
    void Close();

private:
    TTextWriter FWriter;
    int FCodePage;
};

// ---- TMzLaTeXExport ---------------------------------------------------------------------------

class TMzLaTeXExport : public TMzExport {
public:
    explicit TMzLaTeXExport(TComponent* AOwner = nullptr);
    ~TMzLaTeXExport() override;

    bool Execute() override;
    std::string NormalString(const std::string& S) const override;

    TLaTeXOptions* LaTeXOptions() const { return FLaTeXOptions.get(); }
    void SetLaTeXOptions(const TLaTeXOptions* Value) { if (Value) FLaTeXOptions->Assign(Value); }
    TStrings* Preambula() const { return FPreambula.get(); }
    void SetPreambula(const TStrings* Value) { if (Value) FPreambula->Assign(Value); }

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Abort() override;

private:
    void WritePreamble();

    std::unique_ptr<TLaTeXOptions> FLaTeXOptions;
    std::unique_ptr<TStrings> FPreambula;
    std::unique_ptr<TLaTeX> FFile;
    std::string FRow;
};

} // namespace mz
