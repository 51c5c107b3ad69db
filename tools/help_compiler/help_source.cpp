/*
 * Turns help source text into help entries and a list of errors. HelpSourceCompile feeds the files
 * one after another to a single Compiler, which converts each line to code page 437, gathers lines
 * into paragraphs and paragraphs into the open topic, and moves the topic to the result when the
 * next one starts or the file ends. Errors are collected and compilation goes on, so one run
 * reports many. Cross-references are checked last, once every file has been read, because they may
 * point to later topics or other files.
 */
#include "tools/help_compiler/help_source.h"

#include <map>
#include <optional>

#include "platform/text/cp437.h"
#include "ui/help_window.h"

namespace helpc {

namespace {

// Where a context was referred to, kept until Finish can tell whether it has a topic.
struct Reference {
    uint16_t context;
    std::string file;
    int line;
};

// Tab stops are every 8 columns. The loop adds a space before it tests, so a tab already at a stop
// moves a full 8: "ab" and a tab give 8 characters, and a second tab gives 16.
std::string TabsExpand(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\t') {
            do out.push_back(' ');
            while (out.size() % 8 != 0);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Called after tabs have become spaces, so a line holding only blanks or tabs ends up empty and
// counts as a paragraph break.
void RightTrim(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
}

// The limit of 5 digits keeps the sum at 99999 or less, so it cannot overflow before the range
// test. "65535" is accepted; "65536", "000001" and an empty string are not.
std::optional<uint16_t> ContextParse(const std::string& digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v > 65535) return std::nullopt;
    return static_cast<uint16_t>(v);
}

// A cross-reference within one line. The offset counts from the start of the shown line until
// ParagraphAppend shifts it to the paragraph.
struct LineKeyword {
    size_t offset;
    size_t length;
    uint16_t context;
};

// One object serves a whole compilation: contexts_, references_ and result grow over all files,
// while the other state belongs to the current file or topic.
class Compiler {
  public:
    explicit Compiler(size_t lineWidth) : lineWidth_(lineWidth) {}

    CompileResult result;

    void FileCompile(const SourceFile& file) {
        file_ = file.name;
        open_ = false;
        skipping_ = false;
        size_t start = 0;
        int lineNo = 0;
        const std::string& text = file.text;
        // A last line without a line break is still compiled, and a break at the very end does not
        // produce an extra empty line.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++lineNo;
            LineCompile(text.substr(start, end - start), lineNo);
            start = end + 1;
        }
        // A topic ends with its file and cannot continue in the next one.
        TopicEnd();
    }

    void Finish() {
        for (const Reference& r : references_) {
            if (!contexts_.count(r.context))
                Error(r.file, r.line,
                      "reference to context " + std::to_string(r.context) + ", which has no topic");
        }
    }

  private:
    void Error(const std::string& file, int line, const std::string& message) {
        result.errors.push_back({file, line, message});
    }

    void LineCompile(std::string raw, int lineNo) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Comment lines leave before the conversion, so they may hold characters outside the code
        // page, and they do not break the paragraph around them.
        if (!raw.empty() && raw[0] == ';') return;
        std::string expanded = TabsExpand(raw);
        size_t bad = 0;
        std::optional<std::string> converted = cp437::FromUtf8(expanded, &bad);
        if (!converted) {
            Error(file_, lineNo,
                  "column " + std::to_string(bad + 1) +
                      ": invalid UTF-8 or a character outside code page 437");
            return;
        }
        // From here on one byte is one screen column, so sizes can be compared with lineWidth_
        // directly.
        std::string line = *converted;
        RightTrim(line);
        // The name must stand alone: ".topics" is ordinary text. A tab after it has already become
        // a space.
        if (line.rfind(".topic", 0) == 0 && (line.size() == 6 || line[6] == ' ')) {
            // The old topic must be stored first, since TopicStart overwrites entry_ and topic_.
            // It also leaves open_ false, so a faulty header leaves no topic open for the text
            // that follows.
            TopicEnd();
            TopicStart(line.substr(6), lineNo);
            return;
        }
        if (!open_) {
            if (line.empty() || skipping_) return;
            Error(file_, lineNo, "text outside a topic (a topic starts with .topic)");
            // Keeps the rest of the stray text quiet, so it gives one error and not one per line.
            // A valid .topic line or the next file clears it.
            skipping_ = true;
            return;
        }
        if (line.empty()) {
            ParagraphEnd();
            // Adds an empty paragraph only after one with text: "one", two blank lines and "two"
            // give "one", "" and "two", and blank lines before the first text give nothing.
            if (!topic_.paragraphs.empty() && !topic_.paragraphs.back().text.empty() &&
                ParagraphRoom(lineNo))
                topic_.paragraphs.push_back({false, ""});
            return;
        }
        std::string shown;
        std::vector<LineKeyword> keywords;
        if (!InlineParse(line, lineNo, shown, keywords)) return;
        // A line starting with a space is kept as it stands. Ending the paragraph before and after
        // it keeps it from being joined to its neighbours, and its full width must fit because it
        // is not wrapped.
        if (line[0] == ' ') {
            if (shown.size() > lineWidth_) Error(file_, lineNo, WidthMessage("line", shown.size()));
            ParagraphEnd();
            ParagraphAppend(shown, keywords, lineNo, true);
            ParagraphEnd();
        } else {
            size_t word = 0;
            // Runs one step past the end so that the last word is measured too. In flowing text
            // only a word can be too wide, as lines break at spaces.
            for (size_t i = 0; i <= shown.size(); ++i) {
                if (i < shown.size() && shown[i] != ' ') {
                    ++word;
                    continue;
                }
                if (word > lineWidth_) {
                    Error(file_, lineNo, WidthMessage("word", word));
                    break;
                }
                word = 0;
            }
            ParagraphAppend(shown, keywords, lineNo, false);
        }
    }

