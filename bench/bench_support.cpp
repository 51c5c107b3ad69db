// See bench_support.h.
#include "bench/bench_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/catalog_records.h"
#include "catalog/records/table_definitions.h"
#include "engine/ems/ems_store.h"
#include "engine/engine_start.h"
#include "engine/index/key_ops.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"

namespace bench {

// Only the exact value "1" counts as a full run; unset, empty or "true" all give the quick one.
bool FullRun() {
    const char* v = getenv("CADENZO_BENCH_FULL");
    return v && std::strcmp(v, "1") == 0;
}

int Size(int quick, int full) {
    return FullRun() ? full : quick;
}

// mkdtemp writes the unique name over the X's in place, so the string needs a writable buffer and
// afterwards holds the path to keep.
ScratchDir::ScratchDir() {
    const char* base = getenv("CADENZO_BENCH_DIR");
    if (!base) base = getenv("TMPDIR");
    if (!base) base = "/var/tmp";
    std::string templ = std::string(base) + "/cdzbench-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = templ;
}

// The overload with an error code is used because a destructor must not throw; a failed removal
// goes unreported.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

const char* CacheName(CacheKind kind) {
    switch (kind) {
        case CacheKind::heap8:
            return "heap cache, 8 pages";
        case CacheKind::heap300:
            return "heap cache, 300 pages";
        case CacheKind::store300:
            return "expanded-memory store, 300 pages";
        case CacheKind::sized:
            return "heap cache sized to the tables";
    }
    return "?";
}

const char* CacheShortName(CacheKind kind) {
    switch (kind) {
        case CacheKind::heap8:
            return "heap 8";
        case CacheKind::heap300:
            return "heap 300";
        case CacheKind::store300:
            return "store 300";
        case CacheKind::sized:
            return "sized heap";
    }
    return "?";
}

// The result suits SqliteTable's cacheBytes, giving both sides like memory. With a bound below 8
// pages the floor applies: 8 * 6808 = 54,464 bytes.
std::int64_t SizedCacheBytes(std::int64_t records, int keys) {
    return std::max<std::int64_t>(IndexPagesAtMost(records, keys), 8) * (6776 + 32);
}

// `records` and `keys` matter only for the sized cache. False means that no engine is left for the
// caller to use, either because the store is not to be had or because the start failed.
bool EngineStartWith(CacheKind kind, std::int64_t records, int keys) {
    heap::BudgetReset();
    switch (kind) {
        case CacheKind::heap8:
            EngineStart(kMinimumHeapPagesFlag + 20000, 0);
            break;
        case CacheKind::heap300:
            EngineStart(EngineReserveForHeapPages(300, 20000), 0);
            break;
        case CacheKind::store300:
            // The store has to be started before its availability is asked and before EngineStart
            // is told to take 300 pages from it.
            EmsStoreStart();
            if (!EmsStoreAvailable()) return false;
            EngineStart(kMinimumHeapPagesFlag + 20000, 300);
            // A start can succeed and still get no page from the store. The run would then measure
            // the small heap cache under the store's name, so the engine is stopped again.
            if (DbStatus.ok && PageCacheExpandedCount() == 0) {
                EngineStop();
                return false;
            }
            break;
        case CacheKind::sized:
            // As cadenzo-tool sizes its cache.
            EngineStart(EngineReserveForHeapPages(IndexPagesAtMost(records, keys), 20000), 0);
            break;
    }
    if (!DbStatus.ok) {
        std::fprintf(stderr, "EngineStart failed: %u\n", DbStatus.code);
        return false;
    }
    return true;
}

// The budget is reset only after the engine has stopped, so that the next start does not inherit
// this one's count.
void EngineStopAll() {
    EngineStop();
    heap::BudgetReset();
}

namespace {

// The 64-bit finalizer of MurmurHash3. Each step can be undone (a xor with a shift, a product with
// an odd number modulo 2^64), so different inputs never give the same hash. Zero maps to zero.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Words picks with four bits, so there must be exactly 16 entries.
const char* const kWords[] = {"Love",  "Night",  "Blue", "River", "Heart", "Dance",
                              "Rain",  "Golden", "Road", "Dream", "Fire",  "Moon",
                              "Stone", "Summer", "Wild", "Silver"};

// Word i comes from bits 4i to 4i+3 of h: 0x21 with n = 2 gives index 1, then 2, "Night Blue". n
// must not exceed 16, or the shift would reach the width of h.
std::string Words(std::uint64_t h, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[(h >> (4 * i)) & 15];
    }
    return s;
}

// Bits 12 to 19 choose the words and the bits from 20 up the number, so there are at most 16 * 16
// * 500 = 128,000 names and rows can share an artist.
std::string ArtistName(std::uint64_t h) {
    return "Artist " + Words(h >> 12, 2) + " " + std::to_string((h >> 20) % 500);
}

std::vector<std::uint8_t> Bytes(const auto& encoded) {
    return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

}  // namespace

const char* TableName(TableKind kind) {
    return kind == TableKind::songs ? "songs" : "albums";
}

// Must agree with the number of keys MakeRow builds and with the key columns SqliteTable creates.
int KeyCount(TableKind kind) {
    return kind == TableKind::songs ? 3 : 2;
}

// The row depends on nothing but `kind` and `i`, so every side gets the same data and ProbeText
// can make a stored key again. The two offsets keep the seeds of songs and albums apart: song i
// and album j share one only if i = j + 7,000,000.
Row MakeRow(TableKind kind, int i) {
    const std::uint64_t h = Mix(std::uint64_t(i) + (kind == TableKind::songs ? 1 : 7000001));
    Row row;
    if (kind == TableKind::songs) {
        SongRecord s;
        // The words and the number may repeat; the "-i" at the end keeps the names distinct, as
        // the unique index on key 1 needs.
        s.name.Assign(Words(h, 3) + " " + std::to_string(h % 1000003) + "-" + std::to_string(i));
        s.artist.Assign(ArtistName(h));
        s.album.Assign("Album " + Words(h >> 28, 2) + " " + std::to_string((h >> 36) % 2000));
        row.record = Bytes(s.Encode());
        // Key number k ends up at keys[k - 1], the order RowStore and SqliteTable::Insert count
        // on.
        for (std::uint16_t k = 1; k <= 3; ++k) row.keys.emplace_back(SongKey(s, k));
    } else {
        AlbumRecord a;
        a.albumName.Assign("Album " + Words(h, 2) + " " + std::to_string(h % 1000003) + "-" +
                           std::to_string(i));
        a.artist.Assign(ArtistName(h));
        a.label.Assign("Label " + std::to_string((h >> 40) % 100));
        // Years run from 1960 to 2019.
        a.releaseDate.Assign(std::to_string(1960 + (h >> 48) % 60));
        a.category.Assign(Words(h >> 52, 1));
        a.media = std::uint16_t(1 + (h >> 56) % 63);
        a.comment1.Assign("Recorded live");
        row.record = Bytes(a.Encode());
        for (std::uint16_t k = 1; k <= 2; ++k) row.keys.emplace_back(AlbumKey(a, k));
    }
    return row;
}

// Builds the whole row again to get its key 1, then drops the trailing blanks.
std::string ProbeText(TableKind kind, int i) {
    std::string s = MakeRow(kind, i).keys[0].Text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// DbStatus holds the outcome of the creation only until the next engine call, so it is checked
// before the open. `journaled` concerns the open alone.
DbTable* TableCreateFor(TableKind kind, const std::string& dir, bool journaled) {
    const CatalogTableDefinition& d =
        kind == TableKind::songs ? songTableDefinition : albumTableDefinition;
    TableCreate(dir + "/" + std::string(d.openName), std::int32_t(d.recordLength), d.keyCount,
                d.keys);
    if (!DbStatus.ok) return nullptr;
    return TableOpenFor(kind, dir, journaled);
}

DbTable* TableOpenFor(TableKind kind, const std::string& dir, bool journaled) {
    const CatalogTableDefinition& d =
        kind == TableKind::songs ? songTableDefinition : albumTableDefinition;
    DbTable* t = nullptr;
    TableOpen(t, dir + "/" + std::string(d.openName), journaled);
    return DbStatus.ok ? t : nullptr;
}

// The record goes first because its number n is what every key entry refers to. Key numbers start
// at 1, hence k + 1. The first failure ends the work, with its code still in DbStatus.
bool RowStore(DbTable* table, const Row& row) {
    RecordNumber n = 0;
    RecordAdd(table, n, row.record);
    if (!DbStatus.ok) return false;
    for (size_t k = 0; k < row.keys.size(); ++k) {
        KeyAdd(table, int(k + 1), n, row.keys[k]);
        if (!DbStatus.ok) return false;
    }
    return true;
}

// Takes the catalogue's path: the record is decoded and handed to the three-argument SongStore,
// not the two-argument one below. The row's ready-made keys are not used, and the row must be a
// song.
bool SongSave(DbTable* table, const Row& row) {
    RecordNumber n = 0;
    return SongStore(table, SongRecord::Decode(row.record.data()), n).Done();
}

// Any failure aborts, so a constructed object has an open database and a prepared insert. IF NOT
// EXISTS lets it open a file that an earlier object has filled.
SqliteTable::SqliteTable(const std::string& path, TableKind kind, std::int64_t cacheBytes)
    : keys_(KeyCount(kind)) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open: %s\n", sqlite3_errmsg(db_));
        std::abort();
    }
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    // Zero keeps SQLite's default cache. The division rounds down: 54,464 bytes become 53 KiB.
    if (cacheBytes > 0) {
        // A negative cache size is a number of KiB.
        const std::string pragma = "PRAGMA cache_size=-" + std::to_string(cacheBytes / 1024);
        Exec(pragma.c_str());
    }
    if (kind == TableKind::songs) {
        Exec("CREATE TABLE IF NOT EXISTS song(rec BLOB, k1 TEXT, k2 TEXT, k3 TEXT)");
        Exec("CREATE UNIQUE INDEX IF NOT EXISTS song_k1 ON song(k1)");
        Exec("CREATE INDEX IF NOT EXISTS song_k2 ON song(k2)");
        Exec("CREATE INDEX IF NOT EXISTS song_k3 ON song(k3)");
        // Prepared after the table is created, since SQLite resolves the table's name and columns
        // while preparing.
        insert_ = Prepare("INSERT INTO song VALUES(?1, ?2, ?3, ?4)");
    } else {
        Exec("CREATE TABLE IF NOT EXISTS album(rec BLOB, k1 TEXT, k2 TEXT)");
        Exec("CREATE UNIQUE INDEX IF NOT EXISTS album_k1 ON album(k1)");
        Exec("CREATE INDEX IF NOT EXISTS album_k2 ON album(k2)");
        insert_ = Prepare("INSERT INTO album VALUES(?1, ?2, ?3)");
    }
}

