#include "app/table_problems.h"

#include "engine/status.h"

TableOutcome TableOutcomeOf(bool ok, std::uint16_t code) {
    if (ok) return TableOutcome::open;
    if (code == DbCode::fileNotFound) return TableOutcome::missing;
    if (code == DbCode::needsRebuild) return TableOutcome::needsRebuild;
    return TableOutcome::unusable;
}

std::vector<std::string> TableProblemLines(std::string_view table, std::uint16_t code) {
    std::string first = "Cannot open the " + std::string(table) + " table:";
    std::string reason;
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
            reason = "its files are damaged.";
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
            break;
    }
    return {first, reason, "(error " + std::to_string(code) + ") Cadenzo will end."};
}
