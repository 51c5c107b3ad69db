// The rules that turn a table name into its file names.
#include <gtest/gtest.h>

#include "engine/tables/table_names.h"

namespace {

// The first semicolon alone separates data base from index base, so "Data;Keys;More" gives the
// index "Keys;More.IX". Spaces are dropped everywhere, and an extension is cut only from the last
// path component: "cat.v1/Song" keeps its dot.
TEST(TableNamesTest, FileNamesFollowTheNameRules) {
    struct Case {
        const char* table;
        const char* data;
        const char* index;
        const char* journal;
    } cases[] = {
        {"Song", "Song.DAT", "Song.IX", "Song.DIA"},
        {"cat.v1/Song", "cat.v1/Song.DAT", "cat.v1/Song.IX", "cat.v1/Song.DIA"},
        {"Song.OLD", "Song.DAT", "Song.IX", "Song.DIA"},
        {"Data;Keys", "Data.DAT", "Keys.IX", "Data.DIA"},
        {"My Song", "MySong.DAT", "MySong.IX", "MySong.DIA"},
        {" a b ; c d ", "ab.DAT", "cd.IX", "ab.DIA"},
        {"dir.x/sub/Base.old;other/Idx", "dir.x/sub/Base.DAT", "other/Idx.IX",
         "dir.x/sub/Base.DIA"},
        {"Data;Keys;More", "Data.DAT", "Keys;More.IX", "Data.DIA"},
    };
    for (const Case& c : cases) {
        TableNames names = TableNamesSplit(c.table);
        EXPECT_EQ(TableFileName(names.dataBase, kDataExtension), c.data) << c.table;
        EXPECT_EQ(TableFileName(names.indexBase, kIndexExtension), c.index) << c.table;
        // The journal has no base of its own: it follows the data file, so "Data;Keys" expects
        // Data.DIA.
        EXPECT_EQ(TableFileName(names.dataBase, kJournalExtension), c.journal) << c.table;
    }
}

TEST(TableNamesTest, FileNamesAreCutTo64Characters) {
    std::string base(62, 'n');
    // 62 characters plus ".DAT" make 66; the cut to 64 takes the last two, leaving ".D".
    EXPECT_EQ(TableFileName(base, "DAT"), base + ".D");
    // Here the base alone passes the limit; only the length is checked.
    EXPECT_EQ(TableFileName(std::string(80, 'n'), "IX").size(), 64u);
}

}  // namespace
