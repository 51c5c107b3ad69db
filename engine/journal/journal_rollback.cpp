// Rolling a table back from its journal.
//
// Protocol: the table's cache buffers are dropped unwritten; a first pass
// reads every entry and checks it without writing anything (so a damaged
// journal leaves every file as it was); then the filler byte is rewritten
// and every entry on disk is replayed in order, then the entries
// not yet written (still in memory). A header entry with a successor first
// writes the successor back into the slot its image names as the head. The
// first header entry of a file then becomes the file's descriptor and is
// written; later entries of the same file only relink (an operation that
// takes several slots from one chain journals one relinking entry for each
// slot after the first). So any prefix of the entries restores the header
// the operation started from. A page entry is written back to its place in
// the index file. The restored data and index
// files are committed before the journal is truncated, so the truncation
// never becomes durable ahead of the restored state.
//
// Nothing outside the table's files and buffers is touched: an entry naming a
// key the table lacks, or a tag of no entry, is a damaged journal (10180); a
// slot, page or length out of range is a damaged table (10190). On failure
// the journal stays as it is so that a later open tries again.
#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "engine/files/db_file.h"
#include "engine/index/index_page.h"
#include "engine/index/page_cache.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/slot_allocator.h"
#include "engine/tables/table_headers.h"

using index_page::GetI32;
using index_page::GetU16;

namespace {

// Entries come from the journal file first, then from memory.
class EntrySource {
  public:
    EntrySource(DbFile& file, const std::vector<std::uint8_t>& pending)
        : file_(file), pending_(pending) {}

    // Reads exactly n bytes. False at the end of the entries (a short read is
    // the end); `failed` tells a read error apart from the end.
    bool Read(std::uint8_t* out, std::size_t n) {
        if (inFile_) {
            FileReadExact(file_, out, n);
            if (DbStatus.ok) return true;
            if (DbStatus.code != DbCode::readShort) {
                failed_ = true;
                return false;
            }
            StatusReset();
            return false;
        }
        if (at_ + n > pending_.size()) return false;
        std::memcpy(out, pending_.data() + at_, n);
        at_ += n;
        return true;
    }
    // Moves from the file to the entries in memory; false when there are none.
    bool NextSource() {
        if (!inFile_) return false;
        inFile_ = false;
        return !pending_.empty();
    }
    bool failed() const { return failed_; }

