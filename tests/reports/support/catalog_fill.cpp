/*
 * Prepares song and album tables for the report tests and collects what a report writes.
 * CatalogCreate fills both tables in an engine session of its own and closes everything again,
 * while ReportTablesTest keeps an engine running with both tables open, so that a test can store
 * records itself. Both work in the current directory, which the fixture switches to a temporary
 * one. TextWriter gathers a report's lines as CR LF text, and CrLfLines takes such text apart
 * again.
 */
#include "tests/reports/support/catalog_fill.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "catalog/records/table_definitions.h"
#include "engine/engine_start.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"

namespace reporttest {

AlbumRecord Album(const std::string& name, const std::string& artist,
                  const std::string& releaseDate, const std::string& comment1,
                  const std::string& comment2, const std::string& comment3) {
    AlbumRecord r = MakeAlbum(name, artist);
    r.releaseDate.Assign(releaseDate);
    r.comment1.Assign(comment1);
    r.comment2.Assign(comment2);
    r.comment3.Assign(comment3);
    return r;
}

void CatalogCreate(const std::vector<SongRecord>& songs, const std::vector<AlbumRecord>& albums) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    songTableDefinition.Create();
    albumTableDefinition.Create();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    DbTable* table = nullptr;
    TableOpen(table, songTableDefinition.openName, false);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    for (const SongRecord& s : songs) SongStoreAll(table, s);
    TableFlush(table);
    TableClose(table);
    TableOpen(table, albumTableDefinition.openName, false);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    for (const AlbumRecord& a : albums) AlbumStoreAll(table, a);
    TableFlush(table);
    TableClose(table);
    EngineStop();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

std::vector<SongRecord> NumberedSongs(int count) {
    std::vector<SongRecord> songs;
    for (int i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        // Padding to four digits makes the names sort in number order: 7 becomes "Song 0007". The
        // count must stay below 10000, since a fifth digit makes 4 - size wrap around. The
        // remainder spreads the songs over "Album 0" to "Album 6".
        songs.push_back(MakeSong("Song " + std::string(4 - number.size(), '0') + number, "Artist",
                                 "Album " + std::to_string(i % 7)));
    }
    return songs;
}

void ReportTablesTest::SetUp() {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cadenzo-reports-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::current_path(dir);
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    songTableDefinition.Create();
    albumTableDefinition.Create();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(songs, songTableDefinition.openName, false);
    TableOpen(albums, albumTableDefinition.openName, false);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void ReportTablesTest::TearDown() {
    // A table pointer is still null when SetUp stopped early, and TearDown runs even then.
    if (songs) TableClose(songs);
    if (albums) TableClose(albums);
    EngineStop();
    std::filesystem::current_path(previous_);
    // The overload with an error code keeps a failed removal from throwing during the clean-up.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string ReportTablesTest::FileText(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TextWriter::LineWrite(std::string_view line) {
    // With refuseAfter at 2, the first two calls pass and the third returns false, leaving text
    // and lines as they were.
    if (refuseAfter >= 0 && lines >= refuseAfter) return false;
    ++lines;
    text.append(line);
    text.append("\r\n");
    return true;
}

bool TextWriter::LinesCounted(int count) {
    counted.push_back(count);
    return true;
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Two line ends in a row give an empty line, so "a\r\n\r\n" yields "a" and "", while an empty
    // text yields no lines.
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

}  // namespace reporttest
