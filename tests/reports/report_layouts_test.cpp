// The bytes of the three layouts, walked over real tables.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/status.h"
#include "reports/text/report_layouts.h"
#include "tests/engine/support/fault_injection.h"
#include "tests/reports/support/catalog_fill.h"

namespace reporttest {
namespace {

std::string Spaces(size_t n) {
    return std::string(n, ' ');
}

class ReportLayoutsTest : public ReportTablesTest {
  protected:
    // Each run starts with a fresh TextWriter, so text, counted, lines and refuseAfter do not
    // carry over from the run before. A test that sets refuseAfter has to call ReportWrite itself.
    ReportOutcome Run(ReportKind kind, bool forScreen = false) {
        writer = TextWriter{};
        return ReportWrite(kind, Tables(), writer, forScreen);
    }
    TextWriter writer;
};

TEST_F(ReportLayoutsTest, SongListHasOneFixedLineEachInNameThenAlbumOrderFromTheFirstEntry) {
    const std::string fifty(50, 'N');
    for (const SongRecord& s : {MakeSong("Zoo", "Zed", "y"), MakeSong("abba song", "ABBA", "x"),
                                MakeSong("Same", "One", "B"), MakeSong("Same", "Two", "A"),
                                MakeSong("1999", "Prince", "1999"), MakeSong(" Space", "S", "s"),
                                MakeSong("[Bracket", "B", "b"), MakeSong(fifty, "Artist", "Album")})
        SongStoreAll(songs, s);

    const ReportOutcome outcome = Run(ReportKind::songList);
    EXPECT_EQ(outcome.end, ReportEnd::complete);
    EXPECT_EQ(outcome.records, 8);
    const std::vector<std::string> lines = CrLfLines(writer.text);
    ASSERT_EQ(lines.size(), 8u);
    // 170 is 60 for the name, 60 for the artist and 50 for the album. The padding of the album is
    // written too, so a short album does not shorten the line.
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 170u) << line;
    // Keys compare as upper-cased bytes: space and digits before A, '[' after Z.
    std::vector<std::string> names;
    // Searching backwards from column 59 drops the padding of the name column but keeps the
    // leading space of " Space", which its place in the order depends on.
    for (const std::string& line : lines)
        names.push_back(line.substr(0, line.find_last_not_of(' ', 59) + 1));
    EXPECT_EQ(names, (std::vector<std::string>{" Space", "1999", "abba song", fifty, "Same", "Same",
                                               "Zoo", "[Bracket"}));
    // Equal names: by album.
    EXPECT_EQ(lines[4].substr(60), "Two" + Spaces(57) + "A" + Spaces(49));
    // This song was stored first, and its artist would sort first too, yet it comes second: album
    // B follows album A, so the artist does not decide between equal names.
    EXPECT_EQ(lines[5].substr(60), "One" + Spaces(57) + "B" + Spaces(49));
    // A name of exactly 50 characters is followed by 10 spaces.
    EXPECT_EQ(lines[3].substr(0, 66), fifty + Spaces(10) + "Artist");
}

TEST_F(ReportLayoutsTest, SongListColumnsAreNameArtistAlbumAsStored) {
    const std::string fifty = "Fifty characters exactly, no more and no fewer!!!!";
    ASSERT_EQ(fifty.size(), 50u);
    SongStoreAll(songs, MakeSong(fifty, "the Band", "blue road"));
    Run(ReportKind::songList);
    EXPECT_EQ(writer.text,
              fifty + Spaces(10) + "the Band" + Spaces(52) + "blue road" + Spaces(41) + "\r\n");
}

TEST_F(ReportLayoutsTest, AlbumListHasOneLineOfAHundredAndTwentyByNameThenArtist) {
    // The first two names have the same key, so the artist decides: Alpha comes before Zeta
    // although it is stored later, and each line keeps its own spelling of the name.
    AlbumStoreAll(albums, Album("Blue Road", "Zeta"));
    AlbumStoreAll(albums, Album("blue road", "Alpha"));
    AlbumStoreAll(albums, Album("4 Seasons", "Vivaldi"));
    const ReportOutcome outcome = Run(ReportKind::albumList);
    EXPECT_EQ(outcome.records, 3);
    EXPECT_EQ(writer.text, "4 Seasons" + Spaces(51) + "Vivaldi" + Spaces(53) + "\r\n" +
                               "blue road" + Spaces(51) + "Alpha" + Spaces(55) + "\r\n" +
                               "Blue Road" + Spaces(51) + "Zeta" + Spaces(56) + "\r\n");
    // One count of 1 arrives per album line; the detail layout instead reports a whole block in
    // one count.
    EXPECT_EQ(writer.counted, (std::vector<int>{1, 1, 1}));
}

TEST_F(ReportLayoutsTest, EmptyTablesWriteNothing) {
    for (ReportKind kind : {ReportKind::songList, ReportKind::albumList, ReportKind::albumDetail}) {
        const ReportOutcome outcome = Run(kind);
        EXPECT_EQ(outcome.end, ReportEnd::noRecord);
        EXPECT_EQ(writer.text, "");
    }
    // Names below "A" are records like any other.
    SongStoreAll(songs, MakeSong("1999", "Prince", "1999"));
    SongStoreAll(songs, MakeSong("7 Days", "Craig", "Born"));
    EXPECT_EQ(Run(ReportKind::songList).records, 2);
}

TEST_F(ReportLayoutsTest, AlbumDetailBlockOnTheScreen) {
    AlbumStoreAll(albums, Album("Blue Road", "The Owls", "9/26/69"));
    SongStoreAll(songs, MakeSong("Morning", "The Owls", "Blue Road"));
    SongStoreAll(songs, MakeSong("Evening", "The Owls", "blue road   "));  // same index-3 key
    // The album name is just the beginning of this one, so the song must stay out: the match is on
    // the whole key, not on a prefix.
    SongStoreAll(songs, MakeSong("Other", "X", "Blue Roads"));
    const ReportOutcome outcome = Run(ReportKind::albumDetail, true);
    EXPECT_EQ(outcome.end, ReportEnd::complete);
    // Morning stands before Evening, as they were stored and not as their names sort. With no
    // comments to show, blank lines follow the songs, and a rule of 30 '=' closes the block on the
    // screen.
    EXPECT_EQ(CrLfLines(writer.text),
              (std::vector<std::string>{"Album Name: Blue Road", "    Artist: The Owls", "",
                                        "   Released: 9/26/69", "", "Songs on album", "", "Morning",
                                        "Evening", "", "", "", "", std::string(30, '='), ""}));
    // The count is a figure of its own, not the number of CR LF lines: 7 and 2 match the lines up
    // to the last song, but 6 lines follow in the text where 9 are counted.
    EXPECT_EQ(writer.counted, (std::vector<int>{7 + 2 + 9}));
}

TEST_F(ReportLayoutsTest, AlbumDetailWithoutDateAndWithOneCommentInAFile) {
    // One comment with text, here the second, is enough for the heading to appear. With all three
    // empty, as in the album Loud, the heading is left out.
    AlbumStoreAll(albums, Album("Quiet", "Nobody", "", "", "Only the second", ""));
    AlbumStoreAll(albums, Album("Loud", "Somebody"));
    Run(ReportKind::albumDetail, false);
    // Without a date just the Released line goes; the blank lines on both sides of it stay. In a
    // file the block has no '=' rule and ends with a line holding a single LF, which CrLfLines
    // keeps because it splits at CR LF pairs.
    EXPECT_EQ(CrLfLines(writer.text), (std::vector<std::string>{"Album Name: Loud",
                                                                "    Artist: Somebody",
                                                                "",
                                                                "",
                                                                "Songs on album",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "\n",  // no songs, no comments
                                                                "Album Name: Quiet",
                                                                "    Artist: Nobody",
                                                                "",
                                                                "",
                                                                "Songs on album",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "Comments:",
                                                                "",
                                                                "",
                                                                "Only the second",
                                                                "",
                                                                "\n"}));
}

TEST_F(ReportLayoutsTest, AFailedRecordReadStopsTheReportAndNamesTheTable) {
    for (const SongRecord& s :
         {MakeSong("A", "a", "x"), MakeSong("B", "b", "x"), MakeSong("C", "c", "x")})
        SongStoreAll(songs, s);
    Run(ReportKind::songList);  // the index page is in the cache from now on
    FaultInjector faults;
    // With the index page cached, the first read fetches song A and the second, for song B, fails.
    faults.FailFrom(FileCall::read, 2, EIO);
    const ReportOutcome outcome = Run(ReportKind::songList);
    EXPECT_TRUE(faults.Fired());
    EXPECT_EQ(outcome.end, ReportEnd::readFailed);
    EXPECT_EQ(outcome.table, ReportTable::songs);
    EXPECT_NE(outcome.code, 0);
    EXPECT_EQ(CrLfLines(writer.text).size(), 1u) << "the first song, and no repeat of it";
}

TEST_F(ReportLayoutsTest, AFailedSongReadInTheDetailNamesTheSongTable) {
    AlbumStoreAll(albums, Album("Album", "Artist"));
    SongStoreAll(songs, MakeSong("Song", "Artist", "Album"));
    // This run fills the cache, as in the song list above, so that the reads counted below are
    // those of the album and its song.
    Run(ReportKind::albumDetail);
    FaultInjector faults;
    faults.FailFrom(FileCall::read, 2, EIO);  // the album is read, its song is not
    const ReportOutcome outcome = Run(ReportKind::albumDetail);
    EXPECT_EQ(outcome.end, ReportEnd::readFailed);
    // The report walks the albums, but the outcome names the table whose read failed, not the one
    // being walked.
    EXPECT_EQ(outcome.table, ReportTable::songs);
}

TEST_F(ReportLayoutsTest, ARefusedLineStopsTheReport) {
    for (const AlbumRecord& a : {Album("A", "a"), Album("B", "b"), Album("C", "c")})
        AlbumStoreAll(albums, a);
    writer = TextWriter{};
    // Two lines pass and the third is refused. ReportWrite is called directly below because Run
    // would put this back to -1.
    writer.refuseAfter = 2;
    const ReportOutcome outcome = ReportWrite(ReportKind::albumList, Tables(), writer, false);
    EXPECT_EQ(outcome.end, ReportEnd::outputFailed);
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(writer.lines, 2);
}

}  // namespace
}  // namespace reporttest
