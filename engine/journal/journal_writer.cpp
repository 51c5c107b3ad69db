// Appending to the journal, committing it and truncating it.
//
// Invariants: journalPending holds the entries appended since the last
// commit, in order; the file holds byte 0 and every entry committed (or at
// least written) before. journalState is clean exactly when the file is known
// to be 1 byte long with nothing pending. A truncation is the commit point:
// it runs only after every change of the operation has been written and
// committed.
#include <algorithm>

#include "engine/files/db_file.h"
#include "engine/index/index_page.h"
#include "engine/index/page_cache.h"
#include "engine/journal/journal.h"
#include "engine/status.h"

namespace {

void ForgetOperation(DbTable& table) {
    table.journalPending.clear();
    for (KeyDescriptor& d : table.descriptors) d.headerJournaled = false;
}

// The journal must be clean (or already recording this operation) before an
// entry is appended.
bool ReadyToAppend(DbTable& table) {
    if (table.journalState == JournalState::clean || table.journalState == JournalState::recording)
        return true;
    return JournalPrepare(table);
}

}  // namespace

bool JournalPrepare(DbTable& table) {
    switch (table.journalState) {
        case JournalState::clean:
            ForgetOperation(table);
            return true;
        case JournalState::needsTruncate:
            JournalTruncate(table);
            return DbStatus.ok;
        case JournalState::recording:
        case JournalState::needsRollback:
            JournalRollBack(table);
            return DbStatus.ok;
    }
    return false;
}

void JournalHeaderAppend(DbTable& table, int file, const HeaderImage& image,
                         std::int32_t successor) {
    if (!ReadyToAppend(table)) return;
    if (file < 0 || file > table.keyCount) {
        StatusFail(DbCode::tableDamaged);
        return;
    }
    std::uint8_t entry[kHeaderEntrySize];
    index_page::PutU16(entry, kHeaderEntryTag);
    index_page::PutU16(entry + 2, std::uint16_t(file));
    std::copy(image.begin(), image.end(), entry + 4);
    if (file == 0) std::fill(entry + 4 + kDataHeaderSize, entry + 30, 0);
    index_page::PutI32(entry + 30, successor);
    table.journalPending.insert(table.journalPending.end(), entry, entry + kHeaderEntrySize);
    table.journalState = JournalState::recording;
}

void JournalHeader(DbTable& table, int file, const HeaderImage& image, std::int32_t successor) {
    JournalHeaderAppend(table, file, image, successor);
    if (!DbStatus.ok) return;
    KeyDescriptor& d = table.descriptors[file];
    if (!d.headerJournaled) {
        d.headerJournaled = true;
        d.journaledImage = image;
    }
}

void JournalPage(DbTable& table, std::uint8_t* buffer) {
    if (!ReadyToAppend(table)) return;
    int key = BufferKeyNumber(buffer);
    std::int32_t page = BufferPageNumber(buffer);
    if (key < 1 || key > table.keyCount) {
        StatusFail(DbCode::tableDamaged);
        return;
    }
    const KeyDescriptor& d = table.descriptors[key];
    int count = index_page::ItemCount(buffer);
    if (count < 1 || count > index_page::kMaxItems || page < 1 || page > d.highestSlot) {
        StatusFail(DbCode::tableDamaged);
        return;
    }
    // The entry is built from the memory form directly: the items at the
    // key's own stride, then the page number and the whole leftmost child.
    const int item = d.keyLength + 9;
    std::vector<std::uint8_t>& out = table.journalPending;
    std::size_t at = out.size();
    out.resize(at + 6 + std::size_t(count) * item + 8);
    std::uint8_t* e = out.data() + at;
    index_page::PutU16(e, std::uint16_t(count));
    index_page::PutU16(e + 2, std::uint16_t(key));
    e[4] = buffer[4];
    e[5] = buffer[5];
    for (int i = 1; i <= count; ++i)
        std::copy_n(index_page::Item(buffer, i), item, e + 6 + (i - 1) * item);
    index_page::PutI32(e + 6 + count * item, page);
    std::copy_n(buffer + 2, 4, e + 10 + count * item);
    table.journalState = JournalState::recording;
    BufferMarkJournaled(buffer);
}

bool JournalCommit(DbTable& table, bool /*keepPosition: the file never moves here*/) {
    if (!table.journalPending.empty()) {
        UnitState& unit = table.unit;
        if (unit.open) unit.journalWritten = true;
        FileWrite(table.journalFile, table.journalPending.data(), table.journalPending.size());
        if (!DbStatus.ok) return false;
        if (unit.open)
            unit.journalCopy.insert(unit.journalCopy.end(), table.journalPending.begin(),
                                    table.journalPending.end());
        table.journalPending.clear();
    }
    return FileCommit(table.journalFile);
}

void JournalTruncate(DbTable& table) {
    // Entries still pending protect nothing that reached the disk: every write
    // they guard waits for a commit, which would have written them.
    FileWriteAt(table.journalFile, 1, 0, nullptr);
    if (DbStatus.ok) FileCommit(table.journalFile);
    if (!DbStatus.ok) {
        table.journalState = JournalState::needsTruncate;
        return;
    }
    ForgetOperation(table);
    table.journalState = JournalState::clean;
}

void JournalDiscard(DbTable& table) {
    ForgetOperation(table);
    table.journalState = JournalState::clean;
}

bool JournalIsClean(DbTable& table) {
    std::int64_t size = FileSize(table.journalFile);
    return DbStatus.ok && size == 1;
}
