// The help file the build compiles from help/*.txt has a topic for every help
// context the program uses: the menu entries, the windows and the commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "app/app_menus.h"
#include "ui/help_file.h"
#include "ui/stream.h"

namespace {

std::string HelpPath() {
    const char* dir = std::getenv("CADENZO_BIN_DIR");
    return std::string(dir ? dir : ".") + "/CDZHELP.HLP";
}

}  // namespace

TEST(HelpText, EveryContextOfTheProgramHasATopic) {
    ui::HelpFile file(std::make_unique<ui::FileStream>(HelpPath(), ui::FileStream::Mode::read));
    ASSERT_TRUE(file.ok()) << HelpPath();

    std::set<std::uint16_t> contexts = {0};
    for (const ui::MenuItem& menu : CatalogMenuTree())
        for (const ui::MenuItem& item : menu.items)
            if (!item.separator) contexts.insert(item.helpContext);
    // Set on the application, the desktop and the windows.
    for (std::uint16_t c : {22, 23, 24, 25, 26, 27, 29, 31, 32, 33, 34, 35, 36, 37, 38})
        contexts.insert(c);
    EXPECT_EQ(contexts.size(), 1u + 16u + 15u);

    for (std::uint16_t c : contexts) {
        ASSERT_TRUE(file.TopicExists(c)) << "no topic for context " << c;
        ui::HelpTopic topic = file.TopicGet(c);
        EXPECT_FALSE(topic.title.empty()) << c;
        EXPECT_GE(topic.paragraphs.size(), 2u) << "context " << c << " has hardly any text";
        EXPECT_FALSE(topic.keywords.empty()) << "context " << c << " leads to no related topic";
        for (const ui::HelpKeyword& k : topic.keywords)
            EXPECT_TRUE(file.TopicExists(k.context)) << c << " refers to " << k.context;
    }
    EXPECT_TRUE(file.ok());
}

// At the first start nothing has set a help context yet, so F1 at the two
// questions shows the first page: it says what each of them does.
TEST(HelpText, TheFirstPageExplainsTheQuestionsOfTheFirstStart) {
    ui::HelpFile file(std::make_unique<ui::FileStream>(HelpPath(), ui::FileStream::Mode::read));
    ASSERT_TRUE(file.ok()) << HelpPath();
    std::string text;
    for (const ui::HelpParagraph& p : file.TopicGet(0).paragraphs) text += p.text + " ";
    for (const char* words : {"Error Opening Configuration File", "Create New Databases?"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
}
