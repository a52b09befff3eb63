// HTML escaping: the one place where text becomes HTML markup or a URL.
#pragma once

#include <string>
#include <string_view>

namespace mz {

// Appends S as HTML text: double quote, "&", "<" and ">" as the entities &quot; &amp;
// &lt; &gt;, and each line break as "<br>". A line break is a CR or an LF; a CR or LF
// right after it belongs to the same break, so CR LF, LF CR and LF LF each give one
// "<br>". Every other byte is copied unchanged.
void AppendHtmlText(std::string& Out, std::string_view S);
std::string HtmlText(std::string_view S);

// Appends S with the four entities only; line breaks and every other byte are kept.
// For text that markup must not reach but that is no cell: the title, attribute values.
void AppendHtmlEscaped(std::string& Out, std::string_view S);
std::string HtmlEscape(std::string_view S);

// Percent-encodes a relative URL path: letters, digits, "-", ".", "_", "~" and "/" stay,
// every other byte (blank, "%", "#", "?", ":", "\", non-ASCII UTF-8 bytes ...) becomes
// %XX with upper-case hexadecimal digits.
std::string UrlEncodePath(std::string_view Path);

} // namespace mz
