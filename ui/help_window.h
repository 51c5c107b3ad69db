// The help window: a framed, titled, scrolling window that shows one topic of
// a help file in the help colours (application palette entries 128 to 135).
// Paragraphs are word-wrapped to the width of the window, verbatim lines are
// shown as they stand, and keywords are highlighted; Tab and Shift+Tab move
// between keywords, Enter or a click on a keyword shows its topic, Esc
// closes the window. Backspace or Alt+F1 goes back to the topic shown
// before a keyword was followed. A context without a topic shows the "no
// help" topic.
// The window owns the help file and closes it when it goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/help_file.h"
#include "ui/scroller.h"
#include "ui/window.h"

namespace ui {

// Palette of the help viewer: normal text, keyword, selected keyword.
namespace HelpColour {
inline constexpr uint8_t normal = 1, keyword = 2, selectedKeyword = 3;
}

// One shown line of a topic and the keyword parts on it.
struct HelpLine {
    std::string text;
    struct Part {
        int column;
        int length;
        int keyword;  // index into the topic's keywords
    };
    std::vector<Part> parts;
};

// Lays a topic out at a width: the title and an empty line when it has a
// title, then every paragraph.
std::vector<HelpLine> HelpTopicLayout(const HelpTopic& topic, int width);

class HelpViewer : public Scroller {
  public:
    HelpViewer(const Rect& bounds, ScrollBar* horizontal, ScrollBar* vertical, HelpFile& file,
               uint16_t context);

    // Show the topic of a context (the "no help" topic when it has none).
    void TopicShow(uint16_t context);
    uint16_t ContextShown() const { return context_; }
    const HelpTopic& Topic() const { return topic_; }
    const std::vector<HelpLine>& Lines() const { return lines_; }
    // The keyword Tab has reached, -1 when the topic has none.
    int KeywordSelected() const { return selected_; }
    void KeywordSelect(int index);
    // Back to the topic shown before the last keyword followed (or the
    // contents shown by Shift+F1); false when there is none.
    bool TopicBack();
    // The topic of the help file's contents.
    static constexpr uint16_t contentsContext = 0;

    PaletteSpan PaletteGet() const override;
    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    void BoundsChange(const Rect& bounds) override;

  private:
    void Layout();
    // First line holding a part of a keyword, -1 if none does.
    int KeywordLine(int keyword) const;
    void KeywordFollow(int keyword);
    // Show a topic, remembering the one shown for Backspace.
    void TopicVisit(uint16_t context);

    struct Visit {
        uint16_t context;
        Point delta;
        int selected;
    };
    std::vector<Visit> history_;
    HelpFile& file_;
    uint16_t context_ = 0;
    HelpTopic topic_;
    std::vector<HelpLine> lines_;
    int selected_ = -1;
    int layoutWidth_ = 0;
};

class HelpWindow : public Window {
  public:
    // The standard size of the help window, centred on insertion.
    static Rect DefaultBounds() { return Rect(0, 0, 50, 18); }

    HelpWindow(const Rect& bounds, std::unique_ptr<HelpFile> file, uint16_t context);
    ~HelpWindow() override;

    HelpViewer* Viewer() const { return viewer_; }

    PaletteSpan PaletteGet() const override;
    void HandleEvent(Event& ev) override;

  private:
    std::unique_ptr<HelpFile> file_;
    HelpViewer* viewer_ = nullptr;
};

}  // namespace ui
