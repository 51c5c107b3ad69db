// Entry guard and exit step.
//
// The table argument is looked up in OpenTableList before its magic is read,
// so a closed (freed) table is refused without touching freed memory. A call
// refused with 10445 or 10446 runs no exit step: it must not restore an outer
// operation's mapping nor clear its busy flag.
#include "engine/guard.h"

#include "engine/engine_state.h"
#include "engine/program_end.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"

EngineGuard::EngineGuard() {
    Enter(nullptr, false, false, 0);
}

EngineGuard::EngineGuard(DbTable* table) {
    Enter(table, true, false, 0);
}

EngineGuard::EngineGuard(DbTable* table, int keyNumber) {
    Enter(table, true, true, keyNumber);
}

void EngineGuard::Enter(DbTable* table, bool withTable, bool keyOperation, int keyNumber) {
    EngineState& e = Engine();
    StatusReset();
    if (!e.started) {
        StatusFail(DbCode::notStarted);
        return;
    }
    if (e.busy) {
        StatusFail(DbCode::engineBusy);
        return;
    }
    if (withTable && (table == nullptr || !TableIsOpen(table) || table->magic != kTableMagic)) {
        StatusFail(DbCode::badTable);
        return;
    }
    runExit_ = true;
    if (keyOperation && (keyNumber < 1 || keyNumber > table->keyCount)) {
        StatusFail(DbCode::badKeyNumber);
        return;
    }
    if (e.cacheInExpanded) e.busy = true;
    ++e.operationDepth;
    passed_ = true;
}

EngineGuard::~EngineGuard() {
    if (!runExit_) return;
    EngineState& e = Engine();
    if (passed_) --e.operationDepth;
    if (!e.started) return;
    ExpandedMappingRestore();
    e.busy = false;
    if (e.operationDepth == 0 && ProgramEndRequested() != 0) ProgramEndPoll();
}
