/*
 * Puts a headless application before the song table and scripts input to it. Keys, clicks and
 * steps are queued in the harness and take effect when the application runs, usually in Pump, so a
 * test queues its input first, pumps, and then reads windows or screen. RecordingApp only counts
 * the album-window broadcast and opens nothing.
 */
#include "tests/catalog_windows/support/song_window_fixture.h"

#include <array>

#include "catalog/windows/catalog_commands.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/desktop.h"
#include "ui/group.h"
#include "ui/history_list.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// The application side of the windows: it counts the broadcast that asks for
// the album window.
class RecordingApp : public ui::Application {
  public:
    RecordingApp(platform::TerminalBackend& terminal, int& albumInfo)
        : Application(terminal), albumInfo_(albumInfo) {
        ViewsCreate();
    }
    void HandleEvent(ui::Event& ev) override {
        Application::HandleEvent(ev);
        if (ev.IsBroadcast(cmShowAlbumInfo)) {
            ++albumInfo_;
            ev.Consume(this);
        }
    }

  private:
    int& albumInfo_;
};

}  // namespace

void SongWindowTest::SetUp() {
    SongTableTest::SetUp();
    // These settings and the history lists are global and outlast a test, so each test starts by
    // putting them back.
    ui::Button::pressShowMs = 0;
    ui::InputLine::overwrite = false;
    ui::HistoryClearAll();
    // Built without an application of its own; the one below needs the harness's terminal, which
    // must exist first.
    h = std::make_unique<uitest::UiHarness>(uitest::UiHarness::NoApp{});
    h->app = std::make_unique<RecordingApp>(h->terminal, albumInfoBroadcasts);
}

void SongWindowTest::TearDown() {
    // The windows go while the song table is still open.
    h.reset();
    ui::HistoryClearAll();
    SongTableTest::TearDown();
}

void SongWindowTest::ClickOn(const ui::View& view, int x, int y) {
    ui::Point at = view.ToGlobal({x, y});
    h->Click(at.x, at.y);
}

void SongWindowTest::BoxExpect(std::string_view text, uint16_t answer, std::string_view alsoShown) {
    // Copied, because the step runs after this call has returned and the views may then point at
    // nothing.
    std::string wanted(text);
    std::string also(alsoShown);
    h->Step([this, wanted, also] {
        EXPECT_TRUE(h->Shows(wanted)) << "expected a box with \"" << wanted << "\"\n"
                                      << h->Screen();
        if (!also.empty()) {
            EXPECT_TRUE(h->Shows(also)) << also << "\n" << h->Screen();
        }
        // Notes the expected text, not what was read from the box, and does so even when the check
        // above failed.
        boxes.push_back(wanted);
    });
    // Queued after the step, so the box is still on the screen when it is checked.
    h->Key(answer);
}

SongFormData SongWindowTest::Lines(const ui::View& window) {
    std::array<uint8_t, SongFormData::storedSize> bytes{};
    EXPECT_EQ(window.DataSize(), bytes.size());
    window.DataGet(bytes);
    return SongFormData::Decode(bytes.data());
}

std::vector<ui::InputLine*> SongWindowTest::InputLines(ui::Group& window) {
    std::vector<ui::InputLine*> lines;
    for (ui::View* v : window.CreationOrder())
        if (auto* l = dynamic_cast<ui::InputLine*>(v)) lines.push_back(l);
    return lines;
}

std::vector<ui::View*> SongWindowTest::Windows() const {
    std::vector<ui::View*> out;
    for (ui::Window* w : h->Desktop().Windows()) out.push_back(w);
    return out;
}

ui::View* SongWindowTest::FocusedControl() const {
    auto windows = h->Desktop().Windows();
    // Null for an empty desktop; otherwise the answer comes from the front window, which is first
    // in the list.
    if (windows.empty()) return nullptr;
    return windows.front()->Current();
}
