// The global result and its reset. The drive-not-ready flag belongs to the
// reset because a stale flag must never fail a later, unrelated call.
#include "engine/status.h"

#include "engine/engine_state.h"

DbStatusRecord DbStatus;

void StatusReset() {
    DbStatus.ok = true;
    DbStatus.code = 0;
    Engine().driveNotReady = false;
}

void StatusFail(std::uint16_t code) {
    DbStatus.ok = false;
    DbStatus.code = code;
}
