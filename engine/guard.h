// The entry guard and exit step wrapped around every public engine operation.
//
// Protocol: the guard resets DbStatus, then refuses (in this order) a stopped
// engine (10455), a nested call while busy (10446), a missing or closed table
// (10445; membership in OpenTableList is checked before the table is looked
// at), and a key number outside 1..keyCount (10164). The operation runs only
// when the guard passed. The exit step runs at the end of the scope, except
// for a call refused with 10445 or 10446, which must not touch the state of an
// outer operation: it restores a saved expanded-memory mapping, clears busy
// and leaves the operation; a termination requested by a signal is acted on
// when no operation remains.
#pragma once

#include "engine/tables/db_table.h"

class EngineGuard {
  public:
    // An operation without table (TableCreate, TableOpen).
    EngineGuard();
    // An operation on a table.
    explicit EngineGuard(DbTable* table);
    // A key operation: the key number must lie in 1..keyCount.
    EngineGuard(DbTable* table, int keyNumber);
    ~EngineGuard();
    EngineGuard(const EngineGuard&) = delete;
    EngineGuard& operator=(const EngineGuard&) = delete;

    // True when the operation may run.
    bool passed() const { return passed_; }

  private:
    void Enter(DbTable* table, bool withTable, bool keyOperation, int keyNumber);
    bool passed_ = false;
    bool runExit_ = false;
};
