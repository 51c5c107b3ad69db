// A progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <cstddef>

class ProgressBar {
  public:
    explicit ProgressBar(size_t total);
    ~ProgressBar();
    void Show(size_t done);

  private:
    size_t total_;
    int shownPercent_ = -1;
    bool enabled_;
};
