// Page files: where a screen report's lines land, how they are read back and
// erased.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "engine/files/file_services.h"
#include "reports/text/page_files.h"
#include "reports/text/report_layouts.h"
#include "tests/reports/support/catalog_fill.h"

namespace reporttest {
namespace {

// Writes reports into numbered TEMP.n files and checks which lines land in which file, how they
// are read back, what a failure leaves behind and what erasing removes. A PageFileWriter goes
// through Begin, then the lines, then Finish; ReportWrite supplies the lines and tells the writer
// how many to count, and the writer moves to the next file once enough are counted. The base
// fixture provides the song and album tables and the directory, which has to be the working
// directory because page files are named without a path.
class PageFilesTest : public ReportTablesTest {
  protected:
    // `ok` starts false, so a read that fails shows up as a failure here and not as a file of 0
    // lines.
    int LinesIn(const std::string& name) {
        bool ok = false;
        const auto lines = ReportLinesRead(name, ok);
        EXPECT_TRUE(ok) << name;
        return static_cast<int>(lines.size());
    }
    // For reports that must succeed; tests of failures drive the writer themselves. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    int Write(ReportKind kind, bool paging) {
        PageFileWriter writer(paging);
        EXPECT_TRUE(writer.Begin());
        EXPECT_EQ(ReportWrite(kind, Tables(), writer, paging).end, ReportEnd::complete);
        EXPECT_TRUE(writer.Finish());
        return writer.PageCount();
    }
};

// 450 songs split as 199 + 199 + 52, so the third file opens with song 399, right after the first
// 398.
TEST_F(PageFilesTest, AScreenReportOf450SongsFillsThreePageFiles) {
    for (const SongRecord& s : NumberedSongs(450)) SongStoreAll(songs, s);
    EXPECT_EQ(Write(ReportKind::songList, true), 3);
    EXPECT_EQ(LinesIn("TEMP.1"), 199);
    EXPECT_EQ(LinesIn("TEMP.2"), 199);
    EXPECT_EQ(LinesIn("TEMP.3"), 52);
    EXPECT_FALSE(FileExists("TEMP.4"));
    EXPECT_EQ(FileText("TEMP.3").substr(0, 9), "Song 0399");
    // 170 characters and the CR LF make 172 bytes a line.
    EXPECT_EQ(FileText("TEMP.1").size(), 199u * 172u);

    // A printed report keeps everything in one page file.
    EXPECT_EQ(Write(ReportKind::songList, false), 1);
    EXPECT_EQ(LinesIn("TEMP.1"), 450);
}

TEST_F(PageFilesTest, ExactlyOneHundredAndNinetyNineSongsLeaveAnEmptySecondPageFile) {
    for (const SongRecord& s : NumberedSongs(199)) SongStoreAll(songs, s);
    EXPECT_EQ(Write(ReportKind::songList, true), 2);
    EXPECT_EQ(LinesIn("TEMP.1"), 199);
    EXPECT_TRUE(FileExists("TEMP.2"));
    EXPECT_EQ(FileText("TEMP.2"), "");
}

TEST_F(PageFilesTest, TheDetailSwitchesPageFilesOnlyBetweenAlbums) {
    // 10 blocks of 7 + 1 + 9 = 17 counted lines reach 171; the eleventh album
    // has 80 songs and crosses 200, so the page file ends after it.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Album " + std::string(1, static_cast<char>('A' + i));
        AlbumStoreAll(albums, Album(name, "Artist"));
        // Album K counts 7 + 80 + 9 = 96 lines, taking 171 to 267. The file is past its limit in
        // the middle of the album, but the switch waits for its end, and L opens the next one.
        const int count = i == 10 ? 80 : 1;
        for (int s = 0; s < count; ++s)
            SongStoreAll(songs, MakeSong("Song " + std::to_string(s), "Artist", name));
    }
    EXPECT_EQ(Write(ReportKind::albumDetail, true), 2);
    const std::string first = FileText("TEMP.1");
    EXPECT_NE(first.find("Album Name: Album K"), std::string::npos);
    EXPECT_EQ(first.find("Album Name: Album L"), std::string::npos);
    EXPECT_GT(LinesIn("TEMP.1"), 200) << "every line of the crossing album stays with it";
    EXPECT_EQ(FileText("TEMP.2").substr(0, 19), "Album Name: Album L");
}

TEST_F(PageFilesTest, APageFileThatCannotBeCreatedStopsTheReport) {
    for (const SongRecord& s : NumberedSongs(250)) SongStoreAll(songs, s);
    // A directory cannot be opened for writing as a page file, so the switch after song 199 fails.
    std::filesystem::create_directory(dir / "TEMP.2");  // in the way of the second page file
    PageFileWriter writer(true);
    ASSERT_TRUE(writer.Begin());
    const ReportOutcome outcome = ReportWrite(ReportKind::songList, Tables(), writer, true);
    EXPECT_EQ(outcome.end, ReportEnd::outputFailed);
    EXPECT_TRUE(writer.CreateFailed());
    EXPECT_EQ(writer.PageCount(), 1) << "the page file that could not be created is not counted";
    // The songs before the failed switch are counted and, as checked next, stay readable in the
    // first file.
    EXPECT_EQ(outcome.records, 199);
    EXPECT_EQ(LinesIn("TEMP.1"), 199);
}

