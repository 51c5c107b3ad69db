// Fuzz target: a song table's files as they might be found on disk, opened
// as the program opens them (an unfinished journal is replayed), checked as
// cadenzo-tool check checks them, and walked in key order. Input: the data
// file's length (32-bit LE) and bytes, the index file's length and bytes,
// and the rest as the journal (none when empty). No crash, no hang, and no
// file touched but the table's own three.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "catalog/records/table_definitions.h"
#include "engine/engine_start.h"
#include "engine/files/file_services.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"
#include "tools/cadenzo_tool/record_words.h"
#include "tools/cadenzo_tool/table_check.h"

namespace {

std::string& Directory() {
    static std::string dir;
    return dir;
}

// Only the table's own files, in the fuzz directory, may be reached.
bool Allowed(const char* path) {
    std::string p(path);
    const std::string& dir = Directory();
    if (p.compare(0, dir.size() + 1, dir + "/") != 0) return p == dir;
    std::string name = p.substr(dir.size() + 1);
    for (const char* own : {"SONG.DAT", "SONG.IX", "SONG.DIA"})
        if (strcasecmp(name.c_str(), own) == 0) return true;
    return false;
}

FileServices Guarded() {
    FileServices s = FileServicesPosix();
    FileServices inner = s;
    s.open = [inner](const char* path, int flags, mode_t mode) {
        if (!Allowed(path)) std::abort();
        return inner.open(path, flags, mode);
    };
    s.unlink = [inner](const char* path) {
        if (!Allowed(path)) std::abort();
        return inner.unlink(path);
    };
    s.renameNoReplace = [inner](const char* from, const char* to) {
        if (!Allowed(from) || !Allowed(to)) std::abort();
        return inner.renameNoReplace(from, to);
    };
    s.stat = [inner](const char* path, struct stat* info) {
        if (!Allowed(path)) std::abort();
        return inner.stat(path, info);
    };
    return s;
}

void Put(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(Directory() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::uint32_t Length(const std::uint8_t*& data, std::size_t& size) {
    if (size < 4) {
        size = 0;
        return 0;
    }
    std::uint32_t n = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    data += 4;
    size -= 4;
    return n > size ? std::uint32_t(size) : n;
}

bool Setup() {
    char templ[] = "/tmp/cadenzo-fuzz-XXXXXX";
    if (mkdtemp(templ) == nullptr) std::abort();
    Directory() = templ;
    heap::BudgetReset();
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    return DbStatus.ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = Setup();
    if (!ready) std::abort();
    const std::string& dir = Directory();
    for (const char* own : {"SONG.DAT", "SONG.IX", "SONG.DIA"}) unlink((dir + "/" + own).c_str());
    std::uint32_t n = Length(data, size);
    Put("SONG.DAT", data, n);
    data += n;
    size -= n;
    n = Length(data, size);
    Put("SONG.IX", data, n);
    data += n;
    size -= n;
    if (size > 0) Put("SONG.DIA", data, size);

    {
        FileServicesScope guard(Guarded());
        DbTable* table = nullptr;
        TableOpen(table, dir + "/Song", true);
        if (DbStatus.ok) {
            TableCheck(table, songTableDefinition, SongWords);
            // A walk of key 1 ends: at most as many steps as the header's count.
            RecordNumber r = 0;
            KeyString value;
            KeySearch(table, 1, r, value);
            std::int64_t limit =
                std::int64_t(table->descriptors.size() > 1 ? table->descriptors[1].entryCount : 0) +
                1;
            if (limit > 20000) limit = 20000;
            for (std::int64_t steps = 0; DbStatus.ok && steps <= limit; ++steps)
                KeyNext(table, 1, r, value);
            TableClose(table);
        }
    }
    // Nothing but the table's own files was made.
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) std::abort();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!Allowed((dir + "/" + name).c_str())) std::abort();
    }
    closedir(d);
    return 0;
}
