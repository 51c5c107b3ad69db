// cadenzo-tool scan DIR... [--dry-run] [--bulk] [--verbose]: the catalogue
// filled from the tags of the audio files below the folders given. Each file
// with a title, an artist and an album gives a song, stored as Song Entry
// stores it, and its album (name and album artist, else artist) an album
// record when the catalogue has none yet; an album stored already is left as
// it is.
//
// The folders are walked first, so that the progress bar knows the total;
// then the files are read one by one, each stored through the catalogue
// changes (journaled, or with --bulk without journal and written once at the
// end). A stop request (a signal, a closed output) is acted on between two
// files, and the tables are closed complete as far as the scan got.
#include <cstdio>
#include <iostream>
#include <set>
#include <string>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/text/cp437.h"
#include "tools/cadenzo_tool/audio_tags.h"
#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/folder_walk.h"
#include "tools/cadenzo_tool/progress_bar.h"
#include "tools/cadenzo_tool/scan_records.h"
#include "tools/cadenzo_tool/stop_request.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

struct ScanCounts {
    size_t filesRead = 0;
    size_t songs = 0;
    size_t albums = 0;
    size_t duplicates = 0;
    size_t skipped = 0;
    size_t cut = 0;
    size_t unreadable = 0;
};

std::string Quoted(const std::string& stored) {
    return "\"" + cp437::ToUtf8(stored, false) + "\"";
}

std::string SongText(const SongRecord& s) {
    return "song " + Quoted(s.name.Text()) + " by " + Quoted(s.artist.Text()) + " on " +
           Quoted(s.album.Text());
}

std::string AlbumText(const AlbumRecord& a) {
    std::string text = "album " + Quoted(a.albumName.Text()) + " by " + Quoted(a.artist.Text());
    if (!a.releaseDate.Empty()) text += ", released " + a.releaseDate.Text();
    if (!a.category.Empty()) text += ", category " + Quoted(a.category.Text());
    return text;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

void SummaryLine(const std::string& label, size_t n) {
    std::string padded = label + ":";
    if (padded.size() < 30) padded.resize(30, ' ');
    std::cout << padded << n << "\n";
}

// Writes the scan's lines, each on a line of its own beside the progress bar.
class Lines {
  public:
    explicit Lines(ProgressBar& progress) : progress_(progress) {}
    void Out(const std::string& line) {
        progress_.Clear();
        std::cout << line << "\n";
    }
    void Err(const std::string& line) {
        progress_.Clear();
        std::cout.flush();
        std::cerr << line << "\n";
    }

  private:
    ProgressBar& progress_;
};

class Scanner {
  public:
    Scanner(const ToolArgs& args, EngineSession& session, ScanCounts& counts, Lines& lines)
        : args_(args), session_(session), counts_(counts), lines_(lines) {}

    // Stores (or, in a dry run, looks up) the song and the album of one file;
    // false when the engine failed (said on standard error).
    bool Store(const WalkedFile& file, const ScanRecords& records) {
        return SongPut(file, records.song) && AlbumPut(file, records.album);
    }

  private:
    bool SongPut(const WalkedFile& file, const SongRecord& song) {
        bool duplicate = false;
        if (args_.dryRun) {
            std::string key = SongKey(song, 1);
            duplicate = songsPlanned_.count(key) != 0;
            if (!duplicate) {
                duplicate = SongKeyStored(session_.songs, song);
                if (!DbStatus.ok && DbStatus.code != DbCode::keyNotFound)
                    return Failed(file, "looking up the song failed");
            }
            if (!duplicate) {
                songsPlanned_.insert(key);
                ++counts_.songs;
                lines_.Out(file.shown + ": would store " + SongText(song));
            }
        } else {
            RecordNumber number = 0;
            CatalogChange change = SongStore(session_.songs, song, number);
            if (change.outcome == ChangeOutcome::duplicate) {
                duplicate = true;
            } else if (!change.Done()) {
                return Failed(file, "storing the song failed");
            } else {
                ++counts_.songs;
                if (args_.verbose) lines_.Out(file.shown + ": stored " + SongText(song));
            }
        }
        if (duplicate) {
            ++counts_.duplicates;
            if (args_.verbose)
                lines_.Err(file.shown + ": duplicate: " + Quoted(song.name.Text()) +
                           " is already stored on the album " + Quoted(song.album.Text()));
        }
        return true;
    }

    bool AlbumPut(const WalkedFile& file, const AlbumRecord& album) {
        if (!albumsMet_.insert(AlbumKey(album, 1)).second) return true;
        if (args_.dryRun) {
            bool stored = AlbumKeyStored(session_.albums, album);
            if (!DbStatus.ok && DbStatus.code != DbCode::keyNotFound)
                return Failed(file, "looking up the album failed");
            if (stored) return true;
            ++counts_.albums;
            lines_.Out(file.shown + ": would store " + AlbumText(album));
            return true;
        }
        // An album stored already is refused as a duplicate before anything
        // changes: it is left as it is.
        RecordNumber number = 0;
        CatalogChange change = AlbumStore(session_.albums, album, number);
        if (change.outcome == ChangeOutcome::duplicate) return true;
        if (!change.Done()) return Failed(file, "storing the album failed");
        ++counts_.albums;
        if (args_.verbose) lines_.Out(file.shown + ": stored " + AlbumText(album));
        return true;
    }

    bool Failed(const WalkedFile& file, const std::string& what) {
        lines_.Err("cadenzo-tool: " + file.shown + ": " + what + ": " + CodeText() +
                   CatalogDiskFullNote() + "; the scan stops here");
        return false;
    }

    const ToolArgs& args_;
    EngineSession& session_;
    ScanCounts& counts_;
    Lines& lines_;
    std::set<std::string> albumsMet_;     // album keys dealt with in this scan
    std::set<std::string> songsPlanned_;  // dry run: song keys it would store
};

}  // namespace

