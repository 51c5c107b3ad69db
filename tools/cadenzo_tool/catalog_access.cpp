/*
 * Puts into words why a catalogue table cannot be read or written, and whether a full disk may be
 * the cause. The checks look at the current directory first and then at the table's files; an
 * empty result means no problem was found. The directory name set here is used only in messages,
 * while the checks themselves use ".".
 */
#include "tools/cadenzo_tool/catalog_access.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/files/db_file.h"
#include "engine/tables/table_names.h"

namespace {

std::string& DirectoryShown() {
    static std::string shown;
    return shown;
}

std::string Because(int err) {
    return std::string(" (") + std::strerror(err) + ")";
}

// The first of the table's files that exists and refuses `mode`, in words.
std::string FileProblem(const CatalogTableDefinition& definition, int mode, const char* adjective,
                        bool withJournal) {
    for (auto extension : {kDataExtension, kIndexExtension, kJournalExtension}) {
        if (extension == kJournalExtension && !withJournal) continue;
        std::string name = TableFileName(definition.openName, extension);
        // A file that does not exist is no problem here; only existing ones are tested.
        if (!FileExists(name)) continue;
        std::string onDisk = FileResolveName(name, false);
        if (::access(onDisk.c_str(), mode) != 0)
            return onDisk + " is not " + adjective + Because(errno);
    }
    return "";
}

}  // namespace

void CatalogDirectoryNameSet(std::string shown) {
    DirectoryShown() = std::move(shown);
}

std::string CatalogDirectoryWords() {
    return DirectoryShown().empty() ? "the current directory" : "the directory " + DirectoryShown();
}

std::string TableWriteProblem(const CatalogTableDefinition& definition) {
    if (::access(".", W_OK) != 0)
        return CatalogDirectoryWords() + " is not writable" + Because(errno);
    return FileProblem(definition, W_OK, "writable", true);
}

std::string TableReadProblem(const CatalogTableDefinition& definition) {
    // Reaching files inside a directory needs its search permission (X_OK) as well as read
    // permission to list it.
    if (::access(".", R_OK | X_OK) != 0)
        return CatalogDirectoryWords() + " is not readable" + Because(errno);
    return FileProblem(definition, R_OK, "readable", true);
}

std::string CatalogDiskFullNote() {
    struct statvfs fs {};
    if (::statvfs(".", &fs) != 0) return "";
    // Counts blocks open to unprivileged users; widening before the multiplication avoids overflow
    // where the fields are 32 bits.
    const unsigned long long freeBytes =
        static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
    // Quiet from 1 MiB up, unless inodes ran out; a total of 0 inodes means the file system
    // reports none. For example, 100 free blocks of 4096 bytes are 409600 bytes, reported as 400
    // KB.
    if (freeBytes >= (1ull << 20) && (fs.f_files == 0 || fs.f_favail > 0)) return "";
    if (freeBytes >= (1ull << 20)) return "; the disk holding the catalogue has no free inodes";
    return "; the disk holding the catalogue has " + std::to_string(freeBytes / 1024) + " KB free";
}
