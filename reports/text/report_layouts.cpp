/*
 * Reads song and album records in index order and turns them into text lines for a ReportWriter.
 * ReportWrite picks one of three writers, each driven by an IndexWalk: Start finds the first
 * entry, Read fetches its record, Step moves on. The album detail runs a second walk over the
 * songs inside each album's block. A ReportOutcome passes through the calls and holds the reason
 * for a stop; false from Start or Step means either the end or a failure, and the outcome must be
 * looked at to tell which.
 */
#include "reports/text/report_layouts.h"

#include <array>

#include "catalog/records/string_helpers.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"

namespace {

constexpr KeyNumber kNameKey = 1;
constexpr KeyNumber kSongAlbumKey = 3;
constexpr size_t kAlbumKeyWidth = 50;
// Lines before the songs: name, artist, empty, release date, empty, "Songs on album", empty. An
// album without a release date writes one fewer but still counts 7.
constexpr int kDetailHeadCount = 7;
// Lines after the songs, counted as 9 with or without comments: three empty lines, five for the
// comments and one for the end.
constexpr int kDetailEndCount = 9;

// A walk of one index from its first entry. Step() moves to the next entry;
// both report through the outcome when the table could not be read.
class IndexWalk {
  public:
    IndexWalk(DbTable* table, KeyNumber key, ReportTable which)
        : table_(table), key_(key), which_(which) {}

    // Positions on `from` or the first entry after it. False at the end of
    // the index, or when the read failed (`failed` is then set).
    bool Start(const KeyString& from, ReportOutcome& outcome) {
        value = from;
        KeySearch(table_, key_, record, value);
        return Settle(DbCode::noKeyAtOrAfter, outcome);
    }
    bool Step(ReportOutcome& outcome) {
        KeyNext(table_, key_, record, value);
        return Settle(DbCode::noNextEntry, outcome);
    }
    // Reads the current record into `buffer`.
    bool Read(std::span<std::uint8_t> buffer, ReportOutcome& outcome) {
        RecordGet(table_, record, buffer);
        return DbStatus.ok || Fail(outcome);
    }

    RecordNumber record = 0;
    KeyString value;

  private:
    // Reads DbStatus straight after the table call, before another call can change it. The
    // expected end code returns false with the outcome untouched; any other code is recorded as a
    // read failure.
    bool Settle(std::uint16_t endCode, ReportOutcome& outcome) {
        if (DbStatus.ok) return true;
        if (DbStatus.code != endCode) Fail(outcome);
        return false;
    }
    bool Fail(ReportOutcome& outcome) {
        outcome.end = ReportEnd::readFailed;
        outcome.table = which_;
        outcome.code = DbStatus.code;
        return false;
    }

