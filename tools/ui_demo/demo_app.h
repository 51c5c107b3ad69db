// The demonstration application: a menu of every kind of dialog the
// framework offers, windows to move around, and boxes that show what a
// dialog handed back.
#pragma once

#include "ui/application.h"

namespace demo {

inline constexpr uint16_t cmDemoInformation = 300;
inline constexpr uint16_t cmDemoError = 301;
inline constexpr uint16_t cmDemoConfirm = 302;
inline constexpr uint16_t cmDemoForm = 303;
inline constexpr uint16_t cmDemoList = 304;
inline constexpr uint16_t cmDemoWindow = 305;
inline constexpr uint16_t cmDemoFiles = 306;
inline constexpr uint16_t cmDemoColours = 307;

class DemoApp : public ui::Application {
  public:
    explicit DemoApp(platform::TerminalBackend& terminal);

    std::unique_ptr<ui::MenuBar> MenuBarCreate(const ui::Rect& extent) override;
    std::unique_ptr<ui::StatusLine> StatusLineCreate(const ui::Rect& extent) override;
    void HandleEvent(ui::Event& ev) override;

  private:
    void FormRun();
    void ListRun();
    void FilesRun();
    void WindowOpen();
    int windows_ = 0;
};

}  // namespace demo
