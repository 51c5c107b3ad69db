// A progress bar on standard error, drawn only when it is a terminal: the
// share of the input read, the rows (or the unit given, such as files) per
// second and the time left. Without a known total (standard input, a pipe)
// it shows the rows and the rate. The bar fits the terminal's width, so that
// a narrow terminal does not wrap it into a new line at every redraw.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;
    // `total`: bytes of the input, 0 when unknown. `unit`: what is counted.
    explicit ProgressBar(std::size_t total, std::string unit = "row");
    // Draws on `out` (always) with the time taken from `now`, in a line of
    // `columns` characters: for tests.
    ProgressBar(std::size_t total, std::FILE* out, std::function<Clock::time_point()> now,
                std::string unit = "row", std::size_t columns = 80);
    ~ProgressBar();
    // Redraws for `done` bytes and `rows` rows when the percentage changed
    // or a tenth of a second has passed (always at the end of the input).
    void Show(std::size_t done, std::size_t rows);
    // Clears the bar's line so that a message can be written; the next Show
    // draws it again.
    void Clear();
    // Ends the bar's line, leaving the last bar shown (also done at
    // destruction).
    void Finish();

  private:
    std::size_t total_;
    std::string unit_ = "row";
    std::FILE* out_;
    std::function<Clock::time_point()> now_;
    bool enabled_;
    bool shown_ = false;
    int shownPercent_ = -1;
    std::size_t width_ = 0;    // characters of the last bar drawn
    std::size_t columns_ = 0;  // the line's width; 0: the terminal's, asked at each draw
    Clock::time_point start_, lastDrawn_;
};
