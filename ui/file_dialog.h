// The file dialog: a name line with its history list, a two-column list of
// the files that match the wildcard followed by the directories (".." first),
// an information pane with the name, size, date and time of the entry under
// the cursor, and OK and Cancel buttons when asked for. Typing a wildcard or
// a directory into the name line and pressing Enter (or OK) changes the list;
// Enter or a double click on a directory enters it, on a file takes it. The
// result is the full path name of the file; a name typed without an
// extension gets the wildcard's extension. The name taken goes into the name
// line's history list, however it was taken.
//
// Names are shown and typed in code page 437; the result is the name as the
// system knows it (UTF-8). Entries whose names code page 437 cannot show are
// not listed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/list_viewer.h"

namespace ui {

class InputLine;
class HistoryButton;
class FileInfoPane;

inline constexpr uint8_t fileDialogOk = 0x01;
inline constexpr uint8_t fileDialogCancel = 0x02;

// Wildcard match (* and ?) without regard to letter case.
bool WildcardMatch(const std::string& pattern, const std::string& name);

struct FileEntry {
    std::string name;  // code page 437
    std::string systemName;
    bool directory = false;
    uint64_t size = 0;
    std::time_t modified = 0;
};

// Reads a directory: matching files sorted by name without regard to case,
// then ".." (unless it is the root) and the directories, sorted.
std::vector<FileEntry> DirectoryRead(const std::string& directory, const std::string& wildcard);

class FileList : public ListViewer {
  public:
    FileList(const Rect& bounds, ScrollBar* bar);
    void EntriesSet(std::vector<FileEntry> entries);
    const std::vector<FileEntry>& Entries() const { return entries_; }
    const FileEntry* FocusedEntry() const;
    std::string ItemText(int item, int width) const override;
    void FocusedChanged() override;
    // Reaching the list by Tab or a click puts its entry into the name line.
    void FocusGained() override;

  private:
    std::vector<FileEntry> entries_;
};

class FileDialog : public Dialog {
  public:
    // wildcard: the pattern of names listed ("*.RPT"); inputLabel: the label
    // of the name line ("~N~ame"); historyId: the name line's history list.
    FileDialog(std::string wildcard, std::string title, std::string inputLabel, uint8_t buttons,
               int historyId);

    // The directory listed (system name, absolute) and the wildcard.
    const std::string& Directory() const { return directory_; }
    const std::string& Wildcard() const { return wildcard_; }
    // Change the directory listed; false when it cannot be read.
    bool DirectoryChange(const std::string& directory);

    // The full path of the file chosen (empty before one is accepted).
    const std::string& FileName() const { return fileName_; }

    InputLine* NameLine() const { return nameLine_; }
    FileList* List() const { return list_; }
    FileInfoPane* InfoPane() const { return info_; }

    // The name line's text is examined: a wildcard or a directory changes
    // the list and leaves the dialog open (false); a file name is accepted.
    bool Valid(uint16_t command) override;
    void HandleEvent(Event& ev) override;

    // Called when the list's cursor moves.
    void EntryFocused(const FileEntry* entry);

  private:
    bool NameAccept();
    void ListRefresh();

    std::string directory_;
    std::string wildcard_;
    std::string fileName_;
    InputLine* nameLine_ = nullptr;
    HistoryButton* history_ = nullptr;
    FileList* list_ = nullptr;
    FileInfoPane* info_ = nullptr;
    bool hasDefault_ = false;
};

// Two lines: the directory and wildcard; the focused entry's name, size (or
// "Directory"), date and time.
class FileInfoPane : public View {
  public:
    explicit FileInfoPane(const Rect& bounds);
    void Show(const std::string& directoryLine, const FileEntry* entry);
    std::string Line(int row) const;
    void Draw(DrawContext& dc) override;
    PaletteSpan PaletteGet() const override;

  private:
    std::string directoryLine_;
    FileEntry entry_;
    bool hasEntry_ = false;
};

}  // namespace ui
