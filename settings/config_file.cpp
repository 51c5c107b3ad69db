#include "settings/config_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "settings/config_layout.h"
#include "settings/printer_config.h"

namespace {

// The name under which `name` exists in `directory`, compared without regard
// to letter case; `name` itself when there is none.
std::string NameInDirectory(const std::string& directory, const char* name) {
    std::string found = name;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, name) == 0) {
                found = entry->d_name;
                if (found == name) break;  // the exact spelling wins
            }
        }
        closedir(dir);
    }
    return found;
}

std::string PathIn(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + "/" + name;
}

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> FileRead(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[512];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > 64 * 1024) break;  // far more than any settings file
    }
    close(fd);
    return bytes;
}

bool WriteAll(int fd, const std::uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool DirectorySync(const std::string& directory) {
    int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Writes the file through the temporary name; false on any failure, with the
// temporary file removed and the old file untouched.
bool ConfigWrite(const std::string& directory,
                 const std::array<std::uint8_t, kConfigFileSize>& bytes) {
    const std::string tempPath = PathIn(directory, NameInDirectory(directory, kConfigTempName));
    const std::string finalPath = PathIn(directory, NameInDirectory(directory, kConfigFileName));
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(tempPath.c_str(), finalPath.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    DirectorySync(directory);  // the rename is done; a failed sync loses nothing now
    return true;
}

}  // namespace

void LoadConfig(SettingsHost& host, const std::string& directory) {
    const std::string path = PathIn(directory, NameInDirectory(directory, kConfigFileName));
    std::optional<ConfigImage> image;
    if (auto bytes = FileRead(path)) image = ConfigDecode(*bytes);

    if (!image) {
        host.ErrorNotice({"Error Opening Configuration File", "Creating New Configuration File"});
        PrinterConfigSetDefaults(PrinterConfig);
        SaveConfig(host, directory);
        return;
    }

    std::span<std::uint8_t> palette = host.PaletteInUse();
    for (size_t i = 0; i < palette.size() && i < image->palette.size(); ++i)
        palette[i] = image->palette[i];
    PrinterConfig = image->printer;

    const std::uint16_t current = host.ScreenMode();
    const std::uint16_t wanted = static_cast<std::uint16_t>(
        (current & ~kScreenModeFontBit) | (image->screenMode & kScreenModeFontBit));
    if (wanted != current) host.ScreenModeSet(wanted);
}

bool SaveConfig(SettingsHost& host, const std::string& directory) {
    ConfigImage image;
    std::span<std::uint8_t> palette = host.PaletteInUse();
    for (size_t i = 0; i < palette.size() && i < image.palette.size(); ++i)
        image.palette[i] = palette[i];
    image.printer = PrinterConfig;
    image.screenMode = host.ScreenMode();
    if (ConfigWrite(directory, ConfigEncode(image))) return true;
    host.ErrorNotice({"Error Writing Configuration File"});
    return false;
}
