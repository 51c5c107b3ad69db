// Fuzz target: the CSV reader and the row checks of cadenzo-tool import.
// Every record read must come back unchanged through the writer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cadenzo_tool/catalog_rows.h"
#include "tools/cadenzo_tool/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CsvReader reader(text);
    std::vector<std::string> row;
    std::size_t line = 0, lastLine = 0;
    std::string error;
    while (reader.Next(row, line, error)) {
        if (line < lastLine) std::abort();  // lines only go forwards
        lastLine = line;
        SongRecord song;
        AlbumRecord album;
        std::string reason;
        if (SongFromRow(row, song, reason) && SongToRow(song).size() != 3) std::abort();
        if (AlbumFromRow(row, album, reason) && AlbumToRow(album).size() != 9) std::abort();
        const std::string written = CsvRecord(row);
        CsvReader again(written);
        std::vector<std::string> back;
        std::size_t backLine = 0;
        std::string backError;
        if (!again.Next(back, backLine, backError) || back != row) std::abort();
    }
    return 0;
}
