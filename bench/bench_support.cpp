// See bench_support.h.
#include "bench/bench_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/sqlite_counting_vfs.h"
#include "engine/ems/ems_store.h"
#include "engine/engine_start.h"
#include "engine/index/key_ops.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"

namespace bench {

bool FullRun() {
    const char* v = getenv("CADENZO_BENCH_FULL");
    return v && std::strcmp(v, "1") == 0;
}

int Size(int quick, int full) {
    return FullRun() ? full : quick;
}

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
    }
    return "?";
}

bool EngineStartWith(CacheKind kind) {
    heap::BudgetReset();
    switch (kind) {
        case CacheKind::heap8:
            EngineStart(kMinimumHeapPagesFlag + 20000, 0);
            break;
        case CacheKind::heap300:
            // A heap budget that holds exactly 300 pages above the reserve.
            heap::BudgetSet(300 * (6776 + 32) + 20000 + 6776 + 32 - 1);
            EngineStart(20000, 0);
            break;
        case CacheKind::store300:
            EmsStoreStart();
            if (!EmsStoreAvailable()) return false;
            EngineStart(kMinimumHeapPagesFlag + 20000, 300);
            if (DbStatus.ok && PageCacheExpandedCount() == 0) {
                EngineStop();
                return false;
            }
            break;
    }
    if (!DbStatus.ok) {
        std::fprintf(stderr, "EngineStart failed: %u\n", DbStatus.code);
        return false;
    }
    return true;
}

void EngineStopAll() {
    EngineStop();
    heap::BudgetReset();
}

CommitCounter::CommitCounter() : count_(std::make_shared<std::int64_t>(0)) {
    FileServices s = FileServicesActive();
    auto count = count_;
    auto fsync = s.fsync;
    auto fdatasync = s.fdatasync;
    s.fsync = [count, fsync](int fd) {
        ++*count;
        return fsync(fd);
    };
    s.fdatasync = [count, fdatasync](int fd) {
        ++*count;
        return fdatasync(fd);
    };
    scope_ = std::make_unique<FileServicesScope>(std::move(s));
}

std::int64_t CommitCounter::Count() const {
    return *count_;
}

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

const char* const kWords[] = {"LOVE",  "NIGHT",  "BLUE", "RIVER", "HEART", "DANCE",
                              "RAIN",  "GOLDEN", "ROAD", "DREAM", "FIRE",  "MOON",
                              "STONE", "SUMMER", "WILD", "SILVER"};

std::string Words(std::uint64_t h, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[(h >> (4 * i)) & 15];
    }
    return s;
}

std::string FixWidth(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

}  // namespace

Song MakeSong(int i) {
    const std::uint64_t h = Mix(std::uint64_t(i) + 1);
    Song song;
    const std::string name =
        Words(h, 3) + " " + std::to_string(h % 1000003) + "-" + std::to_string(i);
    const std::string artist =
        "ARTIST " + Words(h >> 12, 2) + " " + std::to_string((h >> 20) % 500);
    const std::string album = "ALBUM " + Words(h >> 28, 2) + " " + std::to_string((h >> 36) % 2000);
    song.name.Assign(FixWidth(name, 100));
    song.artist.Assign(FixWidth(artist, 50));
    song.album.Assign(FixWidth(album, 50));
    song.record.assign(157, 0);  // status 0, then the fields
    std::memcpy(song.record.data() + 4, name.data(), std::min<size_t>(name.size(), 60));
    std::memcpy(song.record.data() + 64, artist.data(), std::min<size_t>(artist.size(), 40));
    std::memcpy(song.record.data() + 104, album.data(), std::min<size_t>(album.size(), 40));
    return song;
}

DbTable* SongTableCreate(const std::string& dir, bool journaled) {
    const KeyDescription keys[] = {{100, 0}, {50, 1}, {50, 1}};
    TableCreate(dir + "/Song", 157, 3, keys);
    if (!DbStatus.ok) return nullptr;
    DbTable* t = nullptr;
    TableOpen(t, dir + "/Song", journaled);
    return DbStatus.ok ? t : nullptr;
}

bool SongStore(DbTable* table, const Song& song) {
    RecordNumber n = 0;
    RecordAdd(table, n, song.record);
    if (!DbStatus.ok) return false;
    KeyAdd(table, 1, n, song.name);
    if (!DbStatus.ok) return false;
    KeyAdd(table, 2, n, song.artist);
    if (!DbStatus.ok) return false;
    KeyAdd(table, 3, n, song.album);
    return DbStatus.ok;
}

SqliteSongs::SqliteSongs(const std::string& path, bool synchronousFull) {
    SqliteCountingVfsInstall();
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open: %s\n", sqlite3_errmsg(db_));
        std::abort();
    }
    Exec("PRAGMA journal_mode=DELETE");
    Exec(synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    Exec("CREATE TABLE IF NOT EXISTS song(rec BLOB, name TEXT, artist TEXT, album TEXT)");
    Exec("CREATE UNIQUE INDEX IF NOT EXISTS song_name ON song(name)");
    Exec("CREATE INDEX IF NOT EXISTS song_artist ON song(artist)");
    Exec("CREATE INDEX IF NOT EXISTS song_album ON song(album)");
    sqlite3_prepare_v2(db_, "INSERT INTO song VALUES(?1, ?2, ?3, ?4)", -1, &insert_, nullptr);
}

SqliteSongs::~SqliteSongs() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void SqliteSongs::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::abort();
    }
}

void SqliteSongs::Begin() {
    Exec("BEGIN");
}
void SqliteSongs::Commit() {
    Exec("COMMIT");
}

void SqliteSongs::Insert(const Song& song) {
    sqlite3_bind_blob(insert_, 1, song.record.data(), int(song.record.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 2, reinterpret_cast<const char*>(song.name.bytes + 1),
                      song.name.Length(), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 3, reinterpret_cast<const char*>(song.artist.bytes + 1),
                      song.artist.Length(), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 4, reinterpret_cast<const char*>(song.album.bytes + 1),
                      song.album.Length(), SQLITE_STATIC);
    if (sqlite3_step(insert_) != SQLITE_DONE) {
        std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db_));
        std::abort();
    }
    sqlite3_reset(insert_);
}

}  // namespace bench
