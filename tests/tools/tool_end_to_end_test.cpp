// cadenzo-tool run as a program on real table files.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "catalog/records/catalog_records.h"
#include "catalog/records/table_definitions.h"
#include "engine/engine_start.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs cadenzo-tool as a separate process and judges it by its exit code, its two output streams
// and the bytes it leaves in the table files. Most tests create empty tables, fill them through an
// import or by writing records directly, then let check, export or rebuild show what was really
// stored. Where a test needs a state that the commands would not produce, it opens the song table
// in its own process or rewrites file bytes, and it must close the table before the next run
// because an open table is locked. The sample texts below are paired: importing the first of each
// pair must export as the second.
const char* const songsCsv =
    "name,artist,album\r\n"
    "Help,The Beatles,Help!\r\n"
    "Yesterday,The Beatles,Help!\r\n"
    "'39,Queen,A Night at the Opera\r\n"
    "\"(I Can't Get No) Satisfaction\",The Rolling Stones,Out of Our Heads\r\n"
    "1999,Prince,1999\r\n"
    "HELP ,Someone Else,help!\r\n"
    "Ace of Spades,Mot\xC3\xB6rhead,Ace of Spades\r\n"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,a,b\r\n"
    "Emoji,\xF0\x9F\x8E\xB5,x\r\n";

// Rows come back in name order, not import order, so the apostrophe of '39 sorts before the
// parenthesis, digits and letters. A leading "The" has moved behind the artist's name, and the
// comma this adds is why those fields are now quoted.
const char* const songsExport =
    "name,artist,album\r\n"
    "'39,Queen,A Night at the Opera\r\n"
    "(I Can't Get No) Satisfaction,\"Rolling Stones, The\",Out of Our Heads\r\n"
    "1999,Prince,1999\r\n"
    "Ace of Spades,Mot\xC3\xB6rhead,Ace of Spades\r\n"
    "Help,\"Beatles, The\",Help!\r\n"
    "Yesterday,\"Beatles, The\",Help!\r\n";

const char* const albumsCsv =
    "name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
    "The Wall,Pink Floyd,Harvest,11-30-79,Rock,CD;LP,,,\n"
    "Help!,The Beatles,Parlophone,1965,Pop,LP,\"first, pressing\",,\n"
    "Bad,Someone,,Jan 93,,,,,\n";

// The import turned 11-30-79 into 11/30/79 and "The Wall" into "Wall, The", which therefore sorts
// after Help!. Lines end in CR LF although the input used LF alone. The album Bad is absent
// because its date was refused.
const char* const albumsExport =
    "name,artist,label,release_date,category,media,comment1,comment2,comment3\r\n"
    "Help!,\"Beatles, The\",Parlophone,1965,Pop,LP,\"first, pressing\",,\r\n"
    "\"Wall, The\",Pink Floyd,Harvest,11/30/79,Rock,CD;LP,,,\r\n";

using Tool = ToolFixture;

