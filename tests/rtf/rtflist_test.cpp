// The RTF document writer: header, font and colour tables, their sizes and the
// insertion of new entries into the tables already written at the top of the file.
#include <gtest/gtest.h>

#include "mzexport/rtf/rtflist.h"
#include "rtftest.h"

using namespace mz;
using mztest::ReadFile;
using mztest::TempDir;

namespace {

// The example document: two Arial fonts, black, and the three table lines.
std::unique_ptr<TRTF> ExampleDocument(const std::string& Path) {
    // The fonts are added before WriteFontTable and the colour before WriteColorTable, so each
    // table writes its own entries and nothing has to be inserted later. The document is returned
    // open, with fonts 0 and 1 both Arial and black at index 0. The next new font therefore gets
    // number 2 and the next new colour index 1.
    auto rtf = std::make_unique<TRTF>(Path);
    rtf->AddFont(std::make_unique<TRTFFontTableItem>(0, "nil", "Arial"));
    rtf->AddFont(std::make_unique<TRTFFontTableItem>(1, "nil", "Arial"));
    rtf->WriteHeader();
    rtf->WriteFontTable();
    rtf->AddColor(std::make_unique<TRTFColorTableItem>(clBlack));
    rtf->WriteColorTable();
    return rtf;
}

// What the file holds when ExampleDocument returns. The outer group is still open: its brace comes
// from CloseDocument or the destructor, so the tests append it themselves.
const std::string ExampleStart =
    "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
    "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
    "{\\colortbl\\red0\\green0\\blue0;}\r\n";

TEST(RTFList, ExampleByteForByte) {
    TempDir dir;
    std::string path = dir / "a.rtf";
    {
        auto rtf = ExampleDocument(path);
        // Red is not in the table yet, so asking for it adds it at index 1. Its entry has to land
        // between black and the table's closing brace, although that brace is already in the file.
        // True selects the background word \cbpat, false gives \cf.
        EXPECT_EQ(rtf->GetColorText(clRed, true), "\\cbpat1");
        rtf->CloseDocument();
    }
    EXPECT_EQ(ReadFile(path),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
              "}");
}

TEST(RTFList, DestroyClosesWithBraceWithoutLineBreak) {
    TempDir dir;
    std::string path = dir / "a.rtf";
    { auto rtf = ExampleDocument(path); }  // freed without CloseDocument
    EXPECT_EQ(ReadFile(path), ExampleStart + "}");
    {
        // The path is used a second time, so this also shows that a new TRTF starts the file
        // afresh instead of appending to the closed document.
        auto rtf = ExampleDocument(path);
        rtf->NewPara();
        rtf->CloseDocument();
        rtf->CloseDocument();  // a second close writes nothing
    }
    EXPECT_EQ(ReadFile(path), ExampleStart + "\\par\r\n}");
}

TEST(RTFList, HeaderSizeIsWhatWriteHeaderWrites) {
    TempDir dir;
    const TRTFHeader headers[] = {{1, "ansi", 0, 720}, {12, "mac", 345, 0}, {-1, "pc", -20, 1000000}, {0, "", 0, 0}};
    for (const TRTFHeader& h : headers) {
        std::string path = dir / "h.rtf";
        {
            TRTF rtf(path);
            rtf.SetHeader(h);
            EXPECT_EQ(rtf.Header().Version(), h.Version());
            EXPECT_EQ(rtf.Header().Code(), h.Code());
            rtf.WriteHeader();
            rtf.CloseDocument();
        }
        std::string s = ReadFile(path);
        // GetSize counts the header text and its CR LF. The 1 in front is the opening brace and
        // the 1 behind is the closing one. For \rtf1\ansi\deff0\deftab720 the text has 26
        // characters, GetSize is 28 and the file has 30.
        EXPECT_EQ(static_cast<int>(s.size()), 1 + h.GetSize() + 1) << h.GetAsText();
        EXPECT_EQ(s, "{" + h.GetAsText() + "\r\n}");
    }
}

TEST(RTFList, TableSizesAreOneLessThanWhatIsWritten) {
    TempDir dir;
    std::string path = dir / "t.rtf";
    TRTF rtf(path);
    rtf.WriteHeader();
    std::int64_t afterHeader = rtf.Size();
    // An empty {\fonttbl} with CR LF takes 12 characters and reports 11; an empty {\colortbl}
    // takes 13 and reports 12. Each entry then adds the full length of its text, 23 for {\f0\fnil
    // Courier New;}.
    EXPECT_EQ(rtf.FontTable().GetSize(), 11);
    EXPECT_EQ(rtf.ColorTable().GetSize(), 12);
    rtf.AddFont(std::make_unique<TRTFFontTableItem>(0, "nil", "Courier New"));
    rtf.AddFont(std::make_unique<TRTFFontTableItem>(17, "swiss", "Helvetica"));
    rtf.AddColor(TRTFColorTableItem::CreateRGB(1, 22, 255));
    rtf.AddColor(std::make_unique<TRTFColorTableItem>(clWindow));
    EXPECT_EQ(rtf.FontTable().GetSize(), 11 + 23 + 24);
    EXPECT_EQ(rtf.ColorTable().GetSize(), 12 + 22 + 25);
    rtf.WriteFontTable();
    EXPECT_EQ(rtf.Size() - afterHeader, rtf.FontTable().GetSize() + 1);
    std::int64_t afterFonts = rtf.Size();
    rtf.WriteColorTable();
    EXPECT_EQ(rtf.Size() - afterFonts, rtf.ColorTable().GetSize() + 1);
    rtf.CloseDocument();
    EXPECT_EQ(ReadFile(path),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Courier New;}{\\f17\\fswiss Helvetica;}}\r\n"
              "{\\colortbl\\red1\\green22\\blue255;\\red255\\green255\\blue255;}\r\n"
              "}");
}

