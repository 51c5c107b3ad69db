// cadenzo-tool scan run as a program on a folder of generated audio files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/tools/support/audio_samples.h"
#include "tests/tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// Sixty characters, of which the first 50 end in "Cut Ru", the form the expected output below
// shows.
const std::string longTitle = "A Title Of Sixty Characters Made Up For The Cut Rule 1234567";

// Runs the real tool against tables created afresh for each test. The helpers write the input
// below dir_, while the tables lie in tables_, so a test sees the scan only through its exit
// status, its two outputs and later export, check or info runs.
class Scan : public ToolFixture {
  protected:
    void SetUp() override {
        ToolFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only; without this line the
        // tool would be started on a fixture that was never completed.
        if (HasFatalFailure()) return;
        ASSERT_EQ(Run({"create"}).exitCode, 0);
    }

    // Runs the tool from dir_, so that "music" names the folder as a user would.
    ToolResult Run(std::vector<std::string> args, ToolLaunch launch = {}) {
        // The option goes in front of the command word, so callers pass just the command and its
        // own arguments.
        args.insert(args.begin(), {"--dir", tables_});
        // Overrides any directory set by the caller. The expected messages rely on it, as they
        // show paths such as "music/Floyd" relative to this folder.
        launch.directory = dir_;
        return ToolWait(ToolStartWith(args, dir_ + "/run", launch), dir_ + "/run");
    }

    // Writes one generated file, making its folders first; null tags give a file without any.
    // SampleTags lists the album artist before the album, unlike AudioTags as filled in the tests
    // of the records. A failed ASSERT leaves this helper only, and the calling test runs on.
    void Audio(const std::string& name, AudioFormat format, const SampleTags* tags) {
        fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
        ASSERT_TRUE(AudioSampleWrite(dir_ + "/" + name, format, tags)) << name;
    }
    // Binary mode keeps the bytes as given. The stream is a temporary, closed at the end of the
    // statement, so the file is complete before the tool starts.
    void Text(const std::string& name, const std::string& text) {
        fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }

    // The folder of the scan's main test: every format, titles that need the
    // article rule, a duplicate, a value outside code page 437, a file without
    // tags, one that is no audio file at all, a damaged one, nested folders,
    // and links into and out of the tree.
    void MusicFolder() {
        // Any file added or renamed here changes the expected texts below: the counts, and also
        // the order of the lines, which follows the names.
        SampleTags help{"Help!", "The Beatles", "", "Help!", "Pop", 1965};
        Audio("music/Beatles/Help/01 Help.mp3", AudioFormat::mp3Id3v2, &help);
        SampleTags yesterday{"Yesterday", "The Beatles", "", "Help!", "Pop", 1965};
        Audio("music/Beatles/Help/02 Yesterday.flac", AudioFormat::flac, &yesterday);
        // With no artist of its own the song takes "Beatles, The" from the album artist, and so
        // falls on the same album as the two files before it.
        SampleTags ticket{"Ticket to Ride", "", "The Beatles", "Help!", "", 0};
        Audio("music/Beatles/Help/03 Ticket.ogg", AudioFormat::oggVorbis, &ticket);
        Text("music/Beatles/Help/cover.jpg", "\xFF\xD8\xFF\xE0 not really a picture");
        SampleTags wall{
            "The Wall", "Pink Floyd", "Pink Floyd", "The Wall", "Progressive Rock Music", 1979};
        Audio("music/Floyd/01 The Wall.m4a", AudioFormat::m4a, &wall);
        // Differs from the file before it only in letter case and format. After the article rule
        // "wall, the" on "WALL, THE" matches "Wall, The" on "Wall, The", so case does not count.
        // The name starting with 02 makes this one the duplicate, as the file read first is the
        // one stored.
        SampleTags live{"the wall", "Pink Floyd", "", "THE WALL", "Rock", 1979};
        Audio("music/Floyd/02 The Wall (live).opus", AudioFormat::opus, &live);
        // Plain text under an audio file's name: it counts as an audio file read and then as
        // unreadable, whereas cover.jpg, which holds no audio either, is merely passed over.
        Text("music/Various/broken.mp3", "this is a text file, not an MP3\n");
        SampleTags emoji{"Notes", "\xF0\x9F\x8E\xB5 Band", "", "Emoji", "", 0};
        Audio("music/Various/emoji.wav", AudioFormat::wav, &emoji);
        SampleTags end{"The End", "The Doors", "", "The Doors", "Rock", 1967};
        Audio("music/Various/end.mp3", AudioFormat::mp3Id3v1, &end);
        // The title alone is too long. The empty genre must leave the album's category empty.
        SampleTags cut{longTitle, "X", "", "Y", "", 2001};
        Audio("music/Various/long.flac", AudioFormat::flac, &cut);
        SampleTags ace{"Ace of Spades", "Mot\xC3\xB6rhead", "", "Ace of Spades", "Metal", 1980};
        Audio("music/Various/motorhead.wma", AudioFormat::wma, &ace);
        Audio("music/Various/untagged.aiff", AudioFormat::aiff, nullptr);
        // The target is relative to the folder holding the link, here music. Following this link
        // would read the first song again and report a second duplicate.
        fs::create_symlink("Beatles/Help/01 Help.mp3", dir_ + "/music/inside.mp3");
        SampleTags away{"Far Away", "Someone", "", "Elsewhere", "", 0};
        Audio("elsewhere/far.mp3", AudioFormat::mp3Id3v2, &away);
        // Leads out of the tree to a folder whose song appears in none of the expected texts, so
        // following it would show as an extra song and album.
        fs::create_symlink("../elsewhere", dir_ + "/music/outside");
    }
};

