// The rebuild from a damaged data file: the input is split into a data file
// and a save file left by an earlier rebuild (see fuzz_tables.h; an empty
// second part means no save file), and the small table is rebuilt from them.
//
// Expected: the rebuild succeeds or fails with a code that names the trouble;
// a failure loses no record (the file the records come from is still there,
// unchanged, as data or save file). After a success there is no save file,
// the table opens, both indexes are clean, key 1 holds one entry for each
// distinct value among the records in use of the slots it reads (the rest
// were removed as duplicates, and only then is there a message file), key 2
// holds them all,
// and nothing but the table's files is reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/index/index_check.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_rebuild.h"
#include "tests/fuzz/support/fuzz_scratch.h"
#include "tests/fuzz/support/fuzz_tables.h"

namespace {

const std::vector<std::string> tableFiles = {"R.DAT", "R.DIA", "R.IX", "R.MSG", "R.SAV"};
const KeyDescription smallKeys[] = {{6, 0}, {3, 1}};

// Key 1 is bytes 4 to 9 of the record, key 2 bytes 10 to 12.
std::string KeyOf(const std::uint8_t* record, KeyNumber key) {
    return key == 1 ? std::string(reinterpret_cast<const char*>(record + 4), 6)
                    : std::string(reinterpret_cast<const char*>(record + 10), 3);
}

std::string PathOf(const std::string& name) {
    return fuzz::ScratchPath(name);
}

struct Expected {
    std::int32_t inUse = 0;     // slots read after slot 0 with status 0
    std::int32_t distinct = 0;  // distinct key 1 values among them
};

std::int32_t Le32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// The slots the rebuild reads: those a sound, clean header of this record
// length counts when the file holds at most one more, else every whole slot.
std::size_t SlotsRead(const std::vector<std::uint8_t>& source) {
    const std::size_t length = fuzz::kSmallRecordLength;
    const std::size_t inFile = source.size() / length - 1;
    const std::uint8_t* h = source.data();
    const std::int32_t head = Le32(h), free = Le32(h + 4), highest = Le32(h + 8);
    const bool trusted = Le32(h + 12) == std::int32_t(length) && h[20] == 0 && h[16] <= 5 &&
                         highest >= 0 && free >= 0 && free <= highest &&
                         (head == -1 || (head >= 1 && head <= highest));
    if (trusted && inFile <= std::size_t(highest) + 1)
        return std::min<std::size_t>(inFile, highest);
    return inFile;
}

Expected Count(const std::vector<std::uint8_t>& source) {
    Expected e;
    std::set<std::string> seen;
    const std::size_t length = fuzz::kSmallRecordLength;
    const std::size_t end = (SlotsRead(source) + 1) * length;
    for (std::size_t at = length; at + length <= end; at += length) {
        const std::uint8_t* record = source.data() + at;
        if (record[0] | record[1] | record[2] | record[3]) continue;
        ++e.inUse;
        if (seen.insert(KeyOf(record, 1)).second) ++e.distinct;
    }
    return e;
}

void ExpectRebuiltTable(const Expected& expected) {
    DbTable* table = nullptr;
    TableOpen(table, PathOf("R"), true);
    fuzz::ExpectStatus({}, "opening the rebuilt table");
    const std::int32_t entries[] = {0, expected.distinct, expected.distinct};
    for (int k = 1; k <= 2; ++k) {
        IndexCheckReport report;
        IndexCheck(table, k, report);
        fuzz::Expect(DbStatus.ok && report.Clean(),
                     "a rebuilt index is not clean:\n" + report.Summary());
        fuzz::Expect(report.entries == entries[k], "rebuilt key " + std::to_string(k) + " holds " +
                                                       std::to_string(report.entries) +
                                                       " entries, not " +
                                                       std::to_string(entries[k]));
    }
    fuzz::Expect(table->descriptors[0].highestSlot == expected.inUse,
                 "the rebuilt table does not hold every record in use");
    TableClose(table);
    fuzz::ExpectStatus({}, "closing the rebuilt table");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    fuzz::Expect(DbStatus.ok, "EngineStart: " + fuzz::StatusText());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const fuzz::FilePair files = fuzz::FilePairDecode(input, size);
    for (const std::string& name : tableFiles) fuzz::FileRemove(PathOf(name));
    fuzz::FileWrite(PathOf("R.DAT"), files.data);
    const bool saved = !files.index.empty();
    if (saved) fuzz::FileWrite(PathOf("R.SAV"), files.index);
    const std::vector<std::uint8_t>& source = saved ? files.index : files.data;
    {
        fuzz::PathWatch watch(fuzz::ScratchDirectory(), tableFiles);
        TableRebuild(PathOf("R"), fuzz::kSmallRecordLength, 2, smallKeys, KeyOf);
        fuzz::ExpectStatus({10070, 10190}, "TableRebuild");
        fuzz::Expect(OpenTableList().empty(), "the rebuild left a table open");
        if (DbStatus.ok) {
            const Expected expected = Count(source);
            fuzz::Expect(!fuzz::FileExists(PathOf("R.SAV")), "a save file after a rebuild");
            fuzz::Expect(fuzz::FileExists(PathOf("R.MSG")) == (expected.distinct < expected.inUse),
                         "a message file without duplicates, or duplicates without one");
            ExpectRebuiltTable(expected);
        } else {
            auto holds = [&](const std::string& name) {
                return fuzz::FileExists(PathOf(name)) && fuzz::FileRead(PathOf(name)) == source;
            };
            fuzz::Expect(holds("R.SAV") || (!saved && holds("R.DAT")),
                         "a failed rebuild (" + fuzz::StatusText() + ") lost the records");
        }
    }
    return 0;
}
