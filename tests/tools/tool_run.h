// Runs the built cadenzo-tool in a directory and collects what it printed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// How to start the tool beyond its arguments.
struct ToolLaunch {
    int input = -1;                        // standard input: this descriptor, else /dev/null
    int output = -1;                       // standard output: this descriptor, else scratch.out
    int error = -1;                        // standard error: this descriptor, else scratch.err
    std::string directory;                 // where it starts; empty: here
    bool asOtherUser = false;              // as uid and gid 65534 (only root can)
    rlim_t addressSpaceLimit = 0;          // RLIMIT_AS in bytes, 0: none
    std::vector<std::string> environment;  // NAME=VALUE added to the test's own
};

// Starts the tool with `args`; standard output and error go to scratch.out
// and scratch.err unless `launch` names descriptors. Returns the child's pid.
// Everything is prepared before fork: the child only calls what is safe.
inline pid_t ToolStartWith(const std::vector<std::string>& args, const std::string& scratch,
                           const ToolLaunch& launch) {
    std::vector<std::string> all = {ToolPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const auto& add : launch.environment)
            replaced = replaced || std::strncmp(*e, add.c_str(), add.find('=') + 1) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    env.insert(env.end(), launch.environment.begin(), launch.environment.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string outPath = scratch + ".out", errPath = scratch + ".err";
    int in = launch.input >= 0 ? launch.input : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = launch.output >= 0
                  ? launch.output
                  : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = launch.error >= 0
                  ? launch.error
                  : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        // The test may have set signals aside; the tool starts as from a shell.
        ::signal(SIGPIPE, SIG_DFL);
        if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(126);
        if (launch.addressSpaceLimit != 0) {
            rlimit limit{launch.addressSpaceLimit, launch.addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        if (launch.asOtherUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (launch.input < 0) ::close(in);
    if (launch.output < 0) ::close(out);
    if (launch.error < 0) ::close(err);
    return pid;
}

inline pid_t ToolStart(const std::vector<std::string>& args, const std::string& scratch) {
    return ToolStartWith(args, scratch, ToolLaunch{});
}

// Waits for the tool; one that has not ended after `limit` is killed (a
// hang then shows as 128 + SIGKILL).
inline ToolResult ToolWait(pid_t pid, const std::string& scratch,
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
    ToolResult r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    while (pid > 0 && (done = waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            done = waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (done == pid) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = FileText(scratch + ".out");
    r.err = FileText(scratch + ".err");
    return r;
}

inline ToolResult ToolRun(const std::vector<std::string>& args, const std::string& scratch) {
    return ToolWait(ToolStart(args, scratch), scratch);
}
