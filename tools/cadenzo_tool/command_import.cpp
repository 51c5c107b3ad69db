// cadenzo-tool import songs|albums FILE [--bulk]: CSV rows stored as the
// entry windows store them, each row one journaled unit that is stored whole
// or not at all (or, with --bulk, without journal and flushed once at the
// end). The file is read as a stream; a stop request (a signal, a closed
// standard error) ends the import between two rows, and the table is closed
// complete as far as it got.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "catalog/records/catalog_changes.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/catalog_rows.h"
#include "tools/cadenzo_tool/count_words.h"
#include "tools/cadenzo_tool/csv.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/progress_bar.h"
#include "tools/cadenzo_tool/stop_request.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// The input file, or standard input for "-"; closed at the end.
class InputFile {
  public:
    ~InputFile() {
        if (fd_ > STDIN_FILENO) ::close(fd_);
    }
    bool Open(const std::string& path) {
        if (path == "-") {
            fd_ = STDIN_FILENO;
            return true;
        }
        do fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR && StopSignal() == 0);
        return fd_ >= 0;
    }
    // The size of a regular file, else 0 (unknown).
    std::size_t Size() const {
        struct stat info;
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
        return std::size_t(info.st_size);
    }
    // A read that an arriving signal interrupts fails (EINTR) only when the
    // signal asks to stop.
    long Read(char* buffer, std::size_t size) {
        ssize_t n;
        do n = ::read(fd_, buffer, size);
        while (n < 0 && errno == EINTR && StopSignal() == 0);
        return long(n);
    }

  private:
    int fd_ = -1;
};

bool Blank(const std::vector<std::string>& row) {
    return row.size() == 1 && row[0].empty();
}

std::string ColumnList(const std::vector<std::string>& columns) {
    std::string out;
    for (const auto& c : columns) out += (out.empty() ? "" : ",") + c;
    return out;
}

}  // namespace

