// The key-change fault and power-loss tests again, with every cache page in
// the expanded-memory store.
#include "tests/engine/ems_cache_start.h"

#define EngineStart EngineStartInStore
#define BtreeFaults BtreeFaultsInStore
#include "tests/engine/btree_fault_test.cpp"
#undef BtreeFaults
#undef EngineStart
