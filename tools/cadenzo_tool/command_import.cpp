// cadenzo-tool import songs|albums FILE [--bulk]: CSV rows stored as the
// entry windows store them, each row a sequence of journaled operations (or,
// with --bulk, without journal and flushed once at the end).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "catalog/records/record_store.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tools/cadenzo_tool/catalog_rows.h"
#include "tools/cadenzo_tool/csv.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/progress_bar.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// The whole file; false with errno set when it cannot be opened or read (a
// directory, say, opens but cannot be read).
bool FileTextRead(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    bool ok = std::ferror(file) == 0;
    int saved = errno;
    std::fclose(file);
    errno = saved;
    return ok;
}

bool Blank(const std::vector<std::string>& row) {
    return row.size() == 1 && row[0].empty();
}

}  // namespace

int CommandImport(const ToolArgs& args) {
    bool songs = args.operands[0] == "songs";
    const std::string& path = args.operands[1];
    const CatalogTableDefinition& def = songs ? songTableDefinition : albumTableDefinition;
    const auto& columns = songs ? songColumns : albumColumns;

    std::string text;
    if (!FileTextRead(path, text)) {
        std::cerr << "cadenzo-tool: cannot read " << path << ": " << std::strerror(errno) << "\n";
        return exitFailure;
    }
    CsvReader reader(text);
    std::vector<std::string> row;
    size_t line = 0;
    std::string error;
    if (!reader.Next(row, line, error) || !HeaderMatches(row, columns)) {
        std::cerr << "cadenzo-tool: " << path << ": line 1: "
                  << (error.empty() ? "the header row must be"
                                    : error + "; the header row must be");
        for (size_t i = 0; i < columns.size(); ++i) std::cerr << (i ? "," : " ") << columns[i];
        std::cerr << "\n";
        return exitFailure;
    }

    EngineSession session;
    const auto lines = std::int64_t(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!session.Start(std::cerr, &def, lines)) return exitFailure;
    DbTable*& table = songs ? session.songs : session.albums;
    if (!session.Open(def, table, !args.bulk, std::cerr)) return exitFailure;

    size_t stored = 0, refused = 0;
    bool failed = false;
    ProgressBar progress(text.size());
    while (reader.Next(row, line, error)) {
        progress.Show(reader.Position());
        if (Blank(row)) continue;
        std::string reason;
        std::vector<std::uint8_t> bytes;
        if (songs) {
            SongRecord s;
            if (SongFromRow(row, s, reason)) {
                auto b = s.Encode();
                bytes.assign(b.begin(), b.end());
            }
        } else {
            AlbumRecord a;
            if (AlbumFromRow(row, a, reason)) {
                auto b = a.Encode();
                bytes.assign(b.begin(), b.end());
            }
        }
        if (bytes.empty()) {
            std::cerr << path << ": line " << line << ": refused: " << reason << "\n";
            ++refused;
            continue;
        }
        RecordNumber number = 0;
        if (CatalogRecordStore(table, def, bytes, number)) {
            ++stored;
            continue;
        }
        if (DbStatus.code == DbCode::duplicateKey) {
            std::cerr << path << ": line " << line << ": refused: "
                      << (songs ? "this song is already stored for this album"
                                : "this album is already stored for this artist")
                      << "\n";
            ++refused;
            continue;
        }
        std::cerr << path << ": line " << line << ": storing failed: " << CodeText() << "\n";
        failed = true;
        break;
    }
    if (!failed && !error.empty()) {
        std::cerr << path << ": line " << line << ": " << error
                  << "; the rest of the file is not read\n";
        failed = true;
    }
    progress.Show(text.size());
    if (args.bulk) {
        TableFlush(table);
        if (!DbStatus.ok) {
            std::cerr << "cadenzo-tool: writing the table failed: " << CodeText() << "\n";
            failed = true;
        }
    }
    if (!session.Close(table, std::cerr)) failed = true;
    std::cout << "Stored " << stored << (songs ? " songs" : " albums") << ", refused " << refused
              << " rows.\n";
    return failed || refused > 0 ? exitFailure : exitOk;
}