// Follows one pair of tables through their whole life. The steps build on each other: the counts
// that info reports and the second export hold only if the imports before them stored exactly six
// songs and two albums.
TEST_F(Tool, CreateImportCheckExportRebuild) {
    ToolResult r = Run({"create"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An empty data file is one header slot, as long as a record: 157 bytes for songs, 282 for
    // albums. Other size checks and the kill test below count on this.
    EXPECT_EQ(Size("SONG.DAT"), 157u);
    EXPECT_EQ(Size("SONG.IX"), 14092u);
    EXPECT_EQ(Size("ALBUM.DAT"), 282u);
    EXPECT_EQ(Size("ALBUM.IX"), 10428u);
    // A new table has no journal yet; info names it as it will be made.
    r = Run({"info"});
    EXPECT_NE(r.out.find("  SONG.DIA: none yet (made by the first change)\n"), std::string::npos)
        << r.out;
    // Tables that already exist are not replaced unless --force is given, and the message has to
    // name that option.
    r = Run({"create"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos);

    Write("songs.csv", songsCsv);
    r = Run({"import", "songs", In("songs.csv")});
    // A refused row does not stop the import, yet any refusal makes the exit code 1. Of nine data
    // rows, six are stored and three refused.
    EXPECT_EQ(r.exitCode, 1) << "three rows are refused";
    EXPECT_NE(r.err.find("line 7: refused: this song is already stored"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("line 9: refused: name: 51 characters, at most 50"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("line 10: refused: artist:"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Stored 6 songs, refused 3 rows."), std::string::npos) << r.out;

    Write("albums.csv", albumsCsv);
    // Bulk mode must refuse a bad row as the normal import does and still leave tables that the
    // check further down finds sound.
    r = Run({"import", "albums", In("albums.csv"), "--bulk"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 4: refused: release_date: invalid date"), std::string::npos)
        << r.err;

    r = Run({"export", "songs"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, songsExport);
    r = Run({"export", "albums", "-o", In("albums.out")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FileText(In("albums.out")), albumsExport);

    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Song table: sound"), std::string::npos);

    r = Run({"info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("records in use: 6"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("records in use: 2"), std::string::npos) << r.out;
    // Six songs fit in one leaf of every key; two albums likewise.
    for (const char* key : {"key 1 (length 100, unique): 6 entries, tree height 1, 1 page in the "
                            "tree, 0 free pages, 1 page in all",
                            "key 2 (length 50, duplicates allowed): 6 entries, tree height 1",
                            "key 3 (length 50, duplicates allowed): 6 entries, tree height 1",
                            "key 1 (length 100, unique): 2 entries, tree height 1"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << "\n" << r.out;
    // Refused rows must not use up a slot: six songs take six slots, and none is left behind as
    // free.
    EXPECT_NE(r.out.find("record slots: 6, free slots: 0"), std::string::npos) << r.out;
    // Six records and the header slot make 7 * 157 = 1099 bytes.
    EXPECT_NE(r.out.find("SONG.DAT: " + std::to_string(7 * 157) + " bytes"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("SONG.DIA: 1 byte\n"), std::string::npos) << r.out;

    r = Run({"rebuild"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Rebuild Successful"), std::string::npos);
    // The save file exists only while a rebuild is under way. After a successful one it must be
    // gone, since a leftover would make create refuse to run.
    EXPECT_FALSE(fs::exists(tables_ + "/SONG.SAV"));
    r = Run({"export", "songs"});
    EXPECT_EQ(r.out, songsExport);
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out;

    r = Run({"create", "--force"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run({"export", "songs"});
    // With the old records replaced, an export still writes the header row, so an empty table
    // gives valid CSV.
    EXPECT_EQ(r.out, "name,artist,album\r\n");
}

// Pins the exit codes of check: 0 for sound, 3 for incomplete, 1 for damage. The faults pile up in
// the same table without repair in between, so the later steps also show that damage outweighs the
// incomplete slot still present.
TEST_F(Tool, CheckTellsIncompleteFromDamage) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("songs.csv", songsCsv);
    Run({"import", "songs", In("songs.csv")});
    ASSERT_EQ(Run({"check"}).exitCode, 0);

    // A song stored without its index entries: a save cut short.
    SongRecord bare;
    bare.name.Assign("Orphan");
    bare.artist.Assign("Nobody");
    bare.album.Assign("Nowhere");
    auto bytes = bare.Encode();
    DbTable* t = OpenSongs();
    RecordNumber orphan = 0;
    // RecordAdd writes only the data file and sets orphan to the new slot's number. Six songs are
    // stored already, so this is record 7, and no key knows of it.
    RecordAdd(t, orphan, bytes);
    ASSERT_TRUE(DbStatus.ok);
    // The table has to be closed before the tool runs, as the tool refuses a table held open by
    // another process.
    CloseSongs(t);
    ToolResult r = Run({"check"});
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("incomplete: record 7 (song 'Orphan' by 'Nobody' on 'Nowhere') lacks its "
                         "entry in key 1, 2, 3"),
              std::string::npos)
        << r.out;

    // The same slot with a non-zero status: a removal cut short.
    t = OpenSongs();
    // The first byte of an encoded record is its status. Any value but 0 takes the slot out of
    // use, and since nothing links it into the free chain, check finds it in neither place.
    bytes[0] = 9;
    RecordPut(t, orphan, bytes);
    ASSERT_TRUE(DbStatus.ok);
    CloseSongs(t);
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("slot 7 is neither in use nor on the free chain"), std::string::npos)
        << r.out;

    // An entry whose key does not belong to its record is damage.
    t = OpenSongs();
    // Adds a second entry for record 1 to key 2, the artist key. The record's artist is "Beatles,
    // The", so check reports both an entry that does not match its record and a record with two
    // entries.
    KeyAdd(t, 2, 1, KeyString(std::string(50, 'Z')));
    ASSERT_TRUE(DbStatus.ok);
    CloseSongs(t);
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("damage: key 2: the entry 'ZZZ"), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("record 1 (song 'Help' by 'Beatles, The' on 'Help!') has 2 entries in key 2"),
        std::string::npos)
        << r.out;

    // A free chain through a slot in use (status 0) is damage.
    std::string data = FileText(tables_ + "/SONG.DAT");
    // The header starts with two four-byte numbers, lowest byte first: the first slot of the free
    // chain and the count of free slots. Writing 2 and 1 makes slot 2, which holds Yesterday, look
    // free although its status is still 0.
    data[0] = 2, data[1] = data[2] = data[3] = 0;  // head: slot 2
    data[4] = 1, data[5] = data[6] = data[7] = 0;  // one free slot
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the tool starts.
    std::ofstream(tables_ + "/SONG.DAT", std::ios::binary) << data;
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("damage: slot 2 is on the free chain but its status is 0"),
              std::string::npos)
        << r.out;

    // One rebuild has to clear all the faults gathered above: the stray slot, the foreign key
    // entry and the false free chain.
    r = Run({"rebuild"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// Checks that each failure gives the right exit code and a message that helps the user. Mistakes
// in the command line give 2. A command that was understood but could not do its work gives 1,
// except check, which gives 2 because 1 already means that it found damage.
TEST_F(Tool, RefusesWhatItCannotDo) {
    // One command line with the exit code and a piece of text it must produce. The cases run in
    // the order listed against an empty table directory, so none of them may create a file.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string text;
    } cases[] = {
        // No tables here: the message says where the tool looked and what makes them.
        {{"check"},
         2,
         "no Song table in the directory " + tables_ +
             " (SONG.DAT is missing); "
             "'cadenzo-tool create' makes empty tables"},
        {{"info"}, 1, "no Song table in the directory " + tables_},
        {{"export", "songs"}, 1, "no Song table in the directory " + tables_},
        {{"scan", "--dry-run", "."}, 1, "no Song table in the directory " + tables_},
        {{"rebuild"},
         1,
         "no Song table in the directory " + tables_ +
             " (SONG.DAT is missing); nothing was changed"},
        {{"frobnicate"}, 2, "unknown command frobnicate"},
        {{"import", "songs"}, 2, "import takes 2 operands, not 1"},
        {{"info", "songs"}, 2, "info takes no operands, not 1"},
        {{"export", "tracks"}, 2, "'songs' or 'albums' expected"},
        // A misplaced option is named, in the form it was typed.
        {{"export", "songs", "--bulk"}, 2, "--bulk does not belong to export"},
        {{"info", "-v"}, 2, "-v does not belong to info"},
        {{"import", "songs", "-", "--output=x.csv"}, 2, "--output=x.csv does not belong to import"},
        {{"export", "songs", "--output="}, 2, "--output= needs a file name"},
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{}, 2, "no command"},
    };
    for (const auto& c : cases) {
        ToolResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.text << ": " << r.err;
        // The two streams are joined because the cases only fix what is said, not on which stream
        // it appears.
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << r.out << r.err;
    }
    EXPECT_TRUE(fs::is_empty(tables_)) << "a failed rebuild creates nothing";

    // With one table there, create (which would need --force and replace
    // both) is not offered for the other.
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    // Leaves the song table whole with only the album data file gone, which is the half-present
    // state the message has to recognise.
    fs::remove(tables_ + "/ALBUM.DAT");
    ToolResult r = Run({"export", "albums"});
    EXPECT_EQ(r.exitCode, 1);
    // The whole of standard error is compared, not searched, so that an added hint to run create
    // would fail the test.
    EXPECT_EQ(r.err, "cadenzo-tool: no Album table in the directory " + tables_ +
                         " (ALBUM.DAT is missing, though SONG.DAT is there)\n");
    // Clears the half-present tables so that the next create succeeds without --force.
    fs::remove_all(tables_);
    fs::create_directory(tables_);

    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("bad_header.csv", "title,artist,album\nx,y,z\n");
    r = Run({"import", "songs", In("bad_header.csv")});
    EXPECT_EQ(r.exitCode, 1);
    // An unknown column is refused at the header row, before any data row is read, and the message
    // lists the names that would have been accepted.
    EXPECT_NE(r.err.find("line 1: header row: unknown column 'title' (the columns are "
                         "name,artist,album)"),
              std::string::npos)
        << r.err;
    r = Run({"import", "songs", In("missing.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    r = Run({"import", "songs", dir_});  // a directory opens but cannot be read
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read " + dir_ + ": Is a directory"), std::string::npos) << r.err;
    Write("open_quote.csv", "name,artist,album\na,b,c\n\"d,e,f\n");
    r = Run({"import", "songs", In("open_quote.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 3: a quoted field is not closed"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Stored 1 song, refused 0 rows; the rest of " + In("open_quote.csv") +
                         " was not read."),
              std::string::npos)
        << r.out;
    // Run has already put --dir with the table directory in front, so the tool gets the option
    // twice. The second one names a directory that does not exist, and the run must end there.
    r = Run({"--dir", In("nowhere"), "check"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot change into"), std::string::npos);
}

// Tells a broken index from a broken data file. An index can be made anew from the records, so
// rebuild repairs it; a data file cut inside its header cannot be read, so rebuild must fail
// without losing what is left.
TEST_F(Tool, DamagedTablesAreReportedWithTheirCode) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("one.csv", "name,artist,album\nA,B,C\n");
    ASSERT_EQ(Run({"import", "songs", In("one.csv")}).exitCode, 0);

    // Key 1's page length in the index header no longer fits the page layout.
    std::string index = FileText(tables_ + "/SONG.IX");
    // Bytes 12 to 15 hold the page length with the lowest byte first, so these values make it 1.
    index[12] = 1, index[13] = index[14] = index[15] = 0;
    std::ofstream(tables_ + "/SONG.IX", std::ios::binary) << index;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {{{"check"}, 2}, {{"info"}, 1}, {{"export", "songs"}, 1}};
    // The three commands fail for the same reason and must report the same code, though check ends
    // with 2 and the others with 1.
    for (const auto& c : cases) {
        ToolResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_NE(r.err.find("cannot open the Song table: code 10121 ("), std::string::npos)
            << c.args[0] << ": " << r.err;
    }
    ToolResult r = Run({"rebuild"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Run({"check"}).exitCode, 0);

    // A data file cut inside its header: the rebuild fails and keeps the data.
    std::string data = FileText(tables_ + "/SONG.DAT");
    // Ten bytes are left of a header that takes 157.
    data.resize(10);
    std::ofstream(tables_ + "/SONG.DAT", std::ios::binary) << data;
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("code 10070 ("), std::string::npos) << r.err;
    r = Run({"rebuild"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Rebuild Failed!"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("the old data file is kept as SONG.SAV"), std::string::npos) << r.err;
    // The failed rebuild has to keep the cut file byte for byte, as it may be all that is left to
    // recover from.
    EXPECT_EQ(FileText(tables_ + "/SONG.SAV"), data);
}

// A save file left by a rebuild that stopped early holds the only copy of
// the records: create keeps away from it and every open points to it.
TEST_F(Tool, ASaveFileLeftByAStoppedRebuildIsPointedOut) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("one.csv", "name,artist,album\nA,B,C\n");
    ASSERT_EQ(Run({"import", "songs", In("one.csv")}).exitCode, 0);
    // Moving the data file to the save name and dropping the index imitates a rebuild that stopped
    // after setting the old file aside.
    fs::rename(tables_ + "/SONG.DAT", tables_ + "/SONG.SAV");
    fs::remove(tables_ + "/SONG.IX");

    ToolResult r = Run({"check"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("SONG.SAV holds the records of a rebuild that stopped early; run "
                         "'cadenzo-tool rebuild'"),
              std::string::npos)
        << r.err;
    // Not even with --force: the empty table could not be opened beside it.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"create"}, {"create", "--force"}}) {
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << args.size();
        EXPECT_NE(r.err.find("SONG.SAV holds the records of a rebuild that stopped early; run "
                             "'cadenzo-tool rebuild' first"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(tables_ + "/SONG.DAT")) << "nothing created";
        // Create must look for the save file before it touches either table; otherwise the album
        // table could be replaced before the song table is refused.
        EXPECT_TRUE(fs::exists(tables_ + "/ALBUM.DAT")) << "nothing replaced";
    }

    // With no SONG.DAT present, rebuild takes the records from the save file, and the export below
    // shows the one song is back.
    ASSERT_EQ(Run({"rebuild"}).exitCode, 0);
    r = Run({"export", "songs"});
    EXPECT_EQ(r.out, "name,artist,album\r\nA,B,C\r\n");
}

// Every help text fits an 80-column terminal without a line wrapping.
TEST_F(Tool, HelpForEveryCommand) {
    // Returns the first line of 80 bytes or more, or an empty string if there is none. A line of
    // 79 passes. Comparing the result with "" makes a failing test print the line that is too
    // long.
    auto fits = [](const std::string& text) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.size() >= 80) return line;
        return std::string();
    };
    ToolResult r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Usage: cadenzo-tool [--dir DIR] COMMAND"), std::string::npos);
    EXPECT_EQ(fits(r.out), "");
    for (const char* command :
         {"create", "info", "check", "import", "export", "rebuild", "report", "scan"}) {
        r = Run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_NE(r.out.find(std::string("Usage: cadenzo-tool ") + command), std::string::npos)
            << r.out;
        EXPECT_EQ(fits(r.out), "") << command;
    }
}

// Holds the song table open in the test's own process while the tool tries commands that need it.
// Each must fail and say why, and the refused rebuild and create must leave the files in place.
TEST_F(Tool, RespectsTheLockOfARunningProgram) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("songs.csv", songsCsv);
    DbTable* t = OpenSongs();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"import", "songs", In("songs.csv")},
          {"check"},
          {"rebuild"},
          {"create", "--force"}}) {
        ToolResult r = Run(args);
        // Only a non-zero code is asked for, because the code for a table that cannot be opened
        // differs between commands.
        EXPECT_NE(r.exitCode, 0) << args[0];
        EXPECT_TRUE(r.err.find("in use by another program") != std::string::npos ||
                    r.err.find("open in another program") != std::string::npos)
            << args[0] << ": " << r.err;
    }
    CloseSongs(t);
    EXPECT_TRUE(fs::exists(tables_ + "/SONG.DAT"));
    EXPECT_FALSE(fs::exists(tables_ + "/SONG.SAV"));
    // Exit code 1 now comes from the refused rows of the sample, not from the lock.
    EXPECT_EQ(Run({"import", "songs", In("songs.csv")}).exitCode, 1);  // three rows refused
    EXPECT_EQ(Run({"check"}).exitCode, 0);
}

// Runs check twice with the same failure setting. With the store on, the run must end with an
// error; with it off, the setting must have no effect. The variables are set in this process for
// the tool to inherit and are cleared again so that later tests do not see them.
TEST_F(Tool, ExpandedMemoryFailureEndsWithAnError) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    setenv("CADENZO_EMS", "on", 1);
    setenv("CADENZO_EMS_FAIL", "map:5", 1);
    ToolResult r = Run({"check"});
    unsetenv("CADENZO_EMS_FAIL");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("EMSHeap: error 14"), std::string::npos) << r.out;
    setenv("CADENZO_EMS", "off", 1);
    setenv("CADENZO_EMS_FAIL", "map:5", 1);
    r = Run({"check"});
    unsetenv("CADENZO_EMS_FAIL");
    unsetenv("CADENZO_EMS");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// A journaled import killed at a random moment leaves tables that check
// finds sound, or at most the one song being stored incomplete.
TEST_F(Tool, KilledImportLeavesNoDamage) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    // All 2000 names differ, so no row of a first import is refused as a repeat, although artists
    // and albums recur every 7 and 13 rows.
    std::string csv = "name,artist,album\n";
    for (int i = 0; i < 2000; ++i)
        csv += "Song " + std::to_string(i) + ",Artist " + std::to_string(i % 7) + ",Album " +
               std::to_string(i % 13) + "\n";
    Write("many.csv", csv);
    // Seeded afresh on each run, so the signal falls at different points from run to run.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        // The second round keeps its cache in the expanded-memory store.
        if (round == 1)
            setenv("CADENZO_EMS", "on", 1);
        else
            unsetenv("CADENZO_EMS");
        // Starts the tool without waiting, since Run would return only after it had ended. Run
        // also adds --dir, so here it is passed by hand.
        pid_t pid =
            ToolStart({"--dir", tables_, "import", "songs", In("many.csv")}, dir_ + "/import");
        // Must hold before the kill below: to kill, a pid of 0 means the whole process group and
        // -1 every process it may signal.
        ASSERT_GT(pid, 0);
        // The signal comes once a random number of songs has reached the
        // data file, so it always lands inside the import, at whatever
        // operation the tool is in by then.
        const std::uintmax_t target = 157u * (1 + 1 + random() % 120);
        bool running = true;
        while (running) {
            std::error_code error;
            std::uintmax_t size = fs::file_size(tables_ + "/SONG.DAT", error);
            if (!error && size >= target) break;
            // With WNOHANG, waitpid returns 0 while the child runs. Any other result means it has
            // ended and may have been collected, so the assertion after the loop stops the test
            // before that pid is signalled.
            running = waitpid(pid, nullptr, WNOHANG) == 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(running) << "the import ended before it was stopped";
        // The last round asks it to stop (SIGTERM): it stops between two
        // rows, closing its tables, so nothing is left incomplete.
        kill(pid, round == 2 ? SIGTERM : SIGKILL);
        ToolResult killed = ToolWait(pid, dir_ + "/import");
        // A run ended by a signal counts as 128 plus its number, as in a shell: 137 for SIGKILL
        // and 143 for SIGTERM.
        EXPECT_EQ(killed.exitCode, 128 + (round == 2 ? SIGTERM : SIGKILL)) << killed.err;
        unsetenv("CADENZO_EMS");
        ToolResult r = Run({"check"});
        // SIGKILL may fall between storing a record and storing its keys, so 3 is allowed as well
        // as 0. Code 1 would mean damage and 2 a table that cannot be opened.
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.exitCode << "\n" << r.out << r.err;
        if (round == 2) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
        }
        EXPECT_EQ(r.out.find("damage"), std::string::npos) << r.out;
        size_t incomplete = 0;
        // Counts each place the word occurs in the report, so a second incomplete record would
        // show up here.
        for (size_t at = r.out.find("incomplete"); at != std::string::npos;
             at = r.out.find("incomplete", at + 1))
            ++incomplete;
        EXPECT_LE(incomplete, 1u) << r.out;
        if (r.exitCode == 3) {
            EXPECT_NE(r.out.find("Song table: incomplete: record"), std::string::npos) << r.out;
            // The tables are carried over to the next round, so an incomplete one is repaired
            // first and cannot be blamed on that round.
            ASSERT_EQ(Run({"rebuild"}).exitCode, 0);
            ASSERT_EQ(Run({"check"}).exitCode, 0);
        }
    }
}

// Songs that repeat a name and album (stored without their keys, as a
// damaged index would let them be) are removed by the rebuild and listed.
TEST_F(Tool, RebuildListsTheRemovedDuplicates) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    DbTable* t = OpenSongs();
    // The unique key is made of name and album. First and Second share both, so Second is the
    // repeat; Third has the same name but another album and must stay. Two of the three records
    // remain.
    for (const char* artist : {"First", "Second", "Third"}) {
        SongRecord s;
        s.name.Assign("Help");
        s.artist.Assign(artist);
        s.album.Assign(std::string(artist) == "Third" ? "Other" : "Help!");
        auto bytes = s.Encode();
        RecordNumber n = 0;
        RecordAdd(t, n, bytes);
        ASSERT_TRUE(DbStatus.ok);
    }
    CloseSongs(t);
    // Copied before the rebuild changes the file; it serves later as the save file of a stopped
    // rebuild.
    const std::string data = FileText(tables_ + "/SONG.DAT");
    const std::string listed =
        "Song table: records repeating a name were removed:\n"
        "  removed song 'Help' by 'Second' on 'Help!' (key 1 repeats an earlier record's)\n"
        "  the removed records are kept in SONG.MSG\n";
    ToolResult r = Run({"rebuild"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(listed), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Album table: records repeating"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Song table: 2 records"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"check"}).exitCode, 0);
    // A rebuild stopped after it had written SONG.MSG: its save file holds
    // the old data file. The rebuild that continues it lists the same record
    // without writing it to SONG.MSG a second time.
    const std::string message = FileText(tables_ + "/SONG.MSG");
    std::ofstream(tables_ + "/SONG.SAV", std::ios::binary) << data;
    fs::remove(tables_ + "/SONG.DAT");
    fs::remove(tables_ + "/SONG.IX");
    r = Run({"rebuild"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(listed), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Song table: 2 records"), std::string::npos) << r.out;
    // SONG.MSG must be unchanged byte for byte, which shows that the repeated record was not added
    // again.
    EXPECT_EQ(FileText(tables_ + "/SONG.MSG"), message);
    EXPECT_FALSE(fs::exists(tables_ + "/SONG.SAV"));
    // A later rebuild with nothing removed lists nothing, though SONG.MSG stays.
    r = Run({"rebuild"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("removed"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(tables_ + "/SONG.MSG"));
}

// The import draws its progress bar only when standard error is a terminal.
TEST_F(Tool, ProgressBarOnATerminalOnly) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    std::string csv = "name,artist,album\n";
    for (int i = 0; i < 50; ++i) csv += "Song " + std::to_string(i) + ",A,B\n";
    Write("few.csv", csv);

    ToolResult shown = ToolRunOnTerminal({"--dir", tables_, "import", "songs", In("few.csv")});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.err.find("\r[" + std::string(40, '#') + "] 100%"), std::string::npos)
        << shown.err;
    // The first and the last percent sign must lie at different places, so the bar was drawn at
    // least twice and not only once at the end.
    EXPECT_NE(shown.err.find("%"), shown.err.rfind("%")) << "the bar moves: " << shown.err;

    // The same import to a file shows no bar.
    ASSERT_EQ(Run({"create", "--force"}).exitCode, 0);
    ToolResult r = Run({"import", "songs", In("few.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
