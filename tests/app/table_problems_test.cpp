// The words of the box that ends the program when a table cannot be used.
#include <gtest/gtest.h>

#include "app/table_problems.h"
#include "engine/status.h"

namespace {

// Every line fits the 35 columns of a message box's text, so nothing is cut;
// the cause the user can act on is named, and the tool only where it helps.
TEST(TableProblems, TheBoxNamesTheCauseInLinesThatFit) {
    struct Case {
        std::uint16_t code;
        Writability writability;
        const char* reason;
        bool toolNamed;
    } cases[] = {
        {DbCode::systemFailure, Writability::writable, "its files cannot be opened.", true},
        {DbCode::systemFailure, Writability::directoryReadOnly, "its directory is read-only.",
         false},
        {DbCode::systemFailure, Writability::filesReadOnly, "its files are read-only.", false},
        {DbCode::needsRebuild, Writability::directoryReadOnly, "its directory is read-only.",
         false},
        {DbCode::tableDamaged, Writability::writable, "its files are damaged.", true},
        {DbCode::tableInUseElsewhere, Writability::writable, "it is in use by another program.",
         false},
        {DbCode::driveNotReady, Writability::writable, "the drive is not ready.", false},
        {DbCode::writeShort, Writability::writable, "the disk is full.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (const char* table : {"song", "album"}) {
            std::vector<std::string> lines = TableProblemLines(table, c.code, c.writability);
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines.front(), std::string("Cannot open the ") + table + " table:");
            EXPECT_EQ(lines[1], c.reason);
            EXPECT_EQ(lines.size() == 4 && lines[2] == "Try cadenzo-tool check and rebuild.",
                      c.toolNamed);
            EXPECT_EQ(lines.back(), "(error " + std::to_string(c.code) + ") Cadenzo will end.");
            for (const std::string& line : lines) EXPECT_LE(line.size(), 35u) << line;
        }
    }
}

}  // namespace
