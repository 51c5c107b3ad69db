// The help file: topics addressed by help context numbers, each a title and
// paragraphs of code page 437 text with cross-reference keywords that lead to
// other contexts. The help compiler writes it; the help window reads it.
//
// Layout, every integer little-endian, offsets from the start of the file:
//
//   header, 24 bytes
//     0   4  signature "CDZH"
//     4   2  format version, 1
//     6   2  reserved, 0
//     8   4  C, number of context entries
//    12   4  T, number of topics
//    16   4  offset of the context table
//    20   4  offset of the topic table
//   context table, C entries of 8 bytes, in strictly ascending context order
//     0   2  help context number
//     2   2  reserved, 0
//     4   4  topic index, below T
//   topic table, T entries of 8 bytes
//     0   4  offset of the topic record
//     4   4  length of the topic record
//   topic record
//     1 byte title length, the title
//     2 bytes P, then P paragraphs: 1 byte kind (0 wrapped, 1 verbatim),
//       2 bytes text length, the text
//     2 bytes K, then K keywords of 8 bytes, in reading order: paragraph
//       index, offset of the keyword in the paragraph's text, its length
//       (at least 1, within the text), the target help context
//
// A wrapped paragraph is one text that the window word-wraps to its width;
// an empty wrapped paragraph is an empty line. A verbatim paragraph is one
// line shown as it stands. Every keyword target has a context entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/stream.h"

namespace ui {

struct HelpParagraph {
    bool verbatim = false;
    std::string text;  // code page 437
    bool operator==(const HelpParagraph&) const = default;
};

struct HelpKeyword {
    uint16_t paragraph = 0;
    uint16_t offset = 0;
    uint16_t length = 0;
    uint16_t context = 0;
    bool operator==(const HelpKeyword&) const = default;
};

struct HelpTopic {
    std::string title;
    std::vector<HelpParagraph> paragraphs;
    std::vector<HelpKeyword> keywords;
    bool operator==(const HelpTopic&) const = default;
};

// One topic of a help file with the contexts that show it.
struct HelpEntry {
    std::vector<uint16_t> contexts;
    HelpTopic topic;
};

inline constexpr char HelpSignature[4] = {'C', 'D', 'Z', 'H'};
inline constexpr uint16_t HelpFormatVersion = 1;
inline constexpr size_t HelpHeaderSize = 24;

// The bytes of a help file holding `entries`. Every context must appear once
// and every keyword target must be one of the contexts; texts must fit their
// length fields. Breaking these is a programming error (std::invalid_argument).
std::string HelpFileImage(const std::vector<HelpEntry>& entries);

// Where to open a help file: `name` in the first of `directories` that holds
// it (letter case ignored), else in the first directory ("." when none given).
std::string HelpFileLocate(const std::string& name, const std::vector<std::string>& directories);

// The topic shown for a context that has none.
HelpTopic HelpNoTopic();

// A help file opened through a stream. The header and tables are read and
// checked at once; a missing file or damaged contents leave the error state
// set in status(). Topics are read when asked for.
class HelpFile {
  public:
    explicit HelpFile(std::unique_ptr<FileStream> stream);

    bool ok() const { return status_ == StreamStatus::ok; }
    StreamStatus status() const { return status_; }

    // Whether a topic exists for the context.
    bool TopicExists(uint16_t context) const;
    // The topic of a context, or the "no help" topic when it has none or its
    // record is damaged (which also sets the error state).
    HelpTopic TopicGet(uint16_t context);
    // Every context number with a topic, ascending.
    std::vector<uint16_t> Contexts() const;

  private:
    struct TopicPlace {
        uint32_t offset;
        uint32_t length;
    };
    bool TopicRead(const TopicPlace& place, HelpTopic& topic);

    std::unique_ptr<FileStream> stream_;
    StreamStatus status_ = StreamStatus::ok;
    std::vector<std::pair<uint16_t, uint32_t>> contexts_;  // context, topic index
    std::vector<TopicPlace> topics_;
};

}  // namespace ui
