// File streams, the buffered text writer and INI files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/inifiles.h"
#include "mzexport/platform/files/iofaults.h"
#include "mzexport/platform/files/streams.h"
#include "mzexport/platform/files/textwriter.h"

using namespace mz;
namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::TestDir;
using mztest::WriteFile;

namespace {}  // namespace

TEST(FileStream, CreateReplacesReadWriteSeek) {
    auto p = TestDir() / "s.bin";
    { std::ofstream(p) << "old content that is longer"; }
    TFileStream f(p.string(), TFileMode::fmCreate);
    EXPECT_EQ(f.Size(), 0);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Position(), 11);
    f.SetPosition(6);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    f.SetPosition(0);
    // Writing in the middle overwrites in place without cutting the file: one byte turns "hello"
    // into "Jello" and the size stays 11.
    f.WriteBuffer("J", 1);
    EXPECT_EQ(f.Seek(0, TSeekOrigin::soEnd), 11);
    f.Close();
    EXPECT_EQ(ReadFile(p), "Jello world");
}

TEST(FileStream, ErrorsNameTheFile) {
    auto p = TestDir() / "no-such-dir" / "x.txt";
    try {
        TFileStream f(p.string(), TFileMode::fmCreate);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find(p.string()), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("No such file or directory"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(TFileStream((TestDir() / "missing").string(), TFileMode::fmOpenRead), EFOpenError);
}

TEST(FileStream, FullDiskIsAWriteErrorAtFlush) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    TFileStream f("/dev/full", TFileMode::fmOpenReadWrite);
    // The single byte stays in the stream's buffer, so this call succeeds and the device's error
    // can surface only when Close writes it out.
    f.WriteBuffer("x", 1);  // buffered
    try {
        f.Close();
        FAIL() << "a full disk was reported as success";
    } catch (const EWriteError& e) {
        EXPECT_NE(e.Message().find("/dev/full"), std::string::npos);
    }
}

TEST(TextWriter, WritesBytesAndCrLfThroughItsBuffer) {
    auto p = TestDir() / "t.txt";
    TTextWriter w(p.string());
    w.WriteLn();
    // The explicit length of 3 keeps the NUL byte inside the text; a plain C string would end
    // after "a".
    w.Write(std::string_view("a\0b", 3));
    w.WriteBlanks(3);
    w.WriteLn("é");
    std::string big(600000, 'x');  // larger than the buffer
    w.Write(big);
    w.Close();
    std::string s = ReadFile(p);
    EXPECT_EQ(s.substr(0, 2), "\r\n");
    // Ten bytes: three for the text with the NUL, three blanks, two for the UTF-8 letter and two
    // for the line end. With the first line end that makes the 12 added to the size below.
    EXPECT_EQ(s.substr(2, 10), std::string("a\0b   \xC3\xA9\r\n", 10));
    EXPECT_EQ(s.size(), 12u + big.size());
}

namespace {

// The directory iterator holds a descriptor of its own while it counts, so the result is one too
// high each time. Compare two results with each other, and do not read one as an absolute number.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Three writes and a close through a text writer; the error of the failing one, or "".
std::string WriteThreeAndClose(const fs::path& P) {
    try {
        // The writer lives inside the try block, so it is already destroyed when the handler
        // returns the message. Callers can therefore count descriptors right after the call.
        TTextWriter w(P.string());
        w.Write("one");
        w.Write('2');
        w.WriteBlanks(3);
        w.Close();
    } catch (const EWriteError& e) {
        return e.Message();
    }
    return {};
}

}  // namespace

TEST(IoFaults, WhileArmedEachWriteReachesTheSystemAndTheNthFails) {
    auto p = TestDir() / "f.txt";
    EXPECT_EQ(WriteThreeAndClose(p), "");
    EXPECT_FALSE(IoFaultArmed());
    {
        // The limit lies far beyond the four operations made here, so the scope only counts and no
        // fault fires.
        TIoFaultScope counting({.FailAt = 1000});
        EXPECT_EQ(WriteThreeAndClose(p), "");
        // Three writes and the close, each on its own.
        EXPECT_EQ(IoOperationsCounted(), 4);
        EXPECT_FALSE(IoFaultFired());
    }
    // Taken once before the loop, so a descriptor leaked in any round shows up as a difference.
    const int descriptors = OpenDescriptors();
    // Rounds 1 to 3 hit one write each and round 4 hits the close; all must give the same message.
    for (std::int64_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        TIoFaultScope fault({.FailAt = n, .Error = ENOSPC});
        EXPECT_EQ(WriteThreeAndClose(p), "Cannot write file \"" + p.string() + "\": No space left on device");
        EXPECT_TRUE(IoFaultFired());
        EXPECT_EQ(OpenDescriptors(), descriptors) << "the file was left open";
    }
    // Disarmed, nothing is counted and the writers buffer again.
    TTextWriter w(p.string());
    w.Write("x");
    w.Close();
    // The 4 is left over from the last armed round. Had this unarmed write and close been counted,
    // the number would be higher.
    EXPECT_EQ(IoOperationsCounted(), 4);
    EXPECT_EQ(ReadFile(p), "x");
}

TEST(IoFaults, AFailingFlushOrCloseIsReportedAndTheFileStillClosed) {
    auto p = TestDir() / "g.bin";
    const int descriptors = OpenDescriptors();
    for (auto op : {TIoOperation::ioFlush, TIoOperation::ioClose}) {
        SCOPED_TRACE(static_cast<unsigned>(op));
        TFileStream f(p.string(), TFileMode::fmCreate);
        // The fault is armed after the stream has opened its file and is limited to one kind of
        // operation. FailAt 1 thus means the first flush or the first close, and the write in
        // between passes.
        TIoFaultScope fault({.FailAt = 1, .Operations = static_cast<unsigned>(op)});
        f.WriteBuffer("abc", 3);
        if (op == TIoOperation::ioFlush)
            EXPECT_THROW(f.Flush(), EWriteError);
        else
            EXPECT_THROW(f.Close(), EWriteError);
        EXPECT_TRUE(IoFaultFired());
        // After a failed flush this is the first Close and must do the real work; after a failed
        // close it is the second and must do nothing harmful. The file ends up closed either way.
        EXPECT_NO_THROW(f.Close());
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
}

TEST(IniFile, ReadsCaseInsensitivelyWithHexAndDefaults) {
    auto p = TestDir() / "a.ini";
    {
        std::ofstream(p) << "; comment\r\n[Table Options]\r\nBorder-Color=0x0000FF\r\nDec = "
                            "16777215\r\nbad=white\r\nsys=0x8000000F\r\nhexonly=0x\r\n";
    }
    TIniFile ini(p.string());
    EXPECT_EQ(ini.ReadInteger("table options", "border-color", 7), 0xFF);
    EXPECT_EQ(ini.ReadInteger("Table Options", "DEC", 7), 16777215);
    EXPECT_EQ(ini.ReadInteger("Table Options", "bad", 7), 7);
    // The value is above INT32_MAX, so its 32 bits are kept and read as signed: 0x8000000F becomes
    // -2147483633.
    EXPECT_EQ(ini.ReadInteger("Table Options", "sys", 7), static_cast<std::int32_t>(0x8000000F));
    // A prefix without digits is not a number, so the default is returned, as for "white".
    EXPECT_EQ(ini.ReadInteger("Table Options", "hexonly", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Missing", "x", -1), -1);
    EXPECT_EQ(ini.ReadString("Table Options", "Dec", ""), "16777215");
}

TEST(IniFile, WritesKeyByKeyKeepingOtherLines) {
    auto p = TestDir() / "b.ini";
    { std::ofstream(p) << "; keep me\r\n[One]\r\nA=1\r\nB=2\r\n\r\n[Two]\r\nC=3\r\n"; }
    TIniFile ini(p.string());
    // The key is found regardless of letter case, and its line is rewritten with the caller's
    // spelling: "B=2" becomes "b=20".
    ini.WriteString("one", "b", "20");
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from the next one.
    ini.WriteString("One", "New", "x");
    ini.WriteInteger("Three", "D", 4);
    // The file is read while ini is still alive and without any flush call, so each write must
    // already have reached the disk.
    EXPECT_EQ(ReadFile(p), "; keep me\r\n[One]\r\nA=1\r\nb=20\r\nNew=x\r\n\r\n[Two]\r\nC=3\r\n[Three]\r\nD=4\r\n");
    TIniFile again(p.string());
    EXPECT_EQ(again.ReadInteger("THREE", "d", 0), 4);
}

TEST(IniFile, RefusesWhatALineCannotHoldAndChangesNothing) {
    auto p = TestDir() / "r.ini";
    const std::string before = "[General]\r\nFileName=a.csv\r\n";
    WriteFile(p, before);
    struct Case {
        // Why is the piece of the error message that tells which rule refused the input.
        const char *Section, *Key, *Value, *Why;
    } cases[] = {
        // A value with a line break would add a key, or a section, of its own.
        {"General", "FileName", "x.csv\r\nExportType=3", "the value holds a line break"},
        {"General", "FileName", "x\n[Fields]", "the value holds a line break"},
        {"Fields", "Na\nme", "1", "the key holds a line break"},
        {"Gen\reral", "K", "1", "the section name holds a line break"},
        // Keys that would read back as another key, or as none.
        {"Fields", "a=b", "1", "the key holds '='"},
        {"Fields", ";Name", "1", "the key begins like a comment or a section"},
        {"Fields", " #Name", "1", "the key begins like a comment or a section"},
        {"Fields", "[Name]", "1", "the key begins like a comment or a section"},
    };
    for (const Case& c : cases) {
        TIniFile ini(p.string());
        try {
            ini.WriteString(c.Section, c.Key, c.Value);
            ADD_FAILURE() << "no error for " << c.Key << "=" << c.Value;
        } catch (const EConvertError& e) {
            EXPECT_NE(e.Message().find(c.Why), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("r.ini"), std::string::npos) << e.Message();
            // The message has to stay on one line even when the refused text itself contains a
            // line break.
            EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
        }
        EXPECT_EQ(ReadFile(p), before) << c.Key;
    }
}

TEST(IniFile, NamesAreWrittenAndFoundWithoutSurroundingBlanks) {
    auto p = TestDir() / "t.ini";
    TIniFile ini(p.string());
    // The section, key and value are padded on purpose. The next call, without blanks, must find
    // this same line and replace it, not add a second one.
    ini.WriteString(" Fields ", " Price ", " 1 ");
    ini.WriteString("Fields", "Price", "2");
    EXPECT_EQ(ReadFile(p), "[Fields]\r\nPrice=2\r\n");
    TIniFile again(p.string());
    EXPECT_EQ(again.ReadString("  fields", "price  ", ""), "2");
    EXPECT_TRUE(again.ValueExists(" FIELDS ", " PRICE "));
}

TEST(IniFile, UnwritableFileRaisesNamingIt) {
    auto p = TestDir() / "no-dir" / "c.ini";
    // Opening an INI file in a directory that does not exist raises nothing; the error comes with
    // the first write. The constructor stands outside the try block, so an exception from it would
    // fail the test.
    TIniFile ini(p.string());
    try {
        ini.WriteString("S", "K", "V");
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find("c.ini"), std::string::npos) << e.Message();
    }
}
