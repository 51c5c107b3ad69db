/*
 * Tests wildcard matching on its own and then the file dialog on a small directory tree built for
 * each test. The fixture's Dialog points a new FileDialog at that tree; a test queues typed text,
 * keys and steps on the harness and runs the dialog with ExecView. Steps run between the keys
 * while the dialog is open, which lets them record the list or the name line at that moment.
 * ExecView gets the dialog by reference, so the test still owns it and can read the chosen name
 * afterwards.
 */
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/ui/support/ui_harness.h"
#include "ui/history_list.h"
#include "ui/input_line.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// A pattern has to cover the whole name, so "*a*b" matches "xxaxxb" but not "xxaxxbc". The dot in
// "*.*" is an ordinary character, and "noext" fails for want of one.
TEST(WildcardTest, StarAndQuestionMarkWithoutLetterCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {{"*.RPT", "song.rpt", true},  {"*.RPT", "song.rpt.bak", false},
                 {"*.RPT", "SONG.RPT", true},  {"*", "anything", true},
                 {"S?NG.*", "song.txt", true}, {"S?NG.*", "sng.txt", false},
                 {"*a*b", "xxaxxb", true},     {"*a*b", "xxaxxbc", false},
                 {"*.*", "noext", false},      {"", "", true}};
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The history lists outlive a single dialog; entries left by an earlier test would upset
        // the checks of HistoryEntries.
        HistoryClearAll();
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        dir_ = fs::temp_directory_path() /
               ("cadenzo_filedlg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Archive");
        fs::create_directories(dir_ / "old");
        Put("song.rpt", "12345");
        Put("ALBUM.RPT", "1234567890");
        Put("notes.txt", "n");
        // Matches *.RPT but must not be listed; the expected lists leave it out.
        Put(".hidden.rpt", "h");
        Put("Archive/x.rpt", "x");
        // Resolves symbolic links in the temporary path, since the tests compare full path strings
        // with those from the dialog. The path has to exist for this, so it comes after the
        // directories are made.
        dir_ = fs::canonical(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Put(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    std::unique_ptr<FileDialog> Dialog(uint8_t buttons = fileDialogOk | fileDialogCancel) {
        auto d = std::make_unique<FileDialog>("*.RPT", "Save Report as", "~N~ame", buttons, 200);
        // Without this the dialog would not be listing the prepared tree.
        EXPECT_TRUE(d->DirectoryChange(dir_.string()));
        return d;
    }
    static std::vector<std::string> Names(const FileDialog& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.List()->Range(); ++i) out.push_back(d.List()->ItemText(i, 40));
        return out;
    }

    uitest::UiHarness ui;
    fs::path dir_;
};

using NameList = std::vector<std::string>;

TEST_F(FileDialogTest, ListsMatchingFilesThenDirectoriesInTwoColumns) {
    auto d = Dialog();
    EXPECT_EQ(Names(*d), (NameList{"ALBUM.RPT", "song.rpt", "../", "Archive/", "old/"}));
    // Eight more files make ten with the two already there. With three directory entries that is
    // 13, and "../" becomes the eleventh.
    for (int i = 1; i <= 8; ++i) Put("t" + std::to_string(i) + ".rpt", "");
    // Changing to the same directory reads it again, which brings the new files into the list.
    ASSERT_TRUE(d->DirectoryChange(dir_.string()));
    ASSERT_EQ(d->List()->Range(), 13);
    FileDialog* shown = ui.Desktop().Insert(std::move(d));
    ui.Pump();
    EXPECT_TRUE(ui.Shows("Save Report as"));
    EXPECT_TRUE(ui.Shows("*.RPT"));  // the name line starts with the wildcard
    // Ten rows a column: the eleventh entry heads the second column.
    int col, row, col2, row2;
    ASSERT_TRUE(ui.terminal.TextFind("ALBUM.RPT", &col, &row));
    ASSERT_TRUE(ui.terminal.TextFind("../", &col2, &row2)) << ui.Screen();
    EXPECT_EQ(row2, row);
    EXPECT_GE(col2, col + 15);
    // The information pane: directory and wildcard, then the focused entry.
    EXPECT_NE(shown->InfoPane()->Line(0).find("/*.RPT"), std::string::npos);
    EXPECT_EQ(shown->InfoPane()->Line(1).substr(0, 9), "ALBUM.RPT");
    // The size in bytes of ALBUM.RPT, which was written with ten characters.
    EXPECT_NE(shown->InfoPane()->Line(1).find("       10  "), std::string::npos);
    EXPECT_TRUE(ui.Shows(shown->InfoPane()->Line(1)));
}

// Enter has three meanings here: a wildcard filters the list, a directory name is entered, and
// only a plain name ends the dialog. The wildcard stays in force across the directory change.
TEST_F(FileDialogTest, WildcardAndDirectoryChangeTheListThenANameIsTaken) {
    auto d = Dialog();
    std::vector<NameList> seen;
    ui.Text("*.txt").Key(keys::enter).Step([&] { seen.push_back(Names(*d)); });
    ui.Text("Archive").Key(keys::enter).Step([&] { seen.push_back(Names(*d)); });
    ui.Text("report").Key(keys::enter);
    EXPECT_EQ(ui.Desktop().ExecView(*d), cmOk);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (NameList{"notes.txt", "../", "Archive/", "old/"}));
    EXPECT_EQ(seen[1], (NameList{"../"}));  // no *.txt in Archive
    EXPECT_EQ(d->Wildcard(), "*.txt");
    // The wildcard in force then was *.txt: its extension is added.
    EXPECT_EQ(d->FileName(), (dir_ / "Archive" / "report.txt").string());
    // The history keeps what was typed, without the added extension or the directory.
    EXPECT_EQ(HistoryEntries(200).front(), "report");
}

