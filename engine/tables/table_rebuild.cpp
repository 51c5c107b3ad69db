// TableRebuild.
//
// Files over a rebuild, and what a stop at any point leaves:
// 1. Before anything is touched the record length is checked against the
//    header of the file the records will come from (the save file when one
//    is left, else the data file) and the data file's lock is tried: a
//    mismatch (10413) or a table open elsewhere (9905) changes nothing.
// 2. DAT is renamed to SAV (the file layer never replaces an existing SAV, so
//    a save file left by an earlier rebuild is kept and used instead).
// 3. A new empty table is created and opened without journal; records in use
//    are copied from SAV. The new table is marked in use from its first
//    change, so a stop here makes the next open report 10010 and the next
//    rebuild starts again from SAV.
// 4. The new table is flushed, marked in use again on disk (so that the empty
//    indexes are never taken for complete ones), and SAV is deleted: from here
//    the data live only in the new DAT, which a later rebuild reads.
// 5. Every index is built; refused duplicates are removed and written to MSG.
// 6. The close writes the clean header: the rebuild is complete.
// A rebuild that fails after step 3 leaves the new table marked in use.
#include "engine/tables/table_rebuild.h"

#include <cerrno>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/files/db_file.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_names.h"
#include "platform/heap/heap_budget.h"

namespace {

constexpr std::uint16_t recordLengthDiffers = 10413;
constexpr std::int64_t inUseOffset = 20;
constexpr std::size_t keyTextMax = 100;

std::int32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// The record length in a data file's header; -1 when the file cannot be
// read that far. `lockedElsewhere` is set when another program holds the
// file's lock. Leaves DbStatus as it found it.
std::int32_t StoredRecordLength(const std::string& path, bool& lockedElsewhere) {
    DbStatusRecord before = DbStatus;
    DbFile file;
    FileInit(file, path);
    FileOpen(file);
    std::int32_t length = -1;
    if (DbStatus.ok) {
        if (!FileLock(file)) {
            lockedElsewhere = DbStatus.code == DbCode::tableInUseElsewhere;
        } else {
            std::uint8_t header[16];
            FileReadAt(file, 0, sizeof header, header);
            if (DbStatus.ok) length = ReadLe32(header + 12);
            FileUnlock(file);
        }
        FileAbandon(file);
    }
    DbStatus = before;
    return length;
}

std::string KeyText(const KeyBuilder& builder, const std::uint8_t* record, KeyNumber key) {
    std::string text = builder(record, key);
    if (text.size() > keyTextMax) text.resize(keyTextMax);
    return text;
}

// The run-time I/O error of a failed message-file step.
std::uint16_t MessageError(int savedErrno) {
    int n = savedErrno > 0 && savedErrno < 400 ? savedErrno : EIO;
    return static_cast<std::uint16_t>(DbCode::rebuildMessageIoBase + n);
}

// Heap accounting of the two record buffers.
class RecordBuffers {
  public:
    bool Take(std::int32_t length) {
        length_ = length;
        if (!heap::Take(length)) return false;
        taken_ = 1;
        if (!heap::Take(length)) return false;
        taken_ = 2;
        read_.assign(std::size_t(length), 0);
        store_.assign(std::size_t(length), 0);
        return true;
    }
    void Free() {
        for (; taken_ > 0; --taken_) heap::Give(length_);
        read_.clear();
        store_.clear();
    }
    ~RecordBuffers() { Free(); }
    std::vector<std::uint8_t>& Read() { return read_; }
    std::vector<std::uint8_t>& Store() { return store_; }

  private:
    std::int32_t length_ = 0;
    int taken_ = 0;
    std::vector<std::uint8_t> read_, store_;
};

class Rebuild {
  public:
    Rebuild(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
            std::span<const KeyDescription> keys, const KeyBuilder& builder)
        : names_(TableNamesSplit(name)),
          recordLength_(recordLength),
          keyCount_(keyCount),
          keys_(keys),
          builder_(builder) {
        tableName_ = names_.dataBase + ";" + names_.indexBase;
        dataPath_ = TableFileName(names_.dataBase, kDataExtension);
        savePath_ = TableFileName(names_.dataBase, kSaveExtension);
        messagePath_ = TableFileName(names_.dataBase, kMessageExtension);
    }

