// cadenzo-tool rebuild: both tables rebuilt from their data files as the
// program's rebuild command does. It succeeds when both rebuilds succeeded
// and both tables open again; the records a rebuild removed as duplicates
// are listed from the section it appended to the message file.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/files/db_file.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_names.h"
#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/count_words.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/record_words.h"
#include "tools/cadenzo_tool/stop_request.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// The size of a file, 0 when it does not exist.
off_t SizeOf(const std::string& path) {
    struct stat st;
    if (stat(FileResolveName(path, false).c_str(), &st) != 0) return 0;
    return st.st_size;
}

// The removed records of the section a rebuild appended to a message file
// from `from` on: its heading line, then per record the lines "Key ...",
// "with Number k duplicate!", "Dump follows" and the record.
void DuplicatesReport(const std::string& path, off_t from, const CatalogTableDefinition& def) {
    std::ifstream in(FileResolveName(path, false), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (off_t(text.size()) <= from) return;
    size_t at = text.find("\r\n", size_t(from));  // past the heading
    at = at == std::string::npos ? text.size() : at + 2;
    while (at < text.size()) {
        size_t keyEnd = text.find("\r\n", at);
        size_t numberEnd = keyEnd == std::string::npos ? keyEnd : text.find("\r\n", keyEnd + 2);
        size_t dumpEnd =
            numberEnd == std::string::npos ? numberEnd : text.find("\r\n", numberEnd + 2);
        if (dumpEnd == std::string::npos || dumpEnd + 2 + def.recordLength > text.size()) break;
        // "with Number k duplicate!": the key that refused the record.
        std::string numberLine = text.substr(keyEnd + 2, numberEnd - keyEnd - 2);
        std::string key = numberLine.substr(0, numberLine.find(" duplicate!"));
        if (key.rfind("with Number ", 0) == 0) key = key.substr(12);
        const auto* record = reinterpret_cast<const std::uint8_t*>(text.data() + dumpEnd + 2);
        std::string words = def.recordLength == songTableDefinition.recordLength
                                ? SongWords(record)
                                : AlbumWords(record);
        std::cout << "  removed " << words << " (key " << key << " repeats an earlier record's)\n";
        at = dumpEnd + 2 + def.recordLength + 2;
    }
    std::cout << "  the removed records are kept in " << FileResolveName(path, false) << "\n";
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
        std::string message = TableFileName(def->rebuildName, kMessageExtension);
        const off_t before = SizeOf(message);
        def->Rebuild();
        if (!DbStatus.ok) {
            std::cerr << "cadenzo-tool: rebuilding the " << def->openName
                      << " table failed: " << CodeText() << "\n";
            std::string save = TableFileName(def->rebuildName, kSaveExtension);
            if (FileExists(save))
                std::cerr << "cadenzo-tool: the old data file is kept as "
                          << FileResolveName(save, false) << "; the next rebuild reads it again\n";
            ok = false;
        }
        if (SizeOf(message) > before) {
            std::cout << def->openName << " table: records repeating a name were removed:\n";
            DuplicatesReport(message, before, *def);
        }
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
