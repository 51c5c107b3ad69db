#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

const char* const toolHelp =
    "Usage: cadenzo-tool [--dir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Maintenance of the Cadenzo song and album tables in the current directory\n"
    "(or in DIR). Text is read and written as UTF-8. FILE may be '-' for standard\n"
    "input (import) or standard output (export -o).\n"
    "\n"
    "Commands:\n"
    "  create [--force]              create empty song and album tables\n"
    "  info                          record and index counts, tree heights, free space, file "
    "sizes\n"
    "  check                         check indexes and data against each other\n"
    "  import songs|albums FILE [--bulk]\n"
    "                                store the rows of a CSV file (--bulk for large files)\n"
    "  export songs|albums [-o FILE] write a CSV file in name order\n"
    "  rebuild                       rebuild both tables from their data files\n"
    "  report songs|albums|detail [-o FILE] [--cp437]\n"
    "                                write a report as the program does\n"
    "  scan DIR... [--dry-run] [--bulk] [--verbose]\n"
    "                                store the songs and albums of audio files' tags\n"
    "\n"
    "info, check and export only read: they work in a catalogue that cannot be\n"
    "written, and share the tables with each other but never with the program.\n"
    "Ctrl+C, SIGTERM or SIGHUP stop import, export, rebuild and scan between two\n"
    "rows (rebuild: between the two tables; scan: between two files), with the\n"
    "tables closed cleanly; a second signal ends the tool at once.\n"
    "\n"
    "'cadenzo-tool COMMAND --help' describes a command.\n"
    "Exit status:\n"
    "  0    success\n"
    "  1    failure: a row refused, a table or file that cannot be read or written\n"
    "  2    a bad command line (check has codes of its own: see its help)\n"
    "  128+N  stopped by signal N (130 Ctrl+C, 129 SIGHUP, 143 SIGTERM)\n"
    "Environment: CADENZO_EMS=on puts the page cache in the emulated expanded memory\n"
    "(off by default: the tool keeps a heap cache sized to its tables).\n";

