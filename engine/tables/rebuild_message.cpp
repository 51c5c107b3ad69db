// The rebuild's message file (see rebuild_message.h): opened or created, its
// end checked against the section a stopped rebuild may have written, the
// section appended in one write, committed and closed. Every step's failure
// becomes 9500 + errno; the file is closed on every path.
#include "engine/tables/rebuild_message.h"

#include <cerrno>
#include <ctime>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/status.h"

namespace {

constexpr std::size_t kDateLength = 19;  // YYYY-MM-DD HH:MM:SS

std::string HeadingStart(std::string_view tableName) {
    return "Rebuild of " + std::string(tableName) + " on ";
}

std::string Heading(std::string_view tableName) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[kDateLength + 1];
    if (std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local) != kDateLength)
        std::snprintf(date, sizeof date, "%s", "0000-00-00 00:00:00");
    return HeadingStart(tableName) + date + "\r\n";
}

class MessageFile {
  public:
    explicit MessageFile(const std::string& path) { FileInit(file_, path); }
    ~MessageFile() { FileAbandon(file_); }
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;

    // Runs one step of the file layer; false with 9500 + errno when it fails.
    template <typename Step>
    bool Do(Step step) {
        errno = 0;
        step(file_);
        if (DbStatus.ok) return true;
        const int e = errno > 0 && errno < 400 ? errno : EIO;
        StatusReset();
        StatusFail(std::uint16_t(DbCode::rebuildMessageIoBase + e));
        return false;
    }
    DbFile& file() { return file_; }

  private:
    DbFile file_;
};

// True when the file, of `size` bytes, ends with a heading for the table
// followed by exactly `entries`, the heading starting a line.
bool EndsWithSection(MessageFile& m, std::int64_t size, std::string_view tableName,
                     const std::string& entries) {
    const std::string start = HeadingStart(tableName);
    const std::size_t section = start.size() + kDateLength + 2 + entries.size();
    if (size < std::int64_t(section)) return false;
    const std::size_t before = size >= std::int64_t(section + 2) ? 2 : 0;
    std::vector<std::uint8_t> tail(section + before);
    if (!m.Do([&](DbFile& f) {
            FileReadAt(f, size - std::int64_t(tail.size()), tail.size(), tail.data());
        }))
        return false;
    const std::string text(tail.begin(), tail.end());
    if (before == 2 && text.compare(0, 2, "\r\n") != 0) return false;
    return text.compare(before, start.size(), start) == 0 &&
           text.compare(before + start.size() + kDateLength, 2, "\r\n") == 0 &&
           text.compare(before + start.size() + kDateLength + 2, std::string::npos, entries) == 0;
}

}  // namespace

std::string RebuildMessageEntry(std::string_view keyText, int keyNumber, const std::uint8_t* record,
                                std::size_t recordLength) {
    std::string text = "Key " + std::string(keyText) + "\r\nwith Number " +
                       std::to_string(keyNumber) + " duplicate!\r\nDump follows\r\n";
    text.append(reinterpret_cast<const char*>(record), recordLength);
    text += "\r\n";
    return text;
}

bool RebuildMessageAppend(const std::string& path, std::string_view tableName,
                          const std::string& entries, bool continuing) {
    if (entries.empty()) return true;
    MessageFile m(path);
    bool exists = false;
    if (!m.Do([&](DbFile&) { exists = FileExists(path); })) return false;
    if (!(exists ? m.Do([](DbFile& f) { FileOpen(f); }) : m.Do([](DbFile& f) { FileCreate(f); })))
        return false;
    std::int64_t size = 0;
    if (!m.Do([&](DbFile& f) { size = FileSize(f); })) return false;
    if (continuing) {
        const bool written = EndsWithSection(m, size, tableName, entries);
        if (!DbStatus.ok) return false;
        if (written) return m.Do([](DbFile& f) { FileClose(f); });
    }
    const std::string section = Heading(tableName) + entries;
    if (!m.Do([&](DbFile& f) { FileWriteAt(f, size, section.size(), section.data()); })) {
        // What arrived of the section is cut off again, so that a later
        // rebuild's section is the only one naming these records.
        const DbStatusRecord failure = DbStatus;
        StatusReset();
        FileWriteAt(m.file(), size, 0, nullptr);
        DbStatus = failure;
        return false;
    }
    if (!m.Do([](DbFile& f) { FileCommit(f); })) return false;
    return m.Do([](DbFile& f) { FileClose(f); });
}