// The statement goes first: sqlite3_close refuses to close a connection that still has one.
SqliteTable::~SqliteTable() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void SqliteTable::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::abort();
    }
}

// The caller owns the statement and has to finalize it.
sqlite3_stmt* SqliteTable::Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
        std::abort();
    }
    return s;
}

// Without an open transaction SQLite commits each Insert on its own, with the syncs that
// synchronous=FULL asks for.
void SqliteTable::Begin() {
    Exec("BEGIN");
}
void SqliteTable::Commit() {
    Exec("COMMIT");
}

// SQLITE_STATIC makes SQLite keep pointers instead of copies, which holds because `row` outlives
// the step. Parameter 1 is the record, so keys[0] goes to ?2; a key's text starts at its second
// byte. A repeated key 1 breaks the unique index and aborts.
void SqliteTable::Insert(const Row& row) {
    sqlite3_bind_blob(insert_, 1, row.record.data(), int(row.record.size()), SQLITE_STATIC);
    for (int k = 0; k < keys_; ++k)
        sqlite3_bind_text(insert_, k + 2, reinterpret_cast<const char*>(row.keys[k].bytes + 1),
                          row.keys[k].Length(), SQLITE_STATIC);
    if (sqlite3_step(insert_) != SQLITE_DONE) {
        std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db_));
        std::abort();
    }
    // A statement that has been stepped takes no new bindings until it is reset.
    sqlite3_reset(insert_);
}