const std::map<std::string, std::string> commandHelp = {
    {"create",
     "Usage: cadenzo-tool create [--force]\n"
     "Creates empty song and album tables (SONG.DAT, SONG.IX, ALBUM.DAT, ALBUM.IX) as the\n"
     "program does. Existing tables are replaced only with --force, and never while\n"
     "another program has them open. A save file (SONG.SAV, ALBUM.SAV) left by a rebuild\n"
     "that stopped early also counts as a table: 'rebuild' recovers its records.\n"
     "Exit status: 0 created, 1 tables exist or a failure.\n"},
    {"info",
     "Usage: cadenzo-tool info\n"
     "Shows for both tables the records in use, record slots and free slots, for every\n"
     "key the entries, the tree height and the pages in use and free, and the file sizes.\n"
     "The tables are only read.\n"
     "Exit status: 0 shown, 1 a table cannot be opened or read.\n"},
    {"check",
     "Usage: cadenzo-tool check\n"
     "Reads the tables (an unfinished change is first rolled back as the program does,\n"
     "when the catalogue can be written), checks every index tree, and checks that every\n"
     "index entry names a record in use with that key and that every record in use has\n"
     "one entry per key.\n"
     "Exit status: 0 sound, 1 damage found, 2 the tables cannot be opened, 3 only\n"
     "incomplete changes found (records lacking entries, leaked slots): run rebuild.\n"},
    {"import",
     "Usage: cadenzo-tool import songs|albums FILE [--bulk]\n"
     "Stores the rows of a CSV file (RFC 4180, UTF-8) as the entry windows do; FILE '-'\n"
     "reads standard input. The header row names the columns, in any order and letter\n"
     "case:\n"
     "  songs:  name,artist,album (all required)\n"
     "  albums: name,artist (required),label,release_date,category,media,\n"
     "          comment1,comment2,comment3 (a column left out is empty)\n"
     "media is a ';'-separated list of CD, LP, Cassette, 45, EP, DAT. A leading 'The ' of\n"
     "the required fields moves behind the text; release dates hold digits and '/' ('-'\n"
     "becomes '/'). A row with a field too long, a control character (tab, line break,\n"
     "NUL), a bad date, an empty required field or an existing name is refused with its\n"
     "line number; the other rows are stored. A row longer than 64 KB ends the import\n"
     "there.\n"
     "Each row is stored with the journal, safe at any moment but slow (a few hundred\n"
     "rows a second); for large files use --bulk, which stores without the journal and\n"
     "writes the indexes once at the end, many times faster. Stopped by Ctrl+C, SIGTERM,\n"
     "SIGHUP or a closed standard error, either kind stops between two rows and keeps\n"
     "every row stored so far, the table complete; a crash or SIGKILL during --bulk\n"
     "leaves the table needing 'rebuild'. On a terminal a progress bar shows the rows\n"
     "per second and the time left.\n"
     "Exit status: 0 every row stored, 1 some row refused or a failure, 128+N stopped\n"
     "by signal N.\n"},
    {"export",
     "Usage: cadenzo-tool export songs|albums [-o FILE]\n"
     "Writes every record in use as CSV (UTF-8, header row) in name order, to standard\n"
     "output or to FILE ('-' is standard output). FILE is written beside itself under a\n"
     "temporary name and put in place only when complete: after a failure or a stop the\n"
     "old FILE is left as it was. The tables are only read.\n"
     "Exit status: 0 written, 1 a failure (a full disk, a closed pipe), 128+N stopped by\n"
     "signal N.\n"},
    {"rebuild",
     "Usage: cadenzo-tool rebuild\n"
     "Rebuilds both tables from their data files as the program's rebuild command does,\n"
     "removes records that repeat a name (they are listed, and kept in SONG.MSG or\n"
     "ALBUM.MSG), and reopens the tables to confirm the result. A stop request is acted\n"
     "on before the next table.\n"
     "Exit status: 0 rebuilt, 1 a failure, 128+N stopped by signal N.\n"},
    {"report",
     "Usage: cadenzo-tool report songs|albums|detail [-o FILE] [--cp437]\n"
     "Writes a report as the program writes it into a report file, to standard output\n"
     "(no FILE, or -) or to FILE: songs (a 170-column line per song: name, artist,\n"
     "album), albums (a 120-column line per album: name, artist) or detail (a block per\n"
     "album with its details, songs and comments). Every record is listed, in name order;\n"
     "lines end with CR LF. Text is UTF-8, or with --cp437 the stored bytes (code page\n"
     "437). FILE is replaced only once the report is complete; the catalogue's own files\n"
     "are refused.\n"},
    {"scan",
     "Usage: cadenzo-tool scan DIR... [--dry-run] [--bulk] [--verbose]\n"
     "Fills the catalogue from the tags of the audio files below the folders DIR (a\n"
     "file may be named too): MP3 (ID3v2, ID3v1), FLAC, Ogg Vorbis and Opus, MP4/M4A,\n"
     "WMA, WAV and AIFF, told by their names (.mp3 .flac .ogg .oga .opus .m4a .m4b .mp4\n"
     ".wma .asf .wav .aif .aiff .aifc); other files are passed over. The folders are\n"
     "walked recursively in name order; no symbolic link below them is followed.\n"
     "Each file with a title, an artist (else the album artist) and an album gives a\n"
     "song, stored as Song Entry stores it: a leading 'The ' moves behind the text, and\n"
     "a title already on an album of that name is a duplicate. Each album (its name and\n"
     "the album artist, else the artist) not in the catalogue yet gets an album record:\n"
     "the year as release date, the genre as category, no media, no comments; an album\n"
     "stored already is left as it is. Text is converted to the catalogue's character\n"
     "set (code page 437): a file with a value it cannot hold, or with a tab or line\n"
     "break in one, is skipped; values longer than their fields (50 characters, the\n"
     "category 15) are cut. The audio files are only read.\n"
     "  --dry-run   store nothing; list the songs and albums that would be stored\n"
     "  --bulk      store without the journal and write the tables once at the end,\n"
     "              many times faster (a crash or SIGKILL meanwhile leaves the tables\n"
     "              needing 'rebuild')\n"
     "  --verbose   list on standard error every duplicate, skipped, cut and unreadable\n"
     "              file, every file passed over and every link not followed, and on\n"
     "              standard output every song and album stored\n"
     "On a terminal a progress bar shows the files read; at the end a summary gives\n"
     "the counts. Ctrl+C, SIGTERM, SIGHUP or a closed output stop the scan between two\n"
     "files, the tables closed complete with what was stored.\n"
     "Exit status: 0 every audio file stored or a duplicate, 1 a file skipped or\n"
     "unreadable, or a failure, 128+N stopped by signal N.\n"},
};