int CommandImport(const ToolArgs& args) {
    bool songs = args.operands[0] == "songs";
    const std::string& shown = args.operands[1];
    const std::string& path = args.inputPath.empty() ? shown : args.inputPath;
    const std::string shownName = shown == "-" ? "standard input" : shown;
    const CatalogTableDefinition& def = songs ? songTableDefinition : albumTableDefinition;
    const auto& columns = songs ? songColumns : albumColumns;
    const auto& required = songs ? songRequiredColumns : albumRequiredColumns;
    const char* noun = songs ? "song" : "album";

    StopRequestInstall();
    InputFile input;
    if (!input.Open(path)) {
        std::cerr << "cadenzo-tool: cannot read " << shownName << ": " << std::strerror(errno)
                  << "\n";
        return StopSignal() != 0 ? StopExitCode() : exitFailure;
    }
    CsvReader reader([&input](char* buffer, std::size_t size) { return input.Read(buffer, size); });
    std::vector<std::string> row, ordered;
    size_t line = 0;
    std::string error, reason;
    ColumnOrder order;
    // Blank lines before the header row are passed over, as between rows.
    bool read;
    while ((read = reader.Next(row, line, error)) && Blank(row)) {
    }
    if (!read) {
        if (StopSignal() != 0) {
            std::cerr << "cadenzo-tool: stopped by " << SignalName(StopSignal())
                      << " before the header row was read; nothing was stored\n";
            return StopExitCode();
        }
        if (reader.ReadError() != 0) {
            std::cerr << "cadenzo-tool: cannot read " << shownName << ": "
                      << std::strerror(reader.ReadError()) << "\n";
            return exitFailure;
        }
        std::cerr << "cadenzo-tool: " << shownName << ": line " << line << ": "
                  << (error.empty() ? "no header row" : error)
                  << "; the header row names the columns " << ColumnList(columns) << "\n";
        return exitFailure;
    }
    // Spreadsheets save "Unicode text" as UTF-16, which the reader would take
    // for a header of garbled names.
    const std::string& first = row.empty() ? std::string() : row[0];
    if (first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0) {
        std::cerr << "cadenzo-tool: " << shownName
                  << ": the file is UTF-16 text; import reads UTF-8 (save it as CSV in UTF-8, or "
                     "convert it with 'iconv -f UTF-16 -t UTF-8')\n";
        return exitFailure;
    }
    if (!HeaderRead(row, columns, required, order, reason)) {
        std::cerr << "cadenzo-tool: " << shownName << ": line " << line
                  << ": header row: " << reason << "\n";
        return exitFailure;
    }

    EngineSession session;
    // The cache holds every index page the table can have after the import:
    // a row takes two bytes of the file at the least; input of unknown length
    // (a pipe) counts as large, within the heap budget.
    const std::int64_t rows =
        input.Size() > 0 ? std::int64_t(input.Size() / 2) + 1 : std::int64_t(1) << 40;
    if (!session.Start(std::cerr, &def, rows)) return exitFailure;
    StopRequestInstall();  // over the engine's own handlers
    DbTable*& table = songs ? session.songs : session.albums;
    if (!session.Open(def, table, !args.bulk, std::cerr)) return exitFailure;

    size_t stored = 0, refused = 0, lastLine = line;  // the last line dealt with
    bool failed = false, outputLost = false, storeFailed = false;
    ProgressBar progress(input.Size());
    auto complain = [&](const std::string& text) {
        progress.Clear();
        std::cerr << shownName << ": line " << line << ": " << text << "\n";
    };
    for (;;) {
        if (StopSignal() != 0 || OutputBroken()) break;
        if (!reader.Next(row, line, error)) break;
        lastLine = line;
        progress.Show(reader.Position(), stored + refused);
        if (Blank(row)) continue;
        RecordNumber number = 0;
        CatalogChange change{ChangeOutcome::failed, 0};
        bool taken = RowInOrder(row, order, ordered, reason);
        if (taken && songs) {
            SongRecord s;
            taken = SongFromRow(ordered, s, reason);
            if (taken) change = SongStore(table, s, number);
        } else if (taken) {
            AlbumRecord a;
            taken = AlbumFromRow(ordered, a, reason);
            if (taken) change = AlbumStore(table, a, number);
        }
        if (!taken) {
            complain("refused: " + reason);
            ++refused;
            continue;
        }
        if (change.Done()) {
            ++stored;
            continue;
        }
        if (change.outcome == ChangeOutcome::duplicate) {
            complain(std::string("refused: ") +
                     (songs ? "this song is already stored for this album"
                            : "this album is already stored for this artist"));
            ++refused;
            continue;
        }
        complain("storing failed: " + CodeText() + CatalogDiskFullNote() +
                 "; the import stops here");
        failed = storeFailed = true;
        break;
    }
    int stop = StopSignal();
    outputLost = stop == 0 && OutputBroken();
    bool restUnread = storeFailed;
    if (!failed && stop == 0 && !outputLost && !error.empty()) {
        complain(error + "; the rest of the file is not read");
        failed = restUnread = true;
    }
    if (!failed && stop == 0 && !outputLost) {
        progress.Show(reader.Position(), stored + refused);
        progress.Finish();
    }
    progress.Clear();
    if (args.bulk) {
        TableFlush(table);
        if (!DbStatus.ok) {
            std::cerr << "cadenzo-tool: writing the table failed: " << CodeText()
                      << CatalogDiskFullNote() << "\n";
            failed = true;
        }
    }
    if (!session.Close(table, std::cerr)) failed = true;
    std::string summary = "Stored " + Counted(stored, noun) + ", refused " +
                          Counted(refused, "row") +
                          (restUnread ? "; the rest of " + shownName + " was not read" : "");
    if (stop != 0 || outputLost) {
        std::cerr << "cadenzo-tool: "
                  << (stop != 0 ? "stopped by " + SignalName(stop) : std::string("output closed"))
                  << " after line " << lastLine << " of " << shownName << ": "
                  << Counted(stored, noun) << " stored, " << Counted(refused, "row") << " refused"
                  << (failed ? "" : "; the table is closed complete with them") << "\n";
        std::cout << summary << ".\n";
        return stop != 0 ? StopExitCode() : exitFailure;
    }
    std::cout << summary << ".\n";
    return failed || refused > 0 ? exitFailure : exitOk;
}
