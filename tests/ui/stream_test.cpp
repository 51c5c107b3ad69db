/*
 * Tests a buffered binary file stream by writing and reading small files in a directory made for
 * each test. The fixture's Put and Contents use the standard library instead of the stream under
 * test, so a mistake made alike in its reading and writing still shows. Errors are not thrown but
 * kept in a status that the tests query after the calls. Written data is checked on disk only
 * after Close, which sends out what is still buffered.
 */
#include "ui/stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ui {
namespace {

namespace fs = std::filesystem;

class StreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run side by side apart.
        dir_ = fs::temp_directory_path() /
               ("cadenzo_stream_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Contents(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(StreamTest, IntegersAreWrittenLittleEndianAndReadBack) {
    FileStream out(Path("A.BIN"), FileStream::Mode::create);
    out.WriteU8(0x87);
    out.WriteU16(0x0103);
    out.WriteU32(0xA1B2C3D4);
    out.WriteBytes("LPT1");
    out.Close();
    ASSERT_TRUE(out.ok());
    // The length is 1 + 2 + 4 + 4 = 11 bytes. The escape \xA1 ends before the L, which is not a
    // hexadecimal digit.
    EXPECT_EQ(Contents("A.BIN"), std::string("\x87\x03\x01\xD4\xC3\xB2\xA1LPT1", 11));

    FileStream in(Path("A.BIN"), FileStream::Mode::read);
    EXPECT_EQ(in.ReadU8(), 0x87);
    EXPECT_EQ(in.ReadU16(), 0x0103);
    EXPECT_EQ(in.ReadU32(), 0xA1B2C3D4u);
    EXPECT_EQ(in.ReadBytes(4), "LPT1");
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.Position(), 11u);
}

TEST_F(StreamTest, ReadingPastTheEndGivesZerosAndAStickyError) {
    Put("SHORT.CFG", std::string("\x05\x07", 2));
    FileStream in(Path("SHORT.CFG"), FileStream::Mode::read);
    EXPECT_EQ(in.ReadU8(), 5);
    EXPECT_EQ(in.ReadU32(), 7u);  // one byte present, the three missing ones zero
    EXPECT_EQ(in.status(), StreamStatus::readError);
    // Later reads deliver zeros and the first error stays.
    EXPECT_EQ(in.ReadU16(), 0u);
    in.Seek(0);
    EXPECT_EQ(in.status(), StreamStatus::readError);
    // Seek alone does not clear an error; without this reset the read below would give 0 instead
    // of 7.
    in.StatusReset();
    in.Seek(1);
    EXPECT_EQ(in.ReadU8(), 7);
    EXPECT_TRUE(in.ok());
}

TEST_F(StreamTest, MissingFileAndDirectoryAreOpenErrors) {
    FileStream missing(Path("NONE.HLP"), FileStream::Mode::read);
    EXPECT_EQ(missing.status(), StreamStatus::openError);
    EXPECT_EQ(missing.ReadU16(), 0u);
    fs::create_directories(Path("SUB"));
    // POSIX lets a directory be opened for reading and fails only at the read, so the stream has
    // to detect this case itself to report it at open.
    FileStream directory(Path("SUB"), FileStream::Mode::read);
    EXPECT_EQ(directory.status(), StreamStatus::openError);
    FileStream nowhere(Path("NO/SUCH/DIR.CFG"), FileStream::Mode::create);
    EXPECT_EQ(nowhere.status(), StreamStatus::openError);
    // The write must not turn the status into writeError: the first error stays.
    nowhere.WriteU8(1);
    EXPECT_EQ(nowhere.status(), StreamStatus::openError);
}

TEST_F(StreamTest, NamesCompareWithoutLetterCase) {
    Put("cdzhelp.hlp", "abc");
    FileStream in(Path("CDZHELP.HLP"), FileStream::Mode::read);
    EXPECT_EQ(in.ReadBytes(3), "abc");
    EXPECT_TRUE(in.ok());
    in.Close();

    // Creating in another case replaces the one file instead of adding one.
    FileStream out(Path("CdzHelp.Hlp"), FileStream::Mode::create);
    out.WriteBytes("xy");
    out.Close();
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(Contents("cdzhelp.hlp"), "xy");
    // The directory started out empty, so a count of 1 shows that no second file was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(StreamTest, LargeWritesCrossTheBufferAndSeekRewrites) {
    std::string block;
    // The pattern runs through all 256 byte values before it repeats, so lost or shifted bytes
    // show up in the comparison.
    for (int i = 0; i < 20000; ++i) block.push_back(static_cast<char>(i * 7));
    FileStream out(Path("BIG.DAT"), FileStream::Mode::create);
    out.WriteBytes(block);
    // Asked before Close: both figures must include bytes that are still in the buffer.
    EXPECT_EQ(out.Position(), 20000u);
    EXPECT_EQ(out.Size(), 20000u);
    out.Seek(10000);
    // The low byte goes first, so 0xEF lands at 10000 and 0xBE at 10001; the rest of the block
    // must stay as it was.
    out.WriteU16(0xBEEF);
    out.Close();
    ASSERT_TRUE(out.ok());
    block[10000] = '\xEF';
    block[10001] = '\xBE';
    EXPECT_EQ(Contents("BIG.DAT"), block);

    FileStream in(Path("BIG.DAT"), FileStream::Mode::read);
    in.Seek(19998);
    // The casts prevent sign extension where char is signed. The last two bytes are 0xD2 and 0xD9,
    // giving 0xD9D2; without the casts the result would be 0xFFD2.
    EXPECT_EQ(in.ReadU16(), static_cast<uint16_t>(static_cast<uint8_t>(block[19998]) |
                                                  (static_cast<uint8_t>(block[19999]) << 8)));
    in.Seek(10000);
    EXPECT_EQ(in.ReadU16(), 0xBEEF);
    EXPECT_TRUE(in.ok());
    in.Seek(20001);
    EXPECT_EQ(in.status(), StreamStatus::seekError);
}

TEST_F(StreamTest, AFullDiskIsAWriteErrorNoLaterThanClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    FileStream out("/dev/full", FileStream::Mode::create);
    ASSERT_TRUE(out.ok());
    // Opening succeeds and the device refuses data only when it is really written. These 100 bytes
    // may still sit in the buffer, so the status is checked only after Close.
    out.WriteBytes(std::string(100, 'x'));
    out.Close();
    EXPECT_EQ(out.status(), StreamStatus::writeError);
}

TEST_F(StreamTest, WritingAReadStreamIsAnError) {
    Put("R.BIN", "r");
    FileStream in(Path("R.BIN"), FileStream::Mode::read);
    in.WriteU8(1);
    EXPECT_EQ(in.status(), StreamStatus::writeError);
    // The refused write must leave the file as it was.
    EXPECT_EQ(Contents("R.BIN"), "r");
}

}  // namespace
}  // namespace ui
