/*
 * Lets the user pick a file by typing a name or by walking a list of directory entries.
 * DirectoryRead fills the list, whose cursor reports through EntryFocused to the information pane
 * and, while the list has the focus, to the input line. Enter, OK and a selection in the list lead
 * to NameAccept, which either changes directory or wildcard and keeps the dialog open, or stores
 * the chosen path in fileName_. The list reflects directory_ and wildcard_, so ListRefresh must
 * follow a change to either.
 */
#include "ui/file_dialog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/files/path_case.h"
#include "platform/text/cp437.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/history_button.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/stream.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t infoPanePalette[] = {DialogColour::infoPane};
constexpr int nameLength = 79;

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// The extension of a wildcard when it is a fixed one (".RPT" of "*.RPT").
std::string WildcardExtension(const std::string& wildcard) {
    const size_t dot = wildcard.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = wildcard.substr(dot);
    // Only the part from the last dot counts. "*.*", "*.R*" and "*." have no fixed extension and
    // give an empty string.
    return HasWildcard(ext) || ext.size() < 2 ? std::string() : ext;
}

std::string ToShown(const std::string& systemText) {
    std::optional<std::string> shown = cp437::FromUtf8(systemText);
    // Text with no code page 437 form is shown unconverted rather than dropped.
    return shown ? *shown : systemText;
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

}  // namespace

// Matches without recursion by remembering only the last star. After a mismatch that star takes
// one more character and the match resumes behind it: for "*ab" and "aab" the first try fails at
// the second a, the star then takes the first a, and "ab" fits. Case is ignored.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match nothing, so the name fits only if the whole pattern is used up.
    return p == pattern.size();
}

std::vector<FileEntry> DirectoryRead(const std::string& directory, const std::string& wildcard) {
    std::vector<FileEntry> files, dirs;
    DIR* dir = ::opendir(directory.c_str());
    // A directory that cannot be opened gives an empty list, without even the ".." entry.
    if (dir == nullptr) return {};
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        // Drops hidden files as well as "." and ".."; the parent is added separately below.
        if (name.empty() || name[0] == '.') continue;
        std::optional<std::string> shown = cp437::FromUtf8(name);
        if (!shown) continue;
        struct stat info;
        // Entries that cannot be examined, such as dangling links, are left out.
        if (::stat((directory + "/" + name).c_str(), &info) != 0) continue;
        FileEntry e{*shown, name, S_ISDIR(info.st_mode), static_cast<uint64_t>(info.st_size),
                    info.st_mtime};
        // The wildcard filters files only, so every directory read so far stays reachable;
        // devices, sockets and the like are not listed.
        if (e.directory)
            dirs.push_back(std::move(e));
        else if (S_ISREG(info.st_mode) && WildcardMatch(wildcard, name))
            files.push_back(std::move(e));
    }
    ::closedir(dir);
    auto byName = [](const FileEntry& a, const FileEntry& b) { return LessNoCase(a.name, b.name); };
    std::sort(files.begin(), files.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    // The result is the sorted files, then "..", then the sorted directories. The root has no
    // parent entry.
    if (fs::path(directory) != fs::path("/")) {
        FileEntry up{"..", "..", true, 0, 0};
        struct stat info;
        if (::stat((directory + "/..").c_str(), &info) == 0) up.modified = info.st_mtime;
        files.push_back(std::move(up));
    }
    for (FileEntry& e : dirs) files.push_back(std::move(e));
    return files;
}

// The list of entries.

FileList::FileList(const Rect& bounds, ScrollBar* bar) : ListViewer(bounds, 2, bar) {}

void FileList::EntriesSet(std::vector<FileEntry> entries) {
    // The range and the cursor refer to entries_, so the new entries must be in place before
    // either is set.
    entries_ = std::move(entries);
    RangeSet(static_cast<int>(entries_.size()));
    ItemFocus(0);
    DrawView();
}

// The pointer leads into entries_ and is valid only until EntriesSet replaces them; null when the
// list is empty.
const FileEntry* FileList::FocusedEntry() const {
    const int item = FocusedItem();
    return item >= 0 && item < static_cast<int>(entries_.size()) ? &entries_[item] : nullptr;
}

std::string FileList::ItemText(int item, int width) const {
    if (item < 0 || item >= static_cast<int>(entries_.size())) return {};
    std::string text = entries_[item].name;
    if (entries_[item].directory) text += '/';
    if (static_cast<int>(text.size()) > width) text.resize(std::max(0, width));
    return text;
}

void FileList::FocusedChanged() {
    if (auto* dialog = dynamic_cast<FileDialog*>(Owner())) dialog->EntryFocused(FocusedEntry());
}

