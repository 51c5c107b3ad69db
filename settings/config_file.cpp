#include "settings/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/files/path_case.h"
#include "settings/config_layout.h"
#include "settings/printer_config.h"
#include "ui/stream.h"

namespace {

std::string PathIn(const std::string& directory, const char* name) {
    return platform::PathCaseFind(directory.empty() ? std::string(name) : directory + "/" + name,
                                  false);
}

// The settings in the file, or nothing when it cannot be opened or read or
// cannot be a file the program wrote.
std::optional<ConfigImage> ConfigRead(const std::string& path) {
    ui::FileStream stream(path, ui::FileStream::Mode::read);
    if (!stream.ok()) return std::nullopt;
    std::array<std::uint8_t, kConfigFileSize> bytes{};
    stream.Read(bytes.data(), bytes.size());
    const bool complete = stream.ok();
    stream.Close();
    if (!complete) return std::nullopt;  // shorter than 189 bytes
    return ConfigDecode(bytes);
}

bool DirectorySync(const std::string& directory) {
    int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Rewrites an existing settings file in place: the same 189 bytes from its
// start, the file cut behind them, and committed. Only a regular file is
// written; it is opened without blocking, so a FIFO in its place fails at
// once.
bool ConfigWriteInPlace(const std::string& path,
                        const std::array<std::uint8_t, kConfigFileSize>& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    ok = ok && ftruncate(fd, off_t(bytes.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// Writes the file through the temporary name; false on any failure, with the
// temporary file removed and the old file untouched. When the temporary file
// cannot be created (a directory that refuses new files while the settings
// file itself may be written), the settings file is rewritten in place.
bool ConfigWrite(const std::string& directory,
                 const std::array<std::uint8_t, kConfigFileSize>& bytes) {
    const std::string tempPath = PathIn(directory, kConfigTempName);
    const std::string finalPath = PathIn(directory, kConfigFileName);
    ui::FileStream stream(tempPath, ui::FileStream::Mode::create);
    if (!stream.ok()) return ConfigWriteInPlace(finalPath, bytes);
    stream.Write(bytes.data(), bytes.size());
    stream.Close();  // writes what is buffered and syncs the file
    bool ok = stream.ok() && rename(tempPath.c_str(), finalPath.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    DirectorySync(directory);  // the rename is done; a failed sync loses nothing now
    return true;
}

}  // namespace

void LoadConfig(SettingsHost& host, const std::string& directory) {
    std::optional<ConfigImage> image = ConfigRead(PathIn(directory, kConfigFileName));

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
