// Shared by the rebuild tests: a table "T" of 30-byte records with two keys
// of 10 characters, in a fresh directory that is the current one for the
// test; filled through the engine, rebuilt, and read back with every index
// checked; the sections of the message file taken apart.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_rebuild.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"

namespace rebuildtest {

constexpr std::int32_t recordLength = 30;
using Record = std::vector<std::uint8_t>;

// Status 0, key 1 at bytes 4..13, key 2 at 14..23 (space-filled), then CR LF
// (control bytes travel unchanged into the message file) and `fill`.
inline Record Make(const std::string& k1, const std::string& k2, std::uint8_t fill = 0) {
    Record r(recordLength, fill);
    r[0] = r[1] = r[2] = r[3] = 0;
    for (size_t i = 0; i < 10; ++i) {
        r[4 + i] = i < k1.size() ? std::uint8_t(k1[i]) : ' ';
        r[14 + i] = i < k2.size() ? std::uint8_t(k2[i]) : ' ';
    }
    r[24] = '\r';
    r[25] = '\n';
    return r;
}

inline std::string KeyOf(const std::uint8_t* record, KeyNumber k) {
    return std::string(reinterpret_cast<const char*>(record) + (k == 1 ? 4 : 14), 10);
}

inline const KeyBuilder builder = KeyOf;

// An index entry as a walk of the index delivers it.
struct Entry {
    std::string key;
    RecordNumber record;
    bool operator==(const Entry&) const = default;
};

// One removed record of a message file.
struct Removed {
    std::string key;
    int keyNumber;
    Record record;
    bool operator==(const Removed&) const = default;
};

// A message file taken apart: the heading line of every section and the
// removed records in order. `ok` is false when the bytes do not parse.
struct Message {
    std::vector<std::string> headings;
    std::vector<Removed> removed;
    bool ok = true;
};

inline Message MessageParse(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    Message m;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t at = 0;
    auto line = [&](std::string& out) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        out = text.substr(at, end - at);
        at = end + 2;
        return true;
    };
    while (at < text.size()) {
        std::string first;
        if (!line(first)) return m.ok = false, m;
        if (first.rfind("Rebuild of ", 0) == 0) {
            m.headings.push_back(first);
            continue;
        }
        std::string number, dump;
        if (first.rfind("Key ", 0) != 0 || !line(number) || !line(dump) ||
            number.rfind("with Number ", 0) != 0 || dump != "Dump follows" ||
            at + length + 2 > text.size() || text.compare(at + length, 2, "\r\n") != 0 ||
            m.headings.empty())
            return m.ok = false, m;
        Removed r;
        r.key = first.substr(4);
        r.keyNumber = std::atoi(number.c_str() + 12);
        r.record.assign(bytes.begin() + std::ptrdiff_t(at),
                        bytes.begin() + std::ptrdiff_t(at + length));
        m.removed.push_back(r);
        at += length + 2;
    }
    return m;
}

// The descriptors this process has open.
inline int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

class RebuildFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(getcwd(home_, sizeof home_), home_);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(home_), 0); }

    // A table with the given keys holding the records; `deleted` are freed
    // afterwards (RecordDelete), leaving their slots on the free chain. The
    // table has no index entries and no journal: it is filled only to be
    // rebuilt.
    void Fill(const std::vector<Record>& records, const std::vector<RecordNumber>& deleted = {},
              const std::string& name = "T") {
        TableCreate(name, recordLength, std::uint16_t(keys_.size()), keys_);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        DbTable* t = nullptr;
        TableOpen(t, name, false);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        for (const Record& r : records) {
            RecordNumber n = 0;
            RecordAdd(t, n, r);
            ASSERT_TRUE(DbStatus.ok);
        }
        for (RecordNumber n : deleted) {
            RecordDelete(t, n);
            ASSERT_TRUE(DbStatus.ok);
        }
        TableClose(t);
        ASSERT_TRUE(DbStatus.ok);
    }

    void Run(const std::string& name = "T", std::int32_t length = recordLength) {
        TableRebuild(name, length, std::uint16_t(keys_.size()), keys_, builder);
    }

    // Every entry of key k in index order.
    static std::vector<Entry> Entries(DbTable* t, KeyNumber k) {
        std::vector<Entry> out;
        KeyString value;
        RecordNumber r = 0;
        KeySearch(t, k, r, value);
        while (DbStatus.ok) {
            out.push_back({value.Text(), r});
            KeyNext(t, k, r, value);
        }
        return out;
    }

    // Opens the rebuilt table and returns its records in slot order,
    // checking that every index is clean and holds exactly one entry with
    // the record's key for every record in use.
    std::vector<Record> Contents(const std::string& name = "T") {
        std::vector<Record> out;
        std::vector<RecordNumber> numbers;
        DbTable* t = nullptr;
        TableOpen(t, name, true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        if (!DbStatus.ok) return out;
        for (RecordNumber r = 1; r <= t->descriptors[0].highestSlot; ++r) {
            Record rec(recordLength);
            RecordGet(t, r, rec);
            EXPECT_TRUE(DbStatus.ok);
            if (LeI32(rec, 0) != 0) continue;
            out.push_back(rec);
            numbers.push_back(r);
        }
        for (KeyNumber k = 1; k <= int(keys_.size()); ++k) {
            IndexCheckReport report;
            EXPECT_TRUE(IndexCheck(t, k, report));
            EXPECT_TRUE(report.Clean()) << report.Summary();
            std::vector<Entry> expected;
            for (std::size_t i = 0; i < numbers.size(); ++i)
                expected.push_back({KeyOf(out[i].data(), k), numbers[i]});
            std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
                return a.key != b.key ? a.key < b.key : a.record < b.record;
            });
            EXPECT_EQ(Entries(t, k), expected) << "key " << k;
        }
        TableClose(t);
        return out;
    }

    TempDir dir_;
    StartedEngine engine_;
    char home_[4096];
    std::vector<KeyDescription> keys_ = {{10, 0}, {10, 1}};
};

}  // namespace rebuildtest
