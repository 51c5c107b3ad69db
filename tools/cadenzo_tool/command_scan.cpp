// cadenzo-tool scan DIR... [--dry-run] [--bulk] [--verbose]: the catalogue
// filled from the tags of the audio files below the folders given. Each file
// with a title, an artist and an album gives a song, stored as Song Entry
// stores it, and its album (name and album artist) an album record when the
// catalogue has none yet; an album stored already is left as it is.
//
// The folders are walked first, so that the progress bar knows the total;
// then the files are read one by one, each stored through the catalogue
// changes (journaled, or with --bulk without journal and written once at the
// end). A stop request (a signal, a closed output) is acted on between two
// files, and the tables are closed complete as far as the scan got.
#include <csignal>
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
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/folder_walk.h"
#include "tools/cadenzo_tool/progress_bar.h"
#include "tools/cadenzo_tool/scan_records.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// Stop requests: SIGINT, SIGTERM and SIGHUP are recorded and acted on between
// two files; a second one ends the tool at once (the journal, or the in-use
// mark of a table without journal, covers what was in progress). SIGPIPE is
// ignored so that a closed output shows as a failed write.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    if (stopSignal != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        std::raise(signal);
        return;
    }
    stopSignal = signal;
}

void StopHandlersInstall() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

bool OutputBroken() {
    std::cout.flush();
    return !std::cout.good() || !std::cerr.good();
}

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

// What storing one file's song and album came to.
enum class FileOutcome { stored, duplicate, failed };

class Scanner {
  public:
    Scanner(const ToolArgs& args, EngineSession& session, ScanCounts& counts)
        : args_(args), session_(session), counts_(counts) {}

    // Stores (or, in a dry run, looks up) the song and the album of one file.
    FileOutcome Store(const WalkedFile& file, const ScanRecords& records) {
        bool duplicate = false;
        if (!SongPut(file, records.song, duplicate)) return FileOutcome::failed;
        if (!AlbumPut(file, records.album)) return FileOutcome::failed;
        return duplicate ? FileOutcome::duplicate : FileOutcome::stored;
    }

  private:
    bool SongPut(const WalkedFile& file, const SongRecord& song, bool& duplicate) {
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
                std::cout << file.shown << ": would store " << SongText(song) << "\n";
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
                if (args_.verbose) std::cout << file.shown << ": stored " << SongText(song) << "\n";
            }
        }
        if (duplicate) {
            ++counts_.duplicates;
            if (args_.verbose)
                std::cerr << file.shown << ": duplicate: " << Quoted(song.name.Text())
                          << " is already stored on the album " << Quoted(song.album.Text())
                          << "\n";
        }
        return true;
    }

    bool AlbumPut(const WalkedFile& file, const AlbumRecord& album) {
        if (!albumsMet_.insert(AlbumKey(album, 1)).second) return true;
        bool stored = AlbumKeyStored(session_.albums, album);
        if (!DbStatus.ok && DbStatus.code != DbCode::keyNotFound)
            return Failed(file, "looking up the album failed");
        if (stored) return true;
        if (args_.dryRun) {
            ++counts_.albums;
            std::cout << file.shown << ": would store " << AlbumText(album) << "\n";
            return true;
        }
        RecordNumber number = 0;
        CatalogChange change = AlbumStore(session_.albums, album, number);
        if (change.outcome == ChangeOutcome::duplicate) return true;
        if (!change.Done()) return Failed(file, "storing the album failed");
        ++counts_.albums;
        if (args_.verbose) std::cout << file.shown << ": stored " << AlbumText(album) << "\n";
        return true;
    }

    bool Failed(const WalkedFile& file, const std::string& what) {
        std::cerr << "cadenzo-tool: " << file.shown << ": " << what << ": " << CodeText() << "\n";
        return false;
    }

    const ToolArgs& args_;
    EngineSession& session_;
    ScanCounts& counts_;
    std::set<std::string> albumsMet_;     // album keys dealt with in this scan
    std::set<std::string> songsPlanned_;  // dry run: song keys it would store
};

}  // namespace

int CommandScan(const ToolArgs& args) {
    StopHandlersInstall();
    const std::vector<std::string>& opened = args.scanPaths.empty() ? args.operands : args.scanPaths;
    FolderWalk walk = FolderWalkRun(args.operands, opened);
    ScanCounts counts;
    counts.unreadable = walk.problems.size();
    for (const WalkProblem& p : walk.problems)
        if (p.given || args.verbose)
            std::cerr << (p.given ? "cadenzo-tool: " : "") << p.shown << ": "
                      << (p.given ? "" : "unreadable: ") << p.reason << "\n";
    if (args.verbose) {
        for (const std::string& path : walk.links)
            std::cerr << path << ": symbolic link, not followed\n";
        for (const std::string& path : walk.otherFiles)
            std::cerr << path << ": not an audio file, passed over\n";
    }

    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    StopHandlersInstall();  // over the engine's own, so that the scan stops between files
    const bool journaled = !args.bulk;
    if (!session.Open(songTableDefinition, session.songs, journaled, std::cerr) ||
        !session.Open(albumTableDefinition, session.albums, journaled, std::cerr))
        return exitFailure;

    Scanner scanner(args, session, counts);
    bool failed = false, outputLost = false;
    size_t total = walk.audioFiles.size();
    {
        ProgressBar progress(total);
        for (const WalkedFile& file : walk.audioFiles) {
            if (stopSignal != 0) break;
            if (OutputBroken()) {
                outputLost = true;
                break;
            }
            progress.Show(counts.filesRead);
            ++counts.filesRead;
            AudioTags tags = AudioTagsRead(file.opened, file.found);
            if (!tags.readable) {
                ++counts.unreadable;
                if (args.verbose) std::cerr << file.shown << ": unreadable: " << tags.problem << "\n";
                continue;
            }
            ScanRecords records = ScanRecordsMake(tags);
            if (records.skipped) {
                ++counts.skipped;
                if (args.verbose) std::cerr << file.shown << ": skipped: " << records.reason << "\n";
                continue;
            }
            if (!records.cut.empty()) {
                ++counts.cut;
                if (args.verbose) std::cerr << file.shown << ": cut: " << Joined(records.cut) << "\n";
            }
            if (scanner.Store(file, records) == FileOutcome::failed) {
                failed = true;
                break;
            }
        }
        if (!failed && stopSignal == 0 && !outputLost) progress.Show(total);
    }

    if (args.bulk) {
        for (DbTable* table : {session.songs, session.albums}) {
            TableFlush(table);
            if (!DbStatus.ok) {
                std::cerr << "cadenzo-tool: writing the tables failed: " << CodeText() << "\n";
                failed = true;
            }
        }
    }
    if (!session.Close(session.songs, std::cerr)) failed = true;
    if (!session.Close(session.albums, std::cerr)) failed = true;

    int stop = stopSignal;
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
                  << (failed ? "" : "; the tables are closed complete with what was stored")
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
    if (stop != 0) return 128 + stop;
    bool complete = !failed && !outputLost && counts.skipped == 0 && counts.unreadable == 0;
    return complete ? exitOk : exitFailure;
}