  private:
    DbFile& file_;
    const std::vector<std::uint8_t>& pending_;
    bool inFile_ = true;
    bool failed_ = false;
    std::size_t at_ = 0;
};

enum class Replay { next, end, damaged, failed };

// With `dry`, an entry is read and checked and the descriptors change as the
// replay would change them, but nothing is written.
Replay PageEntry(DbTable& table, EntrySource& src, int count, bool dry) {
    std::uint8_t keyBytes[2];
    if (!src.Read(keyBytes, 2)) return src.failed() ? Replay::failed : Replay::end;
    int key = GetU16(keyBytes);
    if (key < 1 || key > table.keyCount) return Replay::damaged;
    KeyDescriptor& d = table.descriptors[key];
    const int item = d.keyLength + 9;
    const std::size_t used = 6 + std::size_t(count) * item;
    std::uint8_t page[index_page::kPageBufferSize];
    index_page::PutU16(page, std::uint16_t(count));
    if (!src.Read(page + 4, used - 4 + 8)) return src.failed() ? Replay::failed : Replay::end;
    std::int32_t pageNumber = GetI32(page + used);
    std::memcpy(page + 2, page + used + 4, 4);  // the whole leftmost child
    if (pageNumber < 1 || pageNumber > d.highestSlot || pageNumber > table.rowCount) {
        StatusFail(DbCode::tableDamaged);
        return Replay::failed;
    }
    if (dry) return Replay::next;
    FileWriteAt(table.indexFile, SlotOffset(table, key, pageNumber), used, page);
    return DbStatus.ok ? Replay::next : Replay::failed;
}

Replay HeaderEntry(DbTable& table, EntrySource& src, std::vector<bool>& seen, bool dry) {
    std::uint8_t rest[kHeaderEntrySize - 2];
    if (!src.Read(rest, sizeof rest)) return src.failed() ? Replay::failed : Replay::end;
    int file = GetU16(rest);
    if (file > table.keyCount) return Replay::damaged;
    const std::uint8_t* image = rest + 2;
    std::int32_t successor = GetI32(rest + 28);
    KeyDescriptor& d = table.descriptors[file];

    KeyDescriptor restored = d;
    std::uint8_t keyCount = table.keyCount, inUse = 0;
    if (file == 0)
        DataHeaderDecode(image, restored, keyCount, inUse);
    else
        KeyHeaderDecode(image, restored);
    bool sound = restored.slotLength == d.slotLength && keyCount == table.keyCount &&
                 restored.highestSlot <= d.highestSlot &&
                 HeaderCountersSound(restored, file != 0) &&
                 (restored.freeHead == -1 ||
                  (restored.freeHead >= 1 && restored.freeHead <= restored.highestSlot));
    if (!sound) {
        StatusFail(DbCode::tableDamaged);
        return Replay::failed;
    }
    if (successor != kNoSuccessor) {
        if (restored.freeHead < 1) {
            StatusFail(DbCode::tableDamaged);
            return Replay::failed;
        }
        const KeyDescriptor kept = d;
        d.freeHead = successor;
        if (dry) {
            d.freeHead = restored.freeHead;
            d.freeCount += 1;
        } else {
            SlotFree(table, restored.freeHead, file);
            if (!DbStatus.ok) return Replay::failed;
        }
        if (seen[file]) {
            d = kept;
            return Replay::next;
        }
    } else if (seen[file]) {
        return Replay::next;
    }
    seen[file] = true;
    d.entryCount = restored.entryCount;
    d.freeHead = restored.freeHead;
    d.freeCount = restored.freeCount;
    d.highestSlot = restored.highestSlot;
    d.rootPage = restored.rootPage;
    d.duplicatesAllowed = restored.duplicatesAllowed;
    if (dry) return Replay::next;
    if (file == 0)
        DataHeaderWrite(table);
    else
        KeyHeaderWrite(table, file);
    if (!DbStatus.ok) return Replay::failed;
    d.headerChanged = false;
    return Replay::next;
}

// Replays every entry; true when the end of the entries was reached.
bool ReplayAll(DbTable& table, bool& damagedTable, bool dry) {
    FileSeek(table.journalFile, 1);
    EntrySource src(table.journalFile, table.journalPending);
    std::vector<bool> seen(table.keyCount + 1, false);
    for (;;) {
        std::uint8_t tagBytes[2];
        if (!src.Read(tagBytes, 2)) {
            if (src.failed()) return false;
            if (src.NextSource()) continue;
            return true;
        }
        int tag = GetU16(tagBytes);
        Replay r;
        if (tag >= 1 && tag <= index_page::kMaxItems)
            r = PageEntry(table, src, tag, dry);
        else if (tag == kHeaderEntryTag)
            r = HeaderEntry(table, src, seen, dry);
        else
            r = Replay::damaged;
        if (r == Replay::next) continue;
        if (r == Replay::end) {
            if (src.NextSource()) continue;
            return true;
        }
        if (r == Replay::failed && DbStatus.code == DbCode::tableDamaged) damagedTable = true;
        return false;
    }
}

}  // namespace

void JournalRollBack(DbTable& table) {
    ExpandedMappingSaveOnce();
    StatusReset();
    DropTablePages(table);
    for (KeyDescriptor& d : table.descriptors) d.searchPath = SearchPath{};

    bool damagedTable = false;
    const std::vector<KeyDescriptor> descriptors = table.descriptors;
    bool sound = ReplayAll(table, damagedTable, true);
    table.descriptors = descriptors;
    const std::uint8_t filler = 0;
    if (sound) FileWriteAt(table.journalFile, 0, 1, &filler);
    bool replayed = sound && DbStatus.ok && ReplayAll(table, damagedTable, false);
    if (replayed) {
        if (table.keyCount > 0) FileCommit(table.indexFile);
        if (DbStatus.ok) FileCommit(table.dataFile);
        replayed = DbStatus.ok;
    }
    if (!replayed) {
        table.journalState = JournalState::needsRollback;
        StatusReset();
        StatusFail(damagedTable ? DbCode::tableDamaged : DbCode::journalDamaged);
        return;
    }
    StatusReset();
    table.journalPending.clear();
    JournalTruncate(table);
}
