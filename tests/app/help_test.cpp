// F1: the topic of the innermost help context, one help window at a time,
// and the error box when there is no help file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_commands.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"
#include "ui/desktop.h"
#include "ui/help_file.h"
#include "ui/help_window.h"

using apptest::AppFixture;

namespace {

// The help windows on the application (the help window runs modally there).
int HelpWindowCount(CatalogApp& app) {
    int n = 0;
    for (ui::View* v : app.ZOrder())
        if (dynamic_cast<ui::HelpWindow*>(v)) ++n;
    return n;
}

ui::HelpWindow* HelpWindowFind(CatalogApp& app) {
    for (ui::View* v : app.ZOrder())
        if (auto* w = dynamic_cast<ui::HelpWindow*>(v)) return w;
    return nullptr;
}

}  // namespace

class HelpTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        ConfigWrite();
        TablesCreate();
    }
};

TEST_F(HelpTest, F1OnTheBareDesktopAfterFileInformationShowsTopic22) {
    HelpWrite({0, 5, 22, 23});
    MenuChoose(cmFileInfo);
    Key(keys::enter);  // closes the File Information box
    Key(keys::F(1));
    Step([&] {
        ui::HelpWindow* help = HelpWindowFind(*app);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->Viewer()->ContextShown(), 22);
        EXPECT_TRUE(Shows("Topic 22"));
        EXPECT_TRUE(HelpInUse);
        EXPECT_EQ(help->Size(), ui::Point(50, 18));
    });
    Key(keys::esc);
    Step([&] {
        EXPECT_EQ(HelpWindowCount(*app), 0);
        EXPECT_FALSE(HelpInUse);
        EXPECT_EQ(app->helpContext, 22) << "a context set on the application stays set";
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(HelpTest, F1InsideTheHelpWindowOpensNoSecondOne) {
    HelpWrite({0});
    Key(keys::F(1));
    Key(keys::F(1));
    Step([&] {
        EXPECT_EQ(HelpWindowCount(*app), 1);
        EXPECT_TRUE(Shows("Topic 0"));
    });
    Key(keys::esc);
    Step([&] { EXPECT_EQ(HelpWindowCount(*app), 0); });
    Key(keys::F(10));
    AppRun();
}

TEST_F(HelpTest, F1InAnOpenMenuShowsTheHighlightedEntrysTopic) {
    HelpWrite({0, 4, 5});
    Key(keys::Alt('P'));  // Program menu, "About Cadenzo" highlighted
    Key(keys::F(1));
    Step([&] {
        ui::HelpWindow* help = HelpWindowFind(*app);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->Viewer()->ContextShown(), 4);
    });
    Key(keys::esc);
    Key(keys::esc);
    Key(keys::F(10));
    AppRun();
}

TEST_F(HelpTest, WithoutAHelpFileATonedErrorBoxSaysSoUncentred) {
    terminal.TonesClear();
    Key(keys::F(1));
    Step([&] {
        int col = -1, row = -1;
        ASSERT_TRUE(terminal.TextFind("Error Opening Help File", &col, &row)) << Screen();
        ASSERT_TRUE(terminal.TextFind("Error", nullptr, nullptr));
        // The box is 40 wide and centred on the desktop (columns 20 to 59);
        // its text starts at the left of the text area, not in its middle.
        EXPECT_EQ(col, 20 + 3);
        EXPECT_TRUE(HelpInUse);
        ASSERT_FALSE(terminal.Tones().empty());
        EXPECT_EQ(terminal.Tones().front(), (platform::RecordedTone{220, 200}));
    });
    Key(keys::enter);
    Step([&] {
        EXPECT_FALSE(HelpInUse);
        EXPECT_FALSE(Shows("Error Opening Help File"));
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(HelpTest, F1WithTheSongEntryWindowFocusedShowsTopic23) {
    HelpWrite({0, 23});
    Key(keys::F(2));
    Key(keys::F(1));
    Step([&] {
        ui::HelpWindow* help = HelpWindowFind(*app);
        ASSERT_NE(help, nullptr) << Screen();
        EXPECT_EQ(help->Viewer()->ContextShown(), 23);
    });
    Key(keys::esc);
    Key(keys::esc);  // closes Song Entry
    Key(keys::F(10));
    AppRun();
}

// The help file is taken from the first directory that has one: the
// catalogue directory, then the program's own, then the install's data
// directory; with none of them holding one, the error box.
TEST_F(HelpTest, TheHelpFileComesFromTheFirstDirectoryThatHasOne) {
    const auto dirs = HelpDirectoriesDefault();
    ASSERT_EQ(dirs.size(), 3u);
    EXPECT_EQ(dirs[0], ".");
    EXPECT_EQ(dirs[1], std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_TRUE(dirs[2].ends_with("/share/cadenzo")) << dirs[2];

    for (const char* name : {"first", "second"}) {
        std::filesystem::create_directory(dir / name);
        ui::HelpEntry e;
        e.contexts = {0};
        e.topic.title = std::string("Help from ") + name;
        e.topic.paragraphs.push_back({false, "Text"});
        std::ofstream(dir / name / "cdzhelp.hlp", std::ios::binary) << ui::HelpFileImage({e});
    }
    const std::string none = (dir / "none").string();
    const std::string first = (dir / "first").string();
    const std::string second = (dir / "second").string();
    struct Case {
        std::vector<std::string> dirs;
        const char* shown;
    } cases[] = {
        {{none, second, first}, "Help from second"},
        {{first, second}, "Help from first"},
        {{"", none}, "Error Opening Help File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        AppDestroy();
        app = std::make_unique<CatalogApp>(terminal, c.dirs);
        Key(keys::F(1));
        Step([&] { EXPECT_TRUE(Shows(c.shown)) << Screen(); });
        Key(keys::esc);
        Key(keys::F(10));
        AppRun();
        EXPECT_TRUE(terminal.ScriptEmpty());
    }
}
