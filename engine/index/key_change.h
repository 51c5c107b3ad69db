// What KeyAdd and KeyDelete share: the operation's state on the stack, the
// JournaledList, page copies, and the completion step.
//
// Protocol (journaled tables): every page is journaled before its first
// change, at most once per operation (the JournaledList), or once per unit
// inside a unit; the key header is journaled once, from the image saved when
// the operation began (the unit began). Pages are
// reached only through the cache and fetched again after any call that may
// have reached other buffers; the algorithms work on copies of pages taken
// right after a fetch and store them back right after another fetch, so no
// buffer address is held across a call.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/index/index_page.h"
#include "engine/index/key_string.h"
#include "engine/tables/db_table.h"

// A page's contents outside the cache: header and 62 item slots.
struct PageCopy {
    std::uint8_t bytes[index_page::kWorkOffset];
};

class JournaledList {
  public:
    void Clear() { used_ = 0; }
    // True when the value was already listed; otherwise lists it. False with
    // `full` set when there is no room.
    bool CheckAndAdd(std::int32_t value, bool& full) {
        full = false;
        for (int i = 0; i < used_; ++i)
            if (slots_[size_t(i)] == value) return true;
        if (used_ >= kCapacity) {
            full = true;
            return false;
        }
        slots_[size_t(used_++)] = value;
        return false;
    }

  private:
    static constexpr int kCapacity = 29;
    std::array<std::int32_t, 30> slots_{};
    int used_ = 0;
};

struct KeyChange {
    DbTable* table = nullptr;
    KeyNumber key = 0;
    KeyDescriptor* d = nullptr;
    KeyString value;  // cut to 100 characters
    RecordNumber record = 0;
    bool journaled = false;
    bool inUnit = false;  // part of an active unit (table_unit.h)
    JournaledList list;
    HeaderImage savedImage{};

    const std::uint8_t* SearchKey() const { return value.Counted(); }
    bool Dups() const { return d->duplicatesAllowed; }
};

// Prepares the shared state: the key cut to 100 characters, the journal made
// clean and the table marked in use. Returns DbStatus.ok.
bool KeyChangeBegin(KeyChange& op, DbTable* table, KeyNumber key, RecordNumber record,
                    const KeyString& value, bool checkLength);

// Fetches a page of the tree and checks its count (1 to 62) and the depth.
std::uint8_t* FetchTreePage(KeyChange& op, std::int32_t page, int depth);
// Copies a page out of the cache, or stores a copy back and marks it dirty.
bool PageLoad(KeyChange& op, std::int32_t page, PageCopy& copy);
bool PageStore(KeyChange& op, std::int32_t page, const PageCopy& copy);

// Journals page p unless listed (journaled tables only).
bool JournalPageOnce(KeyChange& op, std::int32_t page);
// Journals the key header unless listed, with the successor the key's
// allocation state gives (successorFromChain) or -2.
bool JournalHeaderOnce(KeyChange& op, bool successorFromChain);

// The common end of both operations on a journaled table: header entry,
// commit of the journal, entry count, flush and commit of the index file.
void KeyChangeFinish(KeyChange& op, bool changed, int delta);

// The completion step: rollback or truncation, journal marks, and the
// not-found code.
void KeyChangeComplete(KeyChange& op, bool prepared, std::uint16_t rolledBackCode,
                       std::uint16_t refusedCode);
