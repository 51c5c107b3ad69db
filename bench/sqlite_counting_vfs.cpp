// The counting VFS: a thin layer over the default VFS. Each file it opens is
// the default VFS's file object preceded by our own method table, whose every
// entry forwards to the real one; xSync also counts.
#include "bench/sqlite_counting_vfs.h"

#include <sqlite3.h>

#include <atomic>

namespace {

std::atomic<std::int64_t> syncs{0};
sqlite3_vfs* root = nullptr;
sqlite3_vfs counting{};

struct CountingFile {
    sqlite3_file base;   // our methods
    sqlite3_file* real;  // the default VFS's file, right behind this header
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f)->real;
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return Real(f)->pMethods->xRead(Real(f), b, n, o);
}
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    ++syncs;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int l) {
    return Real(f)->pMethods->xLock(Real(f), l);
}
int Unlock(sqlite3_file* f, int l) {
    return Real(f)->pMethods->xUnlock(Real(f), l);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

const sqlite3_io_methods methods = {
    1,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    CountingFile* cf = reinterpret_cast<CountingFile*>(file);
    cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
    cf->base.pMethods = nullptr;
    const int rc = root->xOpen(root, name, cf->real, flags, outFlags);
    if (cf->real->pMethods) cf->base.pMethods = &methods;
    return rc;
}

}  // namespace

void SqliteCountingVfsInstall() {
    if (root) return;
    root = sqlite3_vfs_find(nullptr);
    counting = *root;
    counting.iVersion = 1;  // no system-call overrides through this layer
    counting.zName = "counting";
    counting.szOsFile = int(sizeof(CountingFile)) + root->szOsFile;
    counting.pNext = nullptr;
    counting.xOpen = Open;
    // Everything else (delete, access, full path, randomness, time) is the
    // default VFS's own; they receive the root VFS as their first argument.
    counting.xDelete = [](sqlite3_vfs*, const char* n, int d) { return root->xDelete(root, n, d); };
    counting.xAccess = [](sqlite3_vfs*, const char* n, int f, int* o) {
        return root->xAccess(root, n, f, o);
    };
    counting.xFullPathname = [](sqlite3_vfs*, const char* n, int sz, char* out) {
        return root->xFullPathname(root, n, sz, out);
    };
    sqlite3_vfs_register(&counting, 1);
}

std::int64_t SqliteSyncCount() {
    return syncs.load();
}
