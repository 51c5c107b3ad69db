// Running the real CatalogApp on the headless terminal inside a fresh
// catalogue directory: the test prepares the files, scripts the keys and
// inspects the screen from steps inside the run, then the files afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/catalog_app.h"
#include "platform/terminal/headless_terminal.h"
#include "ui/help_file.h"

namespace apptest {

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The catalogue directory (the current directory during the test).
    std::filesystem::path dir;
    platform::HeadlessTerminal terminal{80, 25, 16};
    std::unique_ptr<CatalogApp> app;

    // A configuration file as the program writes it on a colour screen.
    void ConfigWrite(std::uint16_t screenMode = 0x0003);
    // Both tables, empty, or with these songs (name, artist, album) and albums
    // (name, artist).
    void TablesCreate(const std::vector<std::vector<std::string>>& songs = {},
                      const std::vector<std::vector<std::string>>& albums = {});
    // A help file with one topic per context, titled "Topic N".
    void HelpWrite(const std::vector<std::uint16_t>& contexts);
    // The help directories given to the application: the catalogue only.
    std::vector<std::string> HelpDirectories() const { return {dir.string()}; }

    // Constructs the application (LoadConfig runs then).
    void AppCreate();
    // Runs it; the script must end the run (F10, or a Cancel at start-up).
    void AppRun();
    // Destroys it (tables closed, engine stopped).
    void AppDestroy();

    void Key(std::uint16_t code) { terminal.KeyPush(code); }
    // Chooses a command of the Program or Options menu with the keyboard, as
    // the user does: Alt and the menu's letter, then the entry's letter.
    void MenuChoose(std::uint16_t command);
    void Text(std::string_view text) { terminal.TextPush(text); }
    // Answers the rebuild question with Yes, expects the "Rebuild
    // Successful" box next and closes it.
    void RebuildAccept();
    void Step(std::function<void()> step) { terminal.StepPush(std::move(step)); }

    std::string Row(int y) const { return terminal.RowText(y); }
    std::string Screen() const { return terminal.ScreenText(); }
    bool Shows(std::string_view text) const { return terminal.TextFind(text); }
    std::vector<std::uint8_t> FileBytes(const std::string& name) const;
    bool FileExists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  private:
    std::filesystem::path previous_;
};

}  // namespace apptest
