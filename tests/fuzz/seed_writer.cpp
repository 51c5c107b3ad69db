// Writes the seed corpus of the fuzz targets into a folder (one subfolder
// per target): tables built by the engine, journals captured from real
// operations on the small journal table, CSV files and help files.
//   fuzz_seed_writer tests/fuzz/corpus
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/files/file_services.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/fuzz/support/fuzz_scratch.h"
#include "tests/fuzz/support/fuzz_tables.h"
#include "ui/help_file.h"

namespace {

std::string out;

void Seed(const std::string& target, const std::string& name,
          const std::vector<std::uint8_t>& bytes) {
    ::mkdir((out + "/" + target).c_str(), 0755);
    fuzz::FileWrite(out + "/" + target + "/" + name, bytes);
}

void Seed(const std::string& target, const std::string& name, const std::string& text) {
    Seed(target, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void Check(const std::string& step) {
    fuzz::Expect(DbStatus.ok, step + ": " + fuzz::StatusText());
}

// The engine creates its files under upper-case names.
fuzz::FilePair TableFiles(const std::string& path) {
    return {fuzz::FileRead(path + ".DAT"), fuzz::FileRead(path + ".IX")};
}

// Tables for the table-files target.
void TableSeeds() {
    const std::string dir = fuzz::ScratchDirectory();
    fuzz::Expect(fuzz::SmallTableBuild(dir, "S"), "small table: " + fuzz::StatusText());
    Seed("table_files", "small_two_levels", fuzz::FilePairEncode(TableFiles(dir + "/S")));

    const KeyDescription song[] = {{100, 0}, {50, 1}, {50, 1}};
    TableCreate(dir + "/SONG", 157, 3, song);
    Check("song table");
    Seed("table_files", "song_empty", fuzz::FilePairEncode(TableFiles(dir + "/SONG")));

    // One key, one leaf; and a table without keys.
    const KeyDescription one[] = {{4, 1}};
    TableCreate(dir + "/ONE", 30, 1, one);
    TableCreate(dir + "/NONE", 21, 0, one);
    Check("tables with one key and none");
    DbTable* a = nullptr;
    DbTable* b = nullptr;
    TableOpen(a, dir + "/ONE", false);
    TableOpen(b, dir + "/NONE", false);
    Check("opening them");
    std::vector<std::uint8_t> record(30, 0);
    for (int i = 1; i <= 12; ++i) {
        RecordNumber r = 0;
        record[4] = std::uint8_t('a' + i);
        RecordAdd(a, r, record);
        KeyAdd(a, 1, r, KeyString(i % 3 ? "ab" : "abcd"));
        RecordAdd(b, r, record);
        if (i % 4 == 0) RecordDelete(b, r);
        Check("filling them");
    }
    TableClose(a);
    TableClose(b);
    Seed("table_files", "one_key_leaf", fuzz::FilePairEncode(TableFiles(dir + "/ONE")));
    Seed("table_files", "no_keys", fuzz::FilePairEncode(TableFiles(dir + "/NONE")));
}

// Data files for the rebuild: the small table's; the same with a record
// whose key 1 repeats another's; a save file left by a rebuild that stopped
// after creating the new, still empty table; a data file cut inside slot 1.
void RebuildSeeds() {
    const std::string dir = fuzz::ScratchDirectory();
    fuzz::Expect(fuzz::SmallTableBuild(dir, "B"), "rebuild table: " + fuzz::StatusText());
    const std::size_t length = fuzz::kSmallRecordLength;
    // Forty slots keep a rebuild quick; the header's counts are not read.
    std::vector<std::uint8_t> data = fuzz::FileRead(dir + "/B.DAT");
    data.resize(41 * length);
    Seed("table_rebuild", "small", fuzz::FilePairEncode({data, {}}));
    std::vector<std::uint8_t> twice = data;
    std::copy(data.begin() + length, data.begin() + 2 * length, twice.begin() + 2 * length);
    Seed("table_rebuild", "duplicate", fuzz::FilePairEncode({twice, {}}));
    std::vector<std::uint8_t> empty(data.begin(), data.begin() + length);
    empty[0] = 0xFF;  // free-chain head -1, nothing else taken
    empty[1] = empty[2] = empty[3] = 0xFF;
    std::fill(empty.begin() + 4, empty.begin() + 12, 0);
    Seed("table_rebuild", "continued", fuzz::FilePairEncode({empty, data}));
    Seed("table_rebuild", "cut_short",
         fuzz::FilePairEncode({std::vector<std::uint8_t>(data.begin(), data.begin() + 30), {}}));
}

// Journals: every operation starts from the same small table; the journal is
// taken just before the operation truncates it, as a crash there leaves it.
std::vector<std::uint8_t> captured;

FileServices Capturing() {
    FileServices s = FileServicesPosix();
    FileServices posix = s;
    s.truncate = [posix](int fd, off_t length) {
        if (length == 1) {
            captured.assign(std::size_t(posix.length(fd)), 0);
            posix.pread(fd, captured.data(), captured.size(), 0);
        }
        return posix.truncate(fd, length);
    };
    return s;
}

void JournalSeeds() {
    const std::string dir = fuzz::ScratchDirectory();
    fuzz::Expect(fuzz::SmallTableBuild(dir, "J"), "journal table: " + fuzz::StatusText());
    const fuzz::FilePair pristine = TableFiles(dir + "/J");
    FileServicesScope scope(Capturing());
    std::map<std::string, std::vector<std::uint8_t>> largest;

    // Runs one operation on a fresh copy of the table and keeps its journal
    // when it is the largest of its kind.
    auto run = [&](const std::string& kind, auto operation) {
        fuzz::FileWrite(dir + "/J.DAT", pristine.data);
        fuzz::FileWrite(dir + "/J.IX", pristine.index);
        fuzz::FileRemove(dir + "/J.DIA");
        DbTable* t = nullptr;
        TableOpen(t, dir + "/J", true);
        Check("opening the journal table");
        captured.clear();
        operation(t);
        Check(kind);
        if (captured.size() > largest[kind].size()) largest[kind] = captured;
        TableClose(t);
    };
    std::vector<std::uint8_t> record = fuzz::SmallRecord(999);
    // The free chain is used first; a second add takes a new slot.
    run("record_add_reused", [&](DbTable* t) {
        RecordNumber r = 0;
        RecordAdd(t, r, record);
    });
    run("record_delete", [&](DbTable* t) { RecordDelete(t, 3); });
    for (int i = 0; i < 40; ++i)
        run("key_add", [&](DbTable* t) {
            KeyAdd(t, 1, 200 + i, KeyString("K" + std::to_string(10000 + i * 2203)));
        });
    for (int i = 1; i <= fuzz::kSmallRecords; i += 3) {
        if (i % 5 == 0) continue;
        run("key_delete", [&](DbTable* t) { KeyDelete(t, 1, i, KeyString(fuzz::SmallKey(i, 1))); });
        run("dup_key_delete",
            [&](DbTable* t) { KeyDelete(t, 2, i, KeyString(fuzz::SmallKey(i, 2))); });
    }
    for (const auto& [kind, journal] : largest) {
        std::printf("journal %s: %zu bytes\n", kind.c_str(), journal.size());
        Seed("journal_replay", kind, journal);
    }
    const std::vector<std::uint8_t>& split = largest["key_add"];
    Seed(
        "journal_replay", "cut_short",
        std::vector<std::uint8_t>(split.begin(), split.begin() + std::ptrdiff_t(split.size() / 2)));
    Seed("journal_replay", "empty", std::vector<std::uint8_t>{});
    Seed("journal_replay", "clean", std::vector<std::uint8_t>{0});
    Seed("journal_replay", "tag_zero", std::vector<std::uint8_t>{0, 0, 0, 1, 2, 3});
    // A page entry of one item for key 7, which the table does not have.
    std::vector<std::uint8_t> foreign = {0, 1, 0, 7, 0, 0, 0};
    foreign.resize(1 + 6 + 15 + 8, 0);
    Seed("journal_replay", "foreign_key", foreign);
}

void CsvSeeds() {
    Seed("csv_reader", "songs.csv",
         "name,artist,album\r\nThe Wall,Pink Floyd,The Wall\r\nSo What,Miles Davis,Kind of "
         "Blue\r\n");
    Seed("csv_reader", "albums.csv",
         "name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
         "Kind of Blue,Miles Davis,Columbia,08/17/59,Jazz,CD;LP,first,,\n"
         "Blue Train,John Coltrane,Blue Note,1957,Jazz,45;EP;DAT;Cassette,,,\n");
    Seed("csv_reader", "quoted.csv",
         "\xEF\xBB\xBFname,artist,album\n\"A, B\",\"Say \"\"Hi\"\"\",\"two\nlines\"\n"
         "Caf\xC3\xA9,\xC3\x89t\xC3\xA9,\"\"\n");
    Seed("csv_reader", "bad_quote.csv", "name,artist,album\nab\"c,d,e\n\"open,x,y\n");
}

void HelpSeeds() {
    ui::HelpTopic first{"Cadenzo",
                        {{false, "Press F2 to enter a song, or see Songs."}, {true, "  F3  Find"}},
                        {{0, 34, 5, 2}}};
    ui::HelpTopic second{"Songs", {{false, ""}, {false, "Back to Cadenzo."}}, {{1, 8, 7, 1}}};
    std::string image = ui::HelpFileImage({{{1, 9}, first}, {{2}, second}});
    Seed("help_file", "two_topics", image);
    Seed("help_file", "no_topics", ui::HelpFileImage({}));
    Seed("help_file", "header_only", image.substr(0, ui::HelpHeaderSize));
}

// Configuration files: the 189-byte layout with dot-matrix and with laser
// codes (50-row screen), one cut short, one naming a palette of 63 entries,
// and one whose counted codes claim more characters than they can hold.
void ConfigSeeds() {
    auto counted = [](std::vector<std::uint8_t>& out, const std::string& text, std::size_t cap) {
        out.push_back(std::uint8_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(), cap - text.size(), 0);
    };
    auto file = [&](const std::vector<std::string>& codes, std::uint16_t reserved,
                    std::uint16_t mode) {
        std::vector<std::uint8_t> out = {135};
        for (int i = 0; i < 135; ++i) out.push_back(std::uint8_t(i * 5 + 0x17));
        out.push_back(std::uint8_t(reserved));
        out.push_back(std::uint8_t(reserved >> 8));
        for (int i = 0; i < 4; ++i) counted(out, codes[std::size_t(i)], 10);
        counted(out, codes[4], 4);
        out.push_back(std::uint8_t(mode));
        out.push_back(std::uint8_t(mode >> 8));
        return out;
    };
    const auto dotMatrix = file({"", "E", "g", "@", "LPT1"}, 0, 0x0003);
    Seed("config_file", "dot_matrix", dotMatrix);
    Seed("config_file", "laser_50_rows",
         file({"&l1O", "(s3B", "(s16.66H", "E", "COM2"}, 0x1234, 0x0103));
    Seed("config_file", "short",
         std::vector<std::uint8_t>(dotMatrix.begin(), dotMatrix.begin() + 100));
    auto wrong = dotMatrix;
    wrong[0] = 63;
    Seed("config_file", "wrong_palette_length", wrong);
    auto overlong = file({"xxxxxxxxxx", "yyyyyyyyyy", "", "", "LPT1"}, 0, 0xFFFF);
    overlong[136 + 2] = 255;
    overlong[136 + 13] = 11;
    overlong[136 + 46] = 9;
    Seed("config_file", "lengths_too_long", overlong);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer CORPUS_DIR\n");
        return 2;
    }
    out = argv[1];
    ::mkdir(out.c_str(), 0755);
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    Check("EngineStart");
    TableSeeds();
    RebuildSeeds();
    JournalSeeds();
    CsvSeeds();
    HelpSeeds();
    ConfigSeeds();
    EngineStop();
    return 0;
}
