// Runs one of the tool's commands inside the test's process, so that the
// engine's file services can be replaced around it, and collects what it
// printed on standard output and standard error.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/cadenzo_tool/tool_commands.h"

inline int CommandInProcess(int (*command)(const ToolArgs&), const ToolArgs& args, std::string& out,
                            std::string& err) {
    std::ostringstream outText, errText;
    std::streambuf* o = std::cout.rdbuf(outText.rdbuf());
    std::streambuf* e = std::cerr.rdbuf(errText.rdbuf());
    const int code = command(args);
    std::cout.rdbuf(o);
    std::cerr.rdbuf(e);
    out = outText.str();
    err = errText.str();
    return code;
}

// A scratch directory DIR with the catalogue in DIR/tables, the current
// directory while the test runs (as the tool is run from its catalogue), for
// commands run in the test's process.
class CommandInProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/cadenzo-inprocess-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        std::filesystem::create_directory(dir_ + "/tables");
        here_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_ + "/tables");
    }
    void TearDown() override {
        std::filesystem::current_path(here_);
        std::filesystem::remove_all(dir_);
    }
    // Runs a command in this process; its output in out_ and err_.
    int Run(int (*command)(const ToolArgs&), const ToolArgs& args) {
        return CommandInProcess(command, args, out_, err_);
    }

    std::string dir_, here_, out_, err_;
};
