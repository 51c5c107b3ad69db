#include "tools/cadenzo_tool/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

ProgressBar::ProgressBar(size_t total) : total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    if (enabled_ && shownPercent_ >= 0) std::fputs("\n", stderr);
}

void ProgressBar::Show(size_t done) {
    if (!enabled_ || total_ == 0) return;
    int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    constexpr int width = 40;
    int filled = percent * width / 100;
    std::string bar = "\r[" + std::string(size_t(filled), '#') +
                      std::string(size_t(width - filled), ' ') + "] " + std::to_string(percent) +
                      "%";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
}
