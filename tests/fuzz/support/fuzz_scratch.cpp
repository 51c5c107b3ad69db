// Scratch directory, file helpers and the path watch of the fuzz targets.
#include "tests/fuzz/support/fuzz_scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/files/db_file.h"
#include "engine/files/file_services.h"
#include "engine/status.h"

namespace fuzz {

namespace {

// Stays empty until ScratchDirectory has made the directory, so emptiness tells both whether one
// must be created and whether there is anything to remove.
std::string scratch;

// Runs through atexit, so a process that ends in abort, as Fail does, leaves its directory behind.
// The error code makes a failed removal silent instead of throwing during exit.
void ScratchRemove() {
    if (scratch.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::string& ScratchDirectory() {
    if (!scratch.empty()) return scratch;
    const char* base = std::getenv("TMPDIR");
    // "/cdzfz-" and six characters add 13 to the root, so a root of 40 gives a directory of 53;
    // with the next slash, 10 of the 64 characters remain for a table's name.
    std::string root = base && *base && std::string_view(base).size() <= 40 ? base : "/tmp";
    std::string pattern = root + "/cdzfz-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) Fail("cannot create a scratch directory in " + root);
    scratch = buffer.data();
    std::atexit(ScratchRemove);
    return scratch;
}

std::string ScratchPath(std::string_view name) {
    return ScratchDirectory() + "/" + std::string(name);
}

// A file that cannot be opened reads as empty, and a read error ends the loop like the end of the
// file, keeping the bytes read so far. FileExists tells an absent file from an empty one.
std::vector<std::uint8_t> FileRead(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void FileWrite(const std::string& path, const std::uint8_t* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Fail("cannot create " + path);
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the rest is offered again; a result of 0 counts
    // as failure, or the loop might never end.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) Fail("cannot write " + path);
        done += std::size_t(n);
    }
    ::close(fd);
}

// The result is ignored, so removing a file that is not there is no error.
void FileRemove(const std::string& path) {
    ::unlink(path.c_str());
}

std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** fuzz finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string StatusText() {
    return DbStatus.ok ? "ok" : "code " + std::to_string(DbStatus.code);
}

void ExpectStatus(std::initializer_list<std::uint16_t> codes, const std::string& operation) {
    // Success with a leftover code is a finding too, even when that code is in the list.
    if (DbStatus.ok) {
        Expect(DbStatus.code == 0, operation + " is ok with code " + std::to_string(DbStatus.code));
        return;
    }
    for (std::uint16_t code : codes)
        if (DbStatus.code == code) return;
    Fail(operation + " failed with an unexpected " + StatusText());
}

// The replaced services hold a plain pointer to this object, so it lives on the heap at a fixed
// address. `services` is declared last and therefore destroyed first, while the directory and
// names are still there.
struct PathWatch::Scope {
    std::string directory;
    std::vector<std::string> names;
    std::unique_ptr<FileServicesScope> services;

    void Check(const char* path, const char* call) const {
        std::string p = path ? path : "";
        if (p == directory || p == directory + "/") return;
        // Only the last component is compared without case; the part before it must equal the
        // directory exactly. With directory "/tmp/x" and name "T.DAT", "/tmp/x/t.dat" passes, but
        // "/tmp/x/sub/T.DAT" and "/tmp/x/../T.DAT" stop the process.
        auto slash = p.rfind('/');
        std::string dir = slash == std::string::npos ? "" : p.substr(0, slash);
        std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
        if (dir == directory)
            for (const std::string& n : names)
                if (::strcasecmp(n.c_str(), name.c_str()) == 0) return;
        Fail(std::string(call) + " reached '" + p + "', which is not a file of the table");
    }
};

PathWatch::PathWatch(std::string directory, std::vector<std::string> names)
    : scope_(std::make_unique<Scope>()) {
    scope_->directory = std::move(directory);
    scope_->names = std::move(names);
    const Scope* s = scope_.get();
    // Each replacement captures this unwatched set, so it forwards to the plain call and not back
    // into itself.
    FileServices posix = FileServicesPosix();
    FileServices watched = posix;
    watched.open = [s, posix](const char* path, int flags, mode_t mode) {
        s->Check(path, "open");
        return posix.open(path, flags, mode);
    };
    watched.stat = [s, posix](const char* path, struct stat* info) {
        s->Check(path, "stat");
        return posix.stat(path, info);
    };
    watched.listDirectory = [s, posix](const char* path, std::vector<std::string>& names) {
        if (s->directory != path) Fail(std::string("a listing of '") + path + "'");
        return posix.listDirectory(path, names);
    };
    watched.unlink = [s, posix](const char* path) {
        s->Check(path, "unlink");
        return posix.unlink(path);
    };
    // Both ends are checked before anything is renamed, so a file can neither be taken from
    // outside the table nor moved out of it.
    watched.renameNoReplace = [s, posix](const char* from, const char* to) {
        s->Check(from, "rename");
        s->Check(to, "rename");
        return posix.renameNoReplace(from, to);
    };
    // Offset plus count is one past the last byte written, hence the + 1: a write whose last byte
    // lands on kMaxFileOffset itself still passes.
    watched.pwrite = [posix](int fd, const void* buffer, std::size_t count, off_t offset) {
        if (offset < 0 || std::int64_t(offset) + std::int64_t(count) > kMaxFileOffset + 1)
            Fail("a write of " + std::to_string(count) + " bytes at offset " +
                 std::to_string(offset));
        return posix.pwrite(fd, buffer, count, offset);
    };
    watched.truncate = [posix](int fd, off_t length) {
        if (length < 0 || length > kMaxFileOffset + 1)
            Fail("a file cut to " + std::to_string(length) + " bytes");
        return posix.truncate(fd, length);
    };
    // Durability is not what the targets look at, and a sync per operation
    // would cut the number of inputs tried by orders of magnitude.
    watched.fsync = [](int) { return 0; };
    watched.fdatasync = [](int) { return 0; };
    scope_->services = std::make_unique<FileServicesScope>(watched);
}

// Defaulted here because destroying the unique_ptr needs the complete Scope, which the header only
// declares.
PathWatch::~PathWatch() = default;

}  // namespace fuzz
