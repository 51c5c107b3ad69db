// An import whose disk fills up: it stops at the row it could not store,
// says that the rest of the file was not read, and keeps the rows before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/engine/support/fault_injection.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool's create and import commands in process on a four-row CSV. One import under an
// injector with no faults set counts the writes it needs. A second, into a freshly created table,
// gets ENOSPC from just past the middle of that count. The fixture keeps what each command printed
// in out_ and err_, where the test looks for the messages.
class ImportFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/cadenzo-importfault-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        fs::create_directory(dir_ + "/tables");
        std::ofstream(dir_ + "/songs.csv") << "name,artist,album\nA,X,Y\nB,X,Y\nC,X,Y\nD,X,Y\n";
        here_ = fs::current_path();
        // The arguments built here name no table directory, so the commands work in the current
        // one.
        fs::current_path(dir_ + "/tables");
    }
    void TearDown() override {
        // The process has to leave the directory before it is deleted.
        fs::current_path(here_);
        fs::remove_all(dir_);
    }

    // Each call overwrites out_ and err_, so they hold only the last command's text.
    int Run(int (*command)(const ToolArgs&), const ToolArgs& args) {
        std::ostringstream out, err;
        std::streambuf* o = std::cout.rdbuf(out.rdbuf());
        std::streambuf* e = std::cerr.rdbuf(err.rdbuf());
        int code = command(args);
        std::cout.rdbuf(o);
        std::cerr.rdbuf(e);
        out_ = out.str();
        err_ = err.str();
        return code;
    }
    int Import(bool bulk) {
        ToolArgs args;
        args.operands = {"songs", "songs.csv"};
        args.inputPath = dir_ + "/songs.csv";
        args.bulk = bulk;
        return Run(CommandImport, args);
    }

    std::string dir_, here_, out_, err_;
};

TEST_F(ImportFaults, AFullDiskEndsTheImportAndSaysTheRestWasNotRead) {
    ToolArgs force;
    force.force = true;
    ASSERT_EQ(Run(CommandCreate, force), 0);
    int writes = 0;
    {
        FaultInjector counting;
        ASSERT_EQ(Import(false), 0) << err_;
        writes = counting.Count(FileCall::write);
    }
    // The disk fills while the third row is stored.
    ASSERT_EQ(Run(CommandCreate, force), 0);
    {
        FaultInjector faults;
        // If four rows took 12 writes, 12 / 2 + 1 = 7 would be the first write after the two rows'
        // half.
        faults.FailFrom(FileCall::write, writes / 2 + 1, ENOSPC);
        EXPECT_EQ(Import(false), 1);
    }
    EXPECT_NE(err_.find("storing failed: code "), std::string::npos) << err_;
    EXPECT_NE(err_.find("; the import stops here\n"), std::string::npos) << err_;
    EXPECT_NE(out_.find("; the rest of songs.csv was not read.\n"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("Stored 4 songs"), std::string::npos) << out_;
}

}  // namespace
