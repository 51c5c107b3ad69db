// Runs the built cadenzo-tool in a directory and collects what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

struct ToolResult {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ToolPath() {
    const char* bin = std::getenv("CADENZO_BIN_DIR");
    return std::string(bin ? bin : ".") + "/cadenzo-tool";
}

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the tool with `args` in `dir`; standard output and error go to
// files in `dir`'s parent scratch names. Returns the child's pid.
inline pid_t ToolStart(const std::vector<std::string>& args, const std::string& scratch) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (scratch + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {ToolPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline ToolResult ToolWait(pid_t pid, const std::string& scratch) {
    ToolResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = FileText(scratch + ".out");
    r.err = FileText(scratch + ".err");
    return r;
}

inline ToolResult ToolRun(const std::vector<std::string>& args, const std::string& scratch) {
    return ToolWait(ToolStart(args, scratch), scratch);
}
