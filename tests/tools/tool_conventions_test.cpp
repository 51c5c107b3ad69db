// cadenzo-tool as a Unix user expects it: --version, '-' for standard input
// and output, paths in messages as the user gave them, counts with their
// nouns, exit codes and the advice on --bulk in the help.
#include <filesystem>

#include "tests/tools/tool_fixture.h"

namespace {

using Conventions = ToolFixture;

TEST_F(Conventions, VersionAndHelp) {
    ToolResult r = ToolRun({"--version"}, dir_ + "/run");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("cadenzo-tool ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);

    r = ToolRun({"--help"}, dir_ + "/run");
    for (const char* part : {"Exit status:", "0    success", "2    a bad command line",
                             "128+N  stopped by signal N", "'-' for standard"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    r = ToolRun({"import", "--help"}, dir_ + "/run");
    EXPECT_NE(r.out.find("for large files use --bulk"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("progress bar shows the rows per second and the time left"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Exit status: 0 every row stored"), std::string::npos);
}

TEST_F(Conventions, DashIsStandardInputAndOutput) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("one.csv", "name,artist,album\nHelp,The Beatles,Help!\n");
    ToolLaunch launch;
    launch.input = ::open(In("one.csv").c_str(), O_RDONLY | O_CLOEXEC);
    ToolResult r = RunWith({"import", "songs", "-"}, launch);
    ::close(launch.input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Stored 1 song, refused 0 rows.\n");
    r = Run({"export", "songs", "-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "name,artist,album\r\nHelp,\"Beatles, The\",Help!\r\n");
    EXPECT_EQ(r.out, Run({"export", "songs"}).out);
    // FILE may follow the table as well, '-' included.
    EXPECT_EQ(Run({"export", "songs", "-"}).out, r.out);
    r = Run({"export", "songs", In("after.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FileText(In("after.csv")), Run({"export", "songs"}).out);
    r = Run({"export", "songs", In("after.csv"), "-o", "-"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("export: FILE given twice, after the table and with -o"),
              std::string::npos)
        << r.err;
}

// "--" ends the options, so that a file whose name begins with a dash can be
// named; an unknown option before it is still refused.
TEST_F(Conventions, DoubleDashEndsTheOptions) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("-songs.csv", "name,artist,album\nA,B,C\n");
    ToolResult r = RunHere({"--dir", "tables", "import", "songs", "-songs.csv"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("unknown option -songs.csv"), std::string::npos) << r.err;
    r = RunHere({"--dir", "tables", "import", "--", "songs", "-songs.csv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Stored 1 song, refused 0 rows.\n");
    // After it an option is an operand too many.
    r = RunHere({"--dir", "tables", "export", "--", "songs", "-out.csv", "--bulk"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("export takes 1 or 2 operands, not 3"), std::string::npos) << r.err;
}

// The options that take a value take it joined as well: --output=FILE,
// -oFILE, -CDIR, as getopt-style tools do.
TEST_F(Conventions, OptionValuesJoined) {
    ASSERT_EQ(RunHere({"-Ctables", "create"}).exitCode, 0);
    Write("one.csv", "name,artist,album\nA,B,C\n");
    ASSERT_EQ(RunHere({"--dir=tables", "import", "songs", "one.csv"}).exitCode, 0);
    for (const char* option : {"--output=joined.csv", "-ojoined.csv"}) {
        std::filesystem::remove(In("joined.csv"));
        ToolResult r = RunHere({"-Ctables", "export", "songs", option});
        EXPECT_EQ(r.exitCode, 0) << option << ": " << r.err;
        EXPECT_EQ(r.out, "Exported 1 song to joined.csv.\n") << option;
        EXPECT_EQ(FileText(In("joined.csv")), "name,artist,album\r\nA,B,C\r\n") << option;
    }
}

// create makes the catalogue directory it is given, with its parents, as the
// program does; the other commands do not.
TEST_F(Conventions, CreateMakesAMissingCatalogueDirectory) {
    ToolResult r = RunHere({"--dir", "new/catalogue", "info"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot change into new/catalogue"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(In("new")));
    r = RunHere({"--dir", "new/catalogue", "create"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Created empty Song and Album tables in the directory new/catalogue.\n");
    EXPECT_TRUE(std::filesystem::exists(In("new/catalogue/SONG.DAT")));
    EXPECT_EQ(RunHere({"--dir", "new/catalogue", "check"}).exitCode, 0);
    Write("file", "not a directory");
    r = RunHere({"--dir", "file/catalogue", "create"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("cadenzo-tool: cannot create file/catalogue: ", 0), 0u) << r.err;
}

// Started in the scratch directory with relative names, the tool names the
// files as they were typed, though it works from inside the catalogue.
TEST_F(Conventions, MessagesNamePathsAsGiven) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("one.csv", "name,artist,album\nA,B,C\n");
    ToolResult r = RunHere({"--dir", "tables", "import", "songs", "missing.csv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "cadenzo-tool: cannot read missing.csv: No such file or directory\n");
    Write("bad.csv", "name,artist,album\n\"open\n");
    r = RunHere({"--dir", "tables", "import", "songs", "bad.csv"});
    EXPECT_EQ(r.err.rfind("bad.csv: line 2: a quoted field is not closed", 0), 0u) << r.err;
    r = RunHere({"--dir", "tables", "import", "songs", "one.csv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = RunHere({"--dir", "tables", "export", "songs", "-o", "out.csv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Exported 1 song to out.csv.\n");
    EXPECT_EQ(FileText(In("out.csv")), "name,artist,album\r\nA,B,C\r\n");
    r = RunHere({"--dir", "tables", "export", "songs", "-o", "no/such/dir/out.csv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write no/such/dir/out.csv: No such file or directory"),
              std::string::npos)
        << r.err;
    r = RunHere({"--dir", "nowhere", "info"});
    EXPECT_NE(r.err.find("cannot change into nowhere: No such file"), std::string::npos) << r.err;

    r = RunHere({"--dir", "tables", "rebuild"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Song table: 1 record\nAlbum table: 0 records\n"), std::string::npos)
        << r.out;
}

}  // namespace