    void Run() {
        StatusReset();
        // Nothing is moved aside unless the table can be built again at once.
        if (!Engine().started) return StatusFail(DbCode::notStarted);
        if (recordLength_ >= 65536) return StatusFail(DbCode::rebuildRecordTooLong);
        if (!LengthMatches()) return;
        if (!SaveFileTake()) return;
        TableCreate(tableName_, recordLength_, keyCount_, keys_);
        if (!DbStatus.ok) return;
        TableOpen(table_, tableName_, false);
        if (!DbStatus.ok) {
            MarkNeedsRebuild();
            return;
        }
        if (!buffers_.Take(recordLength_)) {
            buffers_.Free();
            TableClose(table_);
            CleanFail(DbCode::rebuildNoHeap);
            return;
        }
        if (!CopyPhase() || !SaveFileRetire() || !IndexPhase()) return Cleanup();
        Finish();
    }

  private:
    // Checks the lock and the record length before anything is touched. The
    // length is checked in the file the records will be read from: a save
    // file left by an earlier rebuild when there is one (the data file is
    // then the half-built new one, possibly with a torn header), else the
    // data file.
    bool LengthMatches() {
        bool locked = false;
        std::int32_t stored = -1;
        if (FileExists(dataPath_)) stored = StoredRecordLength(dataPath_, locked);
        if (FileExists(savePath_)) stored = StoredRecordLength(savePath_, locked);
        if (locked) {
            StatusFail(DbCode::tableInUseElsewhere);
            return false;
        }
        if (stored >= 0 && stored != recordLength_) {
            StatusFail(recordLengthDiffers);
            return false;
        }
        return true;
    }

    bool SaveFileTake() {
        DbFile data;
        FileInit(data, dataPath_);
        FileRename(data, savePath_);
        if (DbStatus.ok) return true;
        if (FileExists(savePath_)) {
            StatusReset();
            return true;
        }
        StatusReset();
        StatusFail(DbCode::rebuildRenameFailed);
        return false;
    }

    bool CopyPhase() {
        FileInit(save_, savePath_);
        FileOpen(save_);
        if (!DbStatus.ok) return false;
        auto& in = buffers_.Read();
        auto& out = buffers_.Store();
        FileReadExact(save_, in.data(), in.size());  // slot 0: the old header
        if (!DbStatus.ok) return false;
        for (;;) {
            FileReadExact(save_, in.data(), in.size());
            if (!DbStatus.ok) {
                if (DbStatus.code != DbCode::readShort) return false;
                StatusReset();
                return true;
            }
            if (ReadLe32(in.data()) != 0) continue;
            out = in;
            RecordNumber number = 0;
            RecordAdd(table_, number, out);
            if (!DbStatus.ok) return false;
        }
    }

    bool SaveFileRetire() {
        TableFlush(table_);
        if (!DbStatus.ok) return false;
        // Until every index is built the table counts as needing a rebuild.
        const std::uint8_t one = 1;
        FileWriteAt(table_->dataFile, inUseOffset, 1, &one);
        if (!DbStatus.ok || !FileCommit(table_->dataFile)) return false;
        FileClose(save_);
        if (!DbStatus.ok) return false;
        FileDelete(save_);
        return DbStatus.ok;
    }

    bool IndexPhase() {
        std::int32_t n = RecordCount(table_);
        if (!DbStatus.ok) return false;
        auto& record = buffers_.Read();
        for (KeyNumber k = 1; k <= keyCount_; ++k) {
            for (RecordNumber r = 1; r <= n; ++r) {
                RecordGet(table_, r, record);
                if (!DbStatus.ok) return false;
                if (ReadLe32(record.data()) != 0) continue;  // removed in an earlier pass
                std::string key = KeyText(builder_, record.data(), k);
                KeyAdd(table_, k, r, KeyString(key));
                if (DbStatus.ok) continue;
                if (DbStatus.code != DbCode::duplicateKey) return false;
                StatusReset();
                if (!DuplicateReport(key, k, record)) return false;
                for (KeyNumber j = 1; j < k; ++j)
                    KeyDelete(table_, j, r, KeyString(KeyText(builder_, record.data(), j)));
                RecordDelete(table_, r);
                StatusReset();
            }
        }
        return true;
    }

