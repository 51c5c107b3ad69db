// The crash simulator: records mutating calls on files of one directory and
// rebuilds the files as a power loss at a chosen step would leave them.
#include "tests/engine/support/crash_simulator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// Takes regular files directly in the directory, keyed by bare name; subdirectories are skipped
// and not descended into.
FileImages DirectoryImages(const std::string& directory) {
    FileImages images;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        images[entry.path().filename().string()] = std::move(bytes);
    }
    return images;
}

// Makes the directory hold exactly the images: everything already there is removed first,
// subdirectories included, so no file of an earlier run survives. An empty image still creates its
// file.
void DirectoryWrite(const std::string& directory, const FileImages& images) {
    fs::create_directories(directory);
    for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : images) {
        std::ofstream out(fs::path(directory) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

CrashSimulator::CrashSimulator(std::string directory)
    : directory_(fs::absolute(directory).lexically_normal().string()),
      snapshot_(DirectoryImages(directory)),
      inner_(FileServicesActive()) {
    // NameOf compares against parent_path(), which carries no trailing slash, so "/tmp/x/" has to
    // become "/tmp/x" or no file would match.
    if (!directory_.empty() && directory_.back() == '/') directory_.pop_back();
    FileServices s = inner_;
    s.open = [this](const char* path, int flags, mode_t mode) {
        auto name = NameOf(path);
        bool existed = false;
        if (name) {
            struct stat info;
            // Has to be asked before the open, since O_CREAT would make the file exist either way.
            existed = inner_.stat(path, &info) == 0;
        }
        int fd = inner_.open(path, flags, mode);
        // Directories and files elsewhere are remembered without a name, so that later calls on
        // these descriptors record no event.
        if (fd >= 0) openFiles_[fd] = (flags & O_DIRECTORY) ? std::nullopt : name;
        if (fd >= 0 && name && !(flags & O_DIRECTORY)) {
            if (!existed && (flags & O_CREAT)) {
                events_.push_back({Kind::create, *name, {}, 0, {}, false});
            } else if (flags & O_TRUNC) {
                events_.push_back({Kind::truncate, *name, {}, 0, {}, false});
            }
        }
        return fd;
    };
    s.close = [this](int fd) {
        // Forgotten before the close, because the system may give the same number to the next file
        // opened.
        openFiles_.erase(fd);
        return inner_.close(fd);
    };
    s.pwrite = [this](int fd, const void* b, std::size_t n, off_t off) -> ssize_t {
        ssize_t done = inner_.pwrite(fd, b, n, off);
        auto name = NameOfDescriptor(fd);
        // Records only the bytes that reached the file: a write cut to 3 bytes leaves a 3-byte
        // event, a failed one leaves none.
        if (done > 0 && name) {
            auto* p = static_cast<const std::uint8_t*>(b);
            events_.push_back(
                {Kind::write, *name, {}, off, std::vector<std::uint8_t>(p, p + done), false});
        }
        return done;
    };
    s.truncate = [this](int fd, off_t length) {
        int rc = inner_.truncate(fd, length);
        auto name = NameOfDescriptor(fd);
        // The new length travels in the event's offset field.
        if (rc == 0 && name) events_.push_back({Kind::truncate, *name, {}, length, {}, false});
        return rc;
    };
    // fsync and fdatasync give the same event, and only when they succeed; a failed sync leaves
    // the writes before it pending.
    auto commit = [this](int fd, bool data) {
        int rc = data ? inner_.fdatasync(fd) : inner_.fsync(fd);
        auto name = NameOfDescriptor(fd);
        if (rc == 0 && name) events_.push_back({Kind::commit, *name, {}, 0, {}, false});
        return rc;
    };
    s.fsync = [commit](int fd) { return commit(fd, false); };
    s.fdatasync = [commit](int fd) { return commit(fd, true); };
    s.unlink = [this](const char* path) {
        int rc = inner_.unlink(path);
        auto name = NameOf(path);
        if (rc == 0 && name) events_.push_back({Kind::remove, *name, {}, 0, {}, false});
        return rc;
    };
    s.renameNoReplace = [this](const char* from, const char* to) {
        int rc = inner_.renameNoReplace(from, to);
        auto a = NameOf(from), b = NameOf(to);
        // A rename counts only if both names lie in the directory; one that crosses its border is
        // not recorded.
        if (rc == 0 && a && b) events_.push_back({Kind::rename, *a, *b, 0, {}, false});
        return rc;
    };
    s.dup = [this](int fd) {
        int copy = inner_.dup(fd);
        // The copy shares the file, so writes and syncs through either descriptor must be booked
        // under one name.
        if (copy >= 0) openFiles_[copy] = NameOfDescriptor(fd);
        return copy;
    };
    // From here on file calls go through the lambdas above. They hold this, so the simulator must
    // stay at its address while the scope is installed.
    scope_.emplace(std::move(s));
}

CrashSimulator::~CrashSimulator() = default;

// Compares paths as text, without resolving links: with directory /tmp/x, "/tmp/x/./A" gives "A",
// while "/tmp/x/sub/A" gives nothing.
std::optional<std::string> CrashSimulator::NameOf(const char* path) const {
    fs::path p = fs::absolute(path).lexically_normal();
    if (p.parent_path().string() != directory_) return std::nullopt;
    return p.filename().string();
}

// Descriptors opened before the simulator existed are not in the map; their path is looked up
// through /proc once and the answer is kept, even when there is no name.
std::optional<std::string> CrashSimulator::NameOfDescriptor(int fd) {
    auto it = openFiles_.find(fd);
    if (it != openFiles_.end()) return it->second;
    char target[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    std::optional<std::string> name;
    if (n > 0) {
        target[n] = '\0';
        struct stat info;
        if (inner_.stat(target, &info) == 0 && S_ISREG(info.st_mode)) name = NameOf(target);
    }
    openFiles_[fd] = name;
    return name;
}

int CrashSimulator::Commits() const {
    return int(std::count_if(events_.begin(), events_.end(),
                             [](const Event& e) { return e.kind == Kind::commit; }));
}

namespace {

void Apply(std::vector<std::uint8_t>& bytes, std::int64_t offset,
           const std::vector<std::uint8_t>& data) {
    // A write past the end fills the gap with zeros, as a file system does: 157 bytes at offset
    // 471 turn a 314-byte file into 628 bytes, 157 of them zero.
    if (bytes.size() < std::size_t(offset) + data.size()) bytes.resize(offset + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes.begin() + offset);
}

}  // namespace

// Replays the first `step` events over the snapshot; 0 gives the snapshot itself, and a step
// beyond the last event counts as the last. Writes and truncations wait in `pending` until a
// commit of the same file moves them to `durable`; the mode decides what happens to those still
// waiting at the cut.
FileImages CrashSimulator::Materialize(int step, CrashMode mode, std::uint32_t seed) const {
    std::map<std::string, std::vector<std::uint8_t>> durable = snapshot_;
    std::map<std::string, std::vector<const Event*>> pending;
    auto applyEvent = [](std::vector<std::uint8_t>& bytes, const Event& e) {
        if (e.kind == Kind::write)
            Apply(bytes, e.offset, e.bytes);
        else if (e.kind == Kind::truncate)
            bytes.resize(std::size_t(e.offset), 0);
    };
    for (int i = 0; i < step && i < int(events_.size()); ++i) {
        const Event& e = events_[i];
        switch (e.kind) {
            // Creating, removing and renaming take effect at once in this model, without waiting
            // for a sync of the directory.
            case Kind::create:
                durable[e.name].clear();
                pending[e.name].clear();
                break;
            case Kind::write:
            case Kind::truncate:
                pending[e.name].push_back(&e);
                break;
            case Kind::commit:
                // Applied in the order they were made, since later writes may overlap earlier
                // ones; other files' pending writes are not touched.
                for (const Event* p : pending[e.name]) applyEvent(durable[e.name], *p);
                pending[e.name].clear();
                break;
            case Kind::remove:
                durable.erase(e.name);
                pending.erase(e.name);
                break;
            case Kind::rename:
                // The unsynced writes move along with the contents, so a later commit under the
                // new name still finds them.
                durable[e.other] = std::move(durable[e.name]);
                durable.erase(e.name);
                pending[e.other] = std::move(pending[e.name]);
                pending.erase(e.name);
                break;
        }
    }
    // The same seed and step give the same files again, because the map is walked in name order
    // and each pending event draws one number.
    std::mt19937 random(seed);
    for (auto& [name, events] : pending) {
        auto it = durable.find(name);
        if (it == durable.end()) continue;
        for (const Event* p : events) {
            // Each event is kept or lost on its own, so in random mode a later write can survive
            // while an earlier one is gone. With dropAll neither condition holds and nothing
            // pending is kept.
            bool keep =
                mode == CrashMode::keepAll || (mode == CrashMode::random && (random() & 1) != 0);
            if (keep) applyEvent(it->second, *p);
        }
    }
    return durable;
}

void CrashSimulator::MaterializeInto(const std::string& target, int step, CrashMode mode,
                                     std::uint32_t seed) const {
    DirectoryWrite(target, Materialize(step, mode, seed));
}

std::string CrashSimulator::Describe(int step) const {
    std::ostringstream out;
    // Indexed by the numeric value of Kind, so the order must match the enumeration.
    static const char* names[] = {"create", "write", "truncate", "commit", "remove", "rename"};
    for (int i = 0; i < step && i < int(events_.size()); ++i) {
        const Event& e = events_[i];
        // Numbers start at 1, so the last line printed is the last event that Materialize applies
        // for the same step.
        out << (i + 1) << ' ' << names[int(e.kind)] << ' ' << e.name;
        if (e.kind == Kind::write) out << " @" << e.offset << " +" << e.bytes.size();
        if (e.kind == Kind::truncate) out << " to " << e.offset;
        if (e.kind == Kind::rename) out << " -> " << e.other;
        out << '\n';
    }
    return out.str();
}
