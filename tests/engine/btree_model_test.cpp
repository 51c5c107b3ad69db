// Random additions and removals checked against an ordered model after every
// batch: the full walk forwards and backwards, random exact finds, searches
// at or after a value and near lookups in both directions, and the index
// checker. Key lengths 1, 50 and 100, with and without duplicates.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <tuple>

#include "tests/engine/btree_fixture.h"

using namespace btree_test;

namespace {

struct ModelCase {
    int keyLength;
    bool duplicates;
    bool journaled;
    int operations;
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << "length " << c.keyLength << (c.duplicates ? " dups" : " unique")
        << (c.journaled ? " journaled" : "");
}

// Entries in CompareKeys order: std::string compares bytes as unsigned
// characters, a shorter prefix first, like the engine.
using Entry = std::pair<std::string, RecordNumber>;

class BtreeModel : public IndexFixture, public ::testing::WithParamInterface<ModelCase> {
  protected:
    void SetUp() override {
        IndexFixture::SetUp();
        const ModelCase& c = GetParam();
        t_ = OneKey("Model", c.keyLength, c.duplicates, c.journaled);
        ASSERT_NE(t_, nullptr);
    }

    std::string RandomValue() {
        const int max = GetParam().keyLength;
        if (max == 1) {
            // Every value a one-character key can hold: empty and 256 bytes;
            // with duplicates a few values carry many records.
            const int v = GetParam().duplicates ? int(rng_() % 12) : int(rng_() % 257);
            return v == 256 ? std::string()
                            : std::string(1, char(GetParam().duplicates ? 'a' + v : v));
        }
        // A short alphabet gives shared prefixes; some bytes above 127; now
        // and then the full length, or the empty key.
        const unsigned shape = rng_() % 16;
        const int len = shape == 0 ? max : shape == 1 ? 0 : int(3 + rng_() % 8);
        std::string s;
        for (int i = 0; i < len; ++i) {
            const unsigned pick = rng_() % 12;
            s.push_back(pick < 10 ? char('a' + pick % 5) : char(0x80 + rng_() % 128));
        }
        return s;
    }
    RecordNumber RandomRecord() { return RecordNumber(1 + rng_() % 2000); }

    // The model's entry matching (value, record) the engine's way.
    std::set<Entry>::iterator Match(const std::string& value, RecordNumber record) {
        if (GetParam().duplicates) return model_.find({value, record});
        auto it = model_.lower_bound({value, INT32_MIN});
        return it != model_.end() && it->first == value ? it : model_.end();
    }
    // The first entry after (value, record), the engine's order.
    std::set<Entry>::iterator After(const std::string& value, RecordNumber record) {
        if (GetParam().duplicates) return model_.upper_bound({value, record});
        return model_.upper_bound({value, INT32_MAX});
    }

    void RandomChange() {
        const bool add = model_.empty() || int(rng_() % 100) < addPercent_;
        if (add) {
            const std::string v = RandomValue();
            const RecordNumber r = RandomRecord();
            const bool exists = Match(v, r) != model_.end();
            KeyAdd(t_, 1, r, KeyString(v));
            if (exists) {
                ASSERT_EQ(DbStatus.code, DbCode::duplicateKey) << "add of an existing entry";
            } else {
                ASSERT_TRUE(DbStatus.ok) << "add: " << DbStatus.code;
                model_.insert({v, r});
            }
            return;
        }
        if (rng_() % 10 == 0) {
            const std::string v = RandomValue();
            const RecordNumber r = RandomRecord();
            const bool exists = Match(v, r) != model_.end();
            KeyDelete(t_, 1, r, KeyString(v));
            if (!exists) {
                ASSERT_EQ(DbStatus.code, DbCode::keyToRemoveNotFound);
                return;
            }
            ASSERT_TRUE(DbStatus.ok) << "delete: " << DbStatus.code;
            model_.erase(Match(v, r));
            return;
        }
        auto it = std::next(model_.begin(), long(rng_() % model_.size()));
        KeyDelete(t_, 1, it->second, KeyString(it->first));
        ASSERT_TRUE(DbStatus.ok) << "delete of an existing entry: " << DbStatus.code;
        model_.erase(it);
    }

    void CheckWalks() {
        const std::vector<Entry> expected(model_.begin(), model_.end());
        ASSERT_EQ(Walk(t_, 1), expected);
        std::vector<Entry> backwards;
        t_->descriptors[1].searchPath = SearchPath{};
        t_->descriptors[1].searchPath.valid = true;
        RecordNumber r = 0;
        KeyString k;
        for (;;) {
            KeyPrev(t_, 1, r, k);
            if (!DbStatus.ok) break;
            backwards.emplace_back(k.Text(), r);
        }
        ASSERT_EQ(DbStatus.code, DbCode::noPreviousEntry);
        ASSERT_EQ(backwards, std::vector<Entry>(expected.rbegin(), expected.rend()));
    }