    bool DuplicateReport(const std::string& key, KeyNumber k,
                         const std::vector<std::uint8_t>& record) {
        if (!messageOpen_) {
            FileInit(message_, messagePath_);
            errno = 0;
            FileCreate(message_);
            if (!DbStatus.ok) {
                int e = errno;
                StatusReset();
                StatusFail(MessageError(e));
                return false;
            }
            messageOpen_ = true;
        }
        std::string text = "Key " + key + "\r\nwith Number " + std::to_string(k) +
                           " duplicate!\r\nDump follows\r\n";
        text.append(reinterpret_cast<const char*>(record.data()), record.size());
        text += "\r\n";
        errno = 0;
        FileWrite(message_, text.data(), text.size());
        if (!DbStatus.ok) {
            int e = errno;
            StatusReset();
            StatusFail(MessageError(e));
            return false;
        }
        return true;
    }

    bool MessageClose() {
        if (!messageOpen_) return true;
        messageOpen_ = false;
        errno = 0;
        FileClose(message_);
        if (DbStatus.ok) return true;
        int e = errno;
        FileAbandon(message_);
        StatusReset();
        StatusFail(MessageError(e));
        return false;
    }

    void Finish() {
        buffers_.Free();
        bool messageOk = MessageClose();
        DbStatusRecord messageStatus = DbStatus;
        TableClose(table_);
        if (!DbStatus.ok) {
            TableRelease();
            MarkNeedsRebuild();
            return;
        }
        // The close leaves the in-use byte as it found it when nothing
        // changed after the flush (no records, or no keys): clear it here.
        InUseByteWrite(0);
        if (!DbStatus.ok) return;
        if (!messageOk) DbStatus = messageStatus;
    }

    // Closes everything after a failure and reports the failure's code.
    void Cleanup() {
        DbStatusRecord failure = DbStatus;
        FileAbandon(save_);
        buffers_.Free();
        TableClose(table_);
        TableRelease();
        if (messageOpen_) FileAbandon(message_);
        messageOpen_ = false;
        MarkNeedsRebuild();
        DbStatus = failure;
    }

    void CleanFail(std::uint16_t code) {
        MarkNeedsRebuild();
        StatusReset();
        StatusFail(code);
    }

    // A table whose close failed stays in the open list; it is released
    // without writing, as the rebuild has failed anyway.
    void TableRelease() {
        if (table_ != nullptr && TableIsOpen(table_)) TableCloseInternal(table_, false);
        table_ = nullptr;
    }

    // Leaves the new data file marked in use, so that it is never opened as
    // if complete; the next rebuild reads the save file, or this data file.
    void MarkNeedsRebuild() {
        DbStatusRecord before = DbStatus;
        InUseByteWrite(1);
        DbStatus = before;
    }

    // Writes and commits the in-use byte of the (closed) new data file.
    void InUseByteWrite(std::uint8_t value) {
        DbFile data;
        FileInit(data, dataPath_);
        FileOpen(data);
        if (!DbStatus.ok) return;
        FileWriteAt(data, inUseOffset, 1, &value);
        if (DbStatus.ok) FileCommit(data);
        if (DbStatus.ok) FileClose(data);
        FileAbandon(data);
    }

    TableNames names_;
    std::int32_t recordLength_;
    std::uint16_t keyCount_;
    std::span<const KeyDescription> keys_;
    const KeyBuilder& builder_;
    std::string tableName_, dataPath_, savePath_, messagePath_;
    DbTable* table_ = nullptr;
    DbFile save_, message_;
    bool messageOpen_ = false;
    RecordBuffers buffers_;
};

}  // namespace

void TableRebuild(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                  std::span<const KeyDescription> keyDescriptions, const KeyBuilder& keyBuilder) {
    Rebuild(name, recordLength, keyCount, keyDescriptions, keyBuilder).Run();
}