    DbTable* table_;
    KeyNumber key_;
    ReportTable which_;
};

bool Failed(const ReportOutcome& outcome) {
    return outcome.end != ReportEnd::complete;
}

ReportOutcome OutputFailed(ReportOutcome outcome) {
    outcome.end = ReportEnd::outputFailed;
    return outcome;
}

ReportOutcome SongListWrite(DbTable* songs, ReportWriter& out) {
    ReportOutcome outcome;
    IndexWalk walk(songs, kNameKey, ReportTable::songs);
    if (!walk.Start(KeyString(), outcome)) {
        if (!Failed(outcome)) outcome.end = ReportEnd::noRecord;
        return outcome;
    }
    std::array<std::uint8_t, SongRecord::storedSize> buffer{};
    do {
        if (!walk.Read(buffer, outcome)) return outcome;
        if (!out.LineWrite(SongListLine(SongRecord::Decode(buffer.data()))))
            return OutputFailed(outcome);
        // Counted before the page switch is tried, so a refusal there still reports the line
        // already written.
        ++outcome.records;
        if (!out.LinesCounted(1)) return OutputFailed(outcome);
    } while (walk.Step(outcome));
    // Reached at the end of the index and also after a failed step, which Step has already put
    // into the outcome.
    return outcome;
}

ReportOutcome AlbumListWrite(DbTable* albums, ReportWriter& out) {
    ReportOutcome outcome;
    IndexWalk walk(albums, kNameKey, ReportTable::albums);
    if (!walk.Start(KeyString(), outcome)) {
        if (!Failed(outcome)) outcome.end = ReportEnd::noRecord;
        return outcome;
    }
    std::array<std::uint8_t, AlbumRecord::storedSize> buffer{};
    do {
        if (!walk.Read(buffer, outcome)) return outcome;
        if (!out.LineWrite(AlbumListLine(AlbumRecord::Decode(buffer.data()))))
            return OutputFailed(outcome);
        ++outcome.records;
        if (!out.LinesCounted(1)) return OutputFailed(outcome);
    } while (walk.Step(outcome));
    return outcome;
}

// The names of the songs filed under the album, one line each; `counted`
// grows by one per song.
bool AlbumSongsWrite(DbTable* songs, const AlbumRecord& album, ReportWriter& out, int& counted,
                     ReportOutcome& outcome) {
    // Has to match the form of the index-3 keys, or the comparison below would find no song:
    // "Abba" becomes "ABBA" filled to 50 characters.
    const KeyString albumKey(UpperCaseCopy(FixWidth(album.albumName.Text(), kAlbumKeyWidth)));
    IndexWalk walk(songs, kSongAlbumKey, ReportTable::songs);
    if (!walk.Start(albumKey, outcome)) return !Failed(outcome);
    std::array<std::uint8_t, SongRecord::storedSize> buffer{};
    // The search may land on a later album's key, and each step may reach one; both end the list.
    while (walk.value == albumKey) {
        if (!walk.Read(buffer, outcome)) return false;
        if (!out.LineWrite(SongRecord::Decode(buffer.data()).name.Text())) {
            outcome.end = ReportEnd::outputFailed;
            return false;
        }
        ++counted;
        if (!walk.Step(outcome)) return !Failed(outcome);
    }
    return true;
}

bool AlbumBlockWrite(const AlbumRecord& album, const ReportTables& tables, ReportWriter& out,
                     bool forScreen, ReportOutcome& outcome) {
    // Puts the reason into the outcome on a refusal, so the chains below can stop at the first
    // false and just return.
    auto line = [&](std::string_view text) {
        if (out.LineWrite(text)) return true;
        outcome.end = ReportEnd::outputFailed;
        return false;
    };
    if (!line("Album Name: " + album.albumName.Text()) ||
        !line("    Artist: " + album.artist.Text()) || !line(""))
        return false;
    if (!album.releaseDate.Empty() && !line("   Released: " + album.releaseDate.Text()))
        return false;
    if (!line("") || !line("Songs on album") || !line("")) return false;
    int counted = kDetailHeadCount;
    if (!AlbumSongsWrite(tables.songs, album, out, counted, outcome)) return false;
    if (!line("") || !line("") || !line("")) return false;
    if (!(album.comment1.Empty() && album.comment2.Empty() && album.comment3.Empty())) {
        if (!line("Comments:") || !line("") || !line(album.comment1.Text()) ||
            !line(album.comment2.Text()) || !line(album.comment3.Text()))
            return false;
    }
    if (forScreen) {
        if (!line("") || !line(std::string(30, '=')) || !line("")) return false;
    } else if (!line("\n")) {
        return false;
    }
    // One call for the whole block, so a page switch can't split an album: 12 songs count 7 + 12 +
    // 9 = 28 lines.
    if (!out.LinesCounted(counted + kDetailEndCount)) {
        outcome.end = ReportEnd::outputFailed;
        return false;
    }
    return true;
}

ReportOutcome AlbumDetailWrite(const ReportTables& tables, ReportWriter& out, bool forScreen) {
    ReportOutcome outcome;
    IndexWalk walk(tables.albums, kNameKey, ReportTable::albums);
    if (!walk.Start(KeyString(), outcome)) {
        if (!Failed(outcome)) outcome.end = ReportEnd::noRecord;
        return outcome;
    }
    std::array<std::uint8_t, AlbumRecord::storedSize> buffer{};
    do {
        if (!walk.Read(buffer, outcome)) return outcome;
        if (!AlbumBlockWrite(AlbumRecord::Decode(buffer.data()), tables, out, forScreen, outcome))
            return outcome;
        // Unlike the lists, an album counts only after its whole block and page switch went
        // through; stopping in the first block leaves 0 records.
        ++outcome.records;
    } while (walk.Step(outcome));
    return outcome;
}

}  // namespace

std::string SongListLine(const SongRecord& song) {
    // Artist starts at column 61 and Album at column 121, the columns where the printed song list
    // is cut, so these widths can't change alone.
    return FixWidth(song.name.Text(), 60) + FixWidth(song.artist.Text(), 60) +
           FixWidth(song.album.Text(), 50);
}

std::string AlbumListLine(const AlbumRecord& album) {
    return FixWidth(album.albumName.Text(), 60) + FixWidth(album.artist.Text(), 60);
}

ReportOutcome ReportWrite(ReportKind kind, const ReportTables& tables, ReportWriter& out,
                          bool forScreen) {
    switch (kind) {
        case ReportKind::songList:
            return SongListWrite(tables.songs, out);
        case ReportKind::albumList:
            return AlbumListWrite(tables.albums, out);
        case ReportKind::albumDetail:
            break;
    }
    return AlbumDetailWrite(tables, out, forScreen);
}