// Page files are written through the file layer's service table: a full
// disk under a page file stops the report as a write failure.
TEST_F(PageFilesTest, AFullDiskUnderAPageFileStopsTheReport) {
    for (const SongRecord& s : NumberedSongs(250)) SongStoreAll(songs, s);
    FileServices services = FileServicesActive();
    int pageFd = -1;
    // Copied before services.open is replaced, so the replacement calls the real one and not
    // itself.
    auto open = services.open;
    services.open = [&pageFd, open](const char* path, int flags, mode_t mode) {
        const int fd = open(path, flags, mode);
        // Remembers the newest page file's descriptor, so that the write below fails for page
        // files alone and the tables still work.
        if (std::string_view(path).find("TEMP.") != std::string_view::npos) pageFd = fd;
        return fd;
    };
    auto pwrite = services.pwrite;
    services.pwrite = [&pageFd, pwrite](int fd, const void* bytes, std::size_t n,
                                        off_t at) -> ssize_t {
        if (fd != pageFd) return pwrite(fd, bytes, n, at);
        errno = ENOSPC;
        return -1;
    };
    // Declared after pageFd, which the replaced services refer to, and before the writer, which is
    // therefore destroyed first, while they are still in use.
    FileServicesScope scope(services);
    PageFileWriter writer(true);
    ASSERT_TRUE(writer.Begin());
    const ReportOutcome outcome = ReportWrite(ReportKind::songList, Tables(), writer, true);
    EXPECT_EQ(outcome.end, ReportEnd::outputFailed);
    EXPECT_FALSE(writer.CreateFailed());
    EXPECT_EQ(writer.Error(), ENOSPC);
    // Unlike a file that could not be created, this one exists and is counted, though its writes
    // failed.
    EXPECT_EQ(writer.PageCount(), 1);
    EXPECT_FALSE(writer.Finish());
}

// Whatever stands under a page file's name from an earlier run (a link to
// another file, a FIFO) is replaced: the report neither writes through it
// nor waits on it.
TEST_F(PageFilesTest, APageFileNeverWritesThroughWhatStoodUnderItsName) {
    namespace fs = std::filesystem;
    for (const SongRecord& s : NumberedSongs(250)) SongStoreAll(songs, s);
    struct Case {
        const char* what;
        std::function<void()> lay;
    } cases[] = {
        {"symbolic link", [&] { fs::create_symlink(dir / "mine.txt", dir / "TEMP.1"); }},
        {"dangling link", [&] { fs::create_symlink(dir / "gone.txt", dir / "TEMP.1"); }},
        {"hard link", [&] { fs::create_hard_link(dir / "mine.txt", dir / "TEMP.2"); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo((dir / "TEMP.1").c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten for each case before lay() runs, as a hard link needs an existing target. The
        // temporary stream closes at the end of the statement, so the text is in the file by then.
        std::ofstream(dir / "mine.txt") << "keep me";
        c.lay();
        EXPECT_EQ(Write(ReportKind::songList, true), 2);
        EXPECT_EQ(FileText("mine.txt"), "keep me");
        // Opening a dangling link for creation would make its target, so this file appearing would
        // mean the link was followed.
        EXPECT_FALSE(FileExists("gone.txt"));
        // symlink_status looks at the name itself; a plain status would follow a surviving link
        // and see a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "TEMP.1")));
        EXPECT_EQ(LinesIn("TEMP.1"), 199);
        EXPECT_EQ(LinesIn("TEMP.2"), 51);
        // Frees the names, so the next case can lay its own link or FIFO there.
        PageFilesErase(2);
        fs::remove(dir / "gone.txt");
    }
}

TEST_F(PageFilesTest, PageFilesAreNumberedOnPastNinetyNine) {
    PageFileWriter writer(true);
    ASSERT_TRUE(writer.Begin());
    for (int i = 0; i < 199 * 100 + 1; ++i) {
        ASSERT_TRUE(writer.LineWrite("line " + std::to_string(i)));
        // Counting is separate from writing, and it is the count that brings on a new file.
        ASSERT_TRUE(writer.LinesCounted(1));
    }
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(writer.PageCount(), 101);
    EXPECT_EQ(LinesIn("TEMP.100"), 199);
    EXPECT_EQ(FileText("TEMP.101"), "line 19900\r\n");
    PageFilesErase(writer.PageCount());
    EXPECT_FALSE(FileExists("TEMP.1"));
    EXPECT_FALSE(FileExists("TEMP.101"));
}

TEST_F(PageFilesTest, ErasingRemovesThePagesAndTheOnesThatFollowThem) {
    for (int page : {1, 2, 3, 4, 6}) std::ofstream(dir / PageFileName(page)) << "x\r\n";
    std::filesystem::remove(dir / "TEMP.2");
    // Pages 1 to 3 are removed, gaps and all. Erasing then goes on from 4 until a name is missing:
    // 4 goes, 5 is not there, so 6 stays.
    PageFilesErase(3);  // 2 is missing but within the report's pages
    EXPECT_FALSE(FileExists("TEMP.1"));
    EXPECT_FALSE(FileExists("TEMP.3"));
    EXPECT_FALSE(FileExists("TEMP.4"));
    EXPECT_TRUE(FileExists("TEMP.6")) << "stops at the first missing page after the report's";
}

TEST(ReportLinesSplit, SplitsAtLineEndsAndCutsLongLines) {
    // CR LF ends one line, and so does a CR alone, while a lone LF stays in the text. A last line
    // without an end still counts, empty input has no lines, and whatever lies past 170 characters
    // is dropped, not wrapped.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n\r\n", {"\n"}},  // the detail's block end in a file
        {"a\rb\r\n", {"a", "b"}},
        {std::string(200, 'x') + "\r\n", {std::string(170, 'x')}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportLinesSplit(c.bytes), c.lines) << c.bytes;
}

}  // namespace
}  // namespace reporttest
