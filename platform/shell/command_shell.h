// The command shell: the program named by COMSPEC, else SHELL, else /bin/sh,
// run with no arguments in the current directory while the caller waits. The
// name is run as a program (looked up in PATH when it has no slash), never
// handed to another shell, so its value cannot add arguments or commands.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program the shell operation runs.
std::string ShellProgram();

// Writes `message` to standard output with one write, as it stands.
void ShellMessageWrite(std::string_view message);

// Runs `program` with no arguments and waits for it. While it runs, the
// interrupt and quit keys reach the shell only. Returns false at once when
// the program cannot be started.
bool ShellRun(const std::string& program);

}  // namespace platform
