/*
 * Checks a table in stages that build on each other: the header against the file's size, the slots
 * read into memory, the free chain walked, the slots classified, then each key's index compared
 * with those slots. A slot count or slot length that does not fit, or a slot that cannot be read,
 * ends the run with the findings so far; an unsound or unreadable index ends only that key's part.
 * The file, record and key calls report through `DbStatus`, which is read straight after each
 * call. Findings gather in `result_` in the order the stages meet them.
 */
#include "tools/cadenzo_tool/table_check.h"

#include <map>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/text/cp437.h"
#include "tools/cadenzo_tool/engine_session.h"

namespace {

using Kind = CheckFinding::Kind;

// Reads the first four bytes of a slot, low byte first. They are 0 in a record in use and hold the
// link to the next free slot on the chain; FF FF FF FF gives -1, the chain's end. The bytes are
// widened to unsigned before the shift so that the top one cannot overflow an int.
std::int32_t Le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// A key text for a message: UTF-8, without its filling spaces.
std::string Shown(const std::string& key) {
    size_t end = key.find_last_not_of(' ');
    return cp437::ToUtf8(key.substr(0, end == std::string::npos ? 0 : end + 1), false);
}

// ReadSlots starts every slot as `inUse` and ClassifySlots changes those that are not. An index
// entry may name only an `inUse` slot.
enum class Slot : std::uint8_t { inUse, leaked, free, damaged };

// Holds the state of one check. The definition and the describer are kept by reference, so both
// must outlive the object.
class Checker {
  public:
    Checker(DbTable* table, const CatalogTableDefinition& definition,
            const RecordDescriber& describe)
        : table_(table), def_(definition), describe_(describe) {}

    TableCheckResult Run() {
        std::string name(def_.openName);
        const KeyDescriptor& data = table_->descriptors[0];
        highest_ = data.highestSlot;
        if (table_->keyCount != def_.keyCount)
            Add(Kind::damage, "the table has " + std::to_string(table_->keyCount) + " keys, not " +
                                  std::to_string(def_.keyCount));
        if (!SlotsFitTheFile()) return result_;
        if (!ReadSlots()) return result_;
        FreeChainWalk(data.freeHead, data.freeCount);
        ClassifySlots();
        // Slot 0 is never a record; the extra element lets slot numbers index the vectors
        // directly.
        std::vector<std::vector<KeyNumber>> missing(std::size_t(highest_) + 1);
        for (KeyNumber k = 1; k <= table_->keyCount; ++k) {
            // A key that fails here or in KeyWalk is left out of the counting: its counts would be
            // partial, and sound records would be reported as lacking entries.
            if (!KeyTreeCheck(k)) continue;
            std::vector<int> count(std::size_t(highest_) + 1, 0);
            if (!KeyWalk(k, count)) continue;
            for (std::int32_t r = 1; r <= highest_; ++r) {
                if (slots_[r] != Slot::inUse) continue;
                if (count[r] == 0) missing[r].push_back(k);
                if (count[r] > 1)
                    Add(Kind::damage, Record(r) + " has " + std::to_string(count[r]) +
                                          " entries in key " + std::to_string(k));
            }
        }
        // The missing keys are gathered over the whole loop above so that a record gets one
        // finding, such as "lacks its entry in key 1, 3".
        for (std::int32_t r = 1; r <= highest_; ++r) {
            if (missing[r].empty()) continue;
            std::string keys;
            for (KeyNumber k : missing[r]) keys += (keys.empty() ? "" : ", ") + std::to_string(k);
            Add(Kind::incomplete, Record(r) + " lacks its entry in key " + keys +
                                      " (a save was cut short); run 'cadenzo-tool rebuild'");
        }
        return result_;
    }

  private:
    void Add(Kind kind, std::string text) { result_.findings.push_back({kind, std::move(text)}); }

    std::string Record(std::int32_t r) {
        return "record " + std::to_string(r) + " (" + describe_(records_[r].data()) + ")";
    }