TEST(RTFList, FontTableLookupsAndNumbers) {
    TRTFFontTable t;
    // Minus one stands for an empty table and is no usable font number, so whoever adds the first
    // font has to begin at 0 instead of taking this result.
    EXPECT_EQ(t.GetNextNumber(), -1);
    EXPECT_EQ(t.GetFontIndexByName("Arial"), -1);
    t.Add(std::make_unique<TRTFFontTableItem>(0, "nil", "Arial"));
    t.Add(std::make_unique<TRTFFontTableItem>(1, "nil", "Times New Roman"));
    EXPECT_EQ(t.GetNextNumber(), 2);
    EXPECT_EQ(t.GetFontIndexByName("ARIAL"), 0);
    EXPECT_EQ(t.GetFontIndexByName("times new roman"), 1);
    EXPECT_EQ(t.GetFontIndexByName("Times"), -1);
    t.Add(std::make_unique<TRTFFontTableItem>(7, "nil", "arial"));
    EXPECT_EQ(t.GetFontIndexByName("Arial"), 0);  // the first match
    // The next number follows from the font numbers, not from the count: three entries numbered 0,
    // 1 and 7 give 8, not 3.
    EXPECT_EQ(t.GetNextNumber(), 8);
    // The first argument is a position in the table, not a font number. Position 1 now holds font
    // number 3, while position 3 lies past the end of the three entries and throws.
    t.SetFontItems(1, TRTFFontTableItem(3, "roman", "Georgia"));
    EXPECT_EQ(t.GetFontItems(1)->GetAsText(), "{\\f3\\froman Georgia;}");
    EXPECT_THROW(t.GetFontItems(3), EListError);
    t.FreeAll();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.GetNextNumber(), -1);
}

TEST(RTFList, ColorItemsAndLookups) {
    TRTFColorTableItem red(clRed);
    EXPECT_EQ(red.GetAsText(), "\\red255\\green0\\blue0;");
    EXPECT_EQ(red.GetColor(), clRed);
    TRTFColorTableItem sys(clBtnFace);  // resolved to its RGB value
    EXPECT_EQ(sys.GetColor(), ColorToRGB(clBtnFace));
    // Red is the low byte, green the second and blue the third, so 10, 20 and 30 give 1971210.
    EXPECT_EQ(TRTFColorTableItem::CreateRGB(10, 20, 30)->GetColor(), 10 + 256 * 20 + 65536 * 30);

    TRTFColorTable t;
    EXPECT_EQ(t.GetNextNumber(), -1);
    t.Add(std::make_unique<TRTFColorTableItem>(clBlack));
    t.Add(TRTFColorTableItem::CreateRGB(255, 255, 255));
    // For colours this is the last index in use, 1 for two entries; the font table gives the
    // number after the last one.
    EXPECT_EQ(t.GetNextNumber(), 1);
    EXPECT_EQ(t.GetColorIndex(clWhite), 1);
    EXPECT_EQ(t.GetColorIndex(clWindow), 1);  // a system colour by its RGB value
    EXPECT_EQ(t.GetColorIndex(clWindowText), 0);
    EXPECT_EQ(t.GetColorIndex(clBlue), -1);
    t.SetColors(0, TRTFColorTableItem(clBlue));
    EXPECT_EQ(t.GetColorIndex(clBlue), 0);
    EXPECT_EQ(t.GetColors(0)->GetAsText(), "\\red0\\green0\\blue255;");
}

