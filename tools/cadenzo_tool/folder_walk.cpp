/*
 * Sorts what lies under the given paths into audio files, other files, links and problems.
 * FolderWalkRun opens each path and hands directories to one Walker, whose Directory method
 * recurses and appends to the shared FolderWalk result. Below a folder the name decides what
 * counts as audio, while a regular file given directly is taken whatever its name. A path that
 * cannot be read becomes a problem entry, and the walk goes on with the next one.
 */
#include "tools/cadenzo_tool/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "tools/cadenzo_tool/shown_text.h"

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

// A folder already ending in a slash gets no second one: "/" and "a" give "/a", "music" and "a"
// give "music/a".
std::string Joined(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// One Walker serves the whole run, since visited_ has to remember directories across the paths
// given as well as within one tree.
class Walker {
  public:
    explicit Walker(FolderWalk& result) : result_(result) {}

    // Walks the directory open on `fd` (which this takes over and closes).
    void Directory(int fd, const std::string& shown, const std::string& opened) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            Problem(shown, errno);
            close(fd);
            return;
        }
        // The identity is recorded before the entries are read, so a directory that turns up again
        // below itself ends here instead of recursing without end.
        if (!visited_.insert({st.st_dev, st.st_ino}).second) {
            close(fd);
            return;
        }
        // Once fdopendir succeeds, dir owns fd and closedir releases it; only when the call fails
        // is fd still closed by hand.
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            Problem(shown, errno);
            close(fd);
            return;
        }
        struct Entry {
            std::string name;
            unsigned char type;
        };
        std::vector<Entry> entries;
        // readdir returns null both at the end and on an error, so errno is cleared first to tell
        // them apart. After an error the entries already read are still walked.
        errno = 0;
        while (dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            entries.push_back({e->d_name, e->d_type});
        }
        if (errno != 0) Problem(shown, errno);
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        for (const Entry& e : entries) {
            // A name holding control characters is shown escaped in messages.
            std::string entryShown = Joined(shown, ShownText(e.name)),
                        entryOpened = Joined(opened, e.name);
            unsigned char type = e.type;
            // Some file systems leave the type out of the entry, so it is looked up without
            // following a link. DT_FIFO stands for all remaining kinds, which end up among the
            // other files.
            if (type == DT_UNKNOWN) {
                struct stat est {};
                if (fstatat(dirfd(dir), e.name.c_str(), &est, AT_SYMLINK_NOFOLLOW) != 0) {
                    Problem(entryShown, errno);
                    continue;
                }
                type = S_ISLNK(est.st_mode)   ? DT_LNK
                       : S_ISDIR(est.st_mode) ? DT_DIR
                       : S_ISREG(est.st_mode) ? DT_REG
                                              : DT_FIFO;
            }
            if (type == DT_LNK) {
                result_.links.push_back(entryShown);
            } else if (type == DT_DIR) {
                int sub = openat(dirfd(dir), e.name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) {
                    // ELOOP or ENOTDIR: it became a link or a file meanwhile.
                    if (errno == ELOOP || errno == ENOTDIR)
                        result_.links.push_back(entryShown);
                    else
                        Problem(entryShown, errno);
                    continue;
                }
                // The parent's dir stays open during the recursion because later siblings are
                // opened relative to it, so each level of depth holds a descriptor.
                Directory(sub, entryShown, entryOpened);
            } else if (type == DT_REG && AudioFileNamed(e.name)) {
                result_.audioFiles.push_back({entryShown, entryOpened, true});
            } else {
                result_.otherFiles.push_back(entryShown);
            }
        }
        closedir(dir);
    }

    void Problem(const std::string& shown, int error, bool given = false) {
        result_.problems.push_back(
            {shown, std::string("cannot be read: ") + std::strerror(error), given});
    }

  private:
    FolderWalk& result_;
    std::set<DirectoryId> visited_;
};

}  // namespace

bool AudioFileNamed(const std::string& name) {
    static const char* const extensions[] = {"mp3", "flac", "ogg", "oga", "opus", "m4a",  "m4b",
                                             "mp4", "wma",  "asf", "wav", "aif",  "aiff", "aifc"};
    // macOS writes a "._NAME" companion holding NAME's metadata beside every
    // file it copies onto a disk of another kind; it is never audio.
    if (name.rfind("._", 0) == 0) return false;
    // The last dot counts: "a.b.MP3" gives "MP3", lowered to "mp3" and accepted. In ".mp3" the
    // only dot leads a hidden name, so there is no extension.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* known : extensions)
        if (ext == known) return true;
    return false;
}

FolderWalk FolderWalkRun(const std::vector<std::string>& shown,
                         const std::vector<std::string>& opened) {
    FolderWalk result;
    Walker walker(result);
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; fstat then shows it to
    // be neither folder nor file.
    for (size_t i = 0; i < shown.size() && i < opened.size(); ++i) {
        // The path given may be a link: the user named it.
        int fd = open(opened[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            walker.Problem(shown[i], errno, true);
            continue;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            walker.Problem(shown[i], errno, true);
            close(fd);
            continue;
        }
        // Directory closes fd itself, so only the other branch does so here.
        if (S_ISDIR(st.st_mode)) {
            walker.Directory(fd, shown[i], opened[i]);
        } else {
            close(fd);
            if (S_ISREG(st.st_mode))
                result.audioFiles.push_back({shown[i], opened[i], false});
            else
                result.problems.push_back({shown[i], "not a folder or a file", true});
        }
    }
    return result;
}
