// TableRebuild.
//
// Files over a rebuild, and what a stop at any point (a failure, a kill, a
// power loss) leaves:
// 1. Every argument is checked and the record buffers are taken. Unless a
//    rebuild that stopped left a save file, a journal holding an unfinished
//    change is rolled back as an open of the table does, where the table
//    opens: what that change wrote must not come back in the rebuilt table.
//    The source is opened and locked: the save file (SAV) when one is left
//    by a rebuild that stopped, else the data file (DAT), which must be a
//    regular file that no program holds open. A refusal here changes
//    nothing but what that rollback restores.
// 2. DAT is renamed to SAV (a left save file is kept and read instead). From
//    here until the very last step SAV exists, and every open of the table
//    refuses it as needing its rebuild: SAV holds the records, unchanged.
// 3. SAV is read in large blocks: the slots its header counts when the header
//    is sound and clean (a slot beyond them is an appended record that the
//    journal rolled back), every whole slot to the end of the file otherwise;
//    the records in use (status 0) are kept in their order.
// 4. A journal longer than 1 byte is set aside under another name (it is not
//    replayed: the rebuild cures what it guarded); a clean one is deleted.
// 5. The index entries and the duplicates are those of inserting every
//    record's keys in record order (rebuild_keys.h). The duplicates go to the
//    message file, which is committed before anything else is written.
// 6. A new DAT is written whole (what the name held before is deleted
//    first), marked in use from its first byte: the
//    records numbered from 1, the duplicates' slots on the free chain in the
//    order they were removed. Then the index file is written whole, every
//    key's tree built bottom up. Both are committed.
// 7. The in-use byte is cleared and committed, then SAV is deleted: the
//    rebuild is complete.
// A rebuild is one engine operation: a termination signal is acted on when it
// has ended. Every path closes every file it opened.
#include "engine/tables/table_rebuild.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/index/index_bulk_build.h"
#include "engine/index/index_page.h"
#include "engine/status.h"
#include "engine/tables/rebuild_keys.h"
#include "engine/tables/rebuild_message.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_names.h"
#include "platform/heap/heap_budget.h"

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::int64_t kInUseOffset = 20;
constexpr int kKeptJournalNames = 99;

// A file of the rebuild: closed, and so unlocked, on every path.
class OwnedFile {
  public:
    explicit OwnedFile(const std::string& path) { FileInit(file, path); }
    ~OwnedFile() { FileAbandon(file); }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    DbFile file;
};

// The heap budget is charged with two record buffers, the least a rebuild
// works with (10411 when they do not fit); the memory for all the records and
// keys comes from the system, and its lack is 10411 as well.
class RecordBuffers {
  public:
    bool Take(std::int32_t length) {
        length_ = length;
        for (; taken_ < 2; ++taken_)
            if (!heap::Take(length)) return false;
        return true;
    }
    ~RecordBuffers() {
        for (; taken_ > 0; --taken_) heap::Give(length_);
    }

  private:
    std::int32_t length_ = 0;
    int taken_ = 0;
};

class Rebuild {
  public:
    Rebuild(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
            std::span<const KeyDescription> keys, const KeyBuilder& builder,
            std::vector<RebuildRemoved>* removed)
        : names_(TableNamesSplit(name)),
          recordLength_(recordLength),
          keyCount_(keyCount),
          keys_(keys),
          builder_(builder),
          dataPath_(TableFileName(names_.dataBase, kDataExtension)),
          indexPath_(TableFileName(names_.indexBase, kIndexExtension)),
          journalPath_(TableFileName(names_.dataBase, kJournalExtension)),
          savePath_(TableFileName(names_.dataBase, kSaveExtension)),
          messagePath_(TableFileName(names_.dataBase, kMessageExtension)),
          removed_(removed) {}

    void Run() {
        if (!ArgumentsValid() || !UnfinishedChangeRollBack() || !SourceTake() || !SourceRead() ||
            !JournalSetAside() || !KeysAndDuplicates() || !DataFileWrite() || !IndexFileWrite() ||
            !Complete())
            return;
        StatusReset();
        if (removed_ != nullptr) *removed_ = std::move(removedList_);
    }

