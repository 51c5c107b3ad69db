// Data and index files: the input is split into a data file and an index
// file (see fuzz_tables.h), and the table is opened with its journal (or,
// when the input's flag is set, without, as the rebuild opens it), each key
// checked and walked both ways, entries looked up, the records the index
// names read, one record and key added and removed again, and the table
// flushed and closed.
//
// Expected: every operation is ok or fails with a code that names the
// trouble (10010, 10060, 10070, 10120, 10121, 10170, 10190, the rollback
// codes); nothing but the table's files is reached, and a failed open leaves
// nothing behind; a table without journal that closes leaves its in-use
// byte clear and no journal. Where the index checker finds a key sound, the walks must
// agree with it: KeyNext gives exactly its number of entries in ascending
// order and ends with 10250, KeyPrev gives them in reverse and ends with
// 10260, KeyFind finds each value at its first entry, and adding and
// removing a key leaves it sound with the same number of entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/index/index_check.h"
#include "engine/index/key_compare.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/fuzz/support/fuzz_scratch.h"
#include "tests/fuzz/support/fuzz_tables.h"

namespace {

// The open also looks for the rebuild's save file, which never exists here.
const std::vector<std::string> tableFiles = {"T.DAT", "T.DIA", "T.IX", "T.SAV"};

struct Entry {
    KeyString value;
    RecordNumber record;
};

bool Before(const Entry& a, const Entry& b, bool duplicates) {
    return CompareKeys(a.value.Counted(), a.record, b.value.Counted(), b.record, duplicates) < 0;
}

std::string Where(int key) {
    return " (key " + std::to_string(key) + ")";
}

// Every entry in KeyNext order, at most `bound` of them; the last status
// tells how the walk ended.
std::vector<Entry> WalkForward(DbTable* table, int key, std::size_t bound, bool& ended) {
    std::vector<Entry> entries;
    ended = false;
    Entry e{KeyString(), 0};
    KeySearch(table, key, e.record, e.value);
    fuzz::ExpectStatus({10210, 10190, 10070}, "KeySearch from the start" + Where(key));
    if (!DbStatus.ok) {
        ended = DbStatus.code == 10210;
        return entries;
    }
    while (entries.size() < bound) {
        entries.push_back(e);
        KeyNext(table, key, e.record, e.value);
        fuzz::ExpectStatus({10250, 10190, 10070}, "KeyNext" + Where(key));
        if (!DbStatus.ok) {
            ended = DbStatus.code == 10250;
            break;
        }
    }
    return entries;
}

// Every entry in KeyPrev order, starting from past the end.
std::vector<Entry> WalkBackward(DbTable* table, int key, std::size_t bound, const Entry& end,
                                bool& ended) {
    std::vector<Entry> entries;
    ended = false;
    table->descriptors[std::size_t(key)].searchPath = SearchPath{};
    Entry e = end;
    for (;;) {
        KeyPrev(table, key, e.record, e.value);
        fuzz::ExpectStatus({10260, 10190, 10070}, "KeyPrev" + Where(key));
        if (!DbStatus.ok) {
            ended = DbStatus.code == 10260;
            break;
        }
        if (entries.size() >= bound) break;
        entries.push_back(e);
    }
    return entries;
}

void ReadRecords(DbTable* table, const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> buffer(4096);
    std::size_t n = 0;
    for (const Entry& e : entries) {
        if (++n > 200) break;
        RecordGet(table, e.record, buffer);
        fuzz::ExpectStatus({10070, 10190}, "RecordGet of " + std::to_string(e.record));
    }
}

bool Same(const Entry& a, const Entry& b) {
    return a.value == b.value && a.record == b.record;
}

// The walks and lookups of a key the checker found sound.
void ExpectWalksAgree(DbTable* table, int key, const IndexCheckReport& report,
                      const std::vector<Entry>& forward, bool forwardEnded,
                      const std::vector<Entry>& backward, bool backwardEnded, bool backwardUsable) {
    const KeyDescriptor& d = table->descriptors[std::size_t(key)];
    fuzz::Expect(forwardEnded && forward.size() == std::size_t(report.entries),
                 "the walk gives " + std::to_string(forward.size()) +
                     " entries of a sound key with " + std::to_string(report.entries) + Where(key));
    for (std::size_t i = 1; i < forward.size(); ++i)
        fuzz::Expect(Before(forward[i - 1], forward[i], d.duplicatesAllowed),
                     "KeyNext goes out of order in a sound key" + Where(key));
    if (backwardUsable) {
        fuzz::Expect(backwardEnded && backward.size() == forward.size(),
                     "KeyPrev gives a different number of entries" + Where(key));
        for (std::size_t i = 0; i < backward.size(); ++i)
            fuzz::Expect(Same(backward[i], forward[forward.size() - 1 - i]),
                         "KeyPrev does not retrace KeyNext" + Where(key));
    }
    for (std::size_t i = 0; i < forward.size() && i < 64; ++i) {
        if (i > 0 && forward[i].value == forward[i - 1].value) continue;
        RecordNumber found = 0;
        KeyFind(table, key, found, forward[i].value);
        fuzz::Expect(DbStatus.ok && found == forward[i].record,
                     "KeyFind misses an entry of a sound key: " + fuzz::StatusText() + Where(key));
    }
}

struct KeyState {
    bool sound = false;
    std::int32_t entries = 0;
};

KeyState KeyExamine(DbTable* table, int key, std::size_t bound) {
    IndexCheckReport report;
    IndexCheck(table, key, report);
    fuzz::ExpectStatus({10070, 10190}, "IndexCheck" + Where(key));
    KeyState state;
    state.sound = DbStatus.ok && report.Sound();
    state.entries = report.entries;

    bool forwardEnded = false, backwardEnded = false;
    std::vector<Entry> forward = WalkForward(table, key, bound, forwardEnded);
    ReadRecords(table, forward);

    const KeyDescriptor& d = table->descriptors[std::size_t(key)];
    Entry end{KeyString(std::string(d.keyLength, '\xFF')), INT32_MAX};
    std::vector<Entry> backward = WalkBackward(table, key, bound, end, backwardEnded);
    // An entry equal to the starting point would be left out of the
    // backward walk; such a key is not compared.
    bool usable = forward.empty() || Before(forward.back(), end, d.duplicatesAllowed);
    if (state.sound)
        ExpectWalksAgree(table, key, report, forward, forwardEnded, backward, backwardEnded,
                         usable);

    KeyString probe(forward.empty() ? std::string("A") : forward.front().value.Text());
    RecordNumber r = 0;
    KeyFind(table, key, r, probe);
    fuzz::ExpectStatus({10200, 10190, 10070}, "KeyFind" + Where(key));
    return state;
}

// Adds a record and a key for it, then takes both away again.
void ChangeAndUndo(DbTable* table, const std::vector<KeyState>& before) {
    std::vector<std::uint8_t> record(4096, 0);
    RecordNumber r = 0;
    RecordAdd(table, r, record);
    fuzz::ExpectStatus({10001, 10070, 10075, 10170, 10180, 10190}, "RecordAdd");
    if (!DbStatus.ok) return;
    // Whether the key went in and came out again.
    bool keyBackAndForth = false;
    if (TableKeyCount(table) > 0) {
        KeyString value("~");
        KeyAdd(table, 1, r, value);
        fuzz::ExpectStatus({10003, 10070, 10075, 10170, 10180, 10190, 10230}, "KeyAdd");
        if (DbStatus.ok) {
            KeyDelete(table, 1, r, value);
            // In a damaged tree the search may miss the entry it has just put in.
            fuzz::ExpectStatus({10004, 10070, 10075, 10170, 10180, 10190, 10220}, "KeyDelete");
            if (before[1].sound)
                fuzz::Expect(DbStatus.ok, "KeyDelete of the entry just added to a sound key: " +
                                              fuzz::StatusText());
            keyBackAndForth = DbStatus.ok;
        }
    }
    RecordDelete(table, r);
    fuzz::ExpectStatus({10002, 10070, 10075, 10170, 10180, 10190}, "RecordDelete");
    if (!keyBackAndForth || !DbStatus.ok || !before[1].sound) return;
    IndexCheckReport report;
    IndexCheck(table, 1, report);
    fuzz::Expect(DbStatus.ok && report.Sound() && report.entries == before[1].entries,
                 "adding and removing an entry spoilt a sound key:\n" + report.Summary());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    fuzz::Expect(DbStatus.ok, "EngineStart: " + fuzz::StatusText());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const fuzz::FilePair files = fuzz::FilePairDecode(input, size);
    fuzz::FileWrite(fuzz::ScratchPath("T.DAT"), files.data);
    fuzz::FileWrite(fuzz::ScratchPath("T.IX"), files.index);
    fuzz::FileRemove(fuzz::ScratchPath("T.DIA"));
    // No walk can give more entries than the index file holds items.
    const std::size_t bound = std::min<std::size_t>(4000, 2 + files.index.size() / 10);
    {
        fuzz::PathWatch watch(fuzz::ScratchDirectory(), tableFiles);
        DbTable* table = nullptr;
        const bool journaled = !files.flag;
        TableOpen(table, fuzz::ScratchPath("T"), journaled);
        fuzz::ExpectStatus({10010, 10060, 10070, 10120, 10121, 10190}, "TableOpen");
        if (!DbStatus.ok) {
            fuzz::Expect(table == nullptr, "a failed TableOpen returned a table");
            fuzz::Expect(OpenTableList().empty(), "a failed TableOpen left a table open");
            fuzz::Expect(!fuzz::FileExists(fuzz::ScratchPath("T.DIA")),
                         "a failed TableOpen left the journal it created");
            return 0;
        }
        std::vector<KeyState> keys(std::size_t(TableKeyCount(table)) + 1);
        for (int k = 1; k <= TableKeyCount(table); ++k)
            keys[std::size_t(k)] = KeyExamine(table, k, bound);
        ChangeAndUndo(table, keys);
        if (!journaled) {
            TableFlush(table);
            fuzz::ExpectStatus({10070, 10075, 10170, 10190}, "TableFlush");
        }
        TableClose(table);
        fuzz::ExpectStatus({10070, 10075, 10160, 10170, 10180, 10190}, "TableClose");
        const bool closed = DbStatus.ok;
        // A failed flush keeps a table without journal open; let it go unwritten.
        if (!closed && !journaled && table != nullptr) TableCloseInternal(table, false);
        fuzz::Expect(table == nullptr && OpenTableList().empty(), "TableClose left the table open");
        if (!journaled) {
            fuzz::Expect(!fuzz::FileExists(fuzz::ScratchPath("T.DIA")),
                         "a table opened without journal has one");
            const auto data = fuzz::FileRead(fuzz::ScratchPath("T.DAT"));
            if (closed)
                fuzz::Expect(data.size() > 20 && data[20] == 0,
                             "a table without journal is closed with its in-use byte set");
        }
    }
    for (const std::string& name : fuzz::DirectoryNames(fuzz::ScratchDirectory()))
        fuzz::Expect(name == "T.DAT" || name == "T.IX" || name == "T.DIA",
                     "the directory holds a file that is not the table's: " + name);
    return 0;
}
