// The file pair of the table-files target and the small journal table.
#include "tests/fuzz/support/fuzz_tables.h"

#include <algorithm>
#include <cstdio>

#include "engine/index/key_ops.h"
#include "engine/index/key_string.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

namespace fuzz {

// Only the data length is stored, low byte first: 300 bytes give 44, 1, 0, 0. The index needs no
// length, since it runs to the end.
std::vector<std::uint8_t> FilePairEncode(const FilePair& files) {
    std::vector<std::uint8_t> out;
    std::uint32_t n = std::uint32_t(files.data.size());
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(n >> (8 * i)));
    out.insert(out.end(), files.data.begin(), files.data.end());
    out.insert(out.end(), files.index.begin(), files.index.end());
    return out;
}

FilePair FilePairDecode(const std::uint8_t* input, std::size_t size) {
    FilePair files;
    // Too short to hold a length: all of it becomes data and the index stays empty.
    if (size < 4) {
        files.data.assign(input, input + size);
        return files;
    }
    std::size_t n = std::size_t(input[0]) | std::size_t(input[1]) << 8 |
                    std::size_t(input[2]) << 16 | std::size_t(input[3]) << 24;
    // Makes every length usable: 10 input bytes claiming n = 1000 give 6 bytes of data and an
    // empty index.
    n = std::min(n, size - 4);
    files.data.assign(input + 4, input + 4 + n);
    files.index.assign(input + 4 + n, input + size);
    return files;
}

// Record 13 gives 102947 % 100000, so "K02947", and 13 % 9, so "D04". 7919 shares no factor with
// 100000, so key 1 differs for each of the 150 records, in scattered order, while key 2 has just
// nine values.
std::string SmallKey(int record, int key) {
    char text[16];
    if (key == 1)
        std::snprintf(text, sizeof text, "K%05d", record * 7919 % 100000);
    else
        std::snprintf(text, sizeof text, "D%02d", record % 9);
    return text;
}

// Key 1 fills bytes 4 to 9 and key 2 bytes 10 to 12; the rest stays zero.
std::vector<std::uint8_t> SmallRecord(int record) {
    std::vector<std::uint8_t> bytes(kSmallRecordLength, 0);
    std::string name = SmallKey(record, 1) + SmallKey(record, 2);
    std::copy(name.begin(), name.end(), bytes.begin() + 4);
    return bytes;
}

bool SmallTableBuild(const std::string& directory, std::string_view name) {
    const std::string path = directory + "/" + std::string(name);
    const KeyDescription keys[] = {{6, 0}, {3, 1}};
    TableCreate(path, kSmallRecordLength, 2, keys);
    if (!DbStatus.ok) return false;
    DbTable* table = nullptr;
    TableOpen(table, path, false);
    if (!DbStatus.ok) return false;
    std::vector<RecordNumber> numbers(kSmallRecords + 1, 0);
    bool sound = true;
    for (int i = 1; i <= kSmallRecords && sound; ++i) {
        std::vector<std::uint8_t> record = SmallRecord(i);
        // The record goes first because its keys need the number it receives; if it fails, no key
        // is added.
        RecordAdd(table, numbers[i], record);
        for (int k = 1; k <= 2 && DbStatus.ok; ++k)
            KeyAdd(table, k, numbers[i], KeyString(SmallKey(i, k)));
        sound = DbStatus.ok;
    }
    // Keys go before their record, so no entry is left naming a deleted one. This removes 30
    // records and leaves 120.
    for (int i = 5; i <= kSmallRecords && sound; i += 5) {
        for (int k = 1; k <= 2 && DbStatus.ok; ++k)
            KeyDelete(table, k, numbers[i], KeyString(SmallKey(i, k)));
        if (DbStatus.ok) RecordDelete(table, numbers[i]);
        sound = DbStatus.ok;
    }
    // TableClose may overwrite the status, so an earlier failure is put back; otherwise the close
    // decides the result.
    DbStatusRecord outcome = DbStatus;
    TableClose(table);
    if (!outcome.ok) DbStatus = outcome;
    return DbStatus.ok;
}

}  // namespace fuzz
