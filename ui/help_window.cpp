/*
 * Lays a help topic out as lines, shows them in a scrolling viewer and leads from topic to topic.
 * Following a keyword saves the reader's place in the history and ends in TopicShow, which reads
 * the topic, lays it out and scrolls to the top; TopicBack restores the saved place. Keywords are
 * known by their index in the topic, and the layout turns them into parts of lines, which drawing,
 * clicks and scrolling all use. Lines depend on topic and width, so a change of either must go
 * through Layout.
 */
#include "ui/help_window.h"

#include <algorithm>

#include "ui/scroll_bar.h"

namespace ui {

namespace {

// Window indexes 1 to 8 lead to the help entries of the application palette.
constexpr uint8_t helpWindowPalette[] = {128, 129, 130, 131, 132, 133, 134, 135};
// Viewer: normal text, keyword, selected keyword (window entries 6 to 8).
constexpr uint8_t helpViewerPalette[] = {6, 7, 8};

struct Range {
    size_t begin;
    size_t end;
};

// Greedy word wrap of one paragraph into ranges of its text; the spaces at a
// break are dropped, a word longer than the width is cut.
std::vector<Range> Wrap(const std::string& text, size_t width) {
    std::vector<Range> out;
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n && text[pos] == ' ') ++pos;
    // A blank paragraph still gives one empty range, or its empty line would be lost.
    if (pos >= n) {
        out.push_back({0, 0});
        return out;
    }
    while (pos < n) {
        if (n - pos <= width) {
            out.push_back({pos, n});
            break;
        }
        size_t cut = std::string::npos;
        // The search starts one past the last column, so a word that just fills the line is not
        // cut: "the quick fox" at width 9 finds the space at 9, gives "the quick" and goes on at
        // 10 with "fox". text[i] exists, as more than `width` characters remain.
        for (size_t i = pos + width; i > pos; --i) {
            if (text[i] == ' ') {
                cut = i;
                break;
            }
        }
        size_t end = cut == std::string::npos ? pos + width : cut;
        size_t lineEnd = end;
        while (lineEnd > pos && text[lineEnd - 1] == ' ') --lineEnd;
        out.push_back({pos, lineEnd});
        pos = end;
        while (pos < n && text[pos] == ' ') ++pos;
    }
    return out;
}

}  // namespace

