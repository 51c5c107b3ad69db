// The key-change fault and power-loss tests again, with every cache page in
// the expanded-memory store behind the manager's window of pointers, as the
// program runs it.
#define STORE_STRICT_REMAPPING false
#include "tests/engine/ems_cache_start.h"

#define EngineStart EngineStartInStore
#define BtreeFaults BtreeFaultsInWindowStore
#include "tests/engine/btree_fault_test.cpp"
#undef BtreeFaults
#undef EngineStart
