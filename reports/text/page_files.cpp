#include "reports/text/page_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/path_case.h"

namespace {

// The page file's name as it is found in the directory (any letter case),
// or in upper case when it is new.
std::string PagePath(int page) {
    return platform::PathCaseFind(PageFileName(page), true);
}

}  // namespace

std::string PageFileName(int page) {
    return "TEMP." + std::to_string(page);
}

bool PageFileWriter::Begin() {
    pageFile_ = 0;
    return PageOpen(1);
}

bool PageFileWriter::PageOpen(int page) {
    lineCounter_ = 1;
    // A page file is always a new file of its own: whatever stood under its
    // name (a link to another file, a FIFO) goes first, so the report never
    // writes through it or waits on it; a directory in the way stays and
    // refuses the name.
    const std::string path = PagePath(page);
    ::unlink(path.c_str());
    createFailed_ = !file_.Create(path, 0666, true);
    if (!createFailed_) pageFile_ = page;
    return !createFailed_;
}

bool PageFileWriter::LineWrite(std::string_view line) {
    return file_.Write(line) && file_.Write("\r\n");
}

bool PageFileWriter::LinesCounted(int count) {
    if (!paging_) return true;
    lineCounter_ += count;
    if (lineCounter_ < kPageFileLines) return true;
    if (!file_.Close()) return false;
    return PageOpen(pageFile_ + 1);
}

bool PageFileWriter::Finish() {
    return file_.Close();
}

void PageFileErase(int page) {
    ::unlink(PagePath(page).c_str());
}

void PageFilesErase(int last) {
    for (int page = 1;; ++page) {
        const bool erased = ::unlink(PagePath(page).c_str()) == 0;
        if (!erased && page >= last) break;
    }
}

std::vector<std::string> ReportLinesSplit(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun that no line end closed yet
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        open = true;
        if (line.size() < kReportLineMax) line.push_back(c);
    }
    if (open) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> ReportLinesRead(const std::string& path, bool& ok) {
    ok = false;
    const int fd = ::open(platform::PathCaseFind(path, false).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            ok = true;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    if (!ok) return {};
    return ReportLinesSplit(bytes);
}
