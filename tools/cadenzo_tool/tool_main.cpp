#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

#include "tools/cadenzo_tool/tool_commands.h"

namespace {

const char* const toolHelp =
    "Usage: cadenzo-tool [--dir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Maintenance of the Cadenzo song and album tables in the current directory\n"
    "(or in DIR). Text is read and written as UTF-8.\n"
    "\n"
    "Commands:\n"
    "  create [--force]              create empty song and album tables\n"
    "  info                          record and index counts, tree heights, free space, file "
    "sizes\n"
    "  check                         check indexes and data against each other\n"
    "  import songs|albums FILE [--bulk]\n"
    "                                store the rows of a CSV file\n"
    "  export songs|albums [-o FILE] write a CSV file in name order\n"
    "  rebuild                       rebuild both tables from their data files\n"
    "\n"
    "'cadenzo-tool COMMAND --help' describes a command. Exit status: 0 success,\n"
    "1 failure, 2 a bad command line (check: see its help).\n"
    "Environment: CADENZO_EMS=on puts the page cache in the emulated expanded memory\n"
    "(off by default: the tool keeps a heap cache sized to its tables).\n";

const std::map<std::string, std::string> commandHelp = {
    {"create",
     "Usage: cadenzo-tool create [--force]\n"
     "Creates empty song and album tables (SONG.DAT, SONG.IX, ALBUM.DAT, ALBUM.IX) as the\n"
     "program does. Existing tables are replaced only with --force, and never while\n"
     "another program has them open. A save file (SONG.SAV, ALBUM.SAV) left by a rebuild\n"
     "that stopped early also counts as a table: 'rebuild' recovers its records.\n"},
    {"info",
     "Usage: cadenzo-tool info\n"
     "Shows for both tables the records in use, record slots and free slots, for every\n"
     "key the entries, the tree height and the pages in use and free, and the file sizes.\n"},
    {"check",
     "Usage: cadenzo-tool check\n"
     "Opens the tables as the program does (an unfinished change is rolled back), checks\n"
     "every index tree, and checks that every index entry names a record in use with that\n"
     "key and that every record in use has one entry per key.\n"
     "Exit status: 0 sound, 1 damage found, 2 the tables cannot be opened, 3 only\n"
     "incomplete changes found (records lacking entries, leaked slots): run rebuild.\n"},
    {"import",
     "Usage: cadenzo-tool import songs|albums FILE [--bulk]\n"
     "Stores the rows of a CSV file (RFC 4180, UTF-8, header row) as the entry windows do:\n"
     "  songs:  name,artist,album\n"
     "  albums: name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
     "media is a ';'-separated list of CD, LP, Cassette, 45, EP, DAT. A leading 'The ' of\n"
     "the required fields moves behind the text; release dates hold digits and '/' ('-'\n"
     "becomes '/'). A row with a field too long, a bad date, an empty required field or an\n"
     "existing name is refused with its line number; the other rows are stored.\n"
     "--bulk stores without the journal and writes everything once at the end (an\n"
     "interrupted bulk import leaves the table needing a rebuild).\n"
     "Exit status: 0 every row stored, 1 some row refused or a failure.\n"},
    {"export",
     "Usage: cadenzo-tool export songs|albums [-o FILE]\n"
     "Writes every record in use as CSV (UTF-8, header row) in name order, to standard\n"
     "output or to FILE.\n"},
    {"rebuild",
     "Usage: cadenzo-tool rebuild\n"
     "Rebuilds both tables from their data files as the program's rebuild command does,\n"
     "removes records that repeat a name (they are listed, and kept in SONG.MSG or\n"
     "ALBUM.MSG), and reopens the tables to confirm the result.\n"},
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
        } else if (a == "--dir" || a == "-C") {
            if (i + 1 >= argc) return Usage("--dir needs a directory");
            dir = argv[++i];
        } else if (a.rfind("--dir=", 0) == 0) {
            dir = a.substr(6);
        } else if (a == "--force") {
            args.force = true;
        } else if (a == "--bulk") {
            args.bulk = true;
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
    bool takesForce = command == "create", takesBulk = command == "import",
         takesOutput = command == "export";
    if ((args.force && !takesForce) || (args.bulk && !takesBulk) ||
        (!args.output.empty() && !takesOutput))
        return Usage("an option does not belong to " + command);
    size_t operands = command == "import" ? 2 : command == "export" ? 1 : 0;
    if (args.operands.size() != operands)
        return Usage(command + " takes " + std::to_string(operands) +
                     " operand(s); see 'cadenzo-tool " + command + " --help'");
    if ((command == "import" || command == "export") && args.operands[0] != "songs" &&
        args.operands[0] != "albums")
        return Usage(command + ": 'songs' or 'albums' expected, not '" + args.operands[0] + "'");
    // Files named on the command line are relative to where the tool started.
    auto absolute = [](std::string& path) {
        if (path.empty() || path[0] == '/') return;
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return;
        path = std::string(cwd) + "/" + path;
        std::free(cwd);
    };
    if (command == "import") absolute(args.operands[1]);
    absolute(args.output);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::cerr << "cadenzo-tool: cannot change into " << dir << ": " << std::strerror(errno)
                  << "\n";
        return command == "check" ? 2 : exitFailure;
    }
    if (command == "create") return CommandCreate(args);
    if (command == "info") return CommandInfo(args);
    if (command == "check") return CommandCheck(args);
    if (command == "import") return CommandImport(args);
    if (command == "export") return CommandExport(args);
    return CommandRebuild(args);
}