    // The header's slot count must agree with the file before anything is
    // read (a damaged header could name two billion slots).
    bool SlotsFitTheFile() {
        StatusReset();  // the file layer only ever sets a failure
        std::int64_t size = FileSize(table_->dataFile);
        if (!DbStatus.ok) {
            Add(Kind::damage, "the data file's size cannot be read: " + CodeText());
            return false;
        }
        std::int64_t length = def_.recordLength;
        // The header area takes the space of one slot, hence the added 1: with records of 100
        // bytes, 9 slots need 1000 bytes, and a file of 950 holds 950 / 100 - 1 = 8. The product
        // is taken in 64 bits because a damaged count could overflow 32.
        if (highest_ < 0 || (std::int64_t(highest_) + 1) * length > size) {
            Add(Kind::damage, "the data header names " + std::to_string(highest_) +
                                  " record slots but the data file holds " +
                                  std::to_string(size / length - 1));
            return false;
        }
        // ReadSlots sizes its buffers by the definition's record length, so a header that
        // disagrees ends the check before any record is read.
        if (table_->descriptors[0].slotLength != std::int32_t(length)) {
            Add(Kind::damage, "the data header's record length is " +
                                  std::to_string(table_->descriptors[0].slotLength) + ", not " +
                                  std::to_string(length));
            return false;
        }
        return true;
    }

    bool ReadSlots() {
        records_.assign(std::size_t(highest_) + 1, {});
        slots_.assign(std::size_t(highest_) + 1, Slot::inUse);
        onChain_.assign(std::size_t(highest_) + 1, false);
        for (std::int32_t r = 1; r <= highest_; ++r) {
            records_[r].assign(def_.recordLength, 0);
            RecordGet(table_, r, records_[r]);
            // The later stages look into `records_` for every slot, so one unreadable slot ends
            // the whole check.
            if (!DbStatus.ok) {
                Add(Kind::damage,
                    "record slot " + std::to_string(r) + " cannot be read: " + CodeText());
                return false;
            }
        }
        return true;
    }

    // Follows the links from the header's head to -1, marking each slot in `onChain_`. With head
    // 5, slot 5 linking to 2 and slot 2 holding -1, the length is 2 and must equal the header's
    // count. After an early return the count is not compared, and slots beyond the break stay
    // unmarked, so ClassifySlots reports them as leaked if their status is not 0.
    void FreeChainWalk(std::int32_t head, std::int32_t freeCount) {
        std::int32_t length = 0;
        std::int32_t at = head;
        std::int32_t from = 0;
        while (at != -1) {
            // The range is tested before `at` is used as an index. `from` is 0 only while the link
            // comes from the header itself.
            if (at < 1 || at > highest_) {
                Add(Kind::damage,
                    (from == 0 ? std::string("the free chain's head")
                               : "the free chain link in slot " + std::to_string(from)) +
                        " names slot " + std::to_string(at) + ", outside 1 to " +
                        std::to_string(highest_));
                return;
            }
            // Meeting a marked slot again means a circle; without this test the loop would not
            // end.
            if (onChain_[at]) {
                Add(Kind::damage, "the free chain runs in a circle at slot " + std::to_string(at));
                return;
            }
            onChain_[at] = true;
            ++length;
            from = at;
            at = Le32(records_[at].data());
        }
        if (length != freeCount)
            Add(Kind::damage, "the free chain holds " + std::to_string(length) +
                                  " slots but the header counts " + std::to_string(freeCount));
    }

    // Needs the marks of FreeChainWalk, and must run before KeyWalk, whose entries are judged by
    // these classes.
    void ClassifySlots() {
        for (std::int32_t r = 1; r <= highest_; ++r) {
            bool zero = Le32(records_[r].data()) == 0;
            if (onChain_[r]) {
                slots_[r] = zero ? Slot::damaged : Slot::free;
                if (zero)
                    Add(Kind::damage,
                        "slot " + std::to_string(r) + " is on the free chain but its status is 0");
            } else if (!zero) {
                slots_[r] = Slot::leaked;
                Add(Kind::incomplete,
                    "slot " + std::to_string(r) +
                        " is neither in use nor on the free chain (a removal was cut "
                        "short); run 'cadenzo-tool rebuild'");
            }
        }
    }

