/*
 * Resolves a path whose last component may be spelled in another letter case: an exact hit wins,
 * then a scan of its directory, then the fallback the caller chose. The directory part is used as
 * given, so its case must already be right.
 */
#include "platform/files/path_case.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>

namespace platform {

std::string PathCaseFind(const std::string& path, bool upperCaseNew) {
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    if (::lstat(path.c_str(), &info) == 0) return path;
    const size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    if (DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str())) {
        std::string found;
        while (dirent* entry = ::readdir(dir)) {
            // Among names that differ only in case, the first one readdir yields wins.
            if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty()) return prefix + found;
    }
    if (!upperCaseNew) return path;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix + upper;
}

}  // namespace platform
