// LaTeX text: the escaper of values and captions, and the font encodings that print
// characters beyond ASCII.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/formatting/codepage.h"

namespace mz {

enum class TLaTeXVersion { LaTeX209, LaTeX2e };
template <>
struct TEnumInfo<TLaTeXVersion> {
    static constexpr std::string_view TypeName = "TLaTeXVersion";
    static constexpr std::array<std::string_view, 2> Identifiers{"LaTeX209", "LaTeX2e"};
};

// The font encodings of a LaTeX 2e document: T1 (with the TS1 symbols that LaTeX
// provides next to it) prints the Latin scripts, T2A Cyrillic, LGR Greek.
enum class TLaTeXEncoding : unsigned char { leNone, leT1, leT2A, leLGR };

// A set of encodings beyond T1.
struct MZEXPORT_API TLaTeXEncodings {
    bool T2A = false;
    bool LGR = false;

    void Add(TLaTeXEncoding Encoding) {
        if (Encoding == TLaTeXEncoding::leT2A)
            T2A = true;
        else if (Encoding == TLaTeXEncoding::leLGR)
            LGR = true;
    }
    bool Contains(const TLaTeXEncodings& Other) const { return (T2A || !Other.T2A) && (LGR || !Other.LGR); }
    bool All() const { return T2A && LGR; }
    bool operator==(const TLaTeXEncodings&) const = default;
};

// The encoding whose font prints a character through inputenc's utf8 (declared by its
// .dfu table and set without error), or leNone when none of the three prints it. ASCII
// is leT1.
MZEXPORT_API TLaTeXEncoding LaTeXEncodingOf(char32_t Code);

// The encodings beyond T1 that the characters of S need (S is UTF-8; what does not
// decode is skipped).
MZEXPORT_API TLaTeXEncodings LaTeXEncodingsOf(std::string_view S);

// The option list of the fontenc line: the encodings beyond T1 and, last, T1, the
// document's default ("T2A,LGR,T1").
MZEXPORT_API std::string FontEncodingOptions(const TLaTeXEncodings& Encodings);

// How the characters beyond ASCII are written.
struct MZEXPORT_API TLaTeXTextRules {
    TLaTeXVersion Version = TLaTeXVersion::LaTeX2e;
    // The application's preamble lines set up the fonts itself: every character is
    // written as it is.
    bool OwnFonts = false;
    // The code page that the document is written in.
    int CodePage = CP_UTF8;
};

// The characters that LaTeX text cannot take as they are: # $ % & \ ^ _ { } ~ < > | "
// and the control characters.
MZEXPORT_API TSpecialCharacters LaTeXSpecialCharacters();

// Appends S (UTF-8) as LaTeX text.
// - A character of Specials is replaced: \ ^ ~ < > | by the text commands that print them
//   (\textbackslash{} ...), " by \char34{} (no babel shorthand can take it), a control
//   character by a blank, any other by itself after a backslash (\# \$ \% \& \_ \{ \}).
//   Pairs that the fonts would join into another glyph (-- '' `` ,, !` ?`) are kept apart
//   with {}.
// - Text is composed first (NFC), so that a letter followed by combining accents prints
//   as the accented letter.
// - LaTeX 2e: a character that T1 prints is written as it is; Cyrillic and Greek letters
//   too, each run of them in a group that selects its encoding
//   ({\fontencoding{T2A}\selectfont ...}). A character that the document's code page
//   lacks is written as the command that prints it (\L{}, \'{z} ...) where LaTeX has one.
// - LaTeX 2.09 has no input encodings: letters become accent commands (é -> \'{e},
//   ß -> \ss{}).
// - What no font of the document prints becomes its visible form, the code point in
//   typewriter type: \texttt{[U+4E2D]} ({\tt [U+4E2D]} in LaTeX 2.09); a byte that is not
//   UTF-8 becomes \texttt{[0xFF]}.
// - With OwnFonts, every character beyond ASCII is written as it is.
MZEXPORT_API void AppendLaTeXEscaped(std::string& Out, std::string_view S, const TLaTeXTextRules& Rules,
                                     const TSpecialCharacters& Specials);
MZEXPORT_API std::string LaTeXEscape(std::string_view S, const TLaTeXTextRules& Rules = {});
inline std::string LaTeXEscape(std::string_view S, TLaTeXVersion Version) {
    return LaTeXEscape(S, TLaTeXTextRules{Version});
}

}  // namespace mz
