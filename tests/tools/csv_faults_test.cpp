// An import whose disk fills up, an export whose disk fails to read: each
// stops where it could not go on and says how far it got.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/engine/support/fault_injection.h"
#include "tests/tools/support/command_in_process.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

namespace fs = std::filesystem;

class CsvFaults : public CommandInProcessTest {
  protected:
    void SetUp() override {
        CommandInProcessTest::SetUp();
        std::ofstream(dir_ + "/songs.csv") << "name,artist,album\nA,X,Y\nB,X,Y\nC,X,Y\nD,X,Y\n";
    }
    int Import(bool bulk) {
        ToolArgs args;
        args.operands = {"songs", "songs.csv"};
        args.inputPath = dir_ + "/songs.csv";
        args.bulk = bulk;
        return Run(CommandImport, args);
    }
};

// Rows enough for several index pages, so that a read fails in the middle.
std::string ManyRows() {
    std::string text = "name,artist,album\n";
    for (int i = 0; i < 400; ++i) text += "Song " + std::to_string(1000 + i) + ",X,Y\n";
    return text;
}

TEST_F(CsvFaults, AFullDiskEndsTheImportAndSaysTheRestWasNotRead) {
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
        faults.FailFrom(FileCall::write, writes / 2 + 1, ENOSPC);
        EXPECT_EQ(Import(false), 1);
    }
    EXPECT_NE(err_.find("storing failed: code "), std::string::npos) << err_;
    EXPECT_NE(err_.find("; the import stops here\n"), std::string::npos) << err_;
    EXPECT_NE(out_.find("; the rest of songs.csv was not read.\n"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("Stored 4 songs"), std::string::npos) << out_;
}

// A read that fails halfway: the file named is left as it was, and the
// message says how far the export got and what mends a damaged table.
TEST_F(CsvFaults, AFailedReadEndsTheExportAndLeavesTheFile) {
    ToolArgs force;
    force.force = true;
    ASSERT_EQ(Run(CommandCreate, force), 0);
    std::ofstream(dir_ + "/songs.csv") << ManyRows();
    ASSERT_EQ(Import(true), 0) << err_;
    std::ofstream(dir_ + "/out.csv") << "old";
    ToolArgs args;
    args.operands = {"songs"};
    args.output = "out.csv";
    args.outputPath = dir_ + "/out.csv";
    int reads = 0;
    {
        FaultInjector counting;
        ASSERT_EQ(Run(CommandExport, args), 0) << err_;
        reads = counting.Count(FileCall::read);
    }
    ASSERT_GT(reads, 4);
    std::ofstream(dir_ + "/out.csv") << "old";
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::read, reads / 2, EIO);
        EXPECT_EQ(Run(CommandExport, args), 1);
    }
    EXPECT_NE(err_.find(" failed: code "), std::string::npos) << err_;
    EXPECT_NE(err_.find("; the export stopped after "), std::string::npos) << err_;
    EXPECT_NE(err_.find(" songs, out.csv is left as it was; 'cadenzo-tool rebuild' mends a damaged "
                        "table\n"),
              std::string::npos)
        << err_;
    std::ifstream in(dir_ + "/out.csv");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old");
}

}  // namespace
