// The key-change fault and power-loss tests again, with every cache page in
// the expanded-memory store under the strict remapping.
#define STORE_STRICT_REMAPPING true
#include "tests/engine/ems_cache_start.h"

#define EngineStart EngineStartInStore
#define BtreeFaults BtreeFaultsInStore
#include "tests/engine/btree_fault_test.cpp"
#undef BtreeFaults
#undef EngineStart
