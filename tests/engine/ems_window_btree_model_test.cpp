// The B-tree model test again, with every cache page in the expanded-memory
// store behind the manager's window of pointers, as the program runs it.
#define STORE_STRICT_REMAPPING false
#include "tests/engine/ems_cache_start.h"

#define EngineStart EngineStartInStore
#define BtreeModel BtreeModelInWindowStore
#include "tests/engine/btree_model_test.cpp"
#undef BtreeModel
#undef EngineStart
