// The HTML escaper: a table of special characters.
#include <gtest/gtest.h>

#include "html_util.h"
#include "mzexport/html/htmlescape.h"
#include "mzexport/html/htmlexport.h"

using namespace mz;

// Checks the text, URL and CSS escapers against tables of inputs and exact outputs. HtmlText turns
// line breaks into <br> while HtmlEscape leaves them, and HtmlTextInPlace must give the same
// result as HtmlText on the tail of a string without touching what precedes it. The exporter's
// NormalString is held to the same rules with one example.
TEST(HtmlEscape, TextTable) {
    struct Case {
        std::string In, Text, Escaped;
    };
    // Two neighbouring break characters count as one break, whatever their order, and pairs are
    // taken from the left: "\n\n\n" is a pair and a single one, so it gives two <br>.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"\"", "&quot;", "&quot;"},
        {"&", "&amp;", "&amp;"},
        {"<", "&lt;", "&lt;"},
        {">", "&gt;", "&gt;"},
        {"'", "'", "'"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"</td>", "&lt;/td&gt;", "&lt;/td&gt;"},
        {"a\r\nb", "a<br>b", "a\r\nb"},
        {"a\nb\nc", "a<br>b<br>c", "a\nb\nc"},
        {"a\n\nb", "a<br>b", "a\n\nb"},
        {"a\n\n\nb", "a<br><br>b", "a\n\n\nb"},
        {"x\r\n\r\ny", "x<br><br>y", "x\r\n\r\ny"},
        {"a\rb", "a<br>b", "a\rb"},
        {"a\n\rb", "a<br>b", "a\n\rb"},
        {"\n", "<br>", "\n"},
        {"end\r", "end<br>", "end\r"},
        {"tab\there", "tab\there", "tab\there"},
        {std::string("nul\0x", 5), std::string("nul\0x", 5), std::string("nul\0x", 5)},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"<\n>", "&lt;<br>&gt;", "&lt;\n&gt;"},
    };
    // In place, after markup that must stay as it is (its last byte a line break that
    // does not pair with one at the start of the text).
    const std::string markup = "<td a=\"&\">\r";
    // One buffer serves all the calls, so text left in it by an earlier case must not show up in a
    // later result.
    std::string scratch;
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlText(c.In), c.Text) << "text of [" << c.In << "]";
        EXPECT_EQ(HtmlEscape(c.In), c.Escaped) << "escape of [" << c.In << "]";
        std::string out = markup + c.In;
        HtmlTextInPlace(out, markup.size(), scratch);
        EXPECT_EQ(out, markup + c.Text) << "text in place of [" << c.In << "]";
    }
    // One special byte at every place of a longer text, and the text cut before it.
    for (std::size_t at = 0; at < 20; ++at) {
        std::string in(20, 'x'), text(20, 'x');
        in[at] = '>';
        text.replace(at, 1, "&gt;");
        std::string out = markup + in;
        HtmlTextInPlace(out, markup.size(), scratch);
        EXPECT_EQ(out, markup + text) << "'>' at " << at;
        out = markup + in.substr(0, at);
        HtmlTextInPlace(out, markup.size(), scratch);
        EXPECT_EQ(out, markup + in.substr(0, at)) << at << " bytes without one";
    }
    TMzHTMLExport e;
    EXPECT_EQ(e.NormalString("a<b\r\nc"), "a&lt;b<br>c");
}

// Letters, digits, "/", ".", "-", "_" and "~" stay; other bytes become "%" and two upper-case hex
// digits. UTF-8 is encoded byte by byte, so one accented letter gives "%C3%BC".
TEST(HtmlEscape, UrlPathTable) {
    struct Case {
        std::string In, Out;
    };
    const std::vector<Case> cases = {
        {"list01.html", "list01.html"},     {"../styles/a-b_c~d.css", "../styles/a-b_c~d.css"},
        {"my file.html", "my%20file.html"}, {"a#b?c%d", "a%23b%3Fc%25d"},
        {"C:list.html", "C%3Alist.html"},   {"a\\b", "a%5Cb"},
        {"\"&<>", "%22%26%3C%3E"},          {"M\xC3\xBCller.html", "M%C3%BCller.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncodePath(c.In), c.Out) << c.In;
}

// A control character becomes a hex escape closed by a blank. Without the blank the "b" in "\A b"
// would be read as a further hex digit. "<" is escaped as well, so that "</Style>" in a name
// cannot end the style element around it.
TEST(HtmlEscape, CssStringTable) {
    struct Case {
        std::string In, Out;
    };
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"paper.png", R"("paper.png")"},
        {"my bg (1).png", R"("my bg (1).png")"},
        {"say \"hi\".png", R"("say \"hi\".png")"},
        {"C:\\img\\bg.png", R"("C:\\img\\bg.png")"},
        {"a\nb\rc\fd\te", R"("a\A b\D c\C d\9 e")"},
        {"x\x7Fy\x1Bz", R"("x\7F y\1B z")"},
        {"</Style><script>", R"("\3C /Style>\3C script>")"},
        {"a'b;c}d", R"("a'b;c}d")"},
        {"M\xC3\xBCller.png", "\"M\xC3\xBCller.png\""},
    };
    for (const auto& c : cases) EXPECT_EQ(CssString(c.In), c.Out) << c.In;
}
