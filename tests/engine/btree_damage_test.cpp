// Damaged trees: values read from the index file are checked before they are
// used. A child that leads back up (an endless descent), a page with no
// items, or a child beyond the key's pages stop every operation with 10190
// (10003 or 10004 after the rollback of a key change on a journaled table),
// and nothing outside the table is touched.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/btree_fixture.h"

using namespace btree_test;
using namespace index_page;

namespace {

class BtreeDamage : public IndexFixture {
  protected:
    void SetUp() override {
        IndexFixture::SetUp();
        DbTable* t = OneKey("Dmg", 10, false, false);
        for (int n = 10; n <= 630; n += 10) ASSERT_TRUE(Add(t, 1, n, NumberKey(n)));
        root_ = t->descriptors[1].rootPage;
        auto rootPage = Page(t, 1, root_);
        right_ = std::int32_t(ItemChild(rootPage.data(), 1));
        width_ = size_t(t->rowWidth);
        Close(t);
        clean_ = ReadFileBytes(Path("Dmg.IX"));
        data_ = ReadFileBytes(Path("Dmg.DAT"));
    }
    void Damage(const std::function<void(std::vector<std::uint8_t>&)>& change) {
        auto bytes = clean_;
        change(bytes);
        std::ofstream(FileResolveName(Path("Dmg.IX"), false), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        // A failed change without journal leaves the in-use byte set.
        std::ofstream(FileResolveName(Path("Dmg.DAT"), false), std::ios::binary)
            .write(reinterpret_cast<const char*>(data_.data()), long(data_.size()));
        damaged_ = bytes;
    }
    std::int32_t root_ = 0, right_ = 0;
    size_t width_ = 0;
    std::vector<std::uint8_t> clean_, damaged_, data_;
};

TEST_F(BtreeDamage, EveryOperationStopsWithTableDamaged) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"a child that leads back to the root",
         [&](auto& b) { PutI32(b.data() + right_ * width_ + 2, std::int32_t(root_)); }},
        {"a child page with no items", [&](auto& b) { b[right_ * width_] = 0; }},
        {"a child beyond the key's pages",
         [&](auto& b) { PutI32(b.data() + root_ * width_ + 6 + 4, 1000); }},
    };
    for (const Case& c : cases) {
        for (bool journaled : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (journaled ? ", journaled" : ""));
            Damage(c.damage);
            DbTable* t = Open("Dmg", journaled);
            ASSERT_NE(t, nullptr);
            RecordNumber r = 0;
            KeyString k(NumberKey(325));  // its descent leads into the right leaf
            KeyFind(t, 1, r, k);
            EXPECT_EQ(DbStatus.code, DbCode::tableDamaged) << "find";
            k = KeyString(NumberKey(325));
            KeySearch(t, 1, r, k);
            EXPECT_EQ(DbStatus.code, DbCode::tableDamaged) << "search";
            // A walk ends with the damage, never runs forever.
            t->descriptors[1].searchPath = SearchPath{};
            t->descriptors[1].searchPath.valid = true;
            int steps = 0;
            for (KeyNext(t, 1, r, k); DbStatus.ok && steps < 1000; KeyNext(t, 1, r, k)) ++steps;
            EXPECT_EQ(DbStatus.code, DbCode::tableDamaged) << "walk";
            EXPECT_FALSE(Add(t, 1, 325, NumberKey(325)));
            EXPECT_EQ(DbStatus.code, journaled ? DbCode::keyAddRolledBack : DbCode::tableDamaged);
            EXPECT_FALSE(Remove(t, 1, 326, NumberKey(326)));
            EXPECT_EQ(DbStatus.code,
                      journaled ? DbCode::keyDeleteRolledBack : DbCode::tableDamaged);
            if (journaled) {
                EXPECT_EQ(ReadFileBytes(Path("Dmg.IX")), damaged_) << "rolled back";
            }
            TableCloseInternal(open_.back(), false);
            open_.back() = nullptr;
        }
    }
}

}  // namespace
