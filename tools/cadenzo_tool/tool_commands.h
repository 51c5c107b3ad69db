// The subcommands of cadenzo-tool. Each works on the tables in the current
// directory, writes its results to standard output and its complaints to
// standard error, and returns the tool's exit code.
#pragma once

#include <string>
#include <vector>

struct ToolArgs {
    std::vector<std::string> operands;  // after the subcommand
    bool force = false;
    bool bulk = false;
    bool cp437 = false;      // report: the stored bytes instead of UTF-8
    std::string output;      // -o FILE, as given
    std::string inputPath;   // import's FILE, made absolute (the tool changes into --dir)
    std::string outputPath;  // -o FILE, made absolute
    bool dryRun = false;     // scan --dry-run
    bool verbose = false;    // scan --verbose
    std::vector<std::string> scanPaths;  // scan's DIRs made absolute (the tool changes into --dir)
};

// Exit codes shared by the subcommands.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int CommandCreate(const ToolArgs& args);
int CommandInfo(const ToolArgs& args);
int CommandCheck(const ToolArgs& args);
int CommandImport(const ToolArgs& args);
int CommandExport(const ToolArgs& args);
int CommandRebuild(const ToolArgs& args);
int CommandReport(const ToolArgs& args);
int CommandScan(const ToolArgs& args);

// The whole tool: options, --dir, --help and the subcommand.
int ToolMain(int argc, char** argv);