    // Returns true only for a sound tree, which KeyWalk relies on. Unused pages are recorded as a
    // note, not as damage.
    bool KeyTreeCheck(KeyNumber k) {
        IndexCheckReport report;
        bool ok = IndexCheck(table_, k, report);
        std::string key = "key " + std::to_string(k);
        if (!ok) {
            Add(Kind::damage, key + ": the index cannot be read: " + CodeText());
            return false;
        }
        for (const auto& p : report.problems) Add(Kind::damage, key + ": " + p);
        if (!report.lostPages.empty())
            Add(Kind::note,
                key + ": " + std::to_string(report.lostPages.size()) +
                    " index pages are unused and not on the free chain (a rebuild reclaims them)");
        return report.Sound();
    }

    // Visits the entries in key order and lets Entry count them per record. False means the walk
    // itself failed; a wrong entry is only a finding and the walk goes on.
    bool KeyWalk(KeyNumber k, std::vector<int>& count) {
        std::string key = "key " + std::to_string(k);
        RecordNumber r = 0;
        KeyString value;
        KeySearch(table_, k, r, value);
        if (!DbStatus.ok) {
            // An empty index is a complete walk: the counts stay 0, and Run then reports each
            // record in use as lacking this key.
            if (DbStatus.code == DbCode::noKeyAtOrAfter) return true;  // empty index
            Add(Kind::damage, key + ": the index cannot be walked: " + CodeText());
            return false;
        }
        // A sound tree has no more entries than its header says; the bound
        // stops a walk that would not end.
        std::int64_t bound = std::int64_t(table_->descriptors[k].entryCount) + highest_ + 1;
        // With 100 entries in the header and a highest slot of 120 the bound is 221, so the walk
        // is given up after 222 entries.
        for (std::int64_t steps = 0;; ++steps) {
            if (steps > bound) {
                Add(Kind::damage, key + ": walking the index does not end");
                return false;
            }
            Entry(k, r, value, count);
            KeyNext(table_, k, r, value);
            if (DbStatus.ok) continue;
            if (DbStatus.code == DbCode::noNextEntry) return true;
            Add(Kind::damage, key + ": the index cannot be walked: " + CodeText());
            return false;
        }
    }

    void Entry(KeyNumber k, RecordNumber r, const KeyString& value, std::vector<int>& count) {
        std::string where =
            "key " + std::to_string(k) + ": the entry '" + Shown(value.Text()) + "'";
        // The range must be tested first, since `r` comes from the index and is used below to
        // index `slots_` and `count`.
        if (r < 1 || r > highest_) {
            Add(Kind::damage, where + " names record " + std::to_string(r) + ", outside 1 to " +
                                  std::to_string(highest_));
            return;
        }
        if (slots_[r] != Slot::inUse) {
            Add(Kind::damage, where + " names slot " + std::to_string(r) + ", which is not in use");
            return;
        }
        // Counted before the key is compared, so a record whose entry has the wrong key is
        // reported for that and not also as lacking an entry.
        ++count[r];
        std::string expected = def_.keyBuilder(records_[r].data(), static_cast<uint16_t>(k));
        if (expected != value.Text())
            Add(Kind::damage, where + " does not match " + Record(r) + ", whose key is '" +
                                  Shown(expected) + "'");
    }

    DbTable* table_;
    const CatalogTableDefinition& def_;
    const RecordDescriber& describe_;
    std::int32_t highest_ = 0;
    std::vector<std::vector<std::uint8_t>> records_;
    std::vector<Slot> slots_;
    std::vector<bool> onChain_;
    TableCheckResult result_;
};

}  // namespace

bool TableCheckResult::Has(CheckFinding::Kind kind) const {
    for (const auto& f : findings)
        if (f.kind == kind) return true;
    return false;
}

TableCheckResult TableCheck(DbTable* table, const CatalogTableDefinition& definition,
                            const RecordDescriber& describe) {
    return Checker(table, definition, describe).Run();
}