int Usage(const std::string& message) {
    std::cerr << "cadenzo-tool: " << message << "\nTry 'cadenzo-tool --help'.\n";
    return exitUsage;
}

}  // namespace

int ToolMain(int argc, char** argv) {
    std::string dir, command;
    ToolArgs args;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            std::cout << "cadenzo-tool " CADENZO_VERSION "\n";
            return exitOk;
        } else if (a == "--dir" || a == "-C") {
            if (i + 1 >= argc) return Usage("--dir needs a directory");
            dir = argv[++i];
        } else if (a.rfind("--dir=", 0) == 0) {
            dir = a.substr(6);
        } else if (a == "--force") {
            args.force = true;
        } else if (a == "--bulk") {
            args.bulk = true;
        } else if (a == "--dry-run") {
            args.dryRun = true;
        } else if (a == "--verbose" || a == "-v") {
            args.verbose = true;
        } else if (a == "--cp437") {
            args.cp437 = true;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 >= argc) return Usage(a + " needs a file name");
            args.output = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (command.empty()) {
            command = a;
        } else {
            args.operands.push_back(a);
        }
    }
    if (command.empty()) {
        if (help) {
            std::cout << toolHelp;
            return exitOk;
        }
        return Usage("no command given");
    }
    auto text = commandHelp.find(command);
    if (text == commandHelp.end()) return Usage("unknown command " + command);
    if (help) {
        std::cout << text->second;
        return exitOk;
    }
    bool takesForce = command == "create", takesBulk = command == "import" || command == "scan",
         takesOutput = command == "export" || command == "report", takesCp437 = command == "report";
    if ((args.force && !takesForce) || (args.bulk && !takesBulk) ||
        (!args.output.empty() && !takesOutput) || (args.cp437 && !takesCp437) ||
        ((args.dryRun || args.verbose) && command != "scan"))
        return Usage("an option does not belong to " + command);
    if (command == "scan" && args.operands.empty())
        return Usage("scan needs at least one folder; see 'cadenzo-tool scan --help'");
    size_t operands = command == "import"                            ? 2
                      : (command == "export" || command == "report") ? 1
                                                                     : 0;
    if (command != "scan" && args.operands.size() != operands)
        return Usage(command + " takes " + std::to_string(operands) +
                     " operand(s); see 'cadenzo-tool " + command + " --help'");
    if ((command == "import" || command == "export") && args.operands[0] != "songs" &&
        args.operands[0] != "albums")
        return Usage(command + ": 'songs' or 'albums' expected, not '" + args.operands[0] + "'");
    if (command == "report" && args.operands[0] != "songs" && args.operands[0] != "albums" &&
        args.operands[0] != "detail")
        return Usage("report: 'songs', 'albums' or 'detail' expected, not '" + args.operands[0] +
                     "'");
    // Files named on the command line are relative to where the tool started;
    // messages name them as given.
    auto absolute = [](const std::string& path) -> std::string {
        if (path.empty() || path == "-" || path[0] == '/') return path;
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return path;
        std::string whole = std::string(cwd) + "/" + path;
        std::free(cwd);
        return whole;
    };
    if (command == "import") args.inputPath = absolute(args.operands[1]);
    if (command == "scan")
        for (const std::string& path : args.operands) args.scanPaths.push_back(absolute(path));
    args.outputPath = absolute(args.output);
    CatalogDirectoryNameSet(dir);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::cerr << "cadenzo-tool: cannot change into " << dir << ": " << std::strerror(errno)
                  << "\n";
        return command == "check" ? 2 : exitFailure;
    }
    if (command == "check") return CommandCheck(args);  // its exit codes are its own
    int status = command == "create"   ? CommandCreate(args)
                 : command == "info"   ? CommandInfo(args)
                 : command == "import" ? CommandImport(args)
                 : command == "export" ? CommandExport(args)
                 : command == "report" ? CommandReport(args)
                 : command == "scan"   ? CommandScan(args)
                                       : CommandRebuild(args);
    // What standard output could not take is a failure, as for any command.
    std::cout.flush();
    if (!std::cout.good() && status == exitOk) {
        std::cerr << "cadenzo-tool: writing standard output failed\n";
        status = exitFailure;
    }
    return status;
}