// The 11 files read are 7 stored, 1 duplicate, 2 skipped and 1 unreadable. The 2 cut are among the
// stored ones and are not added again. The folder holds five albums; four are stored here because
// "Help!" is in the table beforehand.
const char* const musicSummary =
    "Audio files read:             11\n"
    "Songs stored:                 7\n"
    "Albums stored:                4\n"
    "Duplicates:                   1\n"
    "Skipped:                      2\n"
    "Cut:                          2\n"
    "Unreadable:                   1\n"
    "Other files passed over:      1\n"
    "Symbolic links not followed:  2\n";

// Standard error of a verbose scan, compared as a whole and so in order: the two links directly in
// music come before the entries of its subfolders. The duplicate's line quotes the names as the
// later file spells them, not as they are stored.
const char* const musicProblems =
    "music/inside.mp3: symbolic link, not followed\n"
    "music/outside: symbolic link, not followed\n"
    "music/Beatles/Help/cover.jpg: not an audio file, passed over\n"
    "music/Floyd/01 The Wall.m4a: cut: genre to 15 characters\n"
    "music/Floyd/02 The Wall (live).opus: duplicate: \"wall, the\" is already stored on the "
    "album \"WALL, THE\"\n"
    "music/Various/broken.mp3: unreadable: not a readable audio file\n"
    "music/Various/emoji.wav: skipped: artist has characters outside the catalogue's "
    "character set\n"
    "music/Various/long.flac: cut: title to 50 characters\n"
    "music/Various/untagged.aiff: skipped: no title in its tags\n";

// In name order, the album "Help!" of the Beatles stored before the scan.
const char* const musicSongs =
    "name,artist,album\r\n"
    "A Title Of Sixty Characters Made Up For The Cut Ru,X,Y\r\n"
    "Ace of Spades,Mot\xC3\xB6rhead,Ace of Spades\r\n"
    "\"End, The\",\"Doors, The\",\"Doors, The\"\r\n"
    "Help!,\"Beatles, The\",Help!\r\n"
    "Ticket to Ride,\"Beatles, The\",Help!\r\n"
    "\"Wall, The\",Pink Floyd,\"Wall, The\"\r\n"
    "Yesterday,\"Beatles, The\",Help!\r\n";

// The "Help!" row keeps the label, category and media of the import, though the files' tags say
// "Pop". The export is UTF-8 again, and names with a moved article are quoted because of their
// comma.
const char* const musicAlbums =
    "name,artist,label,release_date,category,media,comment1,comment2,comment3\r\n"
    "Ace of Spades,Mot\xC3\xB6rhead,,1980,Metal,,,,\r\n"
    "\"Doors, The\",\"Doors, The\",,1967,Rock,,,,\r\n"
    "Help!,\"Beatles, The\",Parlophone,1965,Beat,LP,first pressing,,\r\n"
    "\"Wall, The\",Pink Floyd,,1979,Progressive Roc,,,,\r\n"
    "Y,X,,2001,,,,,\r\n";