TEST_F(FileDialogTest, ExtensionAddedOnlyToANameWithoutOne) {
    struct Case {
        const char* typed;
        std::string expected;
    } cases[] = {{"report", "report.RPT"},
                 {"report.lst", "report.lst"},
                 {"old/x", "old/x.RPT"},
                 {"song.RPT", "song.rpt"}};  // an existing file in another case is that file
    for (const Case& c : cases) {
        auto d = Dialog();
        ui.Text(c.typed).Key(keys::enter);
        EXPECT_EQ(ui.Desktop().ExecView(*d), cmOk) << c.typed;
        EXPECT_EQ(d->FileName(), (dir_ / c.expected).string()) << c.typed;
    }
}

TEST_F(FileDialogTest, EnterOnADirectoryEntersItAndADoubleClickTakesAFile) {
    auto d = Dialog();
    NameList inside;
    // Tab to the list, down to "Archive/" (item 3), Enter.
    ui.Key(keys::tab).Keys({keys::down, keys::down, keys::down}).Key(keys::enter);
    ui.Step([&] { inside = Names(*d); });
    // A separate step, because the position of x.rpt can only be looked up once the list of
    // Archive is on screen. A failed ASSERT_TRUE leaves just this lambda, and no click is pushed
    // then.
    ui.Step([&] {
        int col, row;
        ASSERT_TRUE(ui.terminal.TextFind("x.rpt", &col, &row));
        ui.terminal.DoubleClickPush(col + 1, row);
    });
    EXPECT_EQ(ui.Desktop().ExecView(*d), cmOk);
    EXPECT_EQ(inside, (NameList{"x.rpt", "../"}));
    EXPECT_EQ(d->Directory(), (dir_ / "Archive").string());
    EXPECT_EQ(d->FileName(), (dir_ / "Archive" / "x.rpt").string());
    EXPECT_EQ(HistoryEntries(200).front(), "x.rpt");
}

TEST_F(FileDialogTest, TheListPutsItsEntryIntoTheNameLine) {
    auto d = Dialog();
    std::vector<std::string> lines;
    ui.Key(keys::tab).Step([&] { lines.push_back(d->NameLine()->Text()); });
    ui.Key(keys::down).Step([&] { lines.push_back(d->NameLine()->Text()); });
    // Two steps down pass over "../" and stop at "Archive/". For a directory the line shows its
    // name followed by the wildcard in force, not the bare name.
    ui.Keys({keys::down, keys::down}).Step([&] { lines.push_back(d->NameLine()->Text()); });
    ui.Key(keys::esc);
    EXPECT_EQ(ui.Desktop().ExecView(*d), cmCancel);
    EXPECT_EQ(lines, (NameList{"ALBUM.RPT", "song.rpt", "Archive/*.RPT"}));
}

TEST_F(FileDialogTest, CancelReturnsNoName) {
    auto d = Dialog();
    ui.Text("report").Key(keys::esc);
    EXPECT_EQ(ui.Desktop().ExecView(*d), cmCancel);
    EXPECT_TRUE(d->FileName().empty());
}

TEST_F(FileDialogTest, AMissingDirectoryIsRefusedWithAMessage) {
    auto d = Dialog();
    bool told = false;
    ui.Text("nowhere/report").Key(keys::enter);
    // The first Enter is refused and brings up the message; this one closes it. The dialog is
    // still running after that and needs the Esc to end.
    ui.Step([&] { told = ui.Shows("Invalid drive or directory"); }).Key(keys::enter);
    ui.Key(keys::esc);
    EXPECT_EQ(ui.Desktop().ExecView(*d), cmCancel);
    EXPECT_TRUE(told);
}

// With no OK button to press, Enter in the name line has to end the dialog with cmOk by itself,
// and the extension and the history entry follow as usual.
TEST_F(FileDialogTest, WithoutButtonsEnterStillTakesTheName) {
    auto d = Dialog(0);
    ui.Text("new").Key(keys::enter);
    EXPECT_EQ(ui.Desktop().ExecView(*d), cmOk);
    EXPECT_EQ(d->FileName(), (dir_ / "new.RPT").string());
    EXPECT_EQ(HistoryEntries(200), (NameList{"new"}));
}

}  // namespace
}  // namespace ui
