// The tool's output files: replaced whole when complete, never touched when
// anything fails (a full disk, a failed commit, close or rename), with no
// temporary file left behind; standard output and special files written
// directly.
#include "tools/cadenzo_tool/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

namespace fs = std::filesystem;

// Checks that OutputFile puts its result in place only at Commit. Each test on a regular file goes
// through Open, Write and Commit, or stops partway, by an injected fault or by leaving the scope.
// Then it compares the target's bytes with oldText or the new rows and lists the directory to find
// leftovers. The OutputFile sits in an inner block so that its destructor has run before those
// last checks.
const std::string oldText = "name,artist,album\r\nOld,Row,Here\r\n";

class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first test looks for the mode set here on the file that replaces this one.
        FileBytesWrite(Path(), std::vector<std::uint8_t>(oldText.begin(), oldText.end()));
        ::chmod(Path().c_str(), 0640);
    }
    std::string Path() const { return dir / "out.csv"; }
    std::string Text() const {
        auto bytes = FileBytes(Path());
        return std::string(bytes.begin(), bytes.end());
    }
    // The listing comes in no fixed order, so the tests compare it only with a single name or by
    // its size.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    // Enough rows to need several writes of the buffer.
    static std::string Rows() {
        std::string rows;
        // This makes 488,890 bytes: 20 fixed characters a row plus 88,890 digits.
        for (int i = 0; i < 20000; ++i) rows += "Song " + std::to_string(i) + ",Artist,Album\r\n";
        return rows;
    }
    // The rows a thousand bytes at a time, as a command writes them.
    static bool WriteRows(OutputFile& out) {
        // The pieces ignore row ends, so a row may be split between two calls. The last piece has
        // 890 bytes, as substr stops at the end. The first refused write ends the loop.
        const std::string rows = Rows();
        for (size_t at = 0; at < rows.size(); at += 1000)
            if (!out.Write(std::string_view(rows).substr(at, 1000))) return false;
        return true;
    }
    TempDir dir;
};

TEST_F(OutputFileTest, ReplacesTheOldFileOnlyWhenComplete) {
    const std::string rows = Rows();
    {
        OutputFile out(Path(), "out.csv");
        ASSERT_TRUE(out.Open()) << out.Error();
        // A rename works only within one file system, which a temporary file in the same directory
        // ensures.
        EXPECT_EQ(Names().size(), 2u) << "the temporary file sits beside the old one";
        ASSERT_TRUE(WriteRows(out));
        EXPECT_TRUE(Text() == oldText) << "nothing changes before the commit";
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    EXPECT_TRUE(Text() == rows);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
    struct stat info;
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's permissions are kept";
}

TEST_F(OutputFileTest, AFailureAnywhereKeepsTheOldFileAndRemovesTheTemporary) {
    struct Case {
        FileCall call;
        int n, error;
        const char* text;
    } cases[] = {
        {FileCall::write, 1, ENOSPC, "cannot write out.csv: No space left on device"},
        {FileCall::write, 3, ENOSPC, "cannot write out.csv: No space left on device"},
        {FileCall::commit, 1, ENOSPC, "committing it to disk failed (No space left on device)"},
        {FileCall::close, 1, EIO, "closing it failed (Input/output error)"},
        {FileCall::rename, 1, EXDEV, "putting it in place failed (Invalid cross-device link)"},
        {FileCall::open, 1, EACCES, "the current directory is not writable (Permission denied)"},
    };
    for (const auto& c : cases) {
        // Each case has its own injector, so call counts start afresh. It outlives `out`, so the
        // destructor's cleanup runs under it too.
        FaultInjector faults;
        faults.FailCall(c.call, c.n, c.error);
        {
            OutputFile out(Path(), "out.csv");
            // The && chain stops at the first step that fails, so the error text checked below
            // belongs to that step.
            bool ok = out.Open() && WriteRows(out) && out.Commit();
            EXPECT_FALSE(ok);
            // Without this, a case whose fault was never reached could pass for another reason.
            // The third write, for instance, happens only because the rows are many.
            EXPECT_TRUE(faults.Fired()) << c.text;
            EXPECT_NE(out.Error().find(c.text), std::string::npos) << out.Error();
        }
        EXPECT_TRUE(Text() == oldText) << c.text;
        EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"}) << c.text;
    }
    // A short write on a full disk, too.
    FaultInjector faults;
    faults.ShortWrite(1, 10);
    // The second write fails after the first was cut short, so part of the text may already be in
    // the temporary file, and none of it may show in out.csv.
    faults.FailCall(FileCall::write, 2, ENOSPC);
    {
        OutputFile out(Path(), "out.csv");
        EXPECT_FALSE(out.Open() && WriteRows(out) && out.Commit());
    }
    EXPECT_TRUE(Text() == oldText);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

TEST_F(OutputFileTest, AbandonedBeforeTheCommitLeavesNoTrace) {
    {
        OutputFile out(Path(), "out.csv");
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(WriteRows(out));
    }  // a stop request: the command returns without Commit
    EXPECT_TRUE(Text() == oldText);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

    // A new file appears only at the commit.
    {
        // No old file exists under this name, so Commit has to work without one to replace.
        OutputFile fresh(dir / "new.csv", "new.csv");
        ASSERT_TRUE(fresh.Open());
        ASSERT_TRUE(fresh.Write("a\r\n"));
        EXPECT_FALSE(FileThere(dir / "new.csv"));
        ASSERT_TRUE(fresh.Commit());
    }
    EXPECT_EQ(FileBytes(dir / "new.csv"), (std::vector<std::uint8_t>{'a', '\r', '\n'}));
}

// What cannot be replaced is written in place: a device, standard output.
TEST_F(OutputFileTest, SpecialFilesAreWrittenDirectly) {
    OutputFile null("/dev/null");
    ASSERT_TRUE(null.Open()) << null.Error();
    EXPECT_TRUE(null.Write(Rows()));
    EXPECT_TRUE(null.Commit()) << null.Error();
    EXPECT_TRUE(fs::exists("/dev/null"));
    // Renaming a temporary file over the device would leave a regular file here, so existence
    // alone is not enough.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Only the naming is tested: the object is never opened, and nothing goes to the test's own
    // output.
    OutputFile standard("-");
    EXPECT_TRUE(standard.IsStandardOutput());
    EXPECT_EQ(standard.ShownName(), "standard output");
}

}  // namespace