// The main test: one scan compared in full, then the exported tables, then a second scan of the
// same folder.
TEST_F(Scan, StoresTheSongsAndAlbumsOfAMusicFolder) {
    MusicFolder();
    // An album the catalogue holds already is left as it is.
    Text("albums.csv",
         "name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
         "Help!,The Beatles,Parlophone,1965,Beat,LP,first pressing,,\n");
    // Must run before the scan. The import moves the article as well, so the artist is held as
    // "Beatles, The" and the scan finds its album by that name.
    ASSERT_EQ(Run({"import", "albums", dir_ + "/albums.csv"}).exitCode, 0);

    // With --verbose the stored songs and albums go to standard output and the problems to
    // standard error, which is why the two are compared separately. No line tells of a stored
    // album "Help!".
    ToolResult r = Run({"scan", "--verbose", "music"});
    EXPECT_EQ(r.exitCode, 1) << "two files skipped and one unreadable";
    EXPECT_EQ(r.err, musicProblems);
    EXPECT_EQ(
        r.out,
        "music/Beatles/Help/01 Help.mp3: stored song \"Help!\" by \"Beatles, The\" on "
        "\"Help!\"\n"
        "music/Beatles/Help/02 Yesterday.flac: stored song \"Yesterday\" by \"Beatles, The\" "
        "on \"Help!\"\n"
        "music/Beatles/Help/03 Ticket.ogg: stored song \"Ticket to Ride\" by \"Beatles, The\" "
        "on \"Help!\"\n"
        "music/Floyd/01 The Wall.m4a: stored song \"Wall, The\" by \"Pink Floyd\" on \"Wall, "
        "The\"\n"
        "music/Floyd/01 The Wall.m4a: stored album \"Wall, The\" by \"Pink Floyd\", released "
        "1979, category \"Progressive Roc\"\n"
        "music/Various/end.mp3: stored song \"End, The\" by \"Doors, The\" on \"Doors, "
        "The\"\n"
        "music/Various/end.mp3: stored album \"Doors, The\" by \"Doors, The\", released 1967, "
        "category \"Rock\"\n"
        "music/Various/long.flac: stored song \"A Title Of Sixty Characters Made Up For The "
        "Cut Ru\" by \"X\" on \"Y\"\n"
        "music/Various/long.flac: stored album \"Y\" by \"X\", released 2001\n"
        "music/Various/motorhead.wma: stored song \"Ace of Spades\" by \"Mot\xC3\xB6rhead\" "
        "on \"Ace of Spades\"\n"
        "music/Various/motorhead.wma: stored album \"Ace of Spades\" by "
        "\"Mot\xC3\xB6rhead\", released 1980, category \"Metal\"\n" +
            std::string(musicSummary));

    ToolResult songs = Run({"export", "songs"});
    EXPECT_EQ(songs.out, musicSongs);
    ToolResult albums = Run({"export", "albums"});
    EXPECT_EQ(albums.out, musicAlbums);
    EXPECT_EQ(Run({"check"}).exitCode, 0);

    // Without --verbose only the summary is shown. A second scan finds every
    // song stored: all duplicates, nothing stored twice.
    r = Run({"scan", "music"});
    // Still 1: the skipped and unreadable files are met again, and duplicates alone would give 0.
    // The 8 duplicates are the 7 songs stored by the first scan and the one that was a duplicate
    // already.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Songs stored:                 0\n"
                         "Albums stored:                0\n"
                         "Duplicates:                   8\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Run({"export", "songs"}).out, musicSongs);
}

