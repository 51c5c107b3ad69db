// cadenzo-tool rebuild: both tables rebuilt from their data files as the
// program's rebuild command does. It succeeds when both rebuilds succeeded
// and both tables open again. The records a rebuild removed as duplicates are
// listed; the message file holds them (a rebuild that continues one that
// stopped lists what it removes, though the stopped one had already written
// them to the message file).
#include <iostream>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_names.h"
#include "engine/tables/table_rebuild.h"
#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/count_words.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/record_words.h"
#include "tools/cadenzo_tool/stop_request.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

void DuplicatesReport(const std::vector<RebuildRemoved>& removed,
                      const CatalogTableDefinition& def) {
    std::cout << def.openName << " table: records repeating a name were removed:\n";
    for (const RebuildRemoved& r : removed) {
        std::string words =
            &def == &songTableDefinition ? SongWords(r.record.data()) : AlbumWords(r.record.data());
        std::cout << "  removed " << words << " (key " << r.key
                  << " repeats an earlier record's)\n";
    }
    std::cout << "  the removed records are kept in "
              << FileResolveName(TableFileName(def.rebuildName, kMessageExtension), false) << "\n";
}

}  // namespace

int CommandRebuild(const ToolArgs&) {
    const CatalogTableDefinition* defs[] = {&songTableDefinition, &albumTableDefinition};
    // A catalogue that cannot be written cannot be rebuilt: say which
    // directory or file is in the way before anything is touched.
    for (const auto* def : defs) {
        std::string problem = TableWriteProblem(*def);
        if (problem.empty()) continue;
        std::cerr << "cadenzo-tool: cannot rebuild the " << def->openName << " table: " << problem
                  << "; nothing was changed\n";
        return exitFailure;
    }
    // A table without a data file (nor a save file to continue from) has
    // nothing to rebuild from: most likely the wrong directory.
    for (const auto* def : defs) {
        const std::string data = TableFileName(def->openName, kDataExtension);
        if (FileExists(data) || FileExists(TableFileName(def->rebuildName, kSaveExtension)))
            continue;
        std::cerr << "cadenzo-tool: no " << def->openName << " table in " << CatalogDirectoryWords()
                  << " (" << FileResolveName(data, true) << " is missing); nothing was changed\n";
        return exitFailure;
    }
    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    StopRequestInstall();
    bool ok = true;
    for (const auto* def : defs) {
        // A stop request ends the rebuild between two tables (a table's
        // rebuild is one operation).
        if (StopSignal() != 0 || OutputBroken()) {
            std::cerr << "cadenzo-tool: "
                      << (StopSignal() != 0 ? "stopped by " + SignalName(StopSignal())
                                            : std::string("output closed"))
                      << " before the " << def->openName << " table was rebuilt\n";
            return StopSignal() != 0 ? StopExitCode() : exitFailure;
        }
        std::vector<RebuildRemoved> removed;
        def->Rebuild(&removed);
        if (!DbStatus.ok) {
            std::cerr << "cadenzo-tool: rebuilding the " << def->openName
                      << " table failed: " << CodeText() << "\n";
            std::string save = TableFileName(def->rebuildName, kSaveExtension);
            if (FileExists(save))
                std::cerr << "cadenzo-tool: the old data file is kept as "
                          << FileResolveName(save, false) << "; the next rebuild reads it again\n";
            ok = false;
        }
        if (!removed.empty()) DuplicatesReport(removed, *def);
    }
    // As in the program, both tables must open again as well.
    for (const auto* def : defs) {
        DbTable*& table = def == &songTableDefinition ? session.songs : session.albums;
        if (!session.Open(*def, table, true, std::cerr)) {
            ok = false;
            continue;
        }
        std::int32_t count = RecordCount(table);
        std::cout << def->openName << " table: "
                  << (DbStatus.ok ? Counted(std::size_t(count), "record") : "? records") << "\n";
        if (!session.Close(table, std::cerr)) ok = false;
    }
    std::cout << (ok ? "Rebuild Successful\n" : "Rebuild Failed!\n");
    return ok ? exitOk : exitFailure;
}