  private:
    bool ArgumentsValid() {
        if (recordLength_ >= 65536)
            StatusFail(DbCode::rebuildRecordTooLong);
        else if (recordLength_ < kMinRecordLength)
            StatusFail(DbCode::recordTooShort);
        else if (keyCount_ > kMaxKeys)
            StatusFail(DbCode::tooManyKeys);
        else if (keys_.size() < keyCount_)
            StatusFail(DbCode::badKeyLength);
        if (!DbStatus.ok) return false;
        keys_ = keys_.first(keyCount_);
        for (const KeyDescription& k : keys_)
            if (k.keyLength < 1 || k.keyLength > kMaxKeyLength) {
                StatusFail(DbCode::badKeyLength);
                return false;
            }
        if (!buffers_.Take(recordLength_)) {
            StatusFail(DbCode::rebuildNoHeap);
            return false;
        }
        return true;
    }

    // A journal of more than its 1 byte holds a change that did not reach its
    // commit point: an open of the table rolls it back, as the program's
    // next start would. When the table cannot be opened (an index missing or
    // damaged, a journal that cannot be replayed) the journal is set aside
    // later instead. No save file may exist: a continued rebuild reads that.
    bool UnfinishedChangeRollBack() {
        bool saved = FileExists(savePath_);
        if (!DbStatus.ok) return false;
        bool journal = !saved && FileExists(journalPath_);
        if (!DbStatus.ok) return false;
        if (!journal) return true;
        std::int64_t size = 1;
        {
            OwnedFile j(journalPath_);
            FileOpen(j.file);
            if (DbStatus.ok) size = FileSize(j.file);
        }
        StatusReset();
        if (size == 1) return true;
        // The keys are not held to the definition here: the rollback reads
        // the pages with the key lengths their headers name, as they were
        // written, and the rebuild then gives the table its defined keys.
        DbTable* table = nullptr;
        TableOpenInternal(table, names_.dataBase + ";" + names_.indexBase, true, recordLength_);
        if (DbStatus.ok) TableCloseInternal(table, true);
        StatusReset();
        return true;
    }

    // Opens and locks the file the records come from; moves DAT aside as SAV
    // unless a save file is left from a rebuild that stopped.
    bool SourceTake() {
        continuing_ = FileExists(savePath_);
        if (!DbStatus.ok) return false;
        if (!continuing_) {
            bool data = FileExists(dataPath_);
            if (!DbStatus.ok) return false;
            if (!data) {
                StatusFail(DbCode::rebuildRenameFailed);
                return false;
            }
        }
        FileInit(source_.file, continuing_ ? savePath_ : dataPath_);
        FileOpen(source_.file);
        if (!DbStatus.ok || !FileLock(source_.file)) return false;
        if (continuing_) return true;
        DbFile data;
        FileInit(data, dataPath_);
        FileRename(data, savePath_);
        if (DbStatus.ok) return true;
        StatusReset();
        StatusFail(DbCode::rebuildRenameFailed);
        return false;
    }

    // The whole slots to read after slot 0: those the header counts when it
    // is sound, clean and of this record length, and the file holds at most
    // one slot more (the trace of an appended record rolled back); else
    // every whole slot of the file.
    std::int64_t SlotsToRead(const std::uint8_t* header, std::int64_t size) const {
        const std::int64_t inFile = size / recordLength_ - 1;
        KeyDescriptor d;
        std::uint8_t keys = 0, inUse = 0;
        DataHeaderDecode(header, d, keys, inUse);
        const bool trusted = d.slotLength == recordLength_ && inUse == 0 && keys <= kMaxKeys &&
                             HeaderCountersSound(d, false) &&
                             (d.freeHead == -1 || (d.freeHead >= 1 && d.freeHead <= d.highestSlot));
        if (trusted && inFile <= std::int64_t(d.highestSlot) + 1)
            return std::min<std::int64_t>(inFile, d.highestSlot);
        return inFile;
    }

