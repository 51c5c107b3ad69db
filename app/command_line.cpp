/*
 * Turns the arguments into an action with a directory or an error, supplies the texts for --help
 * and --version, and makes the catalogue directory current. Parsing touches no files, so the
 * caller can settle everything else before CatalogueDirectoryEnter changes the disk and the
 * working directory. Problems come back as text for the caller to print.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// The loop only collects; judgement waits until every argument is seen. So "-x --help" still gives
// help, although the unknown option was noted first.
CommandLine CommandLineParse(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool optionsEnded = false;
    std::vector<std::string> operands;
    for (const std::string& arg : arguments) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            // The first of --help and --version wins; nothing else is checked.
            if (result.action == CommandLine::Action::run)
                result.action = CommandLine::Action::help;
        } else if (!optionsEnded && arg == "--version") {
            if (result.action == CommandLine::Action::run)
                result.action = CommandLine::Action::version;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // The first unknown option is the one reported. A lone "-" is too short to match here
            // and falls through to the operands.
            if (result.error.empty()) result.error = "unknown option '" + arg + "'";
        } else {
            operands.push_back(arg);
        }
    }
    // Help and version leave before the operand checks, and error may still hold text from a bad
    // option, so callers go by action.
    if (result.action != CommandLine::Action::run) return result;
    if (result.error.empty() && operands.size() > 1)
        result.error = "one catalogue directory at most, not " + std::to_string(operands.size());
    // An empty name must be refused here, because an empty directory in the result means the
    // current directory.
    if (result.error.empty() && operands.size() == 1 && operands[0].empty())
        result.error = "the catalogue directory has an empty name";
    // This holds after "--" too; a directory of that name can still be given as "./-".
    if (result.error.empty() && operands.size() == 1 && operands[0] == "-")
        result.error = "'-' names no catalogue directory";
    if (!result.error.empty()) {
        result.action = CommandLine::Action::usageError;
        return result;
    }
    if (!operands.empty()) result.directory = operands[0];
    return result;
}

std::string HelpText() {
    return "Usage: cadenzo [DIR]\n"
           "       cadenzo --help | --version\n"
           "\n"
           "Cadenzo keeps a catalogue of a music collection: songs and albums, found,\n"
           "browsed and printed from menus and windows in the terminal.\n"
           "\n"
           "It works in the catalogue directory DIR (created when missing), or in the\n"
           "current directory, which holds the tables (SONG.DAT, SONG.IX, ALBUM.DAT,\n"
           "ALBUM.IX and their journals) and the settings file CADENZO.CFG. The help\n"
           "file CDZHELP.HLP is looked for there, then beside the program, then in the\n"
           "installed data directory. cadenzo-tool checks, repairs, imports and exports\n"
           "the tables while the program is not running.\n"
           "\n"
           "  -h, --help   show this text and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Environment: the page cache is kept in emulated expanded memory unless\n"
           "CADENZO_EMS=off keeps it on the heap;\n"
           "COMSPEC, else SHELL, else /bin/sh names the shell of Program > Dos Shell;\n"
           "CADENZO_LPT1, CADENZO_LPT2, CADENZO_COM1, CADENZO_COM2 redirect the printer\n"
           "devices to a file or, starting with '|', to a command.\n"
           "\n"
           "Exit status: 0 when the program ends normally, 1 when it cannot run (no\n"
           "terminal, or DIR cannot be created or entered), 2 for a bad command line.\n";
}

std::string VersionText() {
    return "cadenzo 2.0\n";
}

bool CatalogueDirectoryEnter(const std::string& directory, std::string& error) {
    std::error_code ec;
    // The status follows symbolic links, so a link to a directory is accepted. A missing path is
    // no failure at this point, as it is created below.
    const auto status = std::filesystem::status(directory, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        error = directory + ": not a directory";
        return false;
    }
    ec.clear();
    std::filesystem::create_directories(directory, ec);
    // An existing directory sets no error, so a repeated start with the same DIR passes.
    if (ec) {
        error = directory + ": cannot be created: " + ec.message();
        return false;
    }
    // From here on relative file names resolve inside the catalogue directory. If entering fails,
    // a directory just created stays behind.
    if (chdir(directory.c_str()) != 0) {
        error = directory + ": cannot be entered: " + std::strerror(errno);
        return false;
    }
    return true;
}
