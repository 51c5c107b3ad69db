// The catalogue's own files, which no report or export file replaces.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/catalog_app.h"
#include "reports/text/catalog_files.h"
#include "settings/config_file.h"

namespace {

namespace fs = std::filesystem;

class CatalogFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cadenzo-rptfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    void Put(const fs::path& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(CatalogFilesTest, TheCatalogueFilesAreRecognisedInAnyCaseAndThroughLinks) {
    for (const char* name :
         {"SONG.DAT", "song.ix", "Album.Dia", "ALBUM.SAV", "SONG.MSG", "CADENZO.CFG", "cdzhelp.hlp",
          "TEMP.1", "temp.120", "SONG.DIA.BAD", "album.dia.bad2"})
        EXPECT_TRUE(CatalogFileIs((dir / name).string(), dir.string())) << name;
    // The names the program itself uses for its settings and help files.
    for (const char* name : {kConfigFileName, kConfigTempName, kHelpFileName})
        EXPECT_TRUE(CatalogFileIs((dir / name).string(), dir.string())) << name;
    for (const char* name :
         {"SONG.RPT", "songs.dat", "TEMP.", "TEMP.1a", "CADENZO.RPT", "SONG.DIA.BADX", "SONG.BAD"})
        EXPECT_FALSE(CatalogFileIs((dir / name).string(), dir.string())) << name;
    // Another directory's SONG.DAT is not the catalogue's.
    fs::create_directory(dir / "other");
    EXPECT_FALSE(CatalogFileIs((dir / "other" / "SONG.DAT").string(), dir.string()));
    // A link to a table file, from anywhere.
    Put(dir / "SONG.DAT", "table");
    fs::create_symlink(dir / "SONG.DAT", dir / "other" / "songs.rpt");
    EXPECT_TRUE(CatalogFileIs((dir / "other" / "songs.rpt").string(), dir.string()));
    // Relative names in the catalogue directory.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_TRUE(CatalogFileIs("SONG.DAT"));
    EXPECT_TRUE(CatalogFileIs("./other/../album.ix"));
    EXPECT_FALSE(CatalogFileIs("other/album.ix"));
    fs::current_path(previous);
}

}  // namespace
