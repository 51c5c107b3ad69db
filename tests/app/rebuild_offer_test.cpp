// The rebuild confirmation at start-up for tables that need their rebuild
// though they look sound or nearly so (a save file beside them, a record
// length that is not the table's, a data file cut short), and the verdict
// of Rebuild Databases when a rebuild fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/app_commands.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/files/file_services.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"

using apptest::AppFixture;
namespace fs = std::filesystem;

namespace {

void BytesWrite(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const std::vector<std::vector<std::string>> kSongs = {{"Yesterday", "Beatles, The", "Help!"},
                                                      {"Help!", "Beatles, The", "Help!"},
                                                      {"Hey Jude", "Beatles, The", "Past Masters"}};
const std::vector<std::vector<std::string>> kAlbums = {{"Help!", "Beatles, The"},
                                                       {"Past Masters", "Beatles, The"}};

}  // namespace

class RebuildOfferTest : public AppFixture {
  protected:
    // Starts the program, expects the rebuild confirmation, answers Yes and
    // expects "Rebuild Successful" and the counts afterwards.
    void RebuildOfferedAndDone(std::int32_t songs, std::int32_t albums) {
        Step([&] {
            EXPECT_TRUE(Shows("Rebuild Song and Album Databases?")) << Screen();
            EXPECT_FALSE(Shows("Databases not found!"));
        });
        RebuildAccept();
        Step([&, songs, albums] {
            EXPECT_EQ(RecordCount(SongTable), songs);
            EXPECT_EQ(RecordCount(AlbumTable), albums);
        });
        Key(keys::F(10));
        AppRun();
        EXPECT_TRUE(app->Started());
        AppDestroy();
        EXPECT_FALSE(FileExists("SONG.SAV"));
        EXPECT_FALSE(FileExists("ALBUM.SAV"));
    }
};

// A rebuild stopped while it made the new table, the old data file kept as
// SONG.SAV: a new table that looks complete and empty, one whose index file
// has no key headers yet, and a data file not even one slot long. Each is
// offered the rebuild, which brings back every song of the save file.
TEST_F(RebuildOfferTest, ASaveFileBesideAHalfMadeTableLeadsToTheRebuild) {
    struct Case {
        const char* what;
        bool headerless;  // SONG.IX: a row of zeros, no key headers
        bool cutShort;    // SONG.DAT: 10 bytes
    } cases[] = {{"a sound-looking empty table", false, false},
                 {"an index without key headers", true, false},
                 {"a data file cut short", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        ConfigWrite();
        TablesCreate(kSongs, kAlbums);
        fs::rename(dir / "SONG.DAT", dir / "SONG.SAV");
        EngineStart(kMinimumHeapPagesFlag + 20000, 0);
        songTableDefinition.Create();  // the empty table, clean
        EngineStop();
        if (c.headerless) BytesWrite(dir / "SONG.IX", std::vector<std::uint8_t>(14092, 0));
        if (c.cutShort) BytesWrite(dir / "SONG.DAT", std::vector<std::uint8_t>(10, 0));
        AppCreate();
        RebuildOfferedAndDone(3, 2);
    }
}

// The record length in a data header, zeroed or wrong but plausible, is not
// trusted: the start offers the rebuild, which takes the length from the
// table's definition and recovers every record.
TEST_F(RebuildOfferTest, ADamagedRecordLengthLeadsToTheRebuildThatRecoversEveryRecord) {
    struct Case {
        const char* file;
        std::uint32_t stored;
    } cases[] = {{"SONG.DAT", 0}, {"SONG.DAT", 158}, {"ALBUM.DAT", 0}, {"ALBUM.DAT", 283}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.stored));
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        ConfigWrite();
        TablesCreate(kSongs, kAlbums);
        std::vector<std::uint8_t> data = FileBytes(c.file);
        for (int i = 0; i < 4; ++i) data[12 + i] = std::uint8_t(c.stored >> (8 * i));
        BytesWrite(dir / c.file, data);
        AppCreate();
        RebuildOfferedAndDone(3, 2);
    }
}

// A data file shorter than its header's slots: the rebuild keeps the
// records that are there.
TEST_F(RebuildOfferTest, ATruncatedDataFileLeadsToTheRebuildThatKeepsTheRest) {
    ConfigWrite();
    TablesCreate(kSongs, kAlbums);
    std::vector<std::uint8_t> data = FileBytes("SONG.DAT");
    data.resize(data.size() - 10);
    BytesWrite(dir / "SONG.DAT", data);
    RebuildOfferedAndDone(2, 2);
}

// A rebuild that fails says so, though both tables open again as they were.
TEST_F(RebuildOfferTest, AFailedRebuildSaysRebuildFailedEvenWhenTheTablesOpen) {
    ConfigWrite();
    TablesCreate(kSongs, kAlbums);
    FileServices services = FileServicesPosix();
    services.renameNoReplace = [](const char*, const char*) {
        errno = EACCES;  // a directory that refuses the rename
        return -1;
    };
    FileServicesScope scope(services);
    MenuChoose(cmRebuild);
    Key(keys::Alt('Y'));
    Step([&] {
        EXPECT_TRUE(Shows("Rebuild Failed!")) << Screen();
        EXPECT_FALSE(Shows("Rebuild Successful"));
        EXPECT_EQ(terminal.Tones().size(), 1u);
    });
    Key(keys::enter);
    Step([&] {
        EXPECT_EQ(RecordCount(SongTable), 3);
        EXPECT_EQ(RecordCount(AlbumTable), 2);
    });
    Key(keys::F(10));
    AppRun();
}
