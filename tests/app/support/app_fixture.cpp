/*
 * Builds a private catalogue directory for each test, fills it with a configuration, tables and a
 * help file, and runs the application there from a script of keys and steps. Files are prepared
 * first, then keys and steps are queued, and AppRun plays them. AppDestroy comes before the files
 * are inspected. The current directory and several globals are shared by the whole process, so
 * SetUp and TearDown set them back between tests.
 */
#include "tests/app/support/app_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "app/app_commands.h"
#include "app/termination_signals.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/terminal/key_codes.h"
#include "settings/config_layout.h"
#include "settings/printer_config.h"
#include "tests/catalog/support/catalog_table_kit.h"
#include "ui/palette.h"
#include "ui/stream.h"

namespace fs = std::filesystem;

namespace apptest {

void AppFixture::SetUp() {
    // mkdtemp replaces the six X characters inside this string, so after the call the pattern
    // holds the real path that dir takes over.
    std::string pattern = (fs::temp_directory_path() / "cadenzo-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir);
    HelpInUse = false;
    TerminationSignalClear();
    PrinterConfig = PrinterConfigRecord{};
}

void AppFixture::TearDown() {
    // The application goes first, while its files still exist, and the current directory is left
    // before it is deleted.
    AppDestroy();
    TerminationSignalClear();
    fs::current_path(previous_);
    fs::remove_all(dir);
}

// The palette is the colour one whatever screen mode is passed; only the stored mode changes.
void AppFixture::ConfigWrite(std::uint16_t screenMode) {
    ConfigImage image;
    const ui::AppPalette& standard = ui::StandardPalette(ui::PaletteMode::colour);
    std::copy(standard.begin(), standard.end(), image.palette.begin());
    PrinterConfigSetDefaults(image.printer);
    image.screenMode = screenMode;
    auto bytes = ConfigEncode(image);
    std::ofstream out(dir / "CADENZO.CFG", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void AppFixture::TablesCreate(const std::vector<std::vector<std::string>>& songs,
                              const std::vector<std::vector<std::string>>& albums) {
    // This engine serves only the preparation and is stopped at the end, so call this while no
    // application is running; the application then starts its own.
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    songTableDefinition.Create();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    albumTableDefinition.Create();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    DbTable* table = nullptr;
    songTableDefinition.Open(table);
    // Each row needs all its fields, since at() throws on a short one. The wrapper is needed
    // because an ASSERT that fails inside a helper returns only from that helper.
    for (const auto& s : songs)
        ASSERT_NO_FATAL_FAILURE(SongStoreAll(table, MakeSong(s.at(0), s.at(1), s.at(2))));
    TableClose(table);
    albumTableDefinition.Open(table);
    for (const auto& a : albums)
        ASSERT_NO_FATAL_FAILURE(AlbumStoreAll(table, MakeAlbum(a.at(0), a.at(1))));
    TableClose(table);
    EngineStop();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void AppFixture::HelpWrite(const std::vector<std::uint16_t>& contexts) {
    std::vector<ui::HelpEntry> entries;
    for (std::uint16_t c : contexts) {
        ui::HelpEntry e;
        e.contexts = {c};
        e.topic.title = "Topic " + std::to_string(c);
        e.topic.paragraphs.push_back({false, "Body of topic " + std::to_string(c)});
        entries.push_back(std::move(e));
    }
    std::string image = ui::HelpFileImage(entries);
    std::ofstream out(dir / "CDZHELP.HLP", std::ios::binary);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
}

// For cmRebuild this queues Alt+O and then r. An unknown command queues nothing and fails the test
// without stopping it.
void AppFixture::MenuChoose(std::uint16_t command) {
    struct Path {
        std::uint16_t command;
        char menu, entry;
    } paths[] = {{cmAbout, 'P', 'a'},   {cmFileInfo, 'P', 'f'},   {cmDosShell, 'P', 'd'},
                 {cmRebuild, 'O', 'r'}, {cmScreenSize, 'O', 'c'}, {cmPrinterSetup, 'O', 'p'},
                 {cmColors, 'O', 'm'},  {cmSaveOptions, 'O', 's'}};
    for (const Path& p : paths) {
        if (p.command != command) continue;
        terminal.KeyPush(keys::Alt(p.menu));
        terminal.KeyPush(static_cast<std::uint8_t>(p.entry), static_cast<std::uint8_t>(p.entry));
        return;
    }
    ADD_FAILURE() << "no menu path for command " << command;
}

// Only queues: call it at the point in the script where the rebuild question will be waiting.
void AppFixture::RebuildAccept() {
    Key(keys::Alt('Y'));
    Step([&] { EXPECT_TRUE(Shows("Rebuild Successful")) << Screen(); });
    Key(keys::enter);
}

void AppFixture::AppCreate() {
    // The new application is constructed before the assignment destroys one still held, so call
    // AppDestroy first when replacing one.
    app = std::make_unique<CatalogApp>(terminal, HelpDirectories());
}

void AppFixture::AppRun() {
    if (!app) AppCreate();
    app->Run();
}

void AppFixture::AppDestroy() {
    // Does nothing when no application is held, so TearDown may follow a test's own call. The
    // table pointers are cleared so that none outlives its table.
    app.reset();
    SongTable = nullptr;
    AlbumTable = nullptr;
}

std::vector<std::uint8_t> AppFixture::FileBytes(const std::string& name) const {
    // A missing file gives an empty vector, not an error.
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace apptest
