// The import's progress bar: share, rows per second and time left, drawn
// against a clock the test moves.
#include "tools/cadenzo_tool/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;

class Drawn {
  public:
    Drawn() : file_(open_memstream(&data_, &size_)) {}
    ~Drawn() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    std::FILE* file() { return file_; }
    // Everything drawn so far.
    std::string Text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }
    // The last bar drawn, without the spaces that wipe a longer one.
    std::string Last() {
        std::string all = Text();
        std::string last = all.substr(all.rfind('\r') + 1);
        return last.substr(0, last.find_last_not_of(' ') + 1);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

TEST(ProgressBar, ShowsRowsPerSecondAndTheTimeLeft) {
    Drawn drawn;
    ProgressBar::Clock::time_point now{};
    {
        ProgressBar bar(1000, drawn.file(), [&] { return now; });
        bar.Show(0, 0);
        EXPECT_EQ(drawn.Last(), "[" + std::string(40, ' ') + "] 0%");
        now += 2s;
        bar.Show(250, 600);  // a quarter in 2 s: 6 s to go
        EXPECT_EQ(drawn.Last(), "[" + std::string(10, '#') + std::string(30, ' ') +
                                    "] 25%  300 rows/s, 0:06 left");
        // The same share a moment later is not drawn again...
        std::string before = drawn.Text();
        now += 10ms;
        bar.Show(251, 601);
        EXPECT_EQ(drawn.Text(), before);
        // ...but it is once a tenth of a second has passed.
        now = ProgressBar::Clock::time_point{} + 1h + 2s;
        bar.Show(252, 602);
        EXPECT_NE(drawn.Text(), before);
        EXPECT_NE(drawn.Last().find(", 2:58:12 left"), std::string::npos) << drawn.Last();
        bar.Show(1000, 900);
        EXPECT_EQ(drawn.Last().substr(0, 47), "[" + std::string(40, '#') + "] 100%");
        EXPECT_EQ(drawn.Last().find("left"), std::string::npos) << drawn.Last();
        // A message in between: the line is wiped, and the bar comes back.
        bar.Clear();
        EXPECT_EQ(drawn.Last(), "");
    }
    EXPECT_EQ(drawn.Text().back(), '\r') << "a cleared bar leaves no line behind";
}

TEST(ProgressBar, WithoutATotalShowsRowsAndTheirRate) {
    Drawn drawn;
    ProgressBar::Clock::time_point now{};
    {
        ProgressBar bar(0, drawn.file(), [&] { return now; });
        bar.Show(10, 1);
        EXPECT_EQ(drawn.Last(), "1 row");
        now += 4s;
        bar.Show(4000, 2000);
        EXPECT_EQ(drawn.Last(), "2000 rows  500 rows/s");
    }
    EXPECT_EQ(drawn.Text().back(), '\n');
}

// The scan counts files: the same bar in its words.
TEST(ProgressBar, CountsTheUnitItIsGiven) {
    Drawn drawn;
    ProgressBar::Clock::time_point now{};
    ProgressBar bar(
        5000, drawn.file(), [&] { return now; }, "file");
    now += 2s;
    bar.Show(1000, 1000);
    EXPECT_EQ(drawn.Last(),
              "[" + std::string(8, '#') + std::string(32, ' ') + "] 20%  500 files/s, 0:08 left");
}

// A narrow terminal gets a shorter bar, then none, and never a line that
// reaches its last column (where it would wrap at every redraw).
TEST(ProgressBar, FitsANarrowTerminal) {
    const struct {
        std::size_t columns;
        std::string line;
    } cases[] = {
        {80, "[" + std::string(10, '#') + std::string(30, ' ') + "] 25%  300 rows/s, 0:06 left"},
        {40, "[" + std::string(2, '#') + std::string(8, ' ') + "] 25%  300 rows/s, 0:06 left"},
        {30, "25%  300 rows/s, 0:06 left"},
        {20, "25%  300 rows/s, 0:"},
    };
    for (const auto& c : cases) {
        Drawn drawn;
        ProgressBar::Clock::time_point now{};
        ProgressBar bar(
            1000, drawn.file(), [&] { return now; }, "row", c.columns);
        bar.Show(0, 0);
        now += 2s;
        bar.Show(250, 600);
        EXPECT_EQ(drawn.Last(), c.line) << c.columns;
        std::string all = drawn.Text();
        std::string last = all.substr(all.rfind('\r') + 1);
        EXPECT_LT(last.size(), c.columns) << c.columns << ": the wiping spaces fit too";
    }
}

}  // namespace
