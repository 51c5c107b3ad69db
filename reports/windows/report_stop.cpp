/*
 * Forwards each stop query to one installed function pointer, shared program-wide.
 */
#include "reports/windows/report_stop.h"

namespace {

bool (*stopCheck)() = nullptr;

}  // namespace

void ReportStopCheckSet(bool (*stopRequested)()) {
    stopCheck = stopRequested;
}

bool ReportStopRequested() {
    return stopCheck != nullptr && stopCheck();
}
