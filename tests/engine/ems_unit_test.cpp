// The unit tests again, with every cache page in the expanded-memory store:
// pages leave and re-enter the store's mapped blocks between the unit's
// operations and during its commit and rollback.
#include "tests/engine/ems_cache_start.h"

#define EngineStart EngineStartInStore
#define UnitTest UnitInStoreTest
#define UNIT_TEST_CUT_STRIDE 3
#include "tests/engine/unit_test.cpp"
#undef UNIT_TEST_CUT_STRIDE
#undef UnitTest
#undef EngineStart