int CommandScan(const ToolArgs& args) {
    StopRequestInstall();
    const std::vector<std::string>& opened =
        args.scanPaths.empty() ? args.operands : args.scanPaths;
    FolderWalk walk = FolderWalkRun(args.operands, opened);
    ScanCounts counts;
    counts.unreadable = walk.problems.size();
    for (const WalkProblem& p : walk.problems) {
        if (p.given)
            std::cerr << "cadenzo-tool: " << p.shown << ": " << p.reason << "\n";
        else if (args.verbose)
            std::cerr << p.shown << ": unreadable: " << p.reason << "\n";
    }
    if (args.verbose) {
        for (const std::string& path : walk.links)
            std::cerr << path << ": symbolic link, not followed\n";
        for (const std::string& path : walk.otherFiles)
            std::cerr << path << ": not an audio file, passed over\n";
    }

    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    StopRequestInstall();  // over the engine's own, so that the scan stops between files
    // A dry run only reads: it works beside other readers and in a catalogue
    // that cannot be written.
    auto open = [&](const CatalogTableDefinition& definition, DbTable*& table) {
        return args.dryRun ? session.OpenForReading(definition, table, std::cerr)
                           : session.Open(definition, table, !args.bulk, std::cerr);
    };
    if (!open(songTableDefinition, session.songs) || !open(albumTableDefinition, session.albums))
        return StopSignal() != 0 ? StopExitCode() : exitFailure;

    bool failed = false;
    const size_t total = walk.audioFiles.size();
    ProgressBar progress(total, "file");
    Lines lines(progress);
    Scanner scanner(args, session, counts, lines);
    for (const WalkedFile& file : walk.audioFiles) {
        if (StopSignal() != 0 || OutputBroken()) break;
        progress.Show(counts.filesRead, counts.filesRead);
        ++counts.filesRead;
        AudioTags tags = AudioTagsRead(file.opened, file.found);
        if (!tags.readable) {
            ++counts.unreadable;
            if (args.verbose) lines.Err(file.shown + ": unreadable: " + tags.problem);
            continue;
        }
        ScanRecords records = ScanRecordsMake(tags);
        if (records.skipped) {
            ++counts.skipped;
            if (args.verbose) lines.Err(file.shown + ": skipped: " + records.reason);
            continue;
        }
        if (!records.cut.empty()) {
            ++counts.cut;
            if (args.verbose) lines.Err(file.shown + ": cut: " + Joined(records.cut));
        }
        if (!scanner.Store(file, records)) {
            failed = true;
            break;
        }
    }
    const int stop = StopSignal();
    const bool outputLost = stop == 0 && !failed && OutputBroken();
    if (!failed && stop == 0 && !outputLost) {
        progress.Show(total, counts.filesRead);
        progress.Finish();
    }
    progress.Clear();

    if (args.bulk) {
        for (DbTable* table : {session.songs, session.albums}) {
            TableFlush(table);
            if (!DbStatus.ok) {
                std::cerr << "cadenzo-tool: writing the tables failed: " << CodeText()
                          << CatalogDiskFullNote() << "\n";
                failed = true;
            }
        }
    }
    if (!session.Close(session.songs, std::cerr)) failed = true;
    if (!session.Close(session.albums, std::cerr)) failed = true;

    // A signal that interrupted a write left the output in error; the summary
    // is still worth a try.
    if (stop != 0) {
        std::clearerr(stdout);
        std::cout.clear();
    }
    if (stop != 0 || outputLost)
        std::cerr << "cadenzo-tool: "
                  << (stop != 0 ? "stopped by " + SignalName(stop) : std::string("output closed"))
                  << " after " << counts.filesRead << " of " << total << " audio files"
                  << (args.dryRun ? "; nothing was stored (dry run)"
                      : failed    ? ""
                                  : "; the tables are closed complete with what was stored")
                  << "\n";
    if (args.dryRun) std::cout << "Dry run: nothing was stored.\n";
    SummaryLine("Audio files read", counts.filesRead);
    SummaryLine(args.dryRun ? "Songs to store" : "Songs stored", counts.songs);
    SummaryLine(args.dryRun ? "Albums to store" : "Albums stored", counts.albums);
    SummaryLine("Duplicates", counts.duplicates);
    SummaryLine("Skipped", counts.skipped);
    SummaryLine("Cut", counts.cut);
    SummaryLine("Unreadable", counts.unreadable);
    SummaryLine("Other files passed over", walk.otherFiles.size());
    SummaryLine("Symbolic links not followed", walk.links.size());
    std::cout.flush();
    if (stop != 0) return StopExitCode();
    bool complete = !failed && !outputLost && counts.skipped == 0 && counts.unreadable == 0;
    return complete ? exitOk : exitFailure;
}
