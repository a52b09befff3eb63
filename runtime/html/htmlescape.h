// HTML escaping: the one place where text becomes HTML markup, a URL or a CSS string.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

// Appends S as HTML text: double quote, "&", "<" and ">" as the entities &quot; &amp;
// &lt; &gt;, and each line break as "<br>". A line break is a CR or an LF; a CR or LF
// right after it belongs to the same break, so CR LF, LF CR and LF LF each give one
// "<br>". Every other byte is copied unchanged.
MZEXPORT_API void AppendHtmlText(std::string& Out, std::string_view S);
MZEXPORT_API std::string HtmlText(std::string_view S);
// Makes the bytes of Out from Start on HTML text as AppendHtmlText would; Scratch is a
// buffer it may use (nothing is copied when those bytes need no change).
MZEXPORT_API void HtmlTextInPlace(std::string& Out, std::size_t Start, std::string& Scratch);

// Appends S with the four entities only; line breaks and every other byte are kept.
// For text that markup must not reach but that is no cell: the title, attribute values.
MZEXPORT_API void AppendHtmlEscaped(std::string& Out, std::string_view S);
MZEXPORT_API std::string HtmlEscape(std::string_view S);

// Percent-encodes a relative URL path: letters, digits, "-", ".", "_", "~" and "/" stay,
// every other byte (blank, "%", "#", "?", ":", "\", non-ASCII UTF-8 bytes ...) becomes
// %XX with upper-case hexadecimal digits.
MZEXPORT_API std::string UrlEncodePath(std::string_view Path);

// S as a CSS string in double quotes, for url("...") and the like: double quote and
// backslash get a backslash before them; control characters (CR, LF, tab ...), DEL and
// "<" become hexadecimal escapes ended by a blank ("\A ", "\3C "), so that no text
// can end the string, the rule or the style block of a page. Blanks, parentheses and
// every other byte stay.
MZEXPORT_API std::string CssString(std::string_view S);

}  // namespace mz
