// The menu tree and the status line exactly as the user sees them, and the
// command table behind them.
#include <gtest/gtest.h>

#include <set>

#include "app/app_commands.h"
#include "app/app_menus.h"
#include "app/command_table.h"
#include "platform/terminal/key_codes.h"
#include "ui/commands.h"

namespace {

// The expected menus and status line are written out as literal tables and compared field by field
// with what the program builds. Most command numbers stand as plain numbers, so a renumbered
// constant fails here even where the program itself stays consistent. The last test ties the menus
// to the command table: it collects the commands of both as sets and then looks up each handler.
// None of this needs a running application.
struct Expected {
    const char* text;  // nullptr: a separator
    std::uint16_t command;
    std::uint16_t key;
    std::uint16_t helpContext;
};

void ExpectEntries(const ui::MenuItem& menu, const std::vector<Expected>& expected) {
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
    // function, so the calling test still goes on to the next menu.
    ASSERT_EQ(menu.items.size(), expected.size()) << menu.text;
    for (size_t i = 0; i < expected.size(); ++i) {
        const ui::MenuItem& item = menu.items[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(menu.text + " entry " + std::to_string(i));
        // For a separator nothing else is compared, and the zeros in its row are only fillers.
        if (e.text == nullptr) {
            EXPECT_TRUE(item.separator);
            continue;
        }
        EXPECT_FALSE(item.separator);
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.command, e.command);
        EXPECT_EQ(item.key, e.key);
        EXPECT_EQ(item.helpContext, e.helpContext);
        // The name of the key is part of the entry's text, padded with spaces as in "~S~ong Entry
        // F2". A label here as well would show it twice.
        EXPECT_EQ(item.keyLabel, "");
        EXPECT_TRUE(item.items.empty());
    }
}

}  // namespace

TEST(MenuTree, HasTheFourMenusWithTheirEntriesSeparatorsKeysAndContexts) {
    auto tree = CatalogMenuTree();
    // This has to stop the test on a mismatch, because tree[0] to tree[3] are used below without
    // further checks.
    ASSERT_EQ(tree.size(), 4u);
    const char* titles[] = {"~P~rogram", "~E~dit", "~R~eports", "~O~ptions"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tree[i].text, titles[i]);
        EXPECT_EQ(tree[i].helpContext, 0);
    }
    ExpectEntries(tree[0], {{"~A~bout Cadenzo", 200, 0, 4},
                            {nullptr, 0, 0, 0},
                            {"~F~ile Information", 201, 0, 5},
                            {"~D~os Shell", 208, 0, 65287},
                            {nullptr, 0, 0, 0},
                            {"E~x~it Program  F10", ui::cmQuit, keys::F(10), 6}});
    ExpectEntries(tree[1], {{"~S~ong Entry      F2", 202, keys::F(2), 7},
                            {"~F~ind Song       F3", 203, keys::F(3), 8},
                            {nullptr, 0, 0, 0},
                            {"~A~lbum Entry     F4", 204, keys::F(4), 9},
                            {"F~i~nd Album      F5", 224, keys::F(5), 10}});
    ExpectEntries(tree[2], {{"~1~. Song List", 205, 0, 11},
                            {"~2~. Album List", 206, 0, 12},
                            {"~3~. Album Detail", 207, 0, 13}});
    ExpectEntries(tree[3], {{"~R~ebuild Databases", 237, 0, 14},
                            {nullptr, 0, 0, 0},
                            {"~C~hange Screen Size", 209, 0, 15},
                            {"~P~rinter Setup", 234, 0, 16},
                            {"~M~odify Colors", 238, 0, 17},
                            {"~S~ave Options", 235, 0, 18}});
}

TEST(StatusLine, OneDefinitionForEveryContextWithSixItems) {
    auto defs = CatalogStatusDefs();
    ASSERT_EQ(defs.size(), 1u);
    // The range 0 to 65535 is all that a 16-bit context can hold, so the status line stays the
    // same whatever help context is current.
    EXPECT_EQ(defs[0].minContext, 0);
    EXPECT_EQ(defs[0].maxContext, 65535);
    struct Item {
        const char* text;
        std::uint16_t key, command;
    } expected[] = {{"~F1~ Help", keys::F(1), ui::cmHelp}, {"~F2~ Song Entry", keys::F(2), 202},
                    {"~F3~ Find Song", keys::F(3), 203},   {"~F4~ Album Entry", keys::F(4), 204},
                    {"~F5~ Find Album", keys::F(5), 224},  {"~F10~ Exit", keys::F(10), ui::cmQuit}};
    // Checked before the loop, which takes its bound from the expected rows and would read past a
    // shorter list of items.
    ASSERT_EQ(defs[0].items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(defs[0].items[i].text, expected[i].text);
        EXPECT_EQ(defs[0].items[i].key, expected[i].key);
        EXPECT_EQ(defs[0].items[i].command, expected[i].command);
    }
}

// Every program command of the menus has an entry with a handler in the
// command table.
TEST(CommandTable, EveryMenuCommandHasAHandler) {
    std::set<std::uint16_t> menuCommands;
    // Separators carry no command, and the bound of 200 leaves out ui::cmQuit, which is a menu
    // entry without a handler in the table.
    for (const ui::MenuItem& menu : CatalogMenuTree())
        for (const ui::MenuItem& item : menu.items)
            if (!item.separator && item.command >= 200) menuCommands.insert(item.command);
    std::set<std::uint16_t> tableCommands;
    for (const CommandEntry& e : CommandTable()) tableCommands.insert(e.command);
    // Equality works in both directions: a menu command missing from the table fails, and so does
    // a table entry that no menu offers.
    EXPECT_EQ(menuCommands, tableCommands);

    for (const CommandEntry& e : CommandTable()) {
        EXPECT_NE(e.handler, nullptr) << "command " << e.command;
        // The sets hide a command listed twice. The lookup gives one handler per command, so two
        // entries with different handlers would fail here.
        EXPECT_EQ(CommandHandlerFind(e.command), e.handler);
    }
    // A command without an entry gives a null handler, not an error.
    EXPECT_EQ(CommandHandlerFind(ui::cmQuit), nullptr);
    EXPECT_EQ(CommandHandlerFind(cmPrinterCodes), nullptr) << "answered inside its dialog";
}
