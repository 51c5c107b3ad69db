// Reading a table's state for comparisons in tests.
#include "tests/engine/support/table_state.h"

#include <set>

#include "engine/index/index_page.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"

// Turns a table into plain values that can be compared and printed. TableStateOf walks the free
// chain first, then reads the slots not on it as records, then steps through each key from its
// start. The printed form gives numbers and counts but no record contents, which keeps failure
// messages short.
std::ostream& operator<<(std::ostream& out, const TableState& s) {
    out << s.records.size() << " records:";
    for (const auto& [n, r] : s.records) out << ' ' << n;
    out << "; free chain:";
    for (RecordNumber n : s.chain) out << ' ' << n;
    out << " (count " << s.freeCount << ")";
    for (std::size_t k = 0; k < s.keys.size(); ++k)
        out << "; key " << k + 1 << ": " << s.keys[k].size() << " entries";
    return out;
}

TableState TableStateOf(DbTable* table) {
    TableState s;
    const KeyDescriptor& d = table->descriptors[0];
    s.freeCount = d.freeCount;
    std::vector<std::uint8_t> record(std::size_t(d.slotLength));
    std::set<RecordNumber> free;
    RecordNumber at = d.freeHead;
    // The step limit ends a chain that loops: with highestSlot 2, at most three links are
    // followed.
    for (std::int32_t steps = 0; at != -1 && steps <= d.highestSlot; ++steps) {
        s.chain.push_back(at);
        free.insert(at);
        RecordGet(table, at, record);
        if (!DbStatus.ok) break;
        // A free slot holds the number of the next free one in its first four bytes.
        at = index_page::GetI32(record.data());
    }
    for (RecordNumber n = 1; n <= d.highestSlot; ++n) {
        if (free.count(n)) continue;
        RecordGet(table, n, record);
        // A record that cannot be read stays in the map as empty bytes, so the comparison shows
        // it.
        s.records[n] = DbStatus.ok ? record : std::vector<std::uint8_t>{};
    }
    for (KeyNumber k = 1; k <= table->keyCount; ++k) {
        auto& entries = s.keys.emplace_back();
        SearchPath& path = table->descriptors[std::size_t(k)].searchPath;
        path = SearchPath{};
        path.valid = true;  // an empty valid path steps to the first entry
        RecordNumber r = 0;
        KeyString value;
        for (;;) {
            KeyNext(table, k, r, value);
            if (!DbStatus.ok) break;
            entries.emplace_back(value.Text(), r);
        }
    }
    // Each key loop ends on a failed KeyNext; the caller must not see that status.
    StatusReset();
    return s;
}
