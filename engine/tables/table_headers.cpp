// Header images and the in-use mark.
//
// Data header: head i32 @0, free count @4, highest @8, record length @12, key
// count (32-bit, low byte read) @16, in-use byte @20. Key header: head @0, free
// count @4, highest @8, page length @12, root @16, duplicates @20, reserved
// @21 (written 0), entries @22. All little-endian.
#include "engine/tables/table_headers.h"

#include <algorithm>

#include "engine/files/db_file.h"
#include "engine/index/index_page.h"
#include "engine/status.h"

using index_page::GetI32;
using index_page::PutI32;

DataHeaderBytes DataHeaderEncode(const KeyDescriptor& data, std::uint8_t keyCount) {
    DataHeaderBytes b{};
    PutI32(&b[0], data.freeHead);
    PutI32(&b[4], data.freeCount);
    PutI32(&b[8], data.highestSlot);
    PutI32(&b[12], data.slotLength);
    PutI32(&b[16], keyCount);
    b[20] = 0;
    return b;
}

void DataHeaderDecode(const std::uint8_t* bytes, KeyDescriptor& data, std::uint8_t& keyCount,
                      std::uint8_t& inUse) {
    data.freeHead = GetI32(bytes);
    data.freeCount = GetI32(bytes + 4);
    data.highestSlot = GetI32(bytes + 8);
    data.slotLength = GetI32(bytes + 12);
    keyCount = bytes[16];
    inUse = bytes[20];
}

KeyHeaderBytes KeyHeaderEncode(const KeyDescriptor& key) {
    KeyHeaderBytes b{};
    PutI32(&b[0], key.freeHead);
    PutI32(&b[4], key.freeCount);
    PutI32(&b[8], key.highestSlot);
    PutI32(&b[12], key.slotLength);
    PutI32(&b[16], key.rootPage);
    b[20] = key.duplicatesAllowed ? 1 : 0;
    b[21] = 0;
    PutI32(&b[22], key.entryCount);
    return b;
}

void KeyHeaderDecode(const std::uint8_t* bytes, KeyDescriptor& key) {
    key.freeHead = GetI32(bytes);
    key.freeCount = GetI32(bytes + 4);
    key.highestSlot = GetI32(bytes + 8);
    key.slotLength = GetI32(bytes + 12);
    key.rootPage = GetI32(bytes + 16);
    key.duplicatesAllowed = bytes[20] != 0;
    key.entryCount = GetI32(bytes + 22);
}

HeaderImage HeaderImageTake(const DbTable& table, int file) {
    HeaderImage image{};
    if (file == 0) {
        DataHeaderBytes d = DataHeaderEncode(table.descriptors[0], table.keyCount);
        std::copy(d.begin(), d.end(), image.begin());
    } else {
        image = KeyHeaderEncode(table.descriptors[file]);
    }
    return image;
}

void DataHeaderWrite(DbTable& table) {
    DataHeaderBytes b = DataHeaderEncode(table.descriptors[0], table.keyCount);
    FileWriteAt(table.dataFile, 0, b.size(), b.data());
}

void KeyHeaderWrite(DbTable& table, int key) {
    KeyHeaderBytes b = KeyHeaderEncode(table.descriptors[key]);
    FileWriteAt(table.indexFile, table.descriptors[key].column, b.size(), b.data());
}

bool TableMarkInUse(DbTable& table) {
    if (table.inUseMarked) return true;
    if (!table.journaled) {
        // Committed at once: a crash from here until the next clean close or
        // flush must find the byte set and ask for a rebuild.
        const std::uint8_t one = 1;
        FileWriteAt(table.dataFile, 20, 1, &one);
        if (!DbStatus.ok) return false;
        if (!FileCommit(table.dataFile)) return false;
    }
    table.inUseMarked = true;
    return true;
}

bool HeaderCountersSound(const KeyDescriptor& d, bool isKey) {
    if (d.highestSlot < 0 || d.freeCount < 0 || d.freeCount > d.highestSlot) return false;
    return !isKey || (d.rootPage >= 0 && d.rootPage <= d.highestSlot && d.entryCount >= 0);
}
