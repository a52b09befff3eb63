// Markdown texts: a table of special characters for cells, paragraphs and headings.
#include <gtest/gtest.h>

#include "mzexport/formats/markdownescape.h"

using namespace mz;

// Compares the Markdown escapers with tables of inputs and their exact outputs. The first test
// covers inline text, as used in table cells; the second sends one input through the paragraph and
// the heading escaper, which differ in what they guard at the start and end of a line.
TEST(MarkdownEscape, InlineTable) {
    struct Case {
        std::string In, Out;
    };
    // Only outer blanks and tabs become character references; the two blanks inside "in  side"
    // stay. CR LF counts as one break, so "a\nb\r\nc\rd" gets three <br>.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text 1.5 - 2024-01-31 #1 (x) {y} !", "plain text 1.5 - 2024-01-31 #1 (x) {y} !"},
        {"a|b", "a\\|b"},
        {"\\", "\\\\"},
        {"*em* _em_ `code`", "\\*em\\* \\_em\\_ \\`code\\`"},
        {"[link](u) ![img](v)", "\\[link\\](u) !\\[img\\](v)"},
        {"<b>x</b> &amp; &", "&lt;b>x&lt;/b> &amp;amp; &amp;"},
        {"~~gone~~", "&#126;&#126;gone&#126;&#126;"},
        {"a\nb\r\nc\rd", "a<br>b<br>c<br>d"},
        {"\n", "<br>"},
        {"  two  ", "&#32;&#32;two&#32;&#32;"},
        {"\tx\t", "&#9;x&#9;"},
        {" ", "&#32;"},
        {"in  side", "in  side"},
        {std::string("nul\0", 4), "nul\xEF\xBF\xBD"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"\xD0\x96 \xF0\x9F\x98\x80", "\xD0\x96 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkdownInline(c.In), c.Out) << "[" << c.In << "]";
}

TEST(MarkdownEscape, ParagraphAndHeading) {
    struct Case {
        std::string In, Paragraph, Heading;
    };
    // A number is escaped only before a dot or bracket: "12." changes, "2024 was" does not.
    // Closing # signs matter only to headings.
    const std::vector<Case> cases = {
        {"# not a heading", "\\# not a heading", "\\# not a heading"},
        {"Title ##", "Title ##", "Title \\#\\#"},
        {"> quote", "\\> quote", "> quote"},
        {"- item", "\\- item", "- item"},
        {"+ item", "\\+ item", "+ item"},
        {"* item", "\\* item", "\\* item"},
        {"---", "\\---", "---"},
        {"===", "&#61;==", "==="},
        {"12. numbered", "12\\. numbered", "12. numbered"},
        {"3) numbered", "3\\) numbered", "3) numbered"},
        {"2024 was", "2024 was", "2024 was"},
        {"    code?", "&#32;&#32;&#32;&#32;code?", "&#32;&#32;&#32;&#32;code?"},
    };
    for (const auto& c : cases) {
        // Fresh strings for each case, since both functions append to what they are given.
        std::string p, h;
        AppendMarkdownParagraph(p, c.In);
        AppendMarkdownHeading(h, c.In);
        EXPECT_EQ(p, c.Paragraph) << "[" << c.In << "]";
        EXPECT_EQ(h, c.Heading) << "[" << c.In << "]";
    }
}