    bool SourceRead() {
        DbFile& f = source_.file;
        const std::int64_t size = FileSize(f);
        if (!DbStatus.ok) return false;
        if (size < recordLength_) {
            StatusFail(DbCode::readShort);  // not even the header slot
            return false;
        }
        std::uint8_t header[kDataHeaderSize];
        FileReadAt(f, 0, sizeof header, header);
        if (!DbStatus.ok) return false;
        const std::int64_t slots = SlotsToRead(header, size);
        const std::size_t length = std::size_t(recordLength_);
        const std::int64_t blockSlots = std::max<std::int64_t>(1, kReadBlock / length);
        std::vector<std::uint8_t> block(
            std::size_t(std::min(blockSlots, std::max<std::int64_t>(slots, 1))) * length);
        records_.reserve(std::size_t(slots) * length);
        for (std::int64_t first = 1; first <= slots;) {
            const std::int64_t n = std::min(blockSlots, slots - first + 1);
            FileReadAt(f, first * recordLength_, std::size_t(n) * length, block.data());
            if (!DbStatus.ok) return false;
            for (std::int64_t i = 0; i < n; ++i) {
                const std::uint8_t* slot = block.data() + std::size_t(i) * length;
                if ((slot[0] | slot[1] | slot[2] | slot[3]) == 0)
                    records_.insert(records_.end(), slot, slot + length);
            }
            first += n;
        }
        count_ = std::int32_t(records_.size() / length);
        return true;
    }

    // A journal of more than its 1 byte holds what an operation left: it is
    // kept for inspection as DIA.BAD (or .BAD2 ... when that name is taken)
    // and never replayed into the new table. A clean journal is deleted.
    bool JournalSetAside() {
        bool exists = FileExists(journalPath_);
        if (!DbStatus.ok) return false;
        if (!exists) return true;
        std::int64_t size = -1;  // not a regular file: set aside unread
        {
            OwnedFile journal(journalPath_);
            FileOpen(journal.file);
            if (DbStatus.ok) size = FileSize(journal.file);
            if (DbStatus.ok) FileClose(journal.file);
            if (!DbStatus.ok && DbStatus.code != DbCode::tableDamaged) return false;
            StatusReset();
        }
        DbFile journal;
        FileInit(journal, journalPath_);
        if (size == 1 || size == 0) {
            FileDelete(journal);
            return DbStatus.ok;
        }
        for (int n = 1; n <= kKeptJournalNames; ++n) {
            std::string kept = journalPath_ + ".BAD" + (n == 1 ? "" : std::to_string(n));
            bool taken = FileExists(kept);
            if (!DbStatus.ok) return false;
            if (taken) continue;
            FileRename(journal, kept);
            return DbStatus.ok;
        }
        StatusFail(DbCode::systemFailure);
        return false;
    }

    bool KeysAndDuplicates() {
        if (!RebuildKeysCompute(records_.data(), count_, recordLength_, keys_, builder_, keySet_))
            return false;
        const std::size_t length = std::size_t(recordLength_);
        std::string entries;
        for (const RebuildRemoval& r : keySet_.removals) {
            entries += RebuildMessageEntry(r.text, r.key, Record(r.record), length);
            if (removed_ != nullptr)
                removedList_.push_back(
                    {r.key, r.text, {Record(r.record), Record(r.record) + length}});
        }
        if (!RebuildMessageAppend(messagePath_, names_.dataBase, entries, continuing_))
            return false;
        // The duplicates' slots join the free chain in the order they were
        // removed, the last one at its head.
        for (const RebuildRemoval& r : keySet_.removals) {
            index_page::PutI32(Record(r.record), data_.freeHead);
            data_.freeHead = r.record;
            ++data_.freeCount;
        }
        return true;
    }

    bool DataFileWrite() {
        data_.highestSlot = count_;
        data_.slotLength = recordLength_;
        OwnedFile& f = dataFile_;
        FileInit(f.file, dataPath_);
        if (!FileRemove(dataPath_)) return false;
        FileCreate(f.file);
        if (!DbStatus.ok) return false;
        std::vector<std::uint8_t> slot0(std::size_t(recordLength_), 0);
        DataHeaderBytes h = DataHeaderEncode(data_, std::uint8_t(keyCount_));
        std::copy(h.begin(), h.end(), slot0.begin());
        slot0[kInUseOffset] = 1;  // in use until every index is built
        FileWriteAt(f.file, 0, slot0.size(), slot0.data());
        if (DbStatus.ok && !records_.empty())
            FileWriteAt(f.file, recordLength_, records_.size(), records_.data());
        if (DbStatus.ok) FileCommit(f.file);
        return DbStatus.ok;
    }

