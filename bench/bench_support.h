// What the benchmarks share: a scratch directory on disk, the engine started
// with a chosen cache, the catalogue's two workloads (songs and albums with
// the program's own records and keys), the SQLite side of the same work, and
// the turn-taking runner that compares them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/sync_count.h"
#include "engine/index/key_string.h"
#include "engine/tables/db_table.h"

namespace bench {

// True when CADENZO_BENCH_FULL=1: the full sizes instead of short runs.
bool FullRun();
// The size to use: `full` in a full run, else `quick`.
int Size(int quick, int full);

// A fresh directory on disk (under CADENZO_BENCH_DIR, else TMPDIR, else
// /var/tmp), removed with its contents.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The cache the engine is started with: 8 heap pages (the program without
// an expanded-memory manager), 300 heap pages, 300 pages in the store (the
// program with a manager, its default), or a heap cache sized to the tables
// as cadenzo-tool takes it.
enum class CacheKind { heap8, heap300, store300, sized };
const char* CacheName(CacheKind kind);
// A short name for tables of figures.
const char* CacheShortName(CacheKind kind);
// Starts the engine with that cache; false when it cannot (no store). The
// sized cache holds every index page of `records` records with `keys` keys.
bool EngineStartWith(CacheKind kind, std::int64_t records = 0, int keys = 3);
void EngineStopAll();
// Bytes of heap the sized cache takes for that many records and keys.
std::int64_t SizedCacheBytes(std::int64_t records, int keys);

// Counts syncs (fsync and fdatasync system calls) while it lives.
class CommitCounter {
  public:
    std::int64_t Count() const { return counter_.Since().all; }

  private:
    SyncCounter counter_;
};

// The two catalogue tables.
enum class TableKind { songs, albums };
const char* TableName(TableKind kind);
int KeyCount(TableKind kind);

// Row i of a table: the program's record (status 0) and its key texts as the
// catalogue builds them (songs: name with album, unique, 100 characters;
// artist and album, 50 with duplicates; albums: name with artist, unique;
// artist). Songs have 500 artists and 2000 albums, albums 500 artists.
struct Row {
    std::vector<std::uint8_t> record;
    std::vector<KeyString> keys;
};
Row MakeRow(TableKind kind, int i);
// The text of a search that lands on row i's first key: its key without
// the trailing spaces, which sorts just before the stored key.
std::string ProbeText(TableKind kind, int i);

// The engine's table, created and opened (journaled or not).
DbTable* TableCreateFor(TableKind kind, const std::string& dir, bool journaled);
DbTable* TableOpenFor(TableKind kind, const std::string& dir, bool journaled);
// RecordAdd and a KeyAdd for every key. False on failure.
bool RowStore(DbTable* table, const Row& row);
// A song row stored as the program stores a song: the catalogue's SongStore,
// one journaled unit on a journaled table.
bool SongSave(DbTable* table, const Row& row);

// The SQLite side: a table with the same rows (the record as a blob, the key
// texts as columns) and the same indexes (unique on the first key).
// journal_mode=DELETE; synchronous=FULL, the durability the engine's journal
// gives. The cache is SQLite's default unless `cacheBytes` is given.
class SqliteTable {
  public:
    SqliteTable(const std::string& path, TableKind kind, std::int64_t cacheBytes = 0);
    ~SqliteTable();
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;
    void Begin();
    void Commit();
    void Insert(const Row& row);
    sqlite3* db() const { return db_; }
    // Runs a statement without results; aborts on failure.
    void Exec(const char* sql);
    // A prepared statement; aborts on failure.
    sqlite3_stmt* Prepare(const char* sql);

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    int keys_ = 0;
};

// The song workload under its older names.
struct Song {
    std::vector<std::uint8_t> record;
    KeyString name;    // key 1, unique
    KeyString artist;  // key 2
    KeyString album;   // key 3
};
Song MakeSong(int i);
DbTable* SongTableCreate(const std::string& dir, bool journaled);
bool SongStore(DbTable* table, const Song& song);
class SqliteSongs : public SqliteTable {
  public:
    SqliteSongs(const std::string& path, bool synchronousFull);
    void Insert(const Song& song);
};

// Turn-taking comparisons. Each side has a name and a run that does its
// untimed preparation, then its timed work, and returns the seconds of the
// timed part. Rounds run every side once, in the order given and in the
// opposite order every other round, so that a change in the machine's speed
// during the run falls on all of them and no side always follows the same.
struct Side {
    std::string name;
    std::function<double()> run;
};
// times[side][round].
std::vector<std::vector<double>> Turns(const std::vector<Side>& sides, int rounds);

// The median of a set of figures and its range.
struct Spread {
    double median = 0, low = 0, high = 0;
};
Spread SpreadOf(std::vector<double> values);
// Round by round ratios a / b.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);

// Prints "  what: a / b  median M (range L to H), medians a s and b s".
void RatioLine(const std::string& what, const std::vector<double>& a, const std::vector<double>& b);

// The machine: processor, cores, kernel and the disk under `dir`.
std::string MachineDescription(const std::string& dir);

}  // namespace bench
