// The B-tree model test again, with every cache page in the expanded-memory
// store under the strict remapping: the same random changes must match the
// same model, and an address kept across a bank switch would read another
// page or fault.
#define STORE_STRICT_REMAPPING true
#include "tests/engine/ems_cache_start.h"

#define EngineStart EngineStartInStore
#define BtreeModel BtreeModelInStore
#include "tests/engine/btree_model_test.cpp"
#undef BtreeModel
#undef EngineStart

namespace {

TEST(CacheInStore, ProgramStartPutsThreeHundredPagesInTheStore) {
    heap::BudgetReset();
    EngineStartInStore(kMinimumHeapPagesFlag + 20000, 300);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_TRUE(EmsStoreAvailable());
    EXPECT_EQ(PageCacheCount(), 300);
    EXPECT_EQ(PageCacheExpandedCount(), 300);
    EngineStop();
    EXPECT_TRUE(DbStatus.ok);
}

}  // namespace
