// Whether the program has been asked to end (a signal), as a report sees it
// while a device or a FIFO holds it up: printing and the open of a report
// file then give way instead of waiting on. The application installs the
// check; without one nothing stops.
#pragma once

void ReportStopCheckSet(bool (*stopRequested)());
bool ReportStopRequested();
