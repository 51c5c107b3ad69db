// cadenzo-tool create: empty song and album tables, as the program creates them.
#include <iostream>

#include "engine/files/db_file.h"
#include "engine/status.h"
#include "engine/tables/table_names.h"
#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// False (9905) when another program holds the table's data file open.
bool LockFree(const CatalogTableDefinition& def) {
    std::string path = TableFileName(def.openName, kDataExtension);
    if (!FileExists(path)) return true;
    DbFile file;
    FileInit(file, path);
    FileOpen(file);
    // The failed open is cleared from DbStatus, so that it is not taken for the result of a later
    // engine call.
    if (!DbStatus.ok) {
        StatusReset();
        return true;  // TableCreate deletes it anyway
    }
    // Only a probe: a lock that is gained is given back at once, and the file is let go on either
    // result.
    bool free = FileLock(file);
    if (free) FileUnlock(file);
    FileAbandon(file);
    return free;
}

}  // namespace

int CommandCreate(const ToolArgs& args) {
    const CatalogTableDefinition* defs[] = {&songTableDefinition, &albumTableDefinition};
    std::string existing;
    // Either file of either table counts as existing, so a lone index file also calls for --force.
    // All are collected so that the message can list them together.
    for (const auto* def : defs)
        for (auto ext : {kDataExtension, kIndexExtension}) {
            std::string path = TableFileName(def->openName, ext);
            if (FileExists(path))
                existing += (existing.empty() ? "" : ", ") + FileResolveName(path, false);
        }
    // Not even --force replaces a save file: every open refuses the table
    // while it is there, and only a rebuild settles it.
    for (const auto* def : defs) {
        std::string save = TableFileName(def->openName, kSaveExtension);
        if (!FileExists(save)) continue;
        std::cerr << "cadenzo-tool: " << FileResolveName(save, false)
                  << " holds the records of a rebuild that stopped early; run 'cadenzo-tool "
                     "rebuild' first (or remove it to give them up); nothing was changed\n";
        return exitFailure;
    }
    if (!existing.empty() && !args.force) {
        std::cerr << "cadenzo-tool: tables exist (" << existing
                  << "); use 'create --force' to replace them with empty ones";
        std::cerr << "\n";
        return exitFailure;
    }
    // Tests both tables before anything is replaced, which is what lets the message say that
    // nothing was changed.
    for (const auto* def : defs) {
        std::string problem = TableWriteProblem(*def);
        if (problem.empty()) continue;
        std::cerr << "cadenzo-tool: cannot create the " << def->openName << " table: " << problem
                  << "; nothing was changed\n";
        return exitFailure;
    }
    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    // A separate loop from the creation below: with the two joined, the song table could already
    // be emptied when the album table turns out to be in use.
    for (const auto* def : defs) {
        if (!LockFree(*def)) {
            std::cerr << "cadenzo-tool: the " << def->openName
                      << " table is open in another program; nothing was changed\n";
            return exitFailure;
        }
    }
    // From here on files are replaced. If the second table fails, the first has already been
    // created empty, so this message makes no promise that nothing was changed.
    for (const auto* def : defs) {
        def->Create();
        if (!DbStatus.ok) {
            std::cerr << "cadenzo-tool: creating the " << def->openName
                      << " table failed: " << CodeText() << "\n";
            return exitFailure;
        }
    }
    std::cout << "Created empty Song and Album tables in " << CatalogDirectoryWords() << ".\n";
    return exitOk;
}
