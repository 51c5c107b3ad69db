// cadenzo-tool info: what the tables hold and how large they are (read-only).
#include <sys/stat.h>

#include <iostream>

#include "engine/files/db_file.h"
#include "engine/index/index_check.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_names.h"
#include "tools/cadenzo_tool/count_words.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// A file's size; an absent one is named as it will be created. Only the
// journal can be absent in an open table: the first open for a change makes it.
void FileLine(const std::string& path) {
    std::string name = FileResolveName(path, true);
    struct stat st;
    if (stat(name.c_str(), &st) == 0)
        std::cout << "  " << name << ": " << Counted(std::size_t(st.st_size), "byte") << "\n";
    else
        std::cout << "  " << name << ": none yet (made by the first change)\n";
}

// Fails at the first count or index that cannot be read, and what was printed before that stays on
// standard output, so false can follow a partial report.
bool TableInfo(DbTable* table, const CatalogTableDefinition& def) {
    const KeyDescriptor& data = table->descriptors[0];
    // A failure shows in DbStatus, so the status is tested before the count is used.
    std::int32_t count = RecordCount(table);
    if (!DbStatus.ok) {
        std::cerr << "cadenzo-tool: counting the records failed: " << CodeText() << "\n";
        return false;
    }
    std::cout << def.openName << " table\n"
              << "  records in use: " << count << "\n"
              << "  record slots: " << data.highestSlot << ", free slots: " << data.freeCount
              << ", record length: " << data.slotLength << "\n";
    // Descriptor 0 describes the data file and the keys start at 1, so the bound includes
    // keyCount: with two keys, descriptors 1 and 2 are visited.
    for (KeyNumber k = 1; k <= table->keyCount; ++k) {
        const KeyDescriptor& key = table->descriptors[k];
        IndexCheckReport report;
        // False here means the check itself could not be done. Damage it finds is left in the
        // report, is printed as a note below, and does not make the command fail.
        if (!IndexCheck(table, k, report)) {
            std::cerr << "cadenzo-tool: reading key " << k << " failed: " << CodeText() << "\n";
            return false;
        }
        // Height and tree pages come from the check just made; entries, free pages and total pages
        // come from the stored descriptor, where highestSlot counts pages instead of record slots.
        std::cout << "  key " << k << " (length " << int(key.keyLength)
                  << (key.duplicatesAllowed ? ", duplicates allowed" : ", unique")
                  << "): " << Counted(std::size_t(key.entryCount), "entry", "entries")
                  << ", tree height " << report.depth << ", "
                  << Counted(std::size_t(report.treePages), "page") << " in the tree, "
                  << Counted(std::size_t(key.freeCount), "free page") << ", "
                  << Counted(std::size_t(key.highestSlot), "page") << " in all";
        if (!report.Sound()) std::cout << " (damaged: run 'cadenzo-tool check')";
        std::cout << "\n";
    }
    std::string base(def.openName);
    FileLine(TableFileName(base, kDataExtension));
    FileLine(TableFileName(base, kIndexExtension));
    FileLine(TableFileName(base, kJournalExtension));
    return true;
}

}  // namespace

int CommandInfo(const ToolArgs&) {
    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    // Both tables are opened before either is reported, so no figures appear when one of them
    // cannot be opened.
    if (!session.OpenForReading(songTableDefinition, session.songs, std::cerr)) return exitFailure;
    if (!session.OpenForReading(albumTableDefinition, session.albums, std::cerr))
        return exitFailure;
    bool ok = TableInfo(session.songs, songTableDefinition);
    // The call stands left of && so that the albums are still reported after the songs failed; the
    // other order would skip them.
    ok = TableInfo(session.albums, albumTableDefinition) && ok;
    return ok ? exitOk : exitFailure;
}
