// Report files replace the file of that name only when complete, and never
// one of the catalogue's own files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/catalog_app.h"
#include "reports/text/catalog_files.h"
#include "reports/text/report_file.h"
#include "settings/config_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new directory of its own, so Entries() counts only what that test and its
// FileReplacement put there.
class ReportFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's in place, so it needs a writable buffer,
        // and dir is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "cadenzo-rptfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Text(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Put(const fs::path& path, const std::string& text) const {
        // The unnamed stream is closed at the end of the statement, so the text is in the file
        // before the test goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Every entry of the directory, to see that no temporary file is left.
    size_t Entries() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(ReportFileTest, TheOldFileStaysUntilTheNewOneIsComplete) {
    const fs::path path = dir / "Songs.rpt";
    Put(path, "old report\r\n");
    FileReplacement file;
    ASSERT_TRUE(file.Begin(path.string()));
    ASSERT_TRUE(file.Write("new report\r\n"));
    // The new text is so far only under TemporaryPath(); a reader of Songs.rpt still gets the
    // whole old report until Commit.
    EXPECT_EQ(Text(path), "old report\r\n");
    EXPECT_TRUE(fs::exists(file.TemporaryPath()));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Text(path), "new report\r\n");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReportFileTest, AnAbandonedReportLeavesTheOldFileAndNoTemporaryOne) {
    const fs::path path = dir / "keep.rpt";
    Put(path, "old");
    {
        FileReplacement file;
        ASSERT_TRUE(file.Begin(path.string()));
        file.Write("half");
        file.Discard();
    }
    {
        FileReplacement file;
        ASSERT_TRUE(file.Begin(path.string()));
        // No Discard this time: the destructor has to do the same clean-up when a report is
        // dropped on the way out.
        file.Write("half");
    }  // destroyed without Commit
    EXPECT_EQ(Text(path), "old");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReportFileTest, TheNameIsKeptAsGivenAndALinkIsFollowed) {
    // Differs from the name given to Begin only in case. On a case-sensitive file system both must
    // then exist, each with its own text.
    Put(dir / "REPORT.RPT", "upper");
    FileReplacement file;
    ASSERT_TRUE(file.Begin((dir / "report.rpt").string()));
    file.Write("lower");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Text(dir / "REPORT.RPT"), "upper");
    EXPECT_EQ(Text(dir / "report.rpt"), "lower");

    fs::create_symlink(dir / "REPORT.RPT", dir / "link.rpt");
    // The same object is used again after its Commit, so Begin has to start a fresh replacement.
    ASSERT_TRUE(file.Begin((dir / "link.rpt").string()));
    file.Write("through the link");
    ASSERT_TRUE(file.Commit());
    // Replacing link.rpt itself would turn the link into a plain file and leave "upper" in
    // REPORT.RPT; the replacement must happen at the link's target.
    EXPECT_TRUE(fs::is_symlink(dir / "link.rpt"));
    EXPECT_EQ(Text(dir / "REPORT.RPT"), "through the link");
}

TEST_F(ReportFileTest, FailuresAreReported) {
    FileReplacement file;
    EXPECT_FALSE(file.Begin((dir / "missing" / "x.rpt").string()));
    EXPECT_NE(file.Error(), 0);

    if (geteuid() != 0) {  // root may write anything
        // The directory is writable, so a rename could replace even a read-only file. Begin
        // therefore has to refuse it.
        Put(dir / "locked.rpt", "locked");
        fs::permissions(dir / "locked.rpt", fs::perms::owner_read);
        EXPECT_FALSE(file.Begin((dir / "locked.rpt").string()));
        EXPECT_EQ(Text(dir / "locked.rpt"), "locked");
    }

    // A device is written in place; a full one fails.
    ASSERT_TRUE(file.Begin("/dev/full"));
    // The result is not checked, because a buffered write may fail only later; Commit has to
    // report the full device in either case.
    file.Write(std::string(100000, 'x'));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), ENOSPC);
}

TEST_F(ReportFileTest, TheCatalogueFilesAreRecognisedInAnyCaseAndThroughLinks) {
    for (const char* name : {"SONG.DAT", "song.ix", "Album.Dia", "ALBUM.SAV", "SONG.MSG",
                             "CADENZO.CFG", "cdzhelp.hlp", "TEMP.1", "temp.120"})
        EXPECT_TRUE(CatalogFileIs((dir / name).string(), dir.string())) << name;
    // The names the program itself uses for its settings and help files.
    for (const char* name : {kConfigFileName, kConfigTempName, kHelpFileName})
        EXPECT_TRUE(CatalogFileIs((dir / name).string(), dir.string())) << name;
    // Near misses: another extension, a longer name, TEMP. without a digit, and a digit followed
    // by a letter.
    for (const char* name : {"SONG.RPT", "songs.dat", "TEMP.", "TEMP.1a", "CADENZO.RPT"})
        EXPECT_FALSE(CatalogFileIs((dir / name).string(), dir.string())) << name;
    // Another directory's SONG.DAT is not the catalogue's.
    fs::create_directory(dir / "other");
    EXPECT_FALSE(CatalogFileIs((dir / "other" / "SONG.DAT").string(), dir.string()));
    // A link to a table file, from anywhere.
    Put(dir / "SONG.DAT", "table");
    // The link's own name and directory look harmless; only following it leads to the table file.
    fs::create_symlink(dir / "SONG.DAT", dir / "other" / "songs.rpt");
    EXPECT_TRUE(CatalogFileIs((dir / "other" / "songs.rpt").string(), dir.string()));
    // Relative names in the catalogue directory.
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process. The checks before it is put back are
    // EXPECTs, so a failing one cannot skip the restore.
    fs::current_path(dir);
    EXPECT_TRUE(CatalogFileIs("SONG.DAT"));
    // Resolves to album.ix in the catalogue directory. No such file exists here, so the name alone
    // has to be enough.
    EXPECT_TRUE(CatalogFileIs("./other/../album.ix"));
    EXPECT_FALSE(CatalogFileIs("other/album.ix"));
    fs::current_path(previous);
}

}  // namespace