    std::string WidthMessage(const char* what, size_t width) const {
        return std::string(what) + " " + std::to_string(width) +
               " columns wide, wider than the help window's " + std::to_string(lineWidth_);
    }

    // Fills shown with the text without markup and keywords with the references in it. "See
    // {Sorting:12}." gives "See Sorting." and a keyword at offset 4, length 7, context 12. On an
    // error it returns false and the caller drops the whole line.
    bool InlineParse(const std::string& line, int lineNo, std::string& shown,
                     std::vector<LineKeyword>& keywords) {
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            // A backslash counts as an escape only before a brace or another backslash; elsewhere
            // it is shown as it is.
            if (c == '\\' && i + 1 < line.size() &&
                (line[i + 1] == '{' || line[i + 1] == '}' || line[i + 1] == '\\')) {
                shown.push_back(line[i + 1]);
                i += 2;
            } else if (c == '}') {
                Error(file_, lineNo, "column " + std::to_string(i + 1) + ": unmatched }");
                return false;
            } else if (c == '{') {
                size_t open = i++;
                std::string inner;
                bool closed = false;
                while (i < line.size()) {
                    if (line[i] == '\\' && i + 1 < line.size() &&
                        (line[i + 1] == '{' || line[i + 1] == '}' || line[i + 1] == '\\')) {
                        inner.push_back(line[i + 1]);
                        i += 2;
                    } else if (line[i] == '{') {
                        Error(file_, lineNo,
                              "column " + std::to_string(i + 1) + ": { inside a cross-reference");
                        return false;
                    } else if (line[i] == '}') {
                        closed = true;
                        ++i;
                        break;
                    } else {
                        inner.push_back(line[i++]);
                    }
                }
                std::string where = "column " + std::to_string(open + 1) + ": ";
                if (!closed) {
                    Error(file_, lineNo, where + "cross-reference not closed on its line");
                    return false;
                }
                // The last colon separates the context, so the text may hold colons itself:
                // "{Note: keys:7}" shows "Note: keys" and leads to context 7.
                size_t colon = inner.rfind(':');
                if (colon == std::string::npos) {
                    Error(file_, lineNo,
                          where + "cross-reference {" + inner +
                              "} names no context (write {Text:N})");
                    return false;
                }
                std::string text = inner.substr(0, colon);
                std::optional<uint16_t> context = ContextParse(inner.substr(colon + 1));
                if (!context) {
                    Error(file_, lineNo, where + "cross-reference context must be 0 to 65535");
                    return false;
                }
                if (text.empty()) {
                    Error(file_, lineNo, where + "cross-reference without text");
                    return false;
                }
                // Recorded before the text is added, while shown.size() is still the position
                // where it will begin.
                keywords.push_back({shown.size(), text.size(), *context});
                shown += text;
            } else {
                shown.push_back(c);
                ++i;
            }
        }
        return true;
    }

    void ParagraphAppend(const std::string& text, const std::vector<LineKeyword>& keywords,
                         int lineNo, bool verbatim) {
        // verbatim matters only for the line that opens a paragraph; later lines join the open
        // one.
        if (!inParagraph_) {
            if (!ParagraphRoom(lineNo)) return;
            topic_.paragraphs.push_back({verbatim, ""});
            inParagraph_ = true;
        }
        std::string& para = topic_.paragraphs.back().text;
        if (!para.empty()) para.push_back(' ');
        // Taken after the joining space, so it is where this line starts. Added to "Press F1",
        // which has 8 characters, the line starts at 9, and a keyword at offset 4 lands at 13.
        size_t base = para.size();
        para += text;
        // Keyword positions are stored in 16 bits. Returning here, before any is added, keeps the
        // casts below from cutting a value.
        if (para.size() > 0xFFFF) {
            Error(file_, lineNo, "paragraph longer than 65535 characters");
            return;
        }
        for (const LineKeyword& k : keywords) {
            if (topic_.keywords.size() == 0xFFFF) {
                if (!tooLong_) Error(file_, lineNo, "topic holds more than 65535 cross-references");
                tooLong_ = true;
                return;
            }
            topic_.keywords.push_back({static_cast<uint16_t>(topic_.paragraphs.size() - 1),
                                       static_cast<uint16_t>(base + k.offset),
                                       static_cast<uint16_t>(k.length), k.context});
            // Recorded with the current file and line, because by the time Finish reports it the
            // compiler has moved on.
            references_.push_back({k.context, file_, lineNo});
        }
    }

    void ParagraphEnd() { inParagraph_ = false; }

    // The file counts a topic's paragraphs in 16 bits.
    bool ParagraphRoom(int lineNo) {
        // tooLong_ is shared with the limit on cross-references, so a topic reports only the first
        // of the two it exceeds.
        if (topic_.paragraphs.size() < 0xFFFF) return true;
        if (!tooLong_) Error(file_, lineNo, "topic holds more than 65535 paragraphs");
        tooLong_ = true;
        return false;
    }

    // Gets the text after ".topic": " 10, 11 Sorting" gives the contexts 10 and 11 and the title
    // "Sorting". Each early return leaves no topic open and sets skipping_, so the body below a
    // faulty header is passed over.
    void TopicStart(const std::string& rest, int lineNo) {
        size_t i = 0;
        while (i < rest.size() && rest[i] == ' ') ++i;
        std::vector<uint16_t> list;
        for (;;) {
            size_t from = i;
            while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
            // With no digit at this place the string is empty and is refused, which covers a bare
            // ".topic" and a comma with no number after it.
            std::optional<uint16_t> context = ContextParse(rest.substr(from, i - from));
            if (!context) {
                Error(file_, lineNo, ".topic needs context numbers from 0 to 65535");
                skipping_ = true;
                return;
            }
            list.push_back(*context);
            if (i < rest.size() && rest[i] == ',') {
                ++i;
                while (i < rest.size() && rest[i] == ' ') ++i;
                continue;
            }
            break;
        }
        if (i < rest.size() && rest[i] != ' ') {
            Error(file_, lineNo, ".topic: a space must separate the contexts from the title");
            skipping_ = true;
            return;
        }
        while (i < rest.size() && rest[i] == ' ') ++i;
        std::string title = rest.substr(i);
        if (title.size() > 255) {
            Error(file_, lineNo, "topic title longer than 255 characters");
            // Cut so that compilation can go on with a title of the allowed length; the error is
            // already recorded.
            title.resize(255);
        } else if (title.size() > lineWidth_) {
            Error(file_, lineNo, WidthMessage("title", title.size()));
        }
        for (uint16_t c : list) {
            // emplace leaves an existing entry alone, so a duplicate is reported with the place of
            // the first topic. A number repeated within one list is caught as well.
            auto [it, fresh] = contexts_.emplace(c, std::make_pair(file_, lineNo));
            if (!fresh)
                Error(file_, lineNo,
                      "context " + std::to_string(c) + " already has a topic at " +
                          it->second.first + ":" + std::to_string(it->second.second));
        }
        entry_ = ui::HelpEntry{list, {}};
        topic_ = ui::HelpTopic{title, {}, {}};
        open_ = true;
        tooLong_ = false;
        skipping_ = false;
    }

    // Does nothing to the result when no topic is open, so it can be called at every header and at
    // the end of each file.
    void TopicEnd() {
        ParagraphEnd();
        if (!open_) return;
        // Drops the empty paragraph left by blank lines before the next header. Those between
        // texts stay.
        while (!topic_.paragraphs.empty() && !topic_.paragraphs.back().verbatim &&
               topic_.paragraphs.back().text.empty())
            topic_.paragraphs.pop_back();
        entry_.topic = std::move(topic_);
        result.entries.push_back(std::move(entry_));
        // Moving leaves the old contents unspecified, so both are set to empty values before their
        // next use.
        topic_ = {};
        entry_ = {};
        open_ = false;
    }

    size_t lineWidth_;
    std::string file_;
    bool open_ = false;
    bool skipping_ = false;
    // True while further flowing lines are to be joined to the last paragraph.
    bool inParagraph_ = false;
    bool tooLong_ = false;  // the topic's count error is reported once
    ui::HelpEntry entry_;
    ui::HelpTopic topic_;
    // Each context with the file and line of the topic that first claimed it.
    std::map<uint16_t, std::pair<std::string, int>> contexts_;
    std::vector<Reference> references_;
};

}  // namespace

size_t HelpLineWidth() {
    // The help window's frame takes a column on either side.
    return static_cast<size_t>(ui::HelpWindow::DefaultBounds().Grown(-1, -1).Width());
}

// Entries come out in the order of the files and of the topics within them. lineWidth is used only
// for checking; no text is wrapped here.
CompileResult HelpSourceCompile(const std::vector<SourceFile>& files, size_t lineWidth) {
    Compiler compiler(lineWidth);
    for (const SourceFile& f : files) compiler.FileCompile(f);
    compiler.Finish();
    // The explicit move is needed because result is a member of a local object; a plain return
    // would copy it.
    return std::move(compiler.result);
}

}  // namespace helpc
