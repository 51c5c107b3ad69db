// A scratch directory for runs of cadenzo-tool: the catalogue in
// DIR/tables, input and output files beside it, and the song table opened in
// the test's own process as the program would hold it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/tools/tool_run.h"

class ToolFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/cadenzo-tool-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        tables_ = dir_ + "/tables";
        std::filesystem::create_directory(tables_);
    }
    void TearDown() override {
        PermissionsRestore();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Gives back the write permission a test may have taken away.
    void PermissionsRestore() {
        ::chmod(dir_.c_str(), 0755);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }

    ToolResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", tables_});
        return ToolRun(args, dir_ + "/run");
    }
    // Runs the tool started in the scratch directory, with `args` as they
    // stand (no --dir added), as a user types relative names.
    ToolResult RunHere(const std::vector<std::string>& args) {
        ToolLaunch here;
        here.directory = dir_;
        return ToolWait(ToolStartWith(args, dir_ + "/run", here), dir_ + "/run");
    }
    ToolResult RunWith(std::vector<std::string> args, const ToolLaunch& launch) {
        args.insert(args.begin(), {"--dir", tables_});
        return ToolWait(ToolStartWith(args, dir_ + "/run", launch), dir_ + "/run");
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string In(const std::string& name) const { return dir_ + "/" + name; }
    std::uintmax_t Size(const std::string& name) const {
        return std::filesystem::file_size(tables_ + "/" + name);
    }

    // Opens the song table in this process (journaled, as the program does).
    DbTable* OpenSongs() {
        EngineStart(kMinimumHeapPagesFlag + 20000, 0);
        EXPECT_TRUE(DbStatus.ok);
        DbTable* t = nullptr;
        TableOpen(t, tables_ + "/Song", true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return t;
    }
    void CloseSongs(DbTable*& t) {
        TableClose(t);
        EngineStop();
    }

    std::string dir_, tables_;
};