void FileList::FocusGained() {
    ListViewer::FocusGained();
    // Reports the entry again, because EntryFocused leaves the input line alone while the list is
    // not focused.
    FocusedChanged();
}

// The information pane.

FileInfoPane::FileInfoPane(const Rect& bounds) : View(bounds) {}

PaletteSpan FileInfoPane::PaletteGet() const {
    return infoPanePalette;
}

void FileInfoPane::Show(const std::string& directoryLine, const FileEntry* entry) {
    directoryLine_ = directoryLine;
    hasEntry_ = entry != nullptr;
    // The entry is copied, so the pane does not depend on the list keeping it.
    if (entry) entry_ = *entry;
    DrawView();
}

std::string FileInfoPane::Line(int row) const {
    // One column is left free on each side; Draw starts the text at column 1.
    const int width = std::max(0, Size().x - 2);
    if (row == 0) {
        std::string line = directoryLine_;
        // A long path loses its beginning, as the end says more. In the 47 column pane of this
        // dialog the width is 45, so "..." is followed by the last 42 characters.
        if (static_cast<int>(line.size()) > width && width > 3)
            line = "..." + line.substr(line.size() - (width - 3));
        return line;
    }
    if (row != 1 || !hasEntry_) return {};
    std::string name = entry_.name;
    if (name.size() > 13) name.resize(13);
    char size[24];
    if (entry_.directory)
        std::snprintf(size, sizeof size, "%9s", "Directory");
    else
        std::snprintf(size, sizeof size, "%9llu", static_cast<unsigned long long>(entry_.size));
    char when[32] = "";
    // A time of 0 means unknown and leaves the date blank, as for a ".." whose stat failed.
    if (entry_.modified != 0) {
        std::tm tm{};
        ::localtime_r(&entry_.modified, &tm);
        std::strftime(when, sizeof when, "%d %b %Y %H:%M", &tm);
    }
    std::string line = name + std::string(13 - name.size(), ' ') + " " + size + "  " + when;
    if (static_cast<int>(line.size()) > width) line.resize(width);
    return line;
}

void FileInfoPane::Draw(DrawContext& dc) {
    const uint8_t attr = dc.Colour(1);
    dc.Fill(Extent(), ' ', attr);
    for (int row = 0; row < Size().y && row < 2; ++row) dc.Text(1, row, Line(row), attr);
}

// The dialog.

FileDialog::FileDialog(std::string wildcard, std::string title, std::string inputLabel,
                       uint8_t buttons, int historyId)
    : Dialog(Rect(0, 0, 49, 20), std::move(title)), wildcard_(std::move(wildcard)) {
    options |= optCentre;
    std::error_code ec;
    directory_ = fs::current_path(ec).string();
    // The current directory may have been removed or be unreadable; the root stands in for it.
    if (ec) directory_ = "/";

    // Insertion order is also the Tab order. The history button, the labels and the list take
    // pointers to other controls, so those are created first.
    nameLine_ = Insert(std::make_unique<InputLine>(Rect(3, 3, 31, 4), nameLength));
    nameLine_->TextSet(ToShown(wildcard_));
    history_ = Insert(std::make_unique<HistoryButton>(Rect(31, 3, 34, 4), nameLine_, historyId));
    Insert(std::make_unique<Label>(Rect(2, 2, 3 + std::max(4, MarkedTextWidth(inputLabel) + 1), 3),
                                   inputLabel, nameLine_));

    ScrollBar* bar = Insert(std::make_unique<ScrollBar>(Rect(34, 6, 35, 16)));
    list_ = Insert(std::make_unique<FileList>(Rect(3, 6, 34, 16), bar));
    Insert(std::make_unique<Label>(Rect(2, 5, 10, 6), "~F~iles", list_));

    if (buttons & fileDialogOk) {
        Insert(std::make_unique<Button>(Rect(36, 3, 46, 5), "O~K~", cmOk, buttonDefault));
        // HandleEvent reads this to decide whether Enter goes to the default button or is handled
        // by the dialog itself.
        hasDefault_ = true;
    }
    if (buttons & fileDialogCancel)
        Insert(std::make_unique<Button>(
            Rect(36, (buttons & fileDialogOk) ? 6 : 3, 46, (buttons & fileDialogOk) ? 8 : 5),
            "Cancel", cmCancel));
    info_ = Insert(std::make_unique<FileInfoPane>(Rect(1, 17, 48, 19)));
    // The refresh writes to both the list and the pane, so it has to come after both are inserted.
    ListRefresh();
    nameLine_->Select();
}

