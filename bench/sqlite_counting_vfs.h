// A SQLite VFS that passes every call to the default VFS and counts the
// commits (xSync calls) of the files it opens, so that the benchmarks can
// report SQLite's commits per operation beside the engine's.
#pragma once

#include <cstdint>

// Registers the VFS "counting" (once) and makes it the default.
void SqliteCountingVfsInstall();
// xSync calls since the start.
std::int64_t SqliteSyncCount();
