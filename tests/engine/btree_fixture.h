// Shared fixture of the index tests: a temporary directory, a started engine
// and helpers to create and open small tables, fill keys and read the index
// file's bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/files/db_file.h"
#include "engine/index/index_check.h"
#include "engine/index/index_page.h"
#include "engine/index/key_ops.h"
#include "engine/index/key_string.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/db_table.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"

namespace btree_test {

// The bytes of a file, its name matched without regard to letter case.
inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(FileResolveName(path, false), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A fixed-width key text: the number written with leading zeros, so that
// numeric order is key order.
inline std::string NumberKey(int n, int width = 6) {
    std::string s = std::to_string(n);
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), '0');
    return s;
}

class IndexFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/cdzidx-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        heap::BudgetReset();
        StartEngine(kMinimumHeapPagesFlag + 20000);
    }
    void TearDown() override {
        for (DbTable*& t : open_)
            if (t) TableClose(t);
        EngineStop();
        heap::BudgetReset();
        std::filesystem::remove_all(dir_);
    }

    void StartEngine(std::int32_t reserve) {
        EngineStart(reserve, 0);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    // Restarts the engine with a cache of `pages` heap pages.
    void RestartWithPages(int pages) {
        for (DbTable*& t : open_)
            if (t) TableClose(t);
        open_.clear();
        EngineStop();
        ASSERT_TRUE(DbStatus.ok);
        heap::BudgetReset();
        heap::BudgetSet(std::int64_t(pages) * (6776 + 32) + 20000 + 6776 + 32 - 1);
        EngineStart(20000, 0);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        ASSERT_EQ(PageCacheCount(), pages);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void Create(const std::string& name, std::int32_t recordLength,
                std::vector<KeyDescription> keys) {
        TableCreate(Path(name), recordLength, std::uint16_t(keys.size()), keys);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    DbTable* Open(const std::string& name, bool journaled) {
        DbTable* t = nullptr;
        TableOpen(t, Path(name), journaled);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        if (t) open_.push_back(t);
        return t;
    }
    void Close(DbTable*& t) {
        for (DbTable*& o : open_)
            if (o == t) o = nullptr;
        TableClose(t);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    // Creates and opens a table with one key.
    DbTable* OneKey(const std::string& name, int keyLength, bool duplicates, bool journaled) {
        Create(name, 32, {KeyDescription{std::uint8_t(keyLength), std::uint8_t(duplicates)}});
        return Open(name, journaled);
    }

    static bool Add(DbTable* t, int key, RecordNumber record, const std::string& value) {
        KeyAdd(t, key, record, KeyString(value));
        return DbStatus.ok;
    }
    static bool Remove(DbTable* t, int key, RecordNumber record, const std::string& value) {
        KeyDelete(t, key, record, KeyString(value));
        return DbStatus.ok;
    }

    // Every entry of a key in order, walked with KeyNext from outside.
    static std::vector<std::pair<std::string, RecordNumber>> Walk(DbTable* t, int key) {
        std::vector<std::pair<std::string, RecordNumber>> out;
        t->descriptors[size_t(key)].searchPath = SearchPath{};
        t->descriptors[size_t(key)].searchPath.valid = true;  // outside: start at the first
        RecordNumber r = 0;
        KeyString k;
        for (;;) {
            KeyNext(t, key, r, k);
            if (!DbStatus.ok) break;
            out.emplace_back(k.Text(), r);
        }
        EXPECT_EQ(DbStatus.code, DbCode::noNextEntry);
        return out;
    }

    static IndexCheckReport Check(DbTable* t, int key) {
        IndexCheckReport report;
        EXPECT_TRUE(IndexCheck(t, key, report)) << DbStatus.code;
        return report;
    }

    // The page p of key k in memory form, read through the cache.
    static std::vector<std::uint8_t> Page(DbTable* t, int key, std::int32_t p) {
        const std::uint8_t* b = FetchPage(t, p, key);
        EXPECT_NE(b, nullptr) << DbStatus.code;
        if (!b) return {};
        return std::vector<std::uint8_t>(b, b + index_page::kWorkOffset);
    }
    static int Count(DbTable* t, int key, std::int32_t p) {
        return index_page::ItemCount(Page(t, key, p).data());
    }

    std::string dir_;
    std::vector<DbTable*> open_;
};

}  // namespace btree_test
