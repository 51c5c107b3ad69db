// cadenzo-tool info: what the tables hold and how large they are.
#include <sys/stat.h>

#include <iostream>

#include "engine/files/db_file.h"
#include "engine/index/index_check.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_names.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

void FileLine(const std::string& path) {
    std::string name = FileResolveName(path, false);
    struct stat st;
    if (stat(name.c_str(), &st) == 0)
        std::cout << "  " << name << ": " << st.st_size << " bytes\n";
    else
        std::cout << "  " << name << ": missing\n";
}

bool TableInfo(DbTable* table, const CatalogTableDefinition& def) {
    const KeyDescriptor& data = table->descriptors[0];
    std::int32_t count = RecordCount(table);
    if (!DbStatus.ok) {
        std::cerr << "cadenzo-tool: counting the records failed: " << CodeText() << "\n";
        return false;
    }
    std::cout << def.openName << " table\n"
              << "  records in use: " << count << "\n"
              << "  record slots: " << data.highestSlot << ", free slots: " << data.freeCount
              << ", record length: " << data.slotLength << "\n";
    for (KeyNumber k = 1; k <= table->keyCount; ++k) {
        const KeyDescriptor& key = table->descriptors[k];
        IndexCheckReport report;
        if (!IndexCheck(table, k, report)) {
            std::cerr << "cadenzo-tool: reading key " << k << " failed: " << CodeText() << "\n";
            return false;
        }
        std::cout << "  key " << k << " (length " << int(key.keyLength)
                  << (key.duplicatesAllowed ? ", duplicates allowed" : ", unique")
                  << "): " << key.entryCount << " entries, tree height " << report.depth << ", "
                  << report.treePages << " pages in the tree, " << key.freeCount << " free pages, "
                  << key.highestSlot << " pages in all";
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
    if (!session.Open(songTableDefinition, session.songs, true, std::cerr)) return exitFailure;
    if (!session.Open(albumTableDefinition, session.albums, true, std::cerr)) return exitFailure;
    bool ok = TableInfo(session.songs, songTableDefinition);
    ok = TableInfo(session.albums, albumTableDefinition) && ok;
    return ok ? exitOk : exitFailure;
}