std::vector<HelpLine> HelpTopicLayout(const HelpTopic& topic, int width) {
    const size_t w = static_cast<size_t>(std::max(1, width));
    std::vector<HelpLine> lines;
    if (!topic.title.empty()) {
        lines.push_back({topic.title, {}});
        lines.push_back({});
    }
    for (size_t p = 0; p < topic.paragraphs.size(); ++p) {
        const HelpParagraph& para = topic.paragraphs[p];
        std::vector<Range> ranges =
            para.verbatim ? std::vector<Range>{{0, para.text.size()}} : Wrap(para.text, w);
        for (const Range& r : ranges) {
            HelpLine line{para.text.substr(r.begin, r.end - r.begin), {}};
            for (size_t k = 0; k < topic.keywords.size(); ++k) {
                const HelpKeyword& kw = topic.keywords[k];
                if (kw.paragraph != p) continue;
                // Only the piece of the keyword on this line counts. With "the quick fox" wrapped
                // at 9, a keyword at offset 4 of length 9 gives column 4, length 5 on the first
                // line and column 0, length 3 on the second, both with the same index.
                const size_t from = std::max<size_t>(kw.offset, r.begin);
                const size_t to = std::min<size_t>(size_t(kw.offset) + kw.length, r.end);
                if (from < to)
                    line.parts.push_back({static_cast<int>(from - r.begin),
                                          static_cast<int>(to - from), static_cast<int>(k)});
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

HelpViewer::HelpViewer(const Rect& bounds, ScrollBar* horizontal, ScrollBar* vertical,
                       HelpFile& file, uint16_t context)
    : Scroller(bounds, horizontal, vertical), file_(file) {
    TopicShow(context);
}

// Colour 1 of the viewer leads to window entry 6, and that to application entry 133.
PaletteSpan HelpViewer::PaletteGet() const {
    return helpViewerPalette;
}

void HelpViewer::TopicShow(uint16_t context) {
    context_ = context;
    topic_ = file_.TopicGet(context);
    selected_ = topic_.keywords.empty() ? -1 : 0;
    Layout();
    ScrollTo(0, 0);
    DrawView();
}

void HelpViewer::Layout() {
    layoutWidth_ = std::max(1, Size().x);
    lines_ = HelpTopicLayout(topic_, layoutWidth_);
    int widest = 0;
    for (const HelpLine& l : lines_) widest = std::max(widest, static_cast<int>(l.text.size()));
    LimitSet(widest, static_cast<int>(lines_.size()));
}

void HelpViewer::BoundsChange(const Rect& bounds) {
    // This is compared before the base class takes over the new bounds. A new width can move
    // keywords to other lines, so the selected one is scrolled into view again; a change of height
    // alone keeps the lines.
    const bool rewrap = bounds.Width() != Size().x;
    Scroller::BoundsChange(bounds);
    if (rewrap) {
        Layout();
        if (selected_ >= 0) KeywordSelect(selected_);
    }
}

int HelpViewer::KeywordLine(int keyword) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        for (const HelpLine::Part& part : lines_[i].parts) {
            if (part.keyword == keyword) return static_cast<int>(i);
        }
    }
    return -1;
}

void HelpViewer::KeywordSelect(int index) {
    if (topic_.keywords.empty()) return;
    const int count = static_cast<int>(topic_.keywords.size());
    // Wraps both ways: with 3 keywords, 3 becomes 0, and -1 becomes (-1 + 3) % 3 = 2.
    selected_ = ((index % count) + count) % count;
    const int line = KeywordLine(selected_);
    if (line >= 0) {
        int column = Delta().x;
        for (const HelpLine::Part& part : lines_[line].parts) {
            if (part.keyword != selected_) continue;
            // In a view 20 wide at column 0, a part at 25 of length 6 scrolls to 25 + 6 - 20 = 11.
            // A part longer than the view would lose its start that way, so the second test goes
            // back to its first column.
            if (part.column < column || part.column + part.length > column + Size().x)
                column = std::max(0, part.column + part.length - Size().x);
            if (part.column < column) column = part.column;
            break;
        }
        int row = Delta().y;
        if (line < row) row = line;
        if (line >= row + Size().y) row = line - Size().y + 1;
        ScrollTo(column, row);
    }
    DrawView();
}

void HelpViewer::KeywordFollow(int keyword) {
    if (keyword < 0 || keyword >= static_cast<int>(topic_.keywords.size())) return;
    TopicVisit(topic_.keywords[keyword].context);
}

void HelpViewer::TopicVisit(uint16_t context) {
    constexpr size_t historyLimit = 64;
    // The oldest visit is dropped once 64 are held. The new one must be stored before TopicShow
    // overwrites context, position and selection.
    if (history_.size() == historyLimit) history_.erase(history_.begin());
    history_.push_back({context_, Delta(), selected_});
    TopicShow(context);
}

bool HelpViewer::TopicBack() {
    if (history_.empty()) return false;
    const Visit visit = history_.back();
    history_.pop_back();
    TopicShow(visit.context);
    // TopicShow has selected the first keyword and gone to the top, so the saved state is put back
    // after it. The range check covers a topic that now reads as the "no help" one, without
    // keywords.
    if (visit.selected >= 0 && visit.selected < static_cast<int>(topic_.keywords.size()))
        selected_ = visit.selected;
    ScrollTo(visit.delta.x, visit.delta.y);
    DrawView();
    return true;
}

void HelpViewer::Draw(DrawContext& dc) {
    const uint8_t normal = dc.Colour(HelpColour::normal);
    const uint8_t keyword = dc.Colour(HelpColour::keyword);
    const uint8_t selected = dc.Colour(HelpColour::selectedKeyword);
    const Point d = Delta();
    for (int y = 0; y < Size().y; ++y) {
        // Blanking the row first clears the cells past the end of a line and below the last one.
        dc.Row(0, y, Size().x, ' ', normal);
        const int index = d.y + y;
        if (index < 0 || index >= static_cast<int>(lines_.size())) continue;
        const HelpLine& line = lines_[index];
        for (int x = 0; x < Size().x; ++x) {
            const int column = d.x + x;
            if (column >= static_cast<int>(line.text.size())) break;
            uint8_t attr = normal;
            for (const HelpLine::Part& part : line.parts) {
                if (column >= part.column && column < part.column + part.length) {
                    attr = part.keyword == selected_ ? selected : keyword;
                    break;
                }
            }
            dc.Put(x, y, static_cast<uint8_t>(line.text[column]), attr);
        }
    }
}

void HelpViewer::HandleEvent(Event& ev) {
    if (ev.kind == EventKind::mousePress) {
        const Point local = ToLocal(ev.mouse.where);
        if (Extent().Contains(local)) {
            const int index = Delta().y + local.y;
            const int column = Delta().x + local.x;
            if (index >= 0 && index < static_cast<int>(lines_.size())) {
                for (const HelpLine::Part& part : lines_[index].parts) {
                    if (column >= part.column && column < part.column + part.length) {
                        if (!Focused()) Focus();
                        // Selected before following, so that the history remembers this keyword.
                        // Following replaces lines_ and the part with it, hence the return without
                        // another look at it.
                        selected_ = part.keyword;
                        KeywordFollow(part.keyword);
                        ev.Consume(this);
                        return;
                    }
                }
            }
        }
    }
    Scroller::HandleEvent(ev);
    // The scroller has had its turn. Keys for keywords and history are consumed even when nothing
    // happens, such as Backspace without history, but Enter without a keyword is passed on.
    if (ev.kind != EventKind::keyPress) return;
    switch (ev.key.code) {
        case keys::tab:
            KeywordSelect(selected_ + 1);
            break;
        case keys::shiftTab:
            KeywordSelect(selected_ - 1);
            break;
        case keys::enter:
            if (selected_ < 0) return;
            KeywordFollow(selected_);
            break;
        case keys::backspace:
        case keys::AltF(1):
            TopicBack();
            break;
        case keys::ShiftF(1):
            // The contents, from wherever the help was opened; Backspace
            // comes back.
            if (context_ != contentsContext) TopicVisit(contentsContext);
            break;
        default:
            return;
    }
    ev.Consume(this);
}

HelpWindow::HelpWindow(const Rect& bounds, std::unique_ptr<HelpFile> file, uint16_t context)
    : Window(bounds, "Help"), file_(std::move(file)) {
    options |= optCentre;
    flags = windowMove | windowClose | windowGrow | windowZoom;
    // Both bars and file_ must exist before the viewer, which takes the bars and reads its first
    // topic in its constructor.
    ScrollBar* v = StandardScrollBarAdd(*this, true, true);
    ScrollBar* h = StandardScrollBarAdd(*this, false, true);
    viewer_ = Insert(std::make_unique<HelpViewer>(Extent().Grown(-1, -1), h, v, *file_, context));
}

// Members go before the base class that owns the children, so without this body file_ would be
// destroyed under a living viewer.
HelpWindow::~HelpWindow() {
    // The viewer reads the help file: it goes first, the file after it.
    ChildrenDestroy();
    viewer_ = nullptr;
}

PaletteSpan HelpWindow::PaletteGet() const {
    return helpWindowPalette;
}

void HelpWindow::HandleEvent(Event& ev) {
    if (ev.IsKey(keys::esc)) {
        ev.Consume(this);
        // A modal loop has to be ended with a command, which ExecView returns; outside one the
        // window closes itself. Testing Esc ahead of the base class keeps it from the children.
        if (StateHas(stateModal))
            EndModal(cmCancel);
        else
            CloseNow();
        return;
    }
    Window::HandleEvent(ev);
}

}  // namespace ui