TEST(RTFList, NewColoursAreInsertedAndReused) {
    TempDir dir;
    std::string path = dir / "c.rtf";
    {
        auto rtf = ExampleDocument(path);
        rtf->StrWriteln("body");
        EXPECT_EQ(rtf->GetColorText(clBlack, false), "\\cf0");
        std::int64_t size = rtf->Size();
        EXPECT_EQ(rtf->GetColorText(clLime, false), "\\cf1");
        // The entry \red0\green255\blue0; has 21 characters, and the body behind it moves by as
        // many.
        EXPECT_EQ(rtf->Size(), size + 21);
        EXPECT_EQ(rtf->Position(), rtf->Size());  // writing goes on at the end
        // From here just one more entry is expected, the 25 characters of
        // \red240\green240\blue240;. The other requests find their RGB value in the table and
        // leave the file as it is.
        size = rtf->Size();
        EXPECT_EQ(rtf->GetColorText(clLime, true), "\\cbpat1");
        EXPECT_EQ(rtf->GetColorText(clBtnFace, true), "\\cbpat2");
        EXPECT_EQ(rtf->GetColorText(clBtnFace, false), "\\cf2");  // one entry per system colour
        EXPECT_EQ(rtf->GetColorText(clMenu, true), "\\cbpat2");   // same RGB value
        EXPECT_EQ(rtf->Size(), size + 25);
        rtf->StrWriteln("end");
        rtf->CloseDocument();
    }
    EXPECT_EQ(ReadFile(path),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red0\\green255\\blue0;\\red240\\green240\\blue240;}\r\n"
              "body\r\nend\r\n}");
}

TEST(RTFList, NewFontLandsBeforeTheFontTablesBraceAndShiftsTheRest) {
    TempDir dir;
    std::string path = dir / "f.rtf";
    {
        auto rtf = ExampleDocument(path);
        rtf->StrWriteln("body");
        std::string text;
        rtf->SetFont(*rtftest::MakeFont("arial", 12), false, text);  // known name, any case
        EXPECT_EQ(text, "\\f0\\fs24");
        // False keeps the text out of the body, but an unknown font still enters the table. Its
        // entry of 23 characters pushes the colour table and the body towards the end, so the next
        // colour has to be inserted at the shifted place.
        rtf->SetFont(*rtftest::MakeFont("Courier New", 9), false, text);
        EXPECT_EQ(text, "\\f2\\fs18");
        EXPECT_EQ(rtf->GetColorText(clRed, false), "\\cf1");  // the colour table moved
        // True also writes the text and a line end into the body, which is why \f3\fs22 follows
        // "body" in the expected file.
        rtf->SetFont(*rtftest::MakeFont("Times New Roman", 11), true, text);
        EXPECT_EQ(text, "\\f3\\fs22");
        EXPECT_EQ(rtf->GetFontText(*rtftest::MakeFont("COURIER NEW", 30), true), "\\f2");
        EXPECT_EQ(rtf->GetFontText(*rtftest::MakeFont("Verdana", 30)), "\\f4");
        rtf->CloseDocument();
    }
    EXPECT_EQ(ReadFile(path),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier New;}"
              "{\\f3\\fnil Times New Roman;}{\\f4\\fnil Verdana;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
              "body\r\n\\f3\\fs22\r\n}");
}

