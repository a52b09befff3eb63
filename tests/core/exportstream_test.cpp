/*
 * Checks the export stream and the hex-writing ini file by comparing the bytes they leave on disk
 * with literal expectations. The stream tests write text, insert bytes into what is already there,
 * and expect the position back at the end, so that the next write appends. Contents are read back
 * after the object was closed or went out of scope, when the whole output has to be on disk.
 */
#include <gtest/gtest.h>

#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mzexport/core/exportstream.h"
#include "mzexport/platform/errors/exceptions.h"

using namespace mz;
namespace fs = std::filesystem;
using mztest::ReadFile;

TEST(ExportStream, TextWritingIsByteExact) {
    auto p = (mztest::TestDir() / "a.txt");
    {
        TMzExportStream s(p.string());
        s.StrWriteln("");
        // The explicit length keeps the zero byte, which a plain C string would end at.
        s.StrWrite(std::string_view("a\0b", 3));
        s.NewLine();
    }
    EXPECT_EQ(ReadFile(p), std::string("\r\na\0b\r\n", 7));
}

TEST(ExportStream, InsertMovesTheTail) {
    auto p = (mztest::TestDir() / "b.bin");
    std::string original;
    for (int i = 0; i < 100; ++i) original.push_back(static_cast<char>('0' + i % 10));
    TMzExportStream s(p.string());
    s.StrWrite(original);
    s.Insert(10, "ABCDE", 5);
    EXPECT_EQ(s.Size(), 105);
    EXPECT_EQ(s.Position(), 105);
    s.Insert(3, "", 0);  // nothing inserted: the tail is rewritten unchanged
    EXPECT_EQ(s.Position(), 105);
    s.Insert(105, "!", 1);  // at the very end: an append
    s.StrWrite("?");
    s.Close();
    EXPECT_EQ(ReadFile(p), original.substr(0, 10) + "ABCDE" + original.substr(10) + "!?");
}

TEST(ExportStream, InsertMovesATailLongerThanItsBlock) {
    // The tail moves in blocks of 1 MiB from its end: every block boundary keeps its bytes.
    auto p = (mztest::TestDir() / "long.bin");
    std::string original;
    // 2.5 MiB and 7 bytes, so the tail fills two whole blocks and part of a third. The pattern
    // repeats every 251 bytes, which does not divide 1 MiB, so a block moved to the wrong place
    // shows.
    for (int i = 0; i < (5 << 19) + 7; ++i) original.push_back(static_cast<char>(i * 31 % 251));
    TMzExportStream s(p.string());
    s.StrWrite(original);
    s.Insert(3, "INSERTED", 8);
    EXPECT_EQ(s.Position(), static_cast<std::int64_t>(original.size()) + 8);
    s.StrWrite("!");
    s.Close();
    EXPECT_TRUE(ReadFile(p) == original.substr(0, 3) + "INSERTED" + original.substr(3) + "!");
}

TEST(ExportStream, InsertBeyondTheEndIsAnError) {
    TMzExportStream s((mztest::TestDir() / "c.bin").string());
    s.StrWrite("abc");
    EXPECT_THROW(s.Insert(4, "x", 1), EStreamError);
}

TEST(HexIniFile, WritesHexWithAtLeastSixUpperCaseDigits) {
    auto p = (mztest::TestDir() / "t.htf");
    fs::remove(p);
    {
        THexIniFile ini(p.string());
        ini.WriteHex("S", "a", 255);
        ini.WriteHex("S", "b", 16777215);
        // As 32 bits this is 0x80000000 + 15, hence 0x8000000F; reading it back must restore the
        // sign.
        ini.WriteHex("S", "c", -2147483633);
        ini.WriteHex("S", "d", 0x993333);
    }
    EXPECT_EQ(ReadFile(p), "[S]\r\na=0x0000FF\r\nb=0xFFFFFF\r\nc=0x8000000F\r\nd=0x993333\r\n");
    TIniFile back(p.string());
    EXPECT_EQ(back.ReadInteger("S", "c", 0), -2147483633);
    EXPECT_EQ(back.ReadInteger("S", "d", 0), 0x993333);
}
