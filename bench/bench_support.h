// What the benchmarks share: a scratch directory on disk, the engine started
// with a chosen cache, a count of the engine's commits, the song workload
// (records of 157 bytes with a unique key of 100 characters and two keys of
// 50 with duplicates), and the SQLite side of the same work.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/file_services.h"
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

// The cache the engine is started with.
enum class CacheKind { heap8, heap300, store300 };
const char* CacheName(CacheKind kind);
// Starts the engine with that cache; false when it cannot (no store).
bool EngineStartWith(CacheKind kind);
void EngineStopAll();

// Counts the engine's commits (fsync and fdatasync) while it lives.
class CommitCounter {
  public:
    CommitCounter();
    std::int64_t Count() const;

  private:
    std::shared_ptr<std::int64_t> count_;
    std::unique_ptr<FileServicesScope> scope_;
};

// Song i of the workload: a record of 157 bytes and its three keys.
struct Song {
    std::vector<std::uint8_t> record;
    KeyString name;    // 100 characters, unique
    KeyString artist;  // 50 characters, 1 of 500
    KeyString album;   // 50 characters, 1 of 2000
};
Song MakeSong(int i);

// The song table of the engine: created and opened (journaled or not).
DbTable* SongTableCreate(const std::string& dir, bool journaled);
// Stores one song: RecordAdd and the three KeyAdds. False on failure.
bool SongStore(DbTable* table, const Song& song);

// The SQLite side: a database with the same rows and three indexes.
class SqliteSongs {
  public:
    SqliteSongs(const std::string& path, bool synchronousFull);
    ~SqliteSongs();
    void Begin();
    void Commit();
    void Insert(const Song& song);
    sqlite3* db() const { return db_; }
    // Runs a statement without results; aborts on failure.
    void Exec(const char* sql);

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace bench
