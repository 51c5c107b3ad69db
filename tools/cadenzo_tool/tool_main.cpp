/*
 * Parses the command line of the catalogue tool and hands it to one command function. ToolMain
 * first collects options and operands in whatever order they come, then checks them against the
 * chosen command, and touches the file system only when the whole line has proved valid. File
 * names are made absolute before the process changes into the catalogue directory, so that order
 * must stay. The number returned is the exit status: the command's own, except that output which
 * standard output could not take turns a success into a failure.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

#include "tools/cadenzo_tool/catalog_access.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// Printed for --help without a command. The text is fixed and not built from the parser, so a new
// option or command has to be added both here and in ToolMain.
const char* const toolHelp =
    "Usage: cadenzo-tool [--dir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Maintenance of the Cadenzo song and album tables in the current directory\n"
    "(or in DIR). Text is read and written as UTF-8. FILE may be '-' for standard\n"
    "input (import) or standard output (export -o, report -o).\n"
    "\n"
    "Options:\n"
    "  -C DIR, --dir DIR, --dir=DIR  work on the tables in DIR (create makes it when\n"
    "                                missing); files named stay relative to here\n"
    "  -h, --help                    describe the tool, or with COMMAND that command\n"
    "  --version                     show the version\n"
    "  --                            end the options (for names beginning with '-')\n"
    "\n"
    "Commands:\n"
    "  create [--force]              create empty song and album tables\n"
    "  info                          counts, tree heights, free space, file sizes\n"
    "  check                         check indexes and data against each other\n"
    "  import songs|albums FILE [--bulk]\n"
    "                                store CSV rows (--bulk for large files)\n"
    "  export songs|albums [FILE | -o FILE]\n"
    "                                write a CSV file in name order\n"
    "  rebuild                       rebuild both tables from their data files\n"
    "  report songs|albums|detail [-o FILE] [--cp437]\n"
    "                                write a report as the program does\n"
    "  scan DIR... [--dry-run] [--bulk] [--verbose]\n"
    "                                store the songs and albums of audio files' tags\n"
    "\n"
    "info, check and export only read: they work in a catalogue that cannot be\n"
    "written, and share the tables with each other but never with the program.\n"
    "Ctrl+C, SIGTERM or SIGHUP stop import, export, report, rebuild and scan between\n"
    "two rows (rebuild: between the two tables; scan: between two files), with the\n"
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

// The keys double as the list of valid commands: ToolMain looks a command up here before anything
// else is done with it. A command added here also needs its own branch in the dispatch at the end
// of ToolMain, where a name that matches no branch runs the rebuild.
const std::map<std::string, std::string> commandHelp = {
    {"create",
     "Usage: cadenzo-tool create [--force]\n"
     "Creates empty song and album tables (SONG.DAT, SONG.IX, ALBUM.DAT, ALBUM.IX) as\n"
     "the program does, in the catalogue directory (--dir DIR is made, with its\n"
     "parents, when it is missing). Existing tables are replaced only with --force,\n"
     "and never while another program has them open. A save file (SONG.SAV,\n"
     "ALBUM.SAV) left by a rebuild that stopped early is never replaced: 'rebuild'\n"
     "recovers its records first.\n"
     "Exit status: 0 created, 1 tables exist or a failure.\n"},
    {"info",
     "Usage: cadenzo-tool info\n"
     "Shows for both tables the records in use, record slots and free slots, for\n"
     "every key the entries, the tree height and the pages in use and free, and the\n"
     "file sizes. The tables are only read.\n"
     "Exit status: 0 shown, 1 a table cannot be opened or read.\n"},
    {"check",
     "Usage: cadenzo-tool check\n"
     "Reads the tables (an unfinished change is first rolled back as the program\n"
     "does, when the catalogue can be written), checks every index tree, and checks\n"
     "that every index entry names a record in use with that key and that every\n"
     "record in use has one entry per key.\n"
     "Exit status: 0 sound, 1 damage found, 2 the tables cannot be opened, 3 only\n"
     "incomplete changes found (records lacking entries, leaked slots): run rebuild.\n"},
    {"import",
     "Usage: cadenzo-tool import songs|albums FILE [--bulk]\n"
     "Stores the rows of a CSV file (RFC 4180, UTF-8) as the entry windows do; FILE\n"
     "'-' reads standard input. The header row names the columns, in any order and\n"
     "letter case:\n"
     "  songs:  name,artist,album (all required)\n"
     "  albums: name,artist (required),label,release_date,category,media,\n"
     "          comment1,comment2,comment3 (a column left out is empty)\n"
     "media is a ';'-separated list of CD, LP, Cassette, 45, EP, DAT. A leading\n"
     "'The ' of the required fields moves behind the text; a release date holds at\n"
     "most 8 digits and '/' (11/30/79; '-' becomes '/'). A row with a field too long,\n"
     "a control character (tab, line break, NUL), a bad date, an empty required field\n"
     "or an existing name is refused with its line number; the other rows are stored.\n"
     "A row longer than 64 KB ends the import there. Each row is stored with the\n"
     "journal, safe at any moment but slow (a few hundred rows a second):\n"
     "for large files use --bulk, which stores without the journal and writes the\n"
     "indexes once at the end, many times faster. Ctrl+C, SIGTERM, SIGHUP or a closed\n"
     "standard error stop either kind of import between two rows, keeping every row\n"
     "stored so far with the table complete; a crash or SIGKILL during --bulk leaves\n"
     "the table needing 'rebuild'.\n"
     "On a terminal a progress bar shows the rows per second and the time left.\n"
     "Exit status: 0 every row stored, 1 some row refused or a failure, 128+N stopped\n"
     "by signal N.\n"},
    {"export",
     "Usage: cadenzo-tool export songs|albums [FILE | -o FILE]\n"
     "Writes every record in use as CSV (UTF-8, header row) in name order, to\n"
     "standard output or to FILE ('-' is standard output). FILE is written beside\n"
     "itself under a temporary name and put in place only when complete: after a\n"
     "failure or a stop the old FILE is left as it was. The tables are only read.\n"
     "  -o FILE, --output FILE  write to FILE ('-': standard output)\n"
     "Exit status: 0 written, 1 a failure (a full disk, a closed pipe), 128+N stopped\n"
     "by signal N.\n"},
    {"rebuild",
     "Usage: cadenzo-tool rebuild\n"
     "Rebuilds both tables from their data files as the program's rebuild command\n"
     "does, removes records that repeat a name (they are listed, and kept in SONG.MSG\n"
     "or ALBUM.MSG), and reopens the tables to confirm the result. A stop request is\n"
     "acted on before the next table.\n"
     "Exit status: 0 rebuilt, 1 a failure, 128+N stopped by signal N.\n"},
    {"report",
     "Usage: cadenzo-tool report songs|albums|detail [-o FILE] [--cp437]\n"
     "Writes a report as the program writes it into a report file, to standard output\n"
     "(no FILE, or -) or to FILE: songs (a 170-column line per song: name, artist,\n"
     "album), albums (a 120-column line per album: name, artist) or detail (a block\n"
     "per album with its details, songs and comments). Every record is listed, in\n"
     "name order; lines end with CR LF. Text is UTF-8, or with --cp437 the stored\n"
     "bytes (code page 437). FILE is replaced only once the report is complete; the\n"
     "catalogue's own files are refused.\n"
     "  -o FILE, --output FILE  write to FILE ('-': standard output)\n"
     "  --cp437                 write the stored bytes instead of UTF-8\n"
     "A stop request (Ctrl+C, SIGTERM, SIGHUP) ends the report between two lines.\n"
     "Exit status: 0 written, 1 a table that cannot be read or a file that cannot be\n"
     "written, 128+N stopped by signal N.\n"},
    {"scan",
     "Usage: cadenzo-tool scan DIR... [--dry-run] [--bulk] [--verbose]\n"
     "Fills the catalogue from the tags of the audio files below the folders DIR (a\n"
     "file may be named too): MP3 (ID3v2, ID3v1), FLAC, Ogg Vorbis and Opus, MP4/M4A,\n"
     "WMA, WAV and AIFF, told by their names (.mp3 .flac .ogg .oga .opus .m4a .m4b\n"
     ".mp4 .wma .asf .wav .aif .aiff .aifc); other files are passed over. The folders\n"
     "are walked recursively in name order; no symbolic link below them is followed.\n"
     "Each file with a title, an artist (else the album artist) and an album gives a\n"
     "song, stored as Song Entry stores it: a leading 'The ' moves behind the text,\n"
     "and a title already on an album of that name is a duplicate. Each album (its\n"
     "name and the album artist, else the artist) not in the catalogue yet gets an\n"
     "album record: the year as release date, the genre as category, no media, no\n"
     "comments; an album stored already is left as it is. Text is converted to the\n"
     "catalogue's character set (code page 437): a file with a value it cannot hold,\n"
     "or with a tab or line break in one, is skipped; values longer than their fields\n"
     "(50 characters, the category 15) are cut. The audio files are only read.\n"
     "  --dry-run   store nothing (the tables are only read); list the songs and\n"
     "              albums that would be stored\n"
     "  --bulk      store without the journal and write the tables once at the end,\n"
     "              many times faster (a crash or SIGKILL meanwhile leaves the tables\n"
     "              needing 'rebuild')\n"
     "  -v, --verbose\n"
     "              list on standard error every duplicate, skipped, cut and\n"
     "              unreadable file, every file passed over and every link not\n"
     "              followed, and on standard output every song and album stored\n"
     "On a terminal a progress bar shows the files read, the files per second and the\n"
     "time left; at the end a summary gives the counts. Ctrl+C, SIGTERM, SIGHUP or a\n"
     "closed output stop the scan between two files, the tables closed complete with\n"
     "what was stored.\n"
     "Exit status: 0 every audio file stored or a duplicate, 1 a file skipped or\n"
     "unreadable, or a failure, 128+N stopped by signal N.\n"},
};

// Returns the status as well as printing, so that a caller can leave with "return Usage(...)". The
// message goes to standard error, which keeps it out of a CSV or report being written to standard
// output.
int Usage(const std::string& message) {
    std::cerr << "cadenzo-tool: " << message << "\nTry 'cadenzo-tool --help'.\n";
    return exitUsage;
}

}  // namespace

// Works in stages that build on each other: parse the arguments, answer help, refuse options the
// command does not take, check the operands, resolve paths, change directory, run. Each stage
// returns at its first error, so one mistake is reported per run.
int ToolMain(int argc, char** argv) {
    // An empty dir means the current directory: no directory is then made or changed into.
    std::string dir, command;
    ToolArgs args;
    // help is only noted during parsing, because the command it applies to may come after it:
    // "--help scan" and "scan --help" give the same text.
    bool help = false, optionsEnded = false;
    std::string outputOption;        // -o, --output or their joined forms, as typed
    std::vector<std::string> given;  // the options as typed, for naming a misplaced one
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" counts as an operand because it stands for standard input or output, and
        // after "--" everything does. The first operand becomes the command and the rest go to
        // args.operands: "import songs -- -x.csv" gives the command import with the operands songs
        // and -x.csv.
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            if (command.empty())
                command = a;
            else
                args.operands.push_back(a);
        } else if (a == "--") {
            // The "--" itself is not kept as an operand, and since the flag is set before the end
            // of the loop body it is not recorded in given either.
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            // Answered at once, so arguments after --version are not looked at. CADENZO_VERSION
            // has to be a string literal, since it is joined to its neighbours at compile time.
            std::cout << "cadenzo-tool " CADENZO_VERSION "\n";
            return exitOk;
        } else if (a == "--dir" || a == "-C") {
            // The separate form takes the following argument whatever it looks like, so a
            // directory whose name begins with '-' can be given this way. When the option is
            // repeated the last one counts.
            if (i + 1 >= argc) return Usage("--dir needs a directory");
            dir = argv[++i];
        } else if (a.rfind("--dir=", 0) == 0) {
            // 6 is the length of "--dir=". With nothing after the sign dir becomes empty, which is
            // the same as not giving the option.
            dir = a.substr(6);
        } else if (a.rfind("-C", 0) == 0) {
            // The joined short form: "-Cmusic" gives "music". A bare "-C" never gets this far, as
            // the exact comparison above has taken it.
            dir = a.substr(2);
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
            // The loop steps over the file name while a still holds the option, so given and
            // outputOption record "-o" and not the name after it.
            if (i + 1 >= argc) return Usage(a + " needs a file name");
            args.output = argv[++i];
            outputOption = a;
        } else if (a.rfind("--output=", 0) == 0 || a.rfind("-o", 0) == 0) {
            // Drops the 9 characters of "--output=" or the 2 of "-o": both "--output=a.csv" and
            // "-oa.csv" give "a.csv". The second character tells the two forms apart.
            args.output = a.substr(a[1] == '-' ? 9 : 2);
            outputOption = a;
            if (args.output.empty()) return Usage(a + " needs a file name");
        } else {
            // Short options cannot be run together: "-vh" equals none of the names above and is
            // refused as a whole.
            return Usage("unknown option " + a);
        }
        // Every option typed before "--" is recorded, including those that suit any command. They
        // can be judged only after the loop, because the command may follow its options, as in
        // "--bulk import songs a.csv".
        if (a.size() > 1 && a[0] == '-' && !optionsEnded) given.push_back(a);
    }
    // Without a command, help describes the whole tool. Other options alone, such as "--bulk", end
    // in the usage error.
    if (command.empty()) {
        if (help) {
            std::cout << toolHelp;
            return exitOk;
        }
        return Usage("no command given");
    }
    // Looked up before help is answered, so "--help" with a misspelt command reports the unknown
    // name instead of printing nothing useful.
    auto text = commandHelp.find(command);
    if (text == commandHelp.end()) return Usage("unknown command " + command);
    // Help wins over the checks below: "info --bulk --help" prints the text of info, although info
    // does not take --bulk.
    if (help) {
        std::cout << text->second;
        return exitOk;
    }
    // These flags say which command takes which option. A new option needs a flag here and a
    // branch in the loop below, or it would be accepted by every command and silently ignored by
    // most.
    bool takesForce = command == "create", takesBulk = command == "import" || command == "scan",
         takesOutput = command == "export" || command == "report", takesCp437 = command == "report";
    const bool takesScanOptions = command == "scan";
    for (const std::string& option : given) {
        // Starts as true so that options without a branch, such as --dir and --help, pass with
        // every command. For "info --bulk" the branch sets it to takesBulk, which is false, and
        // the line is refused.
        bool belongs = true;
        if (option == "--force")
            belongs = takesForce;
        else if (option == "--bulk")
            belongs = takesBulk;
        else if (option == "--cp437")
            belongs = takesCp437;
        else if (option == "--dry-run" || option == "--verbose" || option == "-v")
            belongs = takesScanOptions;
        else if (option == outputOption)
            belongs = takesOutput;
        if (!belongs)
            return Usage(option + " does not belong to " + command + "; see 'cadenzo-tool " +
                         command + " --help'");
    }
    // scan takes any number of folders, so it has only a lower limit and is left out of the exact
    // count below.
    if (command == "scan" && args.operands.empty())
        return Usage("scan needs at least one folder; see 'cadenzo-tool scan --help'");
    // export's FILE may also follow the table, as import's does.
    if (command == "export" && args.operands.size() == 2) {
        // outputOption holds the option as typed, so the message can name "-o" or "--output=a.csv"
        // just as the user wrote it.
        if (!args.output.empty())
            return Usage("export: FILE given twice, after the table and with " + outputOption);
        // Moves the file into args.output, so that both spellings go on alike: "export songs
        // a.csv" now looks like "export songs -o a.csv", with one operand left for the count
        // below.
        args.output = args.operands[1];
        args.operands.pop_back();
    }
    // The exact number of operands after the command: import needs a table and a file, export and
    // report a table or report name, and the remaining commands none. The value 0 also computed
    // for scan is not used.
    size_t operands = command == "import"                            ? 2
                      : (command == "export" || command == "report") ? 1
                                                                     : 0;
    // Has to come before the checks of the table name, which read operands[0] and rely on this
    // count to know that it exists. The wording for export differs because its optional second
    // operand has already been moved away: with three operands the user is told "1 or 2".
    if (command != "scan" && args.operands.size() != operands)
        return Usage(command + " takes " +
                     (command == "export" ? std::string("1 or 2 operands")
                      : operands == 0     ? std::string("no operands")
                      : operands == 1     ? std::string("1 operand")
                                          : std::to_string(operands) + " operands") +
                     ", not " + std::to_string(args.operands.size()) + "; see 'cadenzo-tool " +
                     command + " --help'");
    // Only the exact lower-case names are accepted; "Songs" is refused.
    if ((command == "import" || command == "export") && args.operands[0] != "songs" &&
        args.operands[0] != "albums")
        return Usage(command + ": 'songs' or 'albums' expected, not '" + args.operands[0] + "'");
    // report has a choice of its own, since detail is a report and not a table that could be
    // imported or exported.
    if (command == "report" && args.operands[0] != "songs" && args.operands[0] != "albums" &&
        args.operands[0] != "detail")
        return Usage("report: 'songs', 'albums' or 'detail' expected, not '" + args.operands[0] +
                     "'");
    // Files named on the command line are relative to where the tool started;
    // messages name them as given.
    auto absolute = [](const std::string& path) -> std::string {
        // An empty path means that none was given and "-" means a standard stream, so neither may
        // get a directory in front of it. A path starting with '/' needs none.
        if (path.empty() || path == "-" || path[0] == '/') return path;
        // With a null buffer getcwd allocates the result itself, large enough for the path, so it
        // has to be released with free. Started in /work, "a.csv" becomes "/work/a.csv".
        char* cwd = getcwd(nullptr, 0);
        // When the current directory cannot be determined the path goes on as it was typed.
        if (cwd == nullptr) return path;
        std::string whole = std::string(cwd) + "/" + path;
        std::free(cwd);
        return whole;
    };
    // operands[1] exists here, because the count above admits import only with exactly two
    // operands. The operand itself stays as typed.
    if (command == "import") args.inputPath = absolute(args.operands[1]);
    if (command == "scan")
        for (const std::string& path : args.operands) args.scanPaths.push_back(absolute(path));
    // Runs for every command; without an output option args.output is empty and stays so.
    // args.output keeps the typed form beside the absolute one.
    args.outputPath = absolute(args.output);
    CatalogDirectoryNameSet(dir);
    // The new catalogue of create may be in a directory that is not there
    // yet, as the program makes its own.
    if (command == "create" && !dir.empty()) {
        // The error_code overload reports a failure through made instead of throwing. Parents are
        // made as needed, and a directory that is already there is no error, so create also works
        // on an existing one.
        std::error_code made;
        std::filesystem::create_directories(dir, made);
        if (made) {
            std::cerr << "cadenzo-tool: cannot create " << dir << ": " << made.message() << "\n";
            return exitFailure;
        }
    }
    // From here on relative names refer to the catalogue directory, which is why the paths had to
    // be resolved first. For create the directory was made just above; for other commands a
    // missing one ends here.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::cerr << "cadenzo-tool: cannot change into " << dir << ": " << std::strerror(errno)
                  << "\n";
        // The help of check gives 1 to damage found and 2 to tables that cannot be opened, so a
        // directory that cannot be entered must not be reported as 1.
        return command == "check" ? 2 : exitFailure;
    }
    // Returned directly, without the test of standard output below, so that none of its codes is
    // replaced by the general failure code.
    if (command == "check") return CommandCheck(args);  // its exit codes are its own
    // The last branch needs no comparison: the command was found in commandHelp, check has
    // returned above, and rebuild is the only name left.
    int status = command == "create"   ? CommandCreate(args)
                 : command == "info"   ? CommandInfo(args)
                 : command == "import" ? CommandImport(args)
                 : command == "export" ? CommandExport(args)
                 : command == "report" ? CommandReport(args)
                 : command == "scan"   ? CommandScan(args)
                                       : CommandRebuild(args);
    // What standard output could not take is a failure, as for any command.
    std::cout.flush();
    // The flush before this brings out a write error still hidden in the buffer, such as a full
    // disk. Only a success is changed, so a failure or a stop by a signal, 130 for Ctrl+C, keeps
    // its more exact status.
    if (!std::cout.good() && status == exitOk) {
        std::cerr << "cadenzo-tool: writing standard output failed\n";
        status = exitFailure;
    }
    return status;
}
