// Counts the syncs the process asks of the kernel, from the system calls
// themselves: this file defines fsync and fdatasync in the benchmark program,
// in front of the C library's, so that every call reaches the count first,
// the engine's through its file layer and SQLite's from inside its shared
// library alike (the program's definitions come first in symbol lookup).
// Each call is passed on to the C library. Syncs of a directory are counted
// apart as well, since SQLite makes one per transaction.
#pragma once

#include <cstdint>

namespace bench {

struct SyncCounts {
    std::int64_t all = 0;          // fsync and fdatasync calls
    std::int64_t directories = 0;  // of them, on a directory
};

SyncCounts SyncCountsNow();

// Syncs from its construction on.
class SyncCounter {
  public:
    SyncCounter() : start_(SyncCountsNow()) {}
    SyncCounts Since() const {
        const SyncCounts now = SyncCountsNow();
        return {now.all - start_.all, now.directories - start_.directories};
    }

  private:
    SyncCounts start_;
};

}  // namespace bench
