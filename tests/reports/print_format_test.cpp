// The printed form of a report: set-up line, headings, cut lines, page breaks
// and the closing codes, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/text/print_format.h"

namespace {

const std::string esc = "\x1b";
const std::string formFeed = "\x0c\r\n";

std::string Printed(ReportKind kind, const PrintCodes& codes,
                    const std::vector<std::string>& lines) {
    PrintFormatter format(kind, codes);
    std::string out = format.Begin();
    for (const std::string& line : lines) out += format.Line(line);
    return out + format.End();
}

std::string Heading(const std::string& title, int page) {
    return title + "\r\nPage " + std::to_string(page) + "\r\n\r\n\r\n";
}

std::string SongLine(char c) {
    return std::string(60, c) + std::string(60, static_cast<char>(c + 1)) +
           std::string(50, static_cast<char>(c + 2));
}

const PrintCodes dotMatrix{"", "g", "@"};
const PrintCodes laser{"&l1O", "&k2S", "E"};

TEST(PrintFormat, SongListOnADotMatrixPrinterInThreePiecesPerSong) {
    const std::string printed = Printed(ReportKind::songList, dotMatrix, {SongLine('a')});
    EXPECT_EQ(printed, esc + "g\r\n" + Heading("Song List Report", 1) + std::string(50, 'a') +
                           "\r\n" + std::string(50, 'b') + "\r\n" + std::string(50, 'c') +
                           "\r\n\r\n" + formFeed + esc + "@\r\n");
}

TEST(PrintFormat, SongListWithALandscapeCodeIsPrintedWhole) {
    const std::string printed = Printed(ReportKind::songList, laser, {SongLine('a')});
    EXPECT_EQ(printed, esc + "&l1O" + esc + "&k2S\r\n" + Heading("Song List Report", 1) +
                           SongLine('a') + "\r\n" + formFeed + esc + "E\r\n");
}

TEST(PrintFormat, AlbumListAndDetail) {
    const std::string album = std::string(60, 'n') + std::string(60, 'a');
    EXPECT_EQ(Printed(ReportKind::albumList, dotMatrix, {album}),
              esc + "g\r\n" + Heading("Album List Report", 1) + std::string(50, 'n') + "\r\n" +
                  std::string(50, 'a') + "\r\n\r\n" + formFeed + esc + "@\r\n");
    // No set-up line; cut to 70 columns; the line-feed line goes through.
    EXPECT_EQ(Printed(ReportKind::albumDetail, dotMatrix, {std::string(90, 'd'), "\n"}),
              Heading("Album Detail Report", 1) + std::string(70, 'd') + "\r\n\n\r\n" + formFeed +
                  esc + "@\r\n");
    // With a landscape code the detail is not cut either.
    EXPECT_EQ(Printed(ReportKind::albumDetail, laser, {std::string(90, 'd')}),
              Heading("Album Detail Report", 1) + std::string(90, 'd') + "\r\n" + formFeed + esc +
                  "E\r\n");
}

// How many report lines fit on a page: the page number goes up, and a form
// feed follows, exactly after that many.
TEST(PrintFormat, PageBreaksByKindAndLaserMode) {
    struct Case {
        ReportKind kind;
        PrintCodes codes;
        int perPage;
    } cases[] = {
        {ReportKind::songList, dotMatrix, 14},   // 4 + 14 * 4 = 60 printed lines
        {ReportKind::songList, laser, 39},       // 4 + 39 = 43, break at 44
        {ReportKind::albumList, dotMatrix, 17},  // 4 + 17 * 3 = 55
        {ReportKind::albumList, laser, 50},     {ReportKind::albumDetail, dotMatrix, 50},
    };
    for (const Case& c : cases) {
        PrintFormatter format(c.kind, c.codes);
        for (int i = 1; i <= c.perPage; ++i) {
            const std::string out = format.Line(SongLine('a'));
            const bool breaks = out.size() >= formFeed.size() &&
                                out.substr(out.size() - formFeed.size()) == formFeed;
            EXPECT_EQ(breaks, i == c.perPage) << static_cast<int>(c.kind) << " line " << i;
        }
        EXPECT_EQ(format.PageNumber(), 2);
        const std::string next = format.Line(SongLine('a'));
        EXPECT_EQ(next.rfind(Heading(std::string(ReportHeading(c.kind)), 2), 0), 0u);
    }
}

TEST(PrintFormat, EveryPageStartsWithItsHeading) {
    std::vector<std::string> lines(15, SongLine('a'));
    const std::string printed = Printed(ReportKind::songList, dotMatrix, lines);
    const size_t second = printed.find("Song List Report\r\nPage 2\r\n\r\n\r\n");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(printed.substr(second - formFeed.size(), formFeed.size()), formFeed);
    EXPECT_EQ(printed.find("Page 3"), std::string::npos);
    // A page that ends with the last line is followed by the closing form feed.
    const std::string exact =
        Printed(ReportKind::songList, dotMatrix, std::vector<std::string>(14, SongLine('a')));
    EXPECT_EQ(exact.substr(exact.size() - 2 * formFeed.size() - 4),
              formFeed + formFeed + esc + "@\r\n");
}

}  // namespace
