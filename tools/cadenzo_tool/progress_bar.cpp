/*
 * Draws a single progress line and rewrites it in place with a carriage return. Show decides
 * whether a redraw is due, builds the line and pads it over the one before. Clear blanks the line
 * and Finish ends it with a newline; both mark the bar as not shown, so the next Show draws
 * without waiting. The destructor calls Finish, so the stream must still be open then. When
 * `enabled_` is false, none of them writes.
 */
#include "tools/cadenzo_tool/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// "0:42", "12:05", "1:02:33".
std::string Duration(long seconds) {
    auto two = [](long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (seconds >= 3600)
        return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" +
               two(seconds % 60);
    return std::to_string(seconds / 60) + ":" + two(seconds % 60);
}

}  // namespace

// `now_` is declared before `start_`, so the clock is ready when `start_` calls it. `columns_`
// stays 0, which lets Show follow a resized terminal.
ProgressBar::ProgressBar(std::size_t total, std::string unit)
    : total_(total),
      unit_(std::move(unit)),
      out_(stderr),
      now_(Clock::now),
      enabled_(isatty(STDERR_FILENO) == 1),
      start_(now_()),
      lastDrawn_(start_) {}

ProgressBar::ProgressBar(std::size_t total, std::FILE* out, std::function<Clock::time_point()> now,
                         std::string unit, std::size_t columns)
    : total_(total),
      unit_(std::move(unit)),
      out_(out),
      now_(std::move(now)),
      enabled_(true),
      columns_(columns),
      start_(now_()),
      lastDrawn_(start_) {}

ProgressBar::~ProgressBar() {
    Finish();
}

void ProgressBar::Finish() {
    if (!enabled_ || !shown_) return;
    std::fputs("\n", out_);
    std::fflush(out_);
    shown_ = false;
    shownPercent_ = -1;
}

void ProgressBar::Show(std::size_t done, std::size_t rows) {
    if (!enabled_) return;
    Clock::time_point now = now_();
    // The division rounds down, so 100 means a complete input: 999 of 1000 bytes gives 99. With an
    // unknown total the value stays -1 and the percentage triggers no redraw.
    int percent = total_ == 0 ? -1 : int(done >= total_ ? 100 : done * 100 / total_);
    bool finished = total_ != 0 && done >= total_;
    if (shown_ && percent == shownPercent_ && !finished &&
        now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    if (shown_ && finished && shownPercent_ == 100) return;
    shown_ = true;
    shownPercent_ = percent;
    lastDrawn_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    std::string rate;
    if (seconds >= 0.2 && rows > 0) {
        rate = "  " + std::to_string(long(double(rows) / seconds + 0.5)) + " " + unit_ + "s/s";
        // The time left assumes the average speed so far: 25 of 100 bytes in 10 seconds leaves 10
        // * 75 / 25 = 30 seconds.
        if (total_ != 0 && done > 0 && done < total_)
            rate += ", " + Duration(long(seconds * double(total_ - done) / double(done) + 0.5)) +
                    " left";
    }
    // The line stays short of the last column, where a terminal would wrap.
    std::size_t columns = columns_;
    if (columns == 0) {
        winsize size{};
        columns = ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    }
    const std::size_t room = columns - 1;
    std::string bar = "\r";
    if (total_ != 0) {
        const std::string share = std::to_string(percent) + "%";
        // 40 marks, fewer where the terminal is narrow, none below 10.
        const std::size_t other = share.size() + rate.size() + 3;  // "[", "] "
        // With a room of 59 and 30 characters of other text the bar gets 29 marks, 14 of them
        // filled at 50%. With a room of 39 only 9 would remain, so the bar is left out.
        const std::size_t width = room > other + 40 ? 40 : room > other ? room - other : 0;
        if (width >= 10) {
            const std::size_t filled = size_t(percent) * width / 100;
            bar += "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
        }
        bar += share;
    } else {
        bar += std::to_string(rows) + " " + unit_ + (rows == 1 ? "" : "s");
    }
    bar += rate;
    // The leading carriage return takes no column, hence the one added to or taken from `room`;
    // `width_` counts it too.
    if (bar.size() - 1 > room) bar.resize(room + 1);
    // Spaces over what a longer earlier bar left on the line.
    std::size_t length = bar.size();
    const std::size_t wipe = std::min(width_, room + 1);
    if (length < wipe) bar += std::string(wipe - length, ' ');
    width_ = length;
    std::fputs(bar.c_str(), out_);
    std::fflush(out_);
}

void ProgressBar::Clear() {
    if (!enabled_ || !shown_) return;
    std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), out_);
    std::fflush(out_);
    shown_ = false;
}
