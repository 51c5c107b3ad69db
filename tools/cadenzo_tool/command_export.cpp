// cadenzo-tool export songs|albums [-o FILE]: every record in use, in the
// order of key 1, as CSV.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "tools/cadenzo_tool/catalog_rows.h"
#include "tools/cadenzo_tool/csv.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/tool_commands.h"

int CommandExport(const ToolArgs& args) {
    bool songs = args.operands[0] == "songs";
    const CatalogTableDefinition& def = songs ? songTableDefinition : albumTableDefinition;
    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    DbTable*& table = songs ? session.songs : session.albums;
    if (!session.Open(def, table, true, std::cerr)) return exitFailure;

    std::ofstream file;
    if (!args.output.empty()) {
        file.open(args.output, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "cadenzo-tool: cannot write " << args.output << "\n";
            return exitFailure;
        }
    }
    std::ostream& out = args.output.empty() ? std::cout : file;
    out << CsvRecord(songs ? songColumns : albumColumns);

    size_t written = 0;
    std::vector<std::uint8_t> record(def.recordLength);
    RecordNumber r = 0;
    KeyString value;  // empty: the first entry of all
    KeySearch(table, 1, r, value);
    bool more = DbStatus.ok;
    if (!more && DbStatus.code != DbCode::noKeyAtOrAfter) {
        std::cerr << "cadenzo-tool: reading the index failed: " << CodeText() << "\n";
        return exitFailure;
    }
    while (more) {
        RecordGet(table, r, record);
        if (!DbStatus.ok) {
            std::cerr << "cadenzo-tool: reading record " << r << " failed: " << CodeText() << "\n";
            return exitFailure;
        }
        out << CsvRecord(songs ? SongToRow(SongRecord::Decode(record.data()))
                               : AlbumToRow(AlbumRecord::Decode(record.data())));
        ++written;
        KeyNext(table, 1, r, value);
        more = DbStatus.ok;
        if (!more && DbStatus.code != DbCode::noNextEntry) {
            std::cerr << "cadenzo-tool: reading the index failed: " << CodeText() << "\n";
            return exitFailure;
        }
    }
    out.flush();
    if (!out) {
        std::cerr << "cadenzo-tool: writing "
                  << (args.output.empty() ? "standard output" : args.output) << " failed\n";
        return exitFailure;
    }
    if (!args.output.empty())
        std::cout << "Exported " << written << (songs ? " songs" : " albums") << ".\n";
    return exitOk;
}