    bool IndexFileWrite() {
        if (!FileRemove(indexPath_)) return false;
        if (keyCount_ == 0) return true;
        std::vector<KeyDescriptor> descriptors(std::size_t(keyCount_) + 1);
        std::vector<BulkTree> trees(keyCount_);
        std::int32_t rowWidth = 0;
        for (int k = 1; k <= keyCount_; ++k) {
            KeyDescriptor& d = descriptors[std::size_t(k)];
            d.keyLength = keys_[std::size_t(k - 1)].keyLength;
            d.slotLength = KeyPageLength(d.keyLength);
            d.duplicatesAllowed = keys_[std::size_t(k - 1)].duplicatesAllowed != 0;
            d.column = rowWidth;
            rowWidth += d.slotLength;
            IndexBulkBuild(keySet_.entries[std::size_t(k - 1)], d.keyLength,
                           trees[std::size_t(k - 1)]);
        }
        keySet_ = RebuildKeySet{};
        OwnedFile& f = indexFile_;
        FileInit(f.file, indexPath_);
        FileCreate(f.file);
        if (!DbStatus.ok) return false;
        if (!IndexBulkWrite(f.file, descriptors, trees, rowWidth)) return false;
        FileCommit(f.file);
        return DbStatus.ok;
    }

    bool Complete() {
        const std::uint8_t clean = 0;
        FileWriteAt(dataFile_.file, kInUseOffset, 1, &clean);
        if (DbStatus.ok) FileCommit(dataFile_.file);
        if (DbStatus.ok) FileClose(dataFile_.file);
        if (DbStatus.ok && keyCount_ > 0) FileClose(indexFile_.file);
        if (!DbStatus.ok) return false;
        DbFile save;
        FileInit(save, savePath_);
        FileDelete(save);
        return DbStatus.ok;
    }

    // Deletes what a name leads to, if anything (a half-built file, or one
    // that is no regular file: the name only, never what a link leads to).
    static bool FileRemove(const std::string& path) {
        bool exists = FileExists(path);
        if (!DbStatus.ok) return false;
        if (!exists) return true;
        DbFile f;
        FileInit(f, path);
        FileDelete(f);
        return DbStatus.ok;
    }

    std::uint8_t* Record(RecordNumber r) {
        return records_.data() + std::size_t(r - 1) * std::size_t(recordLength_);
    }

    TableNames names_;
    std::int32_t recordLength_;
    std::uint16_t keyCount_;
    std::span<const KeyDescription> keys_;
    const KeyBuilder& builder_;
    std::string dataPath_, indexPath_, journalPath_, savePath_, messagePath_;
    RecordBuffers buffers_;
    bool continuing_ = false;
    OwnedFile source_{""};
    OwnedFile dataFile_{""};
    OwnedFile indexFile_{""};
    std::vector<std::uint8_t> records_;  // the records kept, numbered from 1
    std::int32_t count_ = 0;
    RebuildKeySet keySet_;
    KeyDescriptor data_;  // the new data header
    std::vector<RebuildRemoved>* removed_;
    std::vector<RebuildRemoved> removedList_;
};

}  // namespace

void TableRebuild(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                  std::span<const KeyDescription> keyDescriptions, const KeyBuilder& keyBuilder,
                  std::vector<RebuildRemoved>* removed) {
    if (removed != nullptr) removed->clear();
    EngineGuard guard;
    if (!guard.passed()) return;
    try {
        Rebuild(name, recordLength, keyCount, keyDescriptions, keyBuilder, removed).Run();
    } catch (const std::bad_alloc&) {
        StatusReset();
        StatusFail(DbCode::rebuildNoHeap);
    } catch (const std::length_error&) {
        StatusReset();
        StatusFail(DbCode::rebuildNoHeap);
    }
}
