// The program's command line and the catalogue directory it names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "engine/ems/ems_store.h"

namespace fs = std::filesystem;

namespace {

using Action = CommandLine::Action;

// These tests call the command line functions directly, without starting the program. The first
// group parses argument lists from a table and checks the help and version texts, including the
// memory setting that the help has to name. The second group enters catalogue directories on the
// real file system. That changes the working directory of the whole process, so its fixture notes
// the old one and goes back to it after each test.
TEST(CommandLine, ArgumentsGiveTheirActionDirectoryOrError) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string directory;
        std::string error;  // a part of the message
    } cases[] = {
        {{}, Action::run, "", ""},
        {{"music"}, Action::run, "music", ""},
        {{"--", "-odd"}, Action::run, "-odd", ""},
        {{"--", "--help"}, Action::run, "--help", ""},
        {{"--help"}, Action::help, "", ""},
        {{"-h"}, Action::help, "", ""},
        {{"--version"}, Action::version, "", ""},
        {{"--version", "--help"}, Action::version, "", ""},
        {{"a", "b", "--help"}, Action::help, "", ""},  // help wins over a bad line
        {{"--bogus"}, Action::usageError, "", "unknown option '--bogus'"},
        {{"-x", "dir"}, Action::usageError, "", "unknown option '-x'"},
        {{"a", "b"}, Action::usageError, "", "one catalogue directory at most"},
        {{""}, Action::usageError, "", "empty name"},
        {{"-"}, Action::usageError, "", "'-'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets keep an empty argument visible in a failure message: a single empty name is
        // traced as [], no arguments at all as nothing.
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        CommandLine line = CommandLineParse(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.directory, c.directory);
        // An empty expectation needs its own branch, since searching for an empty string succeeds
        // in every message and would let an unexpected error pass.
        if (c.error.empty())
            EXPECT_TRUE(line.error.empty()) << line.error;
        else
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
}

TEST(CommandLine, HelpNamesTheUsageAndEveryExitStatus) {
    const std::string help = HelpText();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(help.rfind("Usage: cadenzo [DIR]\n", 0), 0u);
    for (const char* part : {"--help", "--version", "0 when", "1 when", "2 for"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_EQ(VersionText(), "cadenzo 2.0\n");
}

// The help names the setting that changes what the program does without it.
TEST(CommandLine, HelpNamesTheExpandedMemorySettingThatChangesTheDefault) {
    const char* saved = std::getenv("CADENZO_EMS");
    // The value is copied before unsetenv, which may invalidate the pointer from getenv.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string kept = saved ? saved : "";
    unsetenv("CADENZO_EMS");
    // Read while the variable is unset, so this is the built-in default and not the choice of
    // whoever runs the tests.
    const bool byDefault = EmsStoreWanted();
    if (saved) setenv("CADENZO_EMS", kept.c_str(), 1);
    const std::string help = HelpText();
    // The help must offer the opposite of the default: if the store is wanted by default it names
    // CADENZO_EMS=off, and the =on form must not appear.
    EXPECT_NE(help.find(byDefault ? "CADENZO_EMS=off" : "CADENZO_EMS=on"), std::string::npos)
        << help;
    EXPECT_EQ(help.find(byDefault ? "CADENZO_EMS=on" : "CADENZO_EMS=off"), std::string::npos)
        << help;
}

class CatalogueDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cadenzo-dir-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs the string's
        // own buffer, and root can be set only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        previous = fs::current_path();
    }
    void TearDown() override {
        // The process must leave the directory before it is deleted, or later tests would start in
        // a working directory that no longer exists.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    fs::path root, previous;
};

TEST_F(CatalogueDirectory, AMissingDirectoryIsCreatedWithItsParentsAndEntered) {
    const std::string path = (root / "a" / "b").string();
    std::string error;
    ASSERT_TRUE(CatalogueDirectoryEnter(path, error)) << error;
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    // The temporary directory may be reached through a symbolic link, while current_path gives the
    // resolved path. Both sides are compared in resolved form.
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "a" / "b"));
    // An existing directory is entered as it is.
    ASSERT_TRUE(CatalogueDirectoryEnter(root.string(), error)) << error;
    EXPECT_EQ(fs::current_path(), fs::canonical(root));
}

TEST_F(CatalogueDirectory, AFileInTheWayIsNamedAsGivenAndNothingIsEntered) {
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the function under test meets it.
    std::ofstream(root / "plain") << "x";
    const fs::path before = fs::current_path();
    for (const std::string& given :
         {(root / "plain").string(), (root / "plain" / "below").string()}) {
        std::string error;
        EXPECT_FALSE(CatalogueDirectoryEnter(given, error));
        // The message starts with the path exactly as the caller wrote it, followed by a colon and
        // a space.
        EXPECT_EQ(error.rfind(given + ": ", 0), 0u) << error;
        EXPECT_EQ(fs::current_path(), before);
    }
}

}  // namespace
