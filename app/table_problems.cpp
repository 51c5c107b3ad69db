#include "app/table_problems.h"

#include <unistd.h>

#include <cerrno>

#include "engine/status.h"
#include "platform/files/path_case.h"

namespace {

// Not writable for a reason no rebuild changes: permission or a read-only
// file system. A file that does not exist is no obstacle.
bool ReadOnly(const std::string& path) {
    if (access(path.c_str(), W_OK) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

}  // namespace

TableOutcome TableOutcomeOf(bool ok, std::uint16_t code) {
    if (ok) return TableOutcome::open;
    switch (code) {
        case DbCode::fileNotFound:
            return TableOutcome::missing;
        case DbCode::needsRebuild:       // index missing or unreadable, data file left in use
        case DbCode::headerTooManyKeys:  // the data header's key count lies
        case DbCode::pageKeyLengthBad:   // an index header
        case DbCode::pageLengthBad:      // an index header
        case DbCode::tableDamaged:       // a counter of a header out of range
        case DbCode::journalDamaged:     // the rebuild sets the journal aside
        case DbCode::readShort:          // a file shorter than its own headers
            return TableOutcome::needsRebuild;
        default:
            return TableOutcome::unusable;
    }
}

Writability TableWritability(std::string_view dataBase) {
    if (ReadOnly(".")) return Writability::directoryReadOnly;
    for (const char* extension : {".DAT", ".IX", ".DIA"}) {
        if (ReadOnly(platform::PathCaseFind(std::string(dataBase) + extension, false)))
            return Writability::filesReadOnly;
    }
    return Writability::writable;
}

std::vector<std::string> TableProblemLines(std::string_view table, std::uint16_t code,
                                           Writability writability) {
    std::string first = "Cannot open the " + std::string(table) + " table:";
    std::string reason;
    bool toolHelps = false;
    switch (code) {
        case DbCode::tableInUseElsewhere:
            reason = "it is in use by another program.";
            break;
        case DbCode::tableDamaged:
        case DbCode::journalDamaged:
        case DbCode::headerTooManyKeys:
        case DbCode::pageKeyLengthBad:
        case DbCode::pageLengthBad:
        case DbCode::readShort:
        case DbCode::needsRebuild:
            reason = "its files are damaged.";
            toolHelps = true;
            break;
        case DbCode::driveNotReady:
            reason = "the drive is not ready.";
            break;
        case DbCode::tooManyOpenFiles:
            reason = "too many files are open.";
            break;
        case DbCode::noHeapForDescriptors:
        case DbCode::noHeapForOpen:
            reason = "there is not enough memory.";
            break;
        case DbCode::writeShort:
            reason = "the disk is full.";
            break;
        case DbCode::pathNotFound:
            reason = "its directory cannot be found.";
            break;
        default:
            reason = "its files cannot be opened.";
            toolHelps = true;
            break;
    }
    // Whatever the code, a catalogue that cannot be written is the cause the
    // user can act on.
    if (writability == Writability::directoryReadOnly) {
        reason = "its directory is read-only.";
        toolHelps = false;
    } else if (writability == Writability::filesReadOnly) {
        reason = "its files are read-only.";
        toolHelps = false;
    }
    std::vector<std::string> lines{first, reason};
    if (toolHelps) lines.push_back("Try cadenzo-tool check and rebuild.");
    lines.push_back("(error " + std::to_string(code) + ") Cadenzo will end.");
    return lines;
}
