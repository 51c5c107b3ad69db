/*
 * Decides whether a path leads to a file the catalogue depends on, by two tests in turn. The first
 * compares names, and only when the path's parent is the catalogue directory itself; it needs no
 * existing file, so a name not yet in use is protected too. The second compares device and inode
 * numbers, which finds an own file reached through a link from elsewhere. Both work from the list
 * OwnNames builds out of the two table definitions and the fixed names.
 */
#include "reports/text/catalog_files.h"

#include <strings.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "catalog/records/table_definitions.h"
#include "engine/tables/table_names.h"
#include "platform/files/path_case.h"

namespace {

// Besides the tables: the settings file and the name it is saved under
// first, and the help file.
constexpr std::array<std::string_view, 3> otherFiles = {"CADENZO.CFG", "CADENZO.NEW",
                                                        "CDZHELP.HLP"};

// Each table contributes its open name and its rebuild name with all five extensions, so files of
// a rebuild in progress count as well.
std::vector<std::string> OwnNames() {
    std::vector<std::string> names(otherFiles.begin(), otherFiles.end());
    for (const CatalogTableDefinition* def : {&songTableDefinition, &albumTableDefinition}) {
        for (std::string_view extension : {kDataExtension, kIndexExtension, kJournalExtension,
                                           kSaveExtension, kMessageExtension}) {
            names.push_back(TableFileName(def->openName, extension));
            names.push_back(TableFileName(def->rebuildName, extension));
        }
    }
    return names;
}

bool PageFileNameIs(std::string_view name) {
    // At least six characters means at least one digit: "temp.12" matches, "TEMP." alone does not.
    if (name.size() < 6 || strncasecmp(name.data(), "TEMP.", 5) != 0) return false;
    for (char c : name.substr(5))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A damaged journal the rebuild kept for inspection: the journal's name and
// ".BAD", then nothing or a number (the second one kept is ".BAD2").
bool KeptJournalNameIs(std::string_view name) {
    for (const CatalogTableDefinition* def : {&songTableDefinition, &albumTableDefinition}) {
        for (std::string_view table : {def->openName, def->rebuildName}) {
            const std::string kept = TableFileName(table, kJournalExtension) + ".BAD";
            if (name.size() < kept.size() ||
                strncasecmp(name.data(), kept.data(), kept.size()) != 0)
                continue;
            // Starts true so that nothing after ".BAD" also matches; ".BAD2" passes and ".BADX"
            // does not.
            bool digits = true;
            for (char c : name.substr(kept.size()))
                digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) return true;
        }
    }
    return false;
}

// An inode number is unique only within its device, so both must agree.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool CatalogFileIs(const std::string& path, const std::string& directory) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::vector<std::string> own = OwnNames();

    struct stat parentInfo, catalogInfo;
    // Directories are compared by identity, not spelling, so "." and the full path of the same
    // directory are equal.
    if (::stat(parent.c_str(), &parentInfo) == 0 && ::stat(directory.c_str(), &catalogInfo) == 0 &&
        SameFile(parentInfo, catalogInfo)) {
        if (PageFileNameIs(name) || KeptJournalNameIs(name)) return true;
        for (const std::string& own_name : own)
            if (strcasecmp(own_name.c_str(), name.c_str()) == 0) return true;
    }

    struct stat target;
    // stat follows symbolic links, so this is the file a write would reach. Where nothing exists
    // there is no identity to compare, and the name test above has already had its say.
    if (::stat(path.c_str(), &target) != 0) return false;
    for (const std::string& own_name : own) {
        struct stat info;
        const std::string ownPath = platform::PathCaseFind(directory + "/" + own_name, false);
        if (::stat(ownPath.c_str(), &info) == 0 && SameFile(info, target)) return true;
    }
    return false;
}