Song MakeSong(int i) {
    Row row = MakeRow(TableKind::songs, i);
    return Song{std::move(row.record), row.keys[0], row.keys[1], row.keys[2]};
}

DbTable* SongTableCreate(const std::string& dir, bool journaled) {
    return TableCreateFor(TableKind::songs, dir, journaled);
}

// The temporary Row copies the record and the keys, and a timed call includes that.
bool SongStore(DbTable* table, const Song& song) {
    return RowStore(table, Row{song.record, {song.name, song.artist, song.album}});
}

// The base constructor has already set FULL and made the tables; OFF applies to what runs
// afterwards.
SqliteSongs::SqliteSongs(const std::string& path, bool synchronousFull)
    : SqliteTable(path, TableKind::songs) {
    if (!synchronousFull) Exec("PRAGMA synchronous=OFF");
}

void SqliteSongs::Insert(const Song& song) {
    SqliteTable::Insert(Row{song.record, {song.name, song.artist, song.album}});
}

// times[s][r] is side s in round r, whatever the order of running, so that Ratios can pair the
// sides by round.
std::vector<std::vector<double>> Turns(const std::vector<Side>& sides, int rounds) {
    std::vector<std::vector<double>> times(sides.size());
    for (int r = 0; r < rounds; ++r)
        // Every other round in the opposite order, so that no side always
        // follows the same one (a disk still writing back, a warm cache).
        for (size_t i = 0; i < sides.size(); ++i) {
            // With three sides the even rounds run 0, 1, 2 and the odd ones 2, 1, 0.
            const size_t s = r % 2 == 0 ? i : sides.size() - 1 - i;
            times[s].push_back(sides[s].run());
        }
    return times;
}