bool FileDialog::DirectoryChange(const std::string& directory) {
    // Read permission is needed to list the directory and search permission to examine its
    // entries. On failure directory_ and the list stay as they were.
    if (!IsDirectory(directory) || ::access(directory.c_str(), R_OK | X_OK) != 0) return false;
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::path(directory), ec);
    directory_ = ec ? fs::path(directory).lexically_normal().string() : canonical.string();
    ListRefresh();
    return true;
}

void FileDialog::ListRefresh() {
    list_->EntriesSet(DirectoryRead(directory_, wildcard_));
    // Called directly so that the pane shows the new directory even when the list is empty and the
    // entry null.
    EntryFocused(list_->FocusedEntry());
}

void FileDialog::EntryFocused(const FileEntry* entry) {
    std::string where = directory_;
    if (where.empty() || where.back() != '/') where += '/';
    info_->Show(ToShown(where + wildcard_), entry);
    if (entry && list_->Focused())
        nameLine_->TextSet(entry->directory ? entry->name + "/" + ToShown(wildcard_) : entry->name);
}

// True only when a file name was accepted and fileName_ set. A wildcard or a directory is acted on
// but returns false, which keeps the dialog open. Whether the file exists is not checked here.
bool FileDialog::NameAccept() {
    const std::string typed = Trimmed(cp437::ToUtf8(nameLine_->Text()));
    if (typed.empty()) return false;
    fs::path path = typed[0] == '/' ? fs::path(typed) : fs::path(directory_) / typed;
    path = path.lexically_normal();
    // Trailing slashes go because filename() of "/a/b/" is empty; a lone "/" is kept.
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    path = fs::path(text);

    if (HasWildcard(path.filename().string())) {
        const std::string dir = platform::PathCaseFind(path.parent_path().string(), false);
        if (HasWildcard(dir) || !DirectoryChange(dir)) {
            MessageBoxRun("Invalid drive or directory", MessageKind::error);
            return false;
        }
        wildcard_ = path.filename().string();
        // DirectoryChange has listed the files with the old wildcard, so they are read again.
        ListRefresh();
        nameLine_->TextSet(ToShown(wildcard_));
        return false;
    }
    const std::string resolved = platform::PathCaseFind(text, false);
    if (IsDirectory(resolved)) {
        if (!DirectoryChange(resolved)) {
            MessageBoxRun("Invalid drive or directory", MessageKind::error);
            return false;
        }
        nameLine_->TextSet(ToShown(wildcard_));
        return false;
    }
    std::string name = path.filename().string();
    const std::string dir = platform::PathCaseFind(path.parent_path().string(), false);
    if (!IsDirectory(dir) || HasWildcard(dir)) {
        MessageBoxRun("Invalid drive or directory", MessageKind::error);
        return false;
    }
    const size_t dot = name.rfind('.');
    // With the wildcard "*.RPT", "SALES" becomes "SALES.RPT" while "SALES.TXT" is kept. A dot in
    // first place does not count as an extension.
    if (dot == std::string::npos || dot == 0) name += WildcardExtension(wildcard_);
    std::string full = (fs::path(dir) / name).string();
    fileName_ = platform::PathCaseFind(full, false);
    // Enter without an OK button and a double click in the list end the
    // dialog without a button press, which is when the history records.
    history_->Record();
    return true;
}

bool FileDialog::Valid(uint16_t command) {
    if (command == cmCancel) return true;
    // For OK this does more than ask: NameAccept may change the directory, show a message or set
    // fileName_.
    if (command == cmOk && !NameAccept()) return false;
    return Dialog::Valid(command);
}

void FileDialog::HandleEvent(Event& ev) {
    // Without an OK button there is no default to press, so Enter is taken here before the base
    // class and the controls see it.
    if (ev.IsKey(keys::enter) && !hasDefault_) {
        ev.Consume(this);
        if (NameAccept() && StateHas(stateModal)) EndModal(cmOk);
        return;
    }
    Dialog::HandleEvent(ev);
    // The info pointer tells this list's broadcast from that of any other list.
    if (ev.IsBroadcast(cmListItemSelected) && ev.message.info == list_) {
        ev.Consume(this);
        const FileEntry* entry = list_->FocusedEntry();
        if (!entry) return;
        if (entry->directory) {
            // The system name is used, since the shown one may be encoded differently. Normalising
            // turns "/a/b/.." into "/a/". The change replaces the entries, so entry must not be
            // used afterwards.
            DirectoryChange((fs::path(directory_) / entry->systemName).lexically_normal().string());
            return;
        }
        // The name goes through the input line so that a selected file is resolved and recorded
        // just like a typed one.
        nameLine_->TextSet(entry->name);
        if (NameAccept() && StateHas(stateModal)) EndModal(cmOk);
    }
}

}  // namespace ui
