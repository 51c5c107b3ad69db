// The program's command line: `cadenzo [DIR]`, `cadenzo --help`,
// `cadenzo --version`. DIR is the catalogue directory to work in (created
// when missing); without it the program works in the current directory.
// "--" ends the options, so that a directory whose name starts with "-" can
// be named.
#pragma once

#include <string>
#include <vector>

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCannotRun = 1;  // no terminal, or DIR cannot be made or entered
inline constexpr int kExitUsage = 2;      // a bad command line

struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::string directory;  // empty: the current directory
    std::string error;      // for usageError: what was wrong
};

// The arguments after the program's name.
CommandLine CommandLineParse(const std::vector<std::string>& arguments);

// The text of --help and of --version, each ending with a line end.
std::string HelpText();
std::string VersionText();

// Creates the catalogue directory (with its parents) when it is missing and
// makes it the current directory. False with a message naming the path as
// given when that fails.
bool CatalogueDirectoryEnter(const std::string& directory, std::string& error);
