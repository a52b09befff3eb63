// The BIFF2 records byte for byte, the worksheet text conversion and the buffering.
#include <gtest/gtest.h>

#include "mzexport/excel/biffwriter.h"

using namespace mz;

namespace {

// Gives two upper-case digits per byte with a blank between bytes, so n bytes make 3n - 1
// characters; the lengths and prefixes checked below count on that. Reading the bytes as unsigned
// keeps those from 80 up from becoming negative indexes into the digits.
std::string Hex(const std::string& Bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : Bytes) {
        if (!s.empty()) s.push_back(' ');
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

// Runs one piece of writing against a fresh stream and returns its bytes in hex. The flush must
// come before the stream is read, as the writer may still hold bytes in its buffer.
template <class F>
std::string Written(F&& Write) {
    TMemoryStream m;
    TBiffWriter w(m);
    Write(w);
    w.Flush();
    return Hex(m.Data());
}

}  // namespace

TEST(BiffRecords, EachRecordByteForByte) {
    struct Case {
        const char* Name;
        std::function<void(TBiffWriter&)> Write;
        const char* Bytes;
    };
    // A record is a two-byte identifier, a two-byte length and the data, low byte first: code page
    // 1252 is 04E4 and is written E4 04. In the cells the XF number shares its byte with the bits
    // 40, so XF 3 appears as 43 and XF 62 as 7E. COLWIDTH names its column twice, as the first and
    // the last of a range, and the width 3072 is 0C00.
    const Case cases[] = {
        {"BOF", [](TBiffWriter& w) { w.Bof(); }, "09 00 04 00 00 00 10 00"},
        {"CODEPAGE", [](TBiffWriter& w) { w.CodePage(1252); }, "42 00 02 00 E4 04"},
        {"DIMENSIONS", [](TBiffWriter& w) { w.Dimensions(); }, "00 02 0A 00 00 00 04 00 00 00 0E 00 00 00"},
        {"FONT", [](TBiffWriter& w) { w.Font(200, 0x05, "Arial"); }, "31 00 0A 00 C8 00 05 00 05 41 72 69 61 6C"},
        {"HEADER", [](TBiffWriter& w) { w.Header("&P"); }, "14 00 03 00 02 26 50"},
        {"FOOTER", [](TBiffWriter& w) { w.Footer(""); }, "15 00 01 00 00"},
        {"FORMAT General", [](TBiffWriter& w) { w.Format("General"); }, "1E 00 08 00 07 47 65 6E 65 72 61 6C"},
        {"XF", [](TBiffWriter& w) { w.XF(2, 9); }, "43 00 04 00 02 00 49 00"},
        {"INTEGER", [](TBiffWriter& w) { w.Integer(1, 2, 3, 65535); }, "02 00 09 00 01 00 02 00 43 00 00 FF FF"},
        {"NUMBER", [](TBiffWriter& w) { w.Number(0x0102, 0, 0, 1.5); },
         "03 00 0F 00 02 01 00 00 40 00 00 00 00 00 00 00 00 F8 3F"},
        {"NUMBER negative", [](TBiffWriter& w) { w.Number(0, 255, 62, -2.0); },
         "03 00 0F 00 00 00 FF 00 7E 00 00 00 00 00 00 00 00 00 C0"},
        {"LABEL", [](TBiffWriter& w) { w.Label(3, 1, 0, "ab"); }, "04 00 0A 00 03 00 01 00 40 00 00 02 61 62"},
        {"LABEL empty", [](TBiffWriter& w) { w.Label(0, 0, 5, ""); }, "04 00 08 00 00 00 00 00 45 00 00 00"},
        {"COLWIDTH", [](TBiffWriter& w) { w.ColWidth(4, 3072); }, "24 00 04 00 04 04 00 0C"},
        {"EOF", [](TBiffWriter& w) { w.Eof(); }, "0A 00 00 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.Write), c.Bytes) << c.Name;
}

TEST(BiffRecords, CountedTextsStopAt255Bytes) {
    std::string label = Written([](TBiffWriter& w) { w.Label(0, 0, 0, std::string(300, 'x')); });
    EXPECT_EQ(label.substr(0, 11), "04 00 07 01");  // 8 + 255 = 263
    // Four bytes of record header and 263 of data are 267 bytes, which is 800 characters of hex
    // text.
    EXPECT_EQ(label.size(), (4 + 263) * 3 - 1);
    std::string format = Written([](TBiffWriter& w) { w.Format(std::string(256, 'x')); });
    // The data is the count byte and 255 characters, 256 bytes or 0100, written 00 01; the count
    // itself is FF.
    EXPECT_EQ(format.substr(0, 14), "1E 00 00 01 FF");
}

TEST(BiffRecords, ASmallBufferGivesTheSameBytes) {
    // A NUMBER record takes 19 bytes with its header, more than the buffer of 16 used below, and
    // the labels grow from 0 to 254 characters. Records therefore meet the end of the buffer at
    // many different places.
    auto all = [](TBiffWriter& w) {
        w.Bof();
        for (int i = 0; i < 500; ++i) {
            w.Integer(static_cast<std::uint16_t>(i), 0, 2, static_cast<std::uint16_t>(i));
            w.Label(static_cast<std::uint16_t>(i), 1, 0, std::string(static_cast<std::size_t>(i % 255), 'a'));
            w.Number(static_cast<std::uint16_t>(i), 2, 3, i / 7.0);
        }
        w.Eof();
    };
    TMemoryStream big, small;
    {
        TBiffWriter w(big);
        all(w);
        w.Flush();
    }
    {
        TBiffWriter w(small, 16);
        all(w);
        w.Flush();
    }
    EXPECT_EQ(small.Data(), big.Data());
    // The records add up to 84287 bytes. The check keeps the output large if the loop is ever
    // changed.
    EXPECT_GT(big.Data().size(), 64u * 1024);
}

TEST(BiffText, ConvertsToTheCodePageAndCutsAtACharacter) {
    struct Case {
        std::string Utf8;
        int CodePage;
        std::string Expected;
    };
    const std::string ue = "\xC3\xBC";        // ü
    const std::string yama = "\xE5\xB1\xB1";  // 山, two bytes in code page 932
    const std::string yamaSjis = "\x8E\x52";
    std::string many_ue, many_yama;
    for (int i = 0; i < 300; ++i) many_ue += ue, many_yama += yama;
    // The limit of 255 applies to the converted bytes and not to the UTF-8 ones, and a double-byte
    // character is kept whole or dropped.
    const Case cases[] = {
        {"M\xC3\xBCller Zo\xC3\xAB", 1252, "M\xFCller Zo\xEB"},
        {"\xE2\x82\xAC 5", 1252, "\x80 5"},        // the euro sign
        {"\xE6\xBC\xA2\xE5\xAD\x97", 1252, "??"},  // characters the code page lacks
        {"\xD0\x96", 1251, "\xC6"},                // Cyrillic Zhe
        {std::string(300, 'a'), 1252, std::string(255, 'a')},
        {many_ue, 1252, std::string(255, '\xFC')},  // 600 bytes of UTF-8, 255 characters
        {many_yama, 932,
         [&] {  // 127 characters are 254 bytes: the 128th would not fit whole
             std::string s;
             for (int i = 0; i < 127; ++i) s += yamaSjis;
             return s;
         }()},
    };
    // Just the start of the text is shown on failure, since some rows are hundreds of bytes long.
    for (const auto& c : cases) EXPECT_EQ(BiffText(c.Utf8, c.CodePage), c.Expected) << c.Utf8.substr(0, 20);
}
