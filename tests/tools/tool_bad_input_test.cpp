// cadenzo-tool given hostile input: endless input under a memory limit,
// control characters in fields, headers that name the columns in another
// order or not at all.
#include <signal.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/tools/tool_fixture.h"

namespace {

using BadInput = ToolFixture;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The tool with its memory bounded to 200 MB. AddressSanitizer reserves
// terabytes of address space, so under it RLIMIT_AS cannot bound anything;
// its own resident-size limit does instead, with a small quarantine of freed
// memory so that only memory in use counts.
ToolLaunch MemoryLimited() {
    ToolLaunch launch;
    if (kAddressSanitizer) {
        const char* options = std::getenv("ASAN_OPTIONS");
        launch.environment = {std::string("ASAN_OPTIONS=") + (options ? options : "") +
                              (options && *options ? ":" : "") +
                              "hard_rss_limit_mb=200:quarantine_size_mb=16"};
    } else {
        launch.addressSpaceLimit = rlim_t(200) << 20;
    }
    return launch;
}

TEST_F(BadInput, EndlessInputEndsWithItsLineNumberInBoundedMemory) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    // No line break ever: the header row is refused.
    ToolResult r = RunWith({"import", "songs", "/dev/zero"}, MemoryLimited());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("/dev/zero: line 1: a row longer than 65536 bytes"), std::string::npos)
        << r.err;

    // A sound header, then a row that never ends, from a pipe.
    std::signal(SIGPIPE, SIG_IGN);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    std::atomic<bool> feeding = true;
    std::thread feeder([&] {
        const std::string header = "name,artist,album\nOne,A,B\n";
        const std::string endless(65536, 'x');
        bool ok = write(pipeFds[1], header.data(), header.size()) > 0;
        while (ok && feeding) ok = write(pipeFds[1], endless.data(), endless.size()) > 0;
        close(pipeFds[1]);
    });
    ToolLaunch launch = MemoryLimited();
    launch.input = pipeFds[0];
    r = RunWith({"import", "songs", "-", "--bulk"}, launch);
    feeding = false;
    close(pipeFds[0]);
    feeder.join();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("standard input: line 3: a row longer than 65536 bytes (64 KB); the rest "
                         "of the file is not read"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Stored 1 song, refused 0 rows; the rest of standard input was not read."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Run({"check"}).exitCode, 0);
}

// A control character is refused with its line like any other bad row, so
// that every stored field comes back from export as it went in.
TEST_F(BadInput, ControlCharactersAreRefusedAndWhatIsStoredComesBack) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    using namespace std::string_literals;
    Write("controls.csv",
          "name,artist,album\n"
          "Tab\there,A,B\n"
          "\"Two\nlines\",A,B\n"
          "Nul\0here,A,B\n"s +
              "\"Carriage\rreturn\",A,B\n"
              "Good,\"Comma, quote \"\"x\"\"\",\xE2\x98\xBA Smile\n"
              "Spaces , around ,  B\n");
    ToolResult r = Run({"import", "songs", In("controls.csv")});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* refusal :
         {"line 2: refused: name: a tab at byte 4", "line 3: refused: name: a line break at byte 4",
          "line 5: refused: name: NUL at byte 4",
          "line 6: refused: name: a carriage return at byte 9"})
        EXPECT_NE(r.err.find(refusal), std::string::npos) << refusal << "\n" << r.err;
    EXPECT_NE(r.out.find("Stored 2 songs, refused 4 rows."), std::string::npos) << r.out;

    // What export gives, import takes back unchanged.
    ToolResult first = Run({"export", "songs", "-o", In("first.csv")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(Run({"create", "--force"}).exitCode, 0);
    r = Run({"import", "songs", In("first.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Run({"export", "songs", "-o", In("second.csv")}).exitCode, 0);
    EXPECT_EQ(FileText(In("second.csv")), FileText(In("first.csv")));
    EXPECT_NE(FileText(In("first.csv")).find("Good,\"Comma, quote \"\"x\"\"\",\xE2\x98\xBA Smile"),
              std::string::npos);
}

TEST_F(BadInput, TheHeaderNamesTheColumnsInAnyOrder) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("songs.csv", "ALBUM,Name, artist\nHelp!,Yesterday,The Beatles\n");
    ToolResult r = Run({"import", "songs", In("songs.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Run({"export", "songs"}).out,
              "name,artist,album\r\nYesterday,\"Beatles, The\",Help!\r\n");
    // Albums need only a name and an artist; other columns may be left out.
    Write("albums.csv", "artist,media,name\nPink Floyd,CD;LP,The Wall\n");
    r = Run({"import", "albums", In("albums.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Run({"export", "albums"}).out,
              "name,artist,label,release_date,category,media,comment1,comment2,comment3\r\n"
              "\"Wall, The\",Pink Floyd,,,,CD;LP,,,\r\n");

    struct Case {
        const char* table;
        const char* header;
        const char* message;
    } cases[] = {
        {"songs", "name,artist\n", "line 1: header row: the required column 'album' is missing"},
        {"songs", "name,artist,album,year\n", "line 1: header row: unknown column 'year'"},
        {"albums", "name,label\n", "the required column 'artist' is missing"},
        {"songs", "", "line 1: no header row"},
        // A spreadsheet's empty last column.
        {"songs", "name,artist,album,\n", "line 1: header row: column 4 has no name"},
    };
    for (const auto& c : cases) {
        Write("bad.csv", std::string(c.header) + "x,y,z\n");
        if (*c.header == '\0') Write("bad.csv", "");
        r = Run({"import", c.table, In("bad.csv")});
        EXPECT_EQ(r.exitCode, 1) << c.header;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.header << ": " << r.err;
    }
    // A file saved as UTF-16 is named as such, not read as garbled column names.
    Write("utf16.csv", std::string("\xFF\xFEn\0a\0m\0e\0\n\0", 12));
    r = Run({"import", "songs", In("utf16.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "cadenzo-tool: " + In("utf16.csv") +
                         ": the file is UTF-16 text; import reads UTF-8 (save it as CSV in UTF-8, "
                         "or convert it with 'iconv -f UTF-16 -t UTF-8')\n");
    // Blank lines before the header are passed over.
    ASSERT_EQ(Run({"create", "--force"}).exitCode, 0);
    Write("blank.csv", "\r\n\nname,artist,album\r\nA,B,C\r\n");
    r = Run({"import", "songs", In("blank.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Stored 1 song, refused 0 rows.\n");
    // A row with another number of fields than its header is refused alone.
    Write("short.csv", "name,artist,album\nOnly,two\nThree,full,fields\n");
    r = Run({"import", "songs", In("short.csv")});
    EXPECT_NE(r.err.find("line 2: refused: 2 fields, 3 expected"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Stored 1 song, refused 1 row."), std::string::npos) << r.out;
}

}  // namespace
