// The manual pages stay true to the programs: every command, option,
// environment variable and file the --help texts name appears in the page,
// and the pages format without a warning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Compares the help texts the built programs print with the roff sources of their manual pages.
// Output runs a program and captures its text, and small regex parsers pull commands, options,
// variables and file names out of it. PageText strips the roff escapes so that Names can look for
// each of those words in the page or in one Section of it. The last test hands the pages to groff
// instead. Sources and programs are found through CADENZO_SOURCE_DIR and CADENZO_BIN_DIR, or in
// the current directory when these are unset.
extern char** environ;

namespace {

// A file that cannot be opened gives an empty string, which is why the tests assert that the page
// is not empty before they use it.
std::string SourceFile(const std::string& name) {
    const char* dir = std::getenv("CADENZO_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program; its standard output (and, with `err`, its standard error).
std::string Output(const std::vector<std::string>& args, std::string* err = nullptr) {
    int out[2], errPipe[2];
    if (pipe(out) != 0 || pipe(errPipe) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // File actions run in the order they were added, so these closes must follow the dup2 calls
    // that copy the pipe ends to 1 and 2.
    for (int fd : {out[0], out[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    // argv needs writable, null-terminated strings, so it points into this copy, which has to live
    // until the spawn returns.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends before draining: while one is open, read never
    // reports the end of the file.
    close(out[1]);
    close(errPipe[1]);
    auto drain = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        close(fd);
        return text;
    };
    std::string text = drain(out[0]), errText = drain(errPipe[0]);
    // Waiting comes after the draining, since a child blocked on a full pipe would never exit.
    // After a failed spawn there is no child to wait for. The exit status is dropped, so callers
    // judge by the text alone.
    if (spawned == 0) waitpid(pid, nullptr, 0);
    if (err) *err = errText;
    return text;
}

std::string Binary(const std::string& name) {
    const char* bin = std::getenv("CADENZO_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

// The page's text with the formatting escapes taken out: "\-" is a dash,
// font changes and zero-width marks vanish.
std::string PageText(const std::string& roff) {
    // For example, "\fB\-\-bulk\fR" becomes "\-\-bulk" here and "--bulk" after the next step.
    std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\&|\\c)"), "");
    return text;
}

// `group` picks the part of the match to keep: Options passes 2 to drop the separator in front of
// the dash. Repeated words collapse in the set.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern, int group) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[group].str());
    return found;
}

// Options as the help texts write them: "-o", "--dry-run", after a space or
// a bracket, never inside a word ("UTF-8", "cadenzo-tool").
std::set<std::string> Options(const std::string& help) {
    return Matches(help, std::regex(R"((^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))"), 2);
}

// The commands listed under "Commands:", one per line, two spaces in.
std::vector<std::string> Commands(const std::string& help) {
    std::vector<std::string> commands;
    size_t at = help.find("Commands:\n");
    if (at == std::string::npos) return commands;
    // "Commands:\n" is 10 characters long, so the text starts at the first command's line. The
    // list ends at the first blank line.
    std::istringstream lines(help.substr(at + 10));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::smatch m;
        // Exactly two spaces must precede the name, so a continuation line indented further adds
        // no command.
        if (std::regex_search(line, m, std::regex(R"(^  ([a-z]+)\b)"))) commands.push_back(m[1]);
    }
    return commands;
}

// Variables named in the help's "Environment:" paragraph.
std::set<std::string> Variables(const std::string& help) {
    size_t at = help.find("Environment:");
    if (at == std::string::npos) return {};
    size_t end = help.find("\n\n", at);
    // The paragraph ends at a blank line or with the text. A name needs at least four characters,
    // so a short word in capitals such as "EMS" is passed over. The underscore counts as part of a
    // word, so CADENZO_EMS is found whole.
    return Matches(help.substr(at, end == std::string::npos ? std::string::npos : end - at),
                   std::regex(R"(\b([A-Z][A-Z0-9_]{3,})\b)"), 1);
}

// File names such as SONG.DAT.
std::set<std::string> FileNames(const std::string& help) {
    return Matches(help, std::regex(R"(\b([A-Z]+\.[A-Z]+)\b)"), 1);
}

// True when `word` stands in the text as a whole word (not as the start of
// a longer option or name).
bool Names(const std::string& text, const std::string& word) {
    // A hit inside a longer word does not end the search: "--dry" is rejected in "--dry-run"
    // because a dash follows, and the search goes on one character later.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        size_t after = at + word.size();
        bool endsThere =
            after == text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) ||
                                      text[after] == '-' || text[after] == '_');
        bool startsThere = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                        text[at - 1] == '-' || text[at - 1] == '_');
        if (startsThere && endsThere) return true;
    }
    return false;
}

// The heading must fill the rest of its .SH line. A section that is found includes that line and
// so is never empty, which lets callers take "" to mean that it is missing.
std::string Section(const std::string& page, const std::string& heading) {
    size_t at = page.find("\n.SH " + heading + "\n");
    if (at == std::string::npos) return "";
    // Starting at `at` itself would find this section's own heading again.
    size_t end = page.find("\n.SH ", at + 1);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(ManualPages, TheToolsPageNamesEveryCommandAndOption) {
    std::string page = PageText(SourceFile("man/cadenzo-tool.1"));
    ASSERT_FALSE(page.empty());
    std::string help = Output({Binary("cadenzo-tool"), "--help"});
    std::vector<std::string> commands = Commands(help);
    // Without a minimum, a change in the help's layout could leave the list empty and the loop
    // below would check nothing.
    ASSERT_GE(commands.size(), 7u) << help;
    // These sets start with the general help and grow with each command's own help, so the page is
    // checked against both.
    std::set<std::string> options = Options(help), files = FileNames(help);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // Each command has a subsection of its own, headed by its name.
        EXPECT_TRUE(std::regex_search(page, std::regex("\n\\.SS \"?" + command + "\\b")));
        std::string text = Output({Binary("cadenzo-tool"), command, "--help"});
        ASSERT_NE(text.find("Usage: cadenzo-tool " + command), std::string::npos) << text;
        for (const std::string& o : Options(text)) options.insert(o);
        for (const std::string& f : FileNames(text)) files.insert(f);
    }
    // Three options known to exist show that the parsing worked before its results are relied on.
    EXPECT_TRUE(options.count("--dry-run") && options.count("--bulk") && options.count("-o"));
    for (const std::string& option : options) EXPECT_TRUE(Names(page, option)) << option;
    for (const std::string& file : files) EXPECT_TRUE(Names(page, file)) << file;
    // Variables must stand in this section, not just somewhere in the page. If the section is
    // missing, every lookup fails.
    std::string environment = Section(page, "ENVIRONMENT");
    for (const std::string& variable : Variables(help))
        EXPECT_TRUE(Names(environment, variable)) << variable;
    EXPECT_NE(Section(page, "EXIT STATUS"), "");
}

TEST(ManualPages, TheProgramsPageNamesEveryOptionVariableAndFile) {
    std::string page = PageText(SourceFile("man/cadenzo.1"));
    ASSERT_FALSE(page.empty());
    std::string help = Output({Binary("cadenzo"), "--help"});
    ASSERT_NE(help.find("Usage: cadenzo"), std::string::npos) << help;
    std::set<std::string> options = Options(help);
    EXPECT_TRUE(options.count("--help") && options.count("--version"));
    for (const std::string& option : options) EXPECT_TRUE(Names(page, option)) << option;
    std::set<std::string> variables = Variables(help);
    EXPECT_TRUE(variables.count("CADENZO_EMS") && variables.count("COMSPEC"));
    std::string environment = Section(page, "ENVIRONMENT");
    for (const std::string& variable : variables)
        EXPECT_TRUE(Names(environment, variable)) << variable;
    // File names must stand under FILES here, whereas the tool's page may name them anywhere.
    std::string files = Section(page, "FILES");
    for (const std::string& file : FileNames(help)) EXPECT_TRUE(Names(files, file)) << file;
    for (const char* heading : {"KEYS", "EXIT STATUS", "THE CATALOGUE DIRECTORY", "STARTING"})
        EXPECT_NE(Section(page, heading), "") << heading;
}

TEST(ManualPages, FormatWithoutWarnings) {
    for (const char* name : {"man/cadenzo.1", "man/cadenzo-tool.1"}) {
        const char* dir = std::getenv("CADENZO_SOURCE_DIR");
        std::string path = std::string(dir ? dir : ".") + "/" + name;
        std::string err;
        // With -z groff prints no formatted page, and -ww turns on all its warnings, so anything
        // on standard error is a complaint about the page.
        std::string out = Output({"groff", "-man", "-Tutf8", "-ww", "-z", path}, &err);
        EXPECT_EQ(err, "") << name;
        // And the page really formats: the text of its name line comes out.
        out = Output({"groff", "-man", "-Tascii", "-P-cbou", path});
        // The -P-cbou options make the terminal driver leave out bold and underlining, so the
        // heading arrives as plain letters. This check also fails when groff could not be started,
        // a case in which the empty `err` above would pass.
        EXPECT_NE(out.find("NAME"), std::string::npos) << name << "\n" << out;
    }
}

}  // namespace