    void CheckLookups() {
        for (int i = 0; i < 40; ++i) {
            const std::string v = RandomValue();
            // KeyFind: the first entry of exactly this value.
            RecordNumber r = -1;
            KeyFind(t_, 1, r, KeyString(v));
            auto first = model_.lower_bound({v, INT32_MIN});
            if (first != model_.end() && first->first == v) {
                ASSERT_TRUE(DbStatus.ok) << "find";
                ASSERT_EQ(r, first->second);
            } else {
                ASSERT_EQ(DbStatus.code, DbCode::keyNotFound);
                // With duplicates the find has stepped onto the next entry.
                const bool stepped = GetParam().duplicates && first != model_.end();
                ASSERT_EQ(r, stepped ? first->second : 0);
            }
            // KeySearch: the first entry at or after the value.
            KeyString probe(v);
            r = -1;
            KeySearch(t_, 1, r, probe);
            if (first != model_.end()) {
                ASSERT_TRUE(DbStatus.ok) << "search";
                ASSERT_EQ(r, first->second);
                ASSERT_EQ(probe.Text(), first->first);
            } else {
                ASSERT_EQ(DbStatus.code, DbCode::noKeyAtOrAfter);
                ASSERT_EQ(probe.Text(), v);
            }
            // KeyFindNear in each direction.
            const RecordNumber rec = RandomRecord();
            const std::int16_t direction = std::int16_t(int(rng_() % 3) - 1);
            KeyString near(v);
            r = rec;
            KeyFindNear(t_, 1, r, near, direction);
            auto match = Match(v, rec);
            if (match != model_.end()) {
                ASSERT_TRUE(DbStatus.ok) << "near, exact";
                ASSERT_EQ(r, match->second);
                ASSERT_EQ(near.Text(), v);
            } else if (direction == 0) {
                ASSERT_EQ(DbStatus.code, DbCode::nearNotFound);
            } else if (direction > 0) {
                auto next = After(v, rec);
                if (next == model_.end()) {
                    ASSERT_EQ(DbStatus.code, DbCode::noNextEntry);
                } else {
                    ASSERT_TRUE(DbStatus.ok) << "near, after";
                    ASSERT_EQ(Entry(near.Text(), r), *next);
                }
            } else {
                auto next = After(v, rec);
                if (next == model_.begin()) {
                    ASSERT_EQ(DbStatus.code, DbCode::noPreviousEntry);
                } else {
                    ASSERT_TRUE(DbStatus.ok) << "near, before";
                    ASSERT_EQ(Entry(near.Text(), r), *std::prev(next));
                }
            }
        }
    }

    DbTable* t_ = nullptr;
    std::set<Entry> model_;
    std::mt19937 rng_{20261220};
    int addPercent_ = 85;
};

TEST_P(BtreeModel, RandomChangesMatchTheModel) {
    const int batches = 10;
    const int perBatch = GetParam().operations / batches;
    for (int b = 0; b < batches; ++b) {
        SCOPED_TRACE("batch " + std::to_string(b));
        for (int i = 0; i < perBatch; ++i) {
            RandomChange();
            if (HasFatalFailure()) return;
        }
        // In the later batches removals win, so that the tree shrinks again.
        if (b == batches / 2 - 1) addPercent_ = 30;
        auto report = Check(t_, 1);
        ASSERT_TRUE(report.Clean()) << report.Summary();
        ASSERT_EQ(size_t(report.entries), model_.size());
        ASSERT_EQ(size_t(t_->descriptors[1].entryCount), model_.size());
        CheckWalks();
        if (HasFatalFailure()) return;
        CheckLookups();
        if (HasFatalFailure()) return;
    }
    // Empty the index completely: every page returns to the free chain.
    while (!model_.empty()) {
        auto it = model_.begin();
        KeyDelete(t_, 1, it->second, KeyString(it->first));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        model_.erase(it);
    }
    auto report = Check(t_, 1);
    EXPECT_TRUE(report.Clean()) << report.Summary();
    EXPECT_EQ(t_->descriptors[1].rootPage, 0);
    EXPECT_EQ(t_->descriptors[1].freeCount, t_->descriptors[1].highestSlot);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BtreeModel,
    ::testing::Values(ModelCase{1, true, false, 16000}, ModelCase{1, false, false, 3000},
                      ModelCase{50, true, false, 16000}, ModelCase{50, false, false, 16000},
                      ModelCase{100, true, false, 16000}, ModelCase{100, false, false, 16000},
                      ModelCase{50, true, true, 1000}),
    [](const auto& info) {
        const ModelCase& c = info.param;
        return "L" + std::to_string(c.keyLength) + (c.duplicates ? "_dups" : "_unique") +
               (c.journaled ? "_journaled" : "");
    });

}  // namespace
