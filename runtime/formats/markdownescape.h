// Markdown syntax (GitHub-flavoured): the one place where text becomes Markdown, so that
// the rendered text shows exactly the value.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

// Appends S as inline Markdown text, for a table cell, a heading or a paragraph:
// - "\" "`" "*" "_" "[" "]" "|" get a backslash before them (emphasis, code spans, links,
//   the cell separator);
// - "<" and "&" become &lt; and &amp; (inline HTML, entities), "~" &#126; (strike-through);
// - each line break (CR, LF or CR LF) becomes "<br>", so that a value stays on its line;
// - blanks and tabs at the start and the end become &#32; and &#9; (table cells and
//   paragraphs are trimmed);
// - NUL and bytes that do not begin a valid UTF-8 sequence become U+FFFD.
// Every other character, other punctuation included, is written as it is: inside a line
// of inline text it is not interpreted.
MZEXPORT_API void AppendMarkdownInline(std::string& Out, std::string_view S);
MZEXPORT_API std::string MarkdownInline(std::string_view S);

// Appends S as a paragraph line of its own: the inline text above, and a character that
// would begin a block at the start of the line escaped too ("#" heading, ">" quote, "-"
// "+" "*" list item or rule, "=" underline, "1." "1)" numbered item).
MZEXPORT_API void AppendMarkdownParagraph(std::string& Out, std::string_view S);

// Appends S as the text of an ATX heading ("# " is the caller's): the inline text, and
// every "#" escaped, since a trailing run of them would close the heading.
MZEXPORT_API void AppendMarkdownHeading(std::string& Out, std::string_view S);

}  // namespace mz