// Sorts its own copy, because the caller's values must stay in round order for Ratios. No values
// give a default Spread; {4, 1, 3, 2} gives the median (2 + 3) / 2 = 2.5.
Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

// Divides within a round, so that a slowdown hitting both sides of that round largely cancels out.
// Surplus values of the longer list are ignored.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    return r;
}

// The median of the ratios need not equal the ratio of the medians printed beside it: {1, 2, 9}
// against {1, 4, 3} has ratios 1, 0.5 and 3, median 1, while the medians are 2 and 3.
void RatioLine(const std::string& what, const std::vector<double>& a,
               const std::vector<double>& b) {
    const Spread r = SpreadOf(Ratios(a, b));
    std::printf("  %-44s median %5.2f  (range %5.2f to %5.2f)   medians %8.4f s / %8.4f s\n",
                what.c_str(), r.median, r.low, r.high, SpreadOf(a).median, SpreadOf(b).median);
    std::fflush(stdout);
}

namespace {

// A file that cannot be read gives an empty string.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// Parts that cannot be found out stay "?", so the line can be printed on any machine this runs on.
std::string MachineDescription(const std::string& dir) {
    std::string cpu = "?";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            // The line reads "model name", a tab, then ": " and the name; + 2 skips the colon and
            // the blank. The first processor stands for all.
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    struct utsname u;
    const std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "?";
    // The block device holding `dir`, and whether it spins.
    std::string disk = "?";
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        // This sysfs entry is a link to the device's directory. File systems without a block
        // device of their own, such as tmpfs, have none, and then only the numbers are reported.
        const std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                                std::to_string(minor(st.st_dev));
        std::error_code ec;
        std::filesystem::path real = std::filesystem::canonical(sys, ec);
        if (!ec) {
            std::filesystem::path device = real;
            // A partition's directory has no queue of its own; that belongs to the disk one level
            // up. For sda1 the flag is read from sda, while the name printed stays sda1.
            if (std::filesystem::exists(real / "partition")) device = real.parent_path();
            const std::string rotational = FirstLine(device.string() + "/queue/rotational");
            disk = "/dev/" + real.filename().string() +
                   (rotational == "0"   ? " (not rotating)"
                    : rotational == "1" ? " (rotating)"
                                        : "");
        } else {
            disk = "device " + std::to_string(major(st.st_dev)) + ":" +
                   std::to_string(minor(st.st_dev));
        }
    }
    return cpu + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores; " + kernel +
           "; files on " + disk + "; SQLite " + sqlite3_libversion();
}

}  // namespace bench
