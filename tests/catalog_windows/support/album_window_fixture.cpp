/*
 * Extends the song window fixture with the album table and an application that really opens Album
 * Information. The tables are reached through the globals SongTable and AlbumTable, which the
 * helpers close, reopen and set to null, so a table pointer copied before such a call is stale
 * after it. Windows are read and filled through their data bytes and controls, while message boxes
 * are answered by a step queued ahead of time. TablesKeep has to come before TablesRestore, which
 * copies back what it saved.
 */
#include "tests/catalog_windows/support/album_window_fixture.h"

#include <array>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "ui/application.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/static_text.h"

namespace fs = std::filesystem;

namespace {

// The application side of the album windows: the broadcast from Find Album
// and Detail opens Album Information, as in the program.
class AlbumApp : public ui::Application {
  public:
    AlbumApp(platform::TerminalBackend& terminal, int& opened)
        : Application(terminal), opened_(opened) {
        ViewsCreate();
    }
    void HandleEvent(ui::Event& ev) override {
        // The base class goes first; only an event that is still the broadcast after that opens
        // the window.
        Application::HandleEvent(ev);
        if (ev.IsBroadcast(cmShowAlbumInfo)) {
            ++opened_;
            AlbumInfoOpen(*DesktopGet());
            ev.Consume(this);
        }
    }

  private:
    // Refers to the fixture's albumInfoOpened, so the count can still be read after the
    // application is gone.
    int& opened_;
};

}  // namespace

void AlbumWindowTest::SetUp() {
    // Must come first: it starts the engine and makes the temporary directory current, and the
    // album table is created after that.
    SongWindowTest::SetUp();
    albumTableDefinition.Create();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(AlbumTable, albumTableDefinition.openName, true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    // Destroys the base fixture's application before the new one is built. Assigning alone would
    // construct the second while the first still held the same terminal.
    h->app.reset();
    h->app = std::make_unique<AlbumApp>(h->terminal, albumInfoOpened);
}

void AlbumWindowTest::TearDown() {
    // The application and its windows go before the tables they work on, and the album table
    // closes before the base class stops the engine.
    h.reset();
    if (AlbumTable) TableClose(AlbumTable);
    AlbumTable = nullptr;
    SongWindowTest::TearDown();
    if (!keptDir_.empty()) {
        std::error_code ignored;
        fs::remove_all(keptDir_, ignored);
    }
}

RecordNumber AlbumWindowTest::AlbumAdd(const std::string& name, const std::string& artist,
                                       const std::string& label) {
    RecordNumber number = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that has a result.
    EXPECT_EQ(AlbumStore(AlbumTable, MakeAlbum(name, artist, label), number).outcome,
              ChangeOutcome::done)
        << name;
    return number;
}

AlbumRecord AlbumWindowTest::AlbumAt(RecordNumber number) {
    AlbumRecord r;
    EXPECT_TRUE(AlbumRead(AlbumTable, number, r)) << DbStatus.code;
    return r;
}

std::vector<KeyEntry> AlbumWindowTest::AlbumEntries(int keyNumber) {
    return KeyEntries(AlbumTable, keyNumber);
}

int AlbumWindowTest::AlbumCount() {
    return RecordCount(AlbumTable);
}

std::vector<std::pair<RecordNumber, SongRecord>> AlbumWindowTest::SongsInUse() {
    return RecordsInUse<SongRecord>(SongTable);
}

std::vector<std::pair<RecordNumber, AlbumRecord>> AlbumWindowTest::AlbumsInUse() {
    return RecordsInUse<AlbumRecord>(AlbumTable);
}

void AlbumWindowTest::ExpectSound(const std::string& where) {
    TablesExpectSound(SongTable, AlbumTable, where);
}

void AlbumWindowTest::TablesOpen() {
    TableOpen(SongTable, songTableDefinition.openName, true);
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(AlbumTable, albumTableDefinition.openName, true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void AlbumWindowTest::TablesClose() {
    if (SongTable) TableClose(SongTable);
    if (AlbumTable) TableClose(AlbumTable);
    // Null marks the tables as closed, so a second call or TearDown does not close them again.
    SongTable = AlbumTable = nullptr;
}

void AlbumWindowTest::TablesKeep() {
    // Closed first, so that the copy is taken from files no open table is still writing to.
    TablesClose();
    if (keptDir_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "cadenzo-kept-XXXXXX").string();
        // mkdtemp replaces the Xs inside the string's own buffer, so afterwards `pattern` holds
        // the real name. The directory is made once and reused by later calls.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        keptDir_ = pattern;
    }
    DirectoryCopy(dir, keptDir_);
    TablesOpen();
}

void AlbumWindowTest::TablesRestore() {
    TablesClose();
    DirectoryCopy(keptDir_, dir);
    TablesOpen();
}

AlbumFormData AlbumWindowTest::AlbumLines(const ui::View& window) {
    std::array<uint8_t, AlbumFormData::storedSize> bytes{};
    // The buffer has the size of the stored form; a window with a different set of fields shows up
    // here before its bytes are decoded.
    EXPECT_EQ(window.DataSize(), bytes.size());
    window.DataGet(bytes);
    return AlbumFormData::Decode(bytes.data());
}

void AlbumWindowTest::AlbumLinesSet(ui::Group& window, const AlbumFormData& values) {
    auto lines = InputLines(window);
    // In the creation order of the window's input lines: the texts are matched to the lines by
    // position alone.
    const std::string texts[] = {values.albumName.Text(), values.artist.Text(),
                                 values.label.Text(),     values.releaseDate.Text(),
                                 values.category.Text(),  values.comment1.Text(),
                                 values.comment2.Text(),  values.comment3.Text()};
    for (size_t i = 0; i < lines.size() && i < std::size(texts); ++i) lines[i]->TextSet(texts[i]);
    for (ui::View* v : window.CreationOrder())
        if (auto* boxes = dynamic_cast<ui::CheckBoxes*>(v)) {
            // The value is set directly, so the boxes have to be redrawn by hand.
            boxes->value = values.media;
            boxes->DrawView();
        }
}

void AlbumWindowTest::BoxAnswer(uint16_t answer) {
    h->Step([this, answer] {
        ui::View* top = h->app->ModalTop();
        auto* box = dynamic_cast<ui::Dialog*>(top);
        // With no such box on top the step does nothing and `boxes` stays as it was, so a test
        // notices a missing box by comparing `boxes`.
        if (!box ||
            (box->title != "Information" && box->title != "Error" && box->title != "Confirm"))
            return;
        std::string text;
        for (ui::View* v : box->CreationOrder())
            if (auto* t = dynamic_cast<ui::StaticText*>(v)) text = t->TextGet();
        // The text without the centring marks, its lines joined by " / ".
        std::string plain;
        for (char c : text) {
            if (c == '\x03') continue;
            plain += c;
        }
        std::string joined;
        size_t at = 0;
        // For "A\n\nB" the first pass takes "A" and moves to 3, the second takes "B" up to the end
        // at 4, giving "A / B"; the next start, 6, ends the loop.
        while (at <= plain.size()) {
            size_t end = plain.find("\n\n", at);
            if (end == std::string::npos) end = plain.size();
            if (!joined.empty()) joined += " / ";
            joined += plain.substr(at, end - at);
            at = end + 2;
        }
        boxes.push_back(joined);
        box->EndModal(answer);
    });
    // An input that makes no event: the box's loop sees its end before the
    // next scripted input, which then goes to the window beneath.
    h->terminal.ResizePush(h->terminal.Columns(), h->terminal.Rows());
}
