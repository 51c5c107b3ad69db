// Runs one of the tool's commands inside the test's process, so that the
// engine's file services can be replaced around it, and collects what it
// printed on standard output and standard error.
#pragma once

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