// Entries added while a long body is written: the result is what inserting each entry
// at once gives, also across the buffer through which the rest of the file is moved.
TEST(RTFList, EntriesAddedThroughoutALongDocument) {
    TempDir dir;
    std::string path = dir / "long.rtf";
    std::string body, fonts, colors;
    {
        auto rtf = ExampleDocument(path);
        for (int i = 0; i < 100000; ++i) {
            std::string line = "\\pard\\intbl{row " + std::to_string(i) + "}\\cell\\row";
            rtf->StrWriteln(line);
            body += line + "\r\n";
            if (i % 7000 == 3) {
                // Blue is i % 256, green i / 256 % 256 and red is fixed at 1, so i = 7003 gives
                // red 1, green 27, blue 91. Two values of i share a colour only if they differ by
                // 65536, which is no multiple of 7000. Each request therefore adds a new entry,
                // and the indices run from 1 to 15.
                const TColor c = static_cast<TColor>(0x10000 * (i % 256) + 0x100 * (i / 256 % 256) + 1);
                EXPECT_EQ(rtf->GetColorText(c, true), "\\cbpat" + std::to_string(i / 7000 + 1));
                colors += TRTFColorTableItem(c).GetAsText();
            }
            if (i % 11000 == 5) {
                std::string name = "Font " + std::to_string(i);
                EXPECT_EQ(rtf->GetFontText(*rtftest::MakeFont(name, 10)), "\\f" + std::to_string(i / 11000 + 2));
                fonts += "{\\f" + std::to_string(i / 11000 + 2) + "\\fnil " + name + ";}";
            }
        }
        rtf->CloseDocument();
    }
    std::string expected =
        "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
        "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}" +
        fonts +
        "}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;" +
        colors + "}\r\n" + body + "}";
    // Lines are about 33 characters long, over 3 million in all, against a limit of 2097152. A
    // shorter loop or line that drops below the limit fails here instead of quietly testing less.
    ASSERT_GT(body.size(), 2u << 20);
    std::string got = ReadFile(path);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// Looking at the stream (size, position, reading) shows the new entries in place.
TEST(RTFList, NewEntriesAreVisibleThroughTheStream) {
    TempDir dir;
    auto rtf = ExampleDocument(dir / "v.rtf");
    rtf->StrWriteln("body");
    rtf->GetColorText(clRed, false);
    rtf->GetFontText(*rtftest::MakeFont("Verdana", 10));
    const std::string expected =
        "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
        "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Verdana;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
        "body\r\n";
    EXPECT_EQ(rtf->Position(), static_cast<std::int64_t>(expected.size()));
    rtf->GetColorText(clBlue, false);
    EXPECT_EQ(rtf->Size(), static_cast<std::int64_t>(expected.size() + 21));
    rtf->GetColorText(clLime, false);
    rtf->SetPosition(0);
    // The blue and lime entries have 21 characters each. Lime is added right before SetPosition,
    // with no call to Size in between, so moving and reading have to take it into account by
    // themselves.
    std::string all(expected.size() + 42, '\0');
    rtf->ReadBuffer(all.data(), static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(all,
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Verdana;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
              "\\red0\\green255\\blue0;}\r\nbody\r\n");
    // The writer's own insertion still works on top.
    rtf->Insert(0, "%", 1);
    // The insertion at offset 0 moves the whole document by one byte, and the position must be
    // back at the end, or the closing brace would overwrite text.
    EXPECT_EQ(rtf->Position(), rtf->Size());
    rtf->CloseDocument();
    EXPECT_TRUE(ReadFile(dir / "v.rtf").starts_with("%{\\rtf1"));
}

TEST(RTFList, SetFontWritesOnlyWhenAsked) {
    TempDir dir;
    std::string path = dir / "w.rtf";
    {
        auto rtf = ExampleDocument(path);
        std::string text;
        rtf->SetFont(*rtftest::MakeFont("Arial", 10), false, text);
        EXPECT_EQ(text, "\\f0\\fs20");
        EXPECT_EQ(rtf->Size(), static_cast<std::int64_t>(ExampleStart.size()));
        rtf->SetFont(*rtftest::MakeFont("Arial", 10), true, text);
        rtf->CloseDocument();
    }
    EXPECT_EQ(ReadFile(path), ExampleStart + "\\f0\\fs20\r\n}");
}

TEST(RTFList, NonAsciiFontNameIsEscapedAndSizedConsistently) {
    TempDir dir;
    std::string path = dir / "n.rtf";
    {
        auto rtf = ExampleDocument(path);
        EXPECT_EQ(rtf->GetFontText(*rtftest::MakeFont("\xEF\xBC\xAD\xEF\xBC\xB3 Gothic", 10)), "\\f2");
        // The place of the colour table depends on the font entry's length as written. The name
        // takes 21 characters escaped but 13 bytes in UTF-8; counting the bytes would put blue 8
        // characters too early.
        EXPECT_EQ(rtf->GetColorText(clBlue, false), "\\cf1");
        rtf->CloseDocument();
    }
    EXPECT_EQ(ReadFile(path),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil \\u-211?\\u-205? Gothic;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
              "}");
}

TEST(RTFList, EntriesAddedBeforeTheTablesAreWrittenAreNotInsertedTwice) {
    TempDir dir;
    std::string path = dir / "e.rtf";
    {
        TRTF rtf(path);
        rtf.WriteHeader();
        // The font table is not in the file yet, so the font is only kept in the list and
        // WriteFontTable writes it. Inserting it into the file as well would give the entry twice.
        EXPECT_EQ(rtf.GetFontText(*rtftest::MakeFont("Arial", 10)), "\\f0");  // first font of an empty table
        rtf.WriteFontTable();
        EXPECT_EQ(rtf.GetColorText(clBlack, false), "\\cf0");
        rtf.WriteColorTable();
        EXPECT_EQ(rtf.GetColorText(clRed, false), "\\cf1");
        rtf.CloseDocument();
    }
    EXPECT_EQ(ReadFile(path),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
              "}");
}

TEST(RTFList, FileThatCannotBeCreatedRaises) { EXPECT_THROW(TRTF("/nonexistent-dir/x.rtf"), EFCreateError); }

}  // namespace
