// The CSV reader of cadenzo-tool and the row checks of its import: the input
// is read as a CSV file record by record, and each record is offered as a
// song row, an album row and a header.
//
// Expected: reading ends (each record consumes input), line numbers rise
// and stay within the text's lines, the same text handed out a few bytes at
// a time (as a pipe does) reads as the same records and error, a record
// written back by CsvRecord reads back as the same fields, and a row that is
// accepted gives counted fields within their capacities.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/support/fuzz_scratch.h"
#include "tools/cadenzo_tool/catalog_rows.h"
#include "tools/cadenzo_tool/csv.h"

namespace {

template <size_t N>
void ExpectFits(const CountedString<N>& s, const char* field) {
    fuzz::Expect(s.Text().size() <= N, std::string("an accepted row overfills ") + field);
}

void ExpectRoundTrip(const std::vector<std::string>& fields) {
    // A record of its own in front keeps a leading byte-order mark in the
    // fields from being taken for the file's.
    const std::string text = CsvRecord({"h"}) + CsvRecord(fields);
    CsvReader again(text);
    std::vector<std::string> first, second;
    std::size_t line = 0;
    std::string error;
    fuzz::Expect(again.Next(first, line, error) && again.Next(second, line, error),
                 "a record written by CsvRecord does not read back: " + error);
    fuzz::Expect(second == fields, "a record written by CsvRecord reads back changed");
}

void RowsTry(const std::vector<std::string>& row) {
    std::string reason;
    SongRecord song{};
    if (SongFromRow(row, song, reason)) {
        ExpectFits(song.name, "the song name");
        ExpectFits(song.artist, "the song artist");
        ExpectFits(song.album, "the song album");
        SongToRow(song);
    } else {
        fuzz::Expect(!reason.empty(), "a song row is refused without a reason");
    }
    AlbumRecord album{};
    reason.clear();
    if (AlbumFromRow(row, album, reason)) {
        ExpectFits(album.albumName, "the album name");
        ExpectFits(album.label, "the label");
        ExpectFits(album.releaseDate, "the release date");
        AlbumToRow(album);
    } else {
        fuzz::Expect(!reason.empty(), "an album row is refused without a reason");
    }
    // The row as a header, then as a row in that header's order.
    for (const auto* columns : {&songColumns, &albumColumns}) {
        ColumnOrder order;
        std::string why;
        if (!HeaderRead(row, *columns,
                        *columns == songColumns ? songRequiredColumns : albumRequiredColumns, order,
                        why)) {
            fuzz::Expect(!why.empty(), "a header is refused without a reason");
            continue;
        }
        std::vector<std::string> ordered;
        fuzz::Expect(RowInOrder(row, order, ordered, why) && ordered.size() == columns->size(),
                     "a header's own row does not fit it");
    }
    if (!row.empty()) {
        std::uint16_t media = 0;
        reason.clear();
        if (MediaParse(row.back(), media, reason)) {
            std::uint16_t again = 0;
            fuzz::Expect(MediaParse(MediaText(media), again, reason) && again == media,
                         "the media list '" + MediaText(media) + "' does not read back");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = 1 + std::size_t(std::count(text.begin(), text.end(), '\n'));
    CsvReader reader(text);
    // The same text in pieces of 1 to 8 bytes, the size taken from the text.
    const std::size_t step = 1 + (size > 0 ? data[0] % 8 : 0);
    CsvReader pieces([text, step, at = std::size_t(0)](char* buffer, std::size_t room) mutable {
        std::size_t n = std::min({room, step, text.size() - at});
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return long(n);
    });
    std::vector<std::string> fields, pieceFields;
    std::size_t line = 0, lastLine = 0, lastPosition = reader.Position(), pieceLine = 0;
    std::string error, pieceError;
    std::size_t records = 0;
    for (;;) {
        bool more = reader.Next(fields, line, error);
        bool pieceMore = pieces.Next(pieceFields, pieceLine, pieceError);
        fuzz::Expect(more == pieceMore && fields == pieceFields && error == pieceError &&
                         (!more || line == pieceLine),
                     "the text read in pieces gives other records or errors");
        if (!more) break;
        fuzz::Expect(++records <= size + 1,
                     "the reader gives more records than the text has bytes");
        fuzz::Expect(reader.Position() > lastPosition, "a record that consumes no input");
        fuzz::Expect(reader.Position() <= size, "the reader runs past the end of the text");
        fuzz::Expect(line >= 1 && line >= lastLine && line <= lines,
                     "line " + std::to_string(line) + " after " + std::to_string(lastLine) +
                         " in a text of " + std::to_string(lines) + " lines");
        lastLine = line;
        lastPosition = reader.Position();
        ExpectRoundTrip(fields);
        RowsTry(fields);
    }
    fuzz::Expect(reader.Position() <= size, "the reader runs past the end of the text");
    std::vector<std::string> after;
    fuzz::Expect(!reader.Next(after, line, error), "the reader goes on after it stopped");
    return 0;
}