// A dry run lists its songs and albums even without --verbose, but keeps the problem lines to
// itself, so standard error stays empty.
TEST_F(Scan, DryRunListsWhatWouldBeStoredAndStoresNothing) {
    MusicFolder();
    ToolResult r = Run({"scan", "--dry-run", "music"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("music/Beatles/Help/01 Help.mp3: would store song \"Help!\" by "
                         "\"Beatles, The\" on \"Help!\"\n"
                         "music/Beatles/Help/01 Help.mp3: would store album \"Help!\" by "
                         "\"Beatles, The\", released 1965, category \"Pop\"\n"
                         "music/Beatles/Help/02 Yesterday.flac: would store song"),
              std::string::npos)
        << r.out;
    // The duplicate within the folder is found though nothing was stored.
    EXPECT_EQ(r.out.find("02 The Wall (live)"), std::string::npos) << r.out;
    // Five albums here and not four, because this test imports no "Help!" first. The 7 songs and 1
    // duplicate equal those of a real scan.
    EXPECT_NE(r.out.find("Dry run: nothing was stored.\n"
                         "Audio files read:             11\n"
                         "Songs to store:               7\n"
                         "Albums to store:              5\n"
                         "Duplicates:                   1\n"),
              std::string::npos)
        << r.out;
    // The header line alone means the table is empty.
    EXPECT_EQ(Run({"export", "songs"}).out, "name,artist,album\r\n");
    EXPECT_EQ(Run({"export", "albums"}).out,
              "name,artist,label,release_date,category,media,comment1,comment2,comment3\r\n");
}

// Only the songs are compared with the shared text. The expected albums contain the imported
// "Help!" row, which this test does not create.
TEST_F(Scan, BulkStoresTheSameTables) {
    MusicFolder();
    ToolResult r = Run({"scan", "--bulk", "music"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Songs stored:                 7\n"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"check"}).exitCode, 0);
    ToolResult songs = Run({"export", "songs"});
    EXPECT_EQ(songs.out, musicSongs);
}

// Neither a duplicate nor a passed-over file such as the playlist raises the exit status.
TEST_F(Scan, ExitsZeroWhenEveryFileIsStoredOrADuplicate) {
    SampleTags a{"One", "Artist", "", "Album", "", 0}, b{"Two", "Artist", "", "Album", "", 0};
    Audio("clean/one.mp3", AudioFormat::mp3Id3v2, &a);
    Audio("clean/two.ogg", AudioFormat::oggVorbis, &b);
    Text("clean/playlist.m3u", "one.mp3\ntwo.ogg\n");
    ToolResult r = Run({"scan", "clean"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // An operand may also be a single file, and one reached twice is read twice: two duplicates
    // from the folder and one from the file named on its own make 3.
    r = Run({"scan", "clean", dir_ + "/clean/one.mp3"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Duplicates:                   3\n"), std::string::npos) << r.out;
}

// Status 2 stands for a mistake on the command line, 1 for a scan that ran into trouble. An option
// that belongs to another command is such a mistake.
TEST_F(Scan, CommandLineMistakesAndMissingFolders) {
    ToolResult r = Run({"scan"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("scan needs at least one folder"), std::string::npos) << r.err;
    r = Run({"import", "songs", "x.csv", "--dry-run"});
    EXPECT_EQ(r.exitCode, 2);
    // The folder "music" does not exist in this test. A missing folder gives 1, so the 2 shows
    // that the option is refused first.
    r = Run({"scan", "--force", "music"});
    EXPECT_EQ(r.exitCode, 2);

    SampleTags a{"One", "Artist", "", "Album", "", 0};
    Audio("clean/one.mp3", AudioFormat::mp3Id3v2, &a);
    // The missing folder is named without --verbose and makes the status 1, yet the folder after
    // it is still scanned and its song stored.
    r = Run({"scan", "missing", "clean"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "cadenzo-tool: missing: cannot be read: No such file or directory\n");
    EXPECT_NE(r.out.find("Songs stored:                 1\n"), std::string::npos) << r.out;

    // Tables that do not exist are named; nothing is created.
    fs::remove_all(tables_);
    // The directory is put back empty, so that what the tool misses is the table and not the
    // directory.
    fs::create_directory(tables_);
    r = Run({"scan", "clean"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no Song table in the directory " + tables_), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tables_ + "/SONG.DAT"));
}

// Starts the tool from dir with standard output on a pipe and standard
// error into errFile; returns the pid and the pipe's reading end.
pid_t StartPiped(const std::vector<std::string>& args, const std::string& dir, int& readEnd,
                 const std::string& errFile) {
    int fds[2];
    // Close-on-exec keeps the original descriptors out of the tool. If it inherited the reading
    // end, the pipe would still have a reader after the test closes its own, and a closed output
    // could not be produced.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    ToolLaunch launch;
    launch.output = fds[1];
    launch.directory = dir;
    pid_t pid = ToolStartWith(args, errFile, launch);
    // The parent has to give up its writing end: as long as it is open, a reader here never sees
    // the end of the output and would wait forever.
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// Waits for the process and folds both ways of ending into one number as a shell does: the exit
// status, or 128 plus the signal. SIGINT is 2 and gives 130. A failed wait gives -1, which no
// process can exit with.
int ExitOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ctrl+C stops the scan between two files: the tables are closed complete
// with what was stored, and the summary says how far it got. The scan is
// held at a known point: its output pipe is full and nobody reads it.
TEST_F(Scan, InterruptStopsBetweenFiles) {
    // Each file gives a line of 64 bytes, so 1500 files make about 96,000 bytes against the 65,536
    // a Linux pipe holds by default. The scan blocks after some 1000 files, well short of the
    // last. Fewer files or shorter names could let it finish before the signal.
    constexpr int files = 1500;
    for (int i = 0; i < files; ++i) {
        // Counting from 10000 keeps every number at five digits, so the lines are equally long.
        SampleTags t{"Song " + std::to_string(10000 + i), "Artist", "", "Album", "", 0};
        Audio("many/" + std::to_string(10000 + i) + ".mp3", AudioFormat::mp3Id3v2, &t);
    }
    int readEnd = -1;
    pid_t pid = StartPiped({"--dir", tables_, "scan", "--bulk", "--verbose", "many"}, dir_, readEnd,
                           dir_ + "/piped");
    ASSERT_GT(pid, 0);
    // Wait until the pipe is full (nearly 64 KB that stay unread): the scan
    // is then blocked writing a line.
    int pending = 0, before = -1;
    // Ends once at least 60,000 bytes are waiting and two looks 20 ms apart find the same amount,
    // a sign that the scan no longer writes. After 2000 looks, about 40 seconds, it gives up and
    // the check below fails.
    for (int tries = 0; tries < 2000 && (pending < 60000 || pending != before); ++tries) {
        before = pending;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // FIONREAD tells how many bytes are waiting without taking them out; reading them would
        // let the scan go on.
        ioctl(readEnd, FIONREAD, &pending);
    }
    ASSERT_GE(pending, 60000) << "the scan never filled its output";
    // Sent while the pipe is still full. Emptying it first would free the scan to run on before
    // the signal arrives.
    kill(pid, SIGINT);
    std::string out;
    char buffer[65536];
    // Reading frees the blocked write, so the scan can notice the signal, close its tables and
    // write its summary. The loop runs to the end of the output, as the summary comes last.
    for (ssize_t n; (n = read(readEnd, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(readEnd);
    EXPECT_EQ(ExitOf(pid), 128 + SIGINT);
    std::string err = FileText(dir_ + "/piped.err");
    EXPECT_NE(err.find("cadenzo-tool: stopped by SIGINT after "), std::string::npos) << err;
    EXPECT_NE(err.find(" of 1500 audio files; the tables are closed complete"), std::string::npos)
        << err;
    size_t at = out.find("Songs stored:");
    ASSERT_NE(at, std::string::npos) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    // The label is 13 characters long, and stoul skips the blanks that follow it.
    size_t stored = std::stoul(out.substr(at + 13));
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, size_t(files));
    // Every song reported stored is in the table, and the tables are sound.
    ToolResult info = Run({"info"});
    EXPECT_NE(info.out.find("records in use: " + std::to_string(stored) + "\n"), std::string::npos)
        << info.out;
    EXPECT_EQ(Run({"check"}).exitCode, 0);
}

// A closed output stops the scan as a signal does, with exit status 1.
TEST_F(Scan, ClosedOutputStopsTheScan) {
    for (int i = 0; i < 5; ++i) {
        SampleTags t{"Song " + std::to_string(i), "Artist", "", "Album", "", 0};
        Audio("few/" + std::to_string(i) + ".flac", AudioFormat::flac, &t);
    }
    int readEnd = -1;
    pid_t pid =
        StartPiped({"--dir", tables_, "scan", "--verbose", "few"}, dir_, readEnd, dir_ + "/piped");
    ASSERT_GT(pid, 0);
    // With the only reader gone, the tool's next write to the pipe fails.
    close(readEnd);
    // A tool killed by SIGPIPE would show here as 141, so 1 means that it handled the failed write
    // itself and ended in order.
    EXPECT_EQ(ExitOf(pid), 1);
    EXPECT_EQ(FileText(dir_ + "/piped.err"),
              "cadenzo-tool: output closed after 1 of 5 audio files; the tables are closed "
              "complete with what was stored\n");
    // The first song is in the table although its line could not be shown: it was stored before
    // the line was written, which is why the message counts 1 of 5.
    EXPECT_EQ(Run({"export", "songs"}).out, "name,artist,album\r\nSong 0,Artist,Album\r\n");
    EXPECT_EQ(Run({"check"}).exitCode, 0);

    // A dry run that loses its output has stored nothing, and says so.
    ASSERT_EQ(Run({"create", "--force"}).exitCode, 0);
    // No --verbose is needed, since a dry run writes a line for each song anyway and so meets the
    // closed pipe at the first file.
    pid =
        StartPiped({"--dir", tables_, "scan", "--dry-run", "few"}, dir_, readEnd, dir_ + "/piped");
    ASSERT_GT(pid, 0);
    close(readEnd);
    EXPECT_EQ(ExitOf(pid), 1);
    EXPECT_EQ(FileText(dir_ + "/piped.err"),
              "cadenzo-tool: output closed after 1 of 5 audio files; nothing was stored (dry "
              "run)\n");
    EXPECT_EQ(Run({"export", "songs"}).out, "name,artist,album\r\n");
}

// A folder the scan may not read is listed as unreadable, and the walk goes
// on. Root reads every folder, so as root the tool runs as another user.
TEST_F(Scan, AFolderThatCannotBeReadIsUnreadable) {
    SampleTags a{"Open", "Artist", "", "Album", "", 0}, b{"Hidden", "Artist", "", "Album", "", 0};
    Audio("music/closed/hidden.mp3", AudioFormat::mp3Id3v2, &b);
    Audio("music/open.mp3", AudioFormat::mp3Id3v2, &a);
    ToolLaunch launch;
    // Permission bits do not hold root back, so without the change of user the closed folder would
    // be read after all.
    launch.asOtherUser = geteuid() == 0;
    // Another user must be able to reach the music and to open and write the tables. This has to
    // come before the folder is closed, as the loop would otherwise open it again.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
    // The iterator visits what lies in dir_ but not dir_ itself, which the other user must be able
    // to enter too.
    chmod(dir_.c_str(), 0755);
    chmod((dir_ + "/music/closed").c_str(), 0);
    ToolResult r = Run({"scan", "--verbose", "music"}, launch);
    // Opened again straight after the run and ahead of the checks, so the tree can be walked and
    // removed whatever they find.
    chmod((dir_ + "/music/closed").c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "music/closed: unreadable: cannot be read: Permission denied\n");
    EXPECT_NE(r.out.find("Songs stored:                 1\n"), std::string::npos) << r.out;
    // The closed folder counts as one unreadable entry. The song inside it is never seen and
    // appears in no count.
    EXPECT_NE(r.out.find("Unreadable:                   1\n"), std::string::npos) << r.out;
}

// On a terminal the scan draws its bar of files, and wipes it before each
// line it writes there, so that no line is glued to a bar.
TEST_F(Scan, ProgressBarOnATerminal) {
    // Two-digit names from 10 to 21 keep name order equal to number order, and "99 untagged" comes
    // last, when a bar has already been drawn.
    for (int i = 0; i < 12; ++i) {
        SampleTags t{"Song " + std::to_string(i), "Artist", "", "Album", "", 0};
        Audio("few/" + std::to_string(10 + i) + ".flac", AudioFormat::flac, &t);
    }
    Audio("few/99 untagged.flac", AudioFormat::flac, nullptr);
    ToolResult shown = ToolRunOnTerminal({"--dir", tables_, "scan", "--verbose", "few"}, dir_);
    EXPECT_EQ(shown.exitCode, 1) << shown.err;
    // The complete bar, 40 marks wide, begins with a carriage return so that it overwrites the one
    // before it.
    EXPECT_NE(shown.err.find("\r[" + std::string(40, '#') + "] 100%"), std::string::npos)
        << shown.err;
    // The first and the last percent sign lie at different places only if the bar was drawn more
    // than once.
    EXPECT_NE(shown.err.find("%"), shown.err.rfind("%")) << "the bar moves: " << shown.err;
    // The carriage return right before the path shows that the line starts at the left edge and
    // not behind a bar. The one at its end comes from the terminal, which turns a line feed into
    // both characters.
    EXPECT_NE(shown.err.find("\rfew/99 untagged.flac: skipped: no title in its tags\r\n"),
              std::string::npos)
        << shown.err;
}

TEST_F(Scan, HelpNamesTheScan) {
    ToolResult r = Run({"--help"});
    // Matched with its indent and line end, so an option added to the command has to be added here
    // too.
    EXPECT_NE(r.out.find("  scan DIR... [--dry-run] [--bulk] [--verbose]\n"), std::string::npos);
    r = Run({"scan", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind from position 0 can match only at the very start, so the usage line must open the
    // output.
    EXPECT_EQ(r.out.rfind("Usage: cadenzo-tool scan DIR...", 0), 0u) << r.out;
}

}  // namespace
