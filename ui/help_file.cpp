/*
 * Turns help topics into the bytes of a help file and reads them back. HelpFileImage checks the
 * entries, then writes header, context table, topic table and records. The HelpFile constructor
 * loads and checks both tables; TopicGet later finds a context by binary search, follows its index
 * to a place in the file and has TopicRead parse the record there, so the stream is kept for the
 * object's life. Writer and reader hold records to the same limits, and a change of format must be
 * made in both.
 */
#include "ui/help_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/files/path_case.h"

namespace ui {

namespace {

void PutU16(std::string& out, size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}

void AppendU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The casts to uint8_t keep a byte of 0x80 or more from being sign-extended where char is signed,
// which would spoil the upper bits. The caller has to make sure both bytes exist.
uint16_t GetU16(const std::string& in, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) |
                                 (static_cast<uint8_t>(in[at + 1]) << 8));
}

uint32_t GetU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

// Sizes are checked before they are narrowed to their length fields. A topic with nothing in it
// takes 1 + 2 + 2 = 5 bytes, the least length the reader accepts.
std::string TopicRecord(const HelpTopic& topic) {
    if (topic.title.size() > 255) throw std::invalid_argument("help title longer than 255");
    if (topic.paragraphs.size() > 0xFFFF || topic.keywords.size() > 0xFFFF)
        throw std::invalid_argument("too many help paragraphs or keywords");
    std::string out;
    AppendU8(out, static_cast<uint8_t>(topic.title.size()));
    out += topic.title;
    AppendU16(out, static_cast<uint16_t>(topic.paragraphs.size()));
    for (const HelpParagraph& p : topic.paragraphs) {
        if (p.text.size() > 0xFFFF) throw std::invalid_argument("help paragraph too long");
        AppendU8(out, p.verbatim ? 1 : 0);
        AppendU16(out, static_cast<uint16_t>(p.text.size()));
        out += p.text;
    }
    AppendU16(out, static_cast<uint16_t>(topic.keywords.size()));
    for (const HelpKeyword& k : topic.keywords) {
        // A keyword may touch the end of the text but not pass it: in a text of 10 bytes, offset 8
        // with length 2 is accepted, with length 3 refused.
        if (k.paragraph >= topic.paragraphs.size() || k.length == 0 ||
            size_t(k.offset) + k.length > topic.paragraphs[k.paragraph].text.size())
            throw std::invalid_argument("help keyword outside its paragraph");
        AppendU16(out, k.paragraph);
        AppendU16(out, k.offset);
        AppendU16(out, k.length);
        AppendU16(out, k.context);
    }
    return out;
}

}  // namespace

std::string HelpFileImage(const std::vector<HelpEntry>& entries) {
    // The map sorts the contexts, which the reader's binary search relies on, and a failed
    // insertion reveals a duplicate. Several contexts may carry the same topic index.
    std::map<uint16_t, uint32_t> contexts;
    for (size_t i = 0; i < entries.size(); ++i) {
        for (uint16_t c : entries[i].contexts) {
            if (!contexts.emplace(c, static_cast<uint32_t>(i)).second)
                throw std::invalid_argument("help context given twice");
        }
    }
    // This needs a second pass, since a keyword may point to a context of a later entry.
    for (const HelpEntry& e : entries) {
        for (const HelpKeyword& k : e.topic.keywords) {
            if (!contexts.count(k.context))
                throw std::invalid_argument("help keyword target missing");
        }
    }
    std::string out(HelpHeaderSize, '\0');
    std::memcpy(out.data(), HelpSignature, 4);
    PutU16(out, 4, HelpFormatVersion);
    PutU32(out, 8, static_cast<uint32_t>(contexts.size()));
    PutU32(out, 12, static_cast<uint32_t>(entries.size()));
    uint32_t contextTable = HelpHeaderSize;
    // With 3 contexts and 2 topics the context table starts at 24, the topic table at 24 + 3 * 8 =
    // 48 and the first record at 48 + 2 * 8 = 64.
    uint32_t topicTable = contextTable + static_cast<uint32_t>(contexts.size()) * 8;
    PutU32(out, 16, contextTable);
    PutU32(out, 20, topicTable);
    for (auto [context, index] : contexts) {
        size_t at = out.size();
        out.resize(at + 8, '\0');
        PutU16(out, at, context);
        PutU32(out, at + 4, index);
    }
    size_t tableAt = out.size();
    // Room for the table is made first, because a record's offset is known only when it is about
    // to be appended: it is the size of the image so far.
    out.resize(tableAt + entries.size() * 8, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string record = TopicRecord(entries[i].topic);
        PutU32(out, tableAt + i * 8, static_cast<uint32_t>(out.size()));
        PutU32(out, tableAt + i * 8 + 4, static_cast<uint32_t>(record.size()));
        out += record;
    }
    return out;
}

std::string HelpFileLocate(const std::string& name, const std::vector<std::string>& directories) {
    for (const std::string& dir : directories) {
        if (dir.empty()) continue;
        const std::string path = platform::PathCaseFind(dir + "/" + name, false);
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
    }
    // No directory holds the file, so this path may name nothing; the failure shows when the
    // caller opens it.
    return (directories.empty() || directories[0].empty() ? std::string(".") : directories[0]) +
           "/" + name;
}

HelpTopic HelpNoTopic() {
    HelpTopic topic;
    topic.paragraphs.push_back({false, "No help is available in this context."});
    return topic;
}

// Every failure leaves both tables empty, so lookups then find no context and give the "no help"
// topic. Damage is also marked on the stream, while a stream's own error is taken over as it is.
HelpFile::HelpFile(std::unique_ptr<FileStream> stream) : stream_(std::move(stream)) {
    if (!stream_ || !stream_->ok()) {
        status_ = stream_ ? stream_->status() : StreamStatus::openError;
        return;
    }
    auto damaged = [this] {
        stream_->StatusSet(StreamStatus::formatError);
        status_ = StreamStatus::formatError;
        contexts_.clear();
        topics_.clear();
    };
    uint64_t size = stream_->Size();
    if (size < HelpHeaderSize || size > 0xFFFFFFFFu) {
        damaged();
        return;
    }
    stream_->Seek(0);
    std::string header = stream_->ReadBytes(HelpHeaderSize);
    if (!stream_->ok()) {
        status_ = stream_->status();
        return;
    }
    if (std::memcmp(header.data(), HelpSignature, 4) != 0 ||
        GetU16(header, 4) != HelpFormatVersion) {
        damaged();
        return;
    }
    uint64_t contextCount = GetU32(header, 8);
    uint64_t topicCount = GetU32(header, 12);
    uint64_t contextTable = GetU32(header, 16);
    uint64_t topicTable = GetU32(header, 20);
    // The sums are made in 64 bits: an offset of 0xFFFFFFF0 with two entries would wrap to 0 in 32
    // bits and pass. There are 65536 distinct 16-bit contexts.
    if (contextCount > 65536 || topicCount > 65536 || contextTable + contextCount * 8 > size ||
        topicTable + topicCount * 8 > size) {
        damaged();
        return;
    }
    stream_->Seek(contextTable);
    std::string table = stream_->ReadBytes(contextCount * 8);
    for (size_t i = 0; i < contextCount; ++i) {
        uint16_t context = GetU16(table, i * 8);
        uint32_t index = GetU32(table, i * 8 + 4);
        // Strict ascent rules out duplicates and makes the binary search valid; the index check
        // lets TopicGet use topics_ without testing again.
        if (index >= topicCount || (!contexts_.empty() && context <= contexts_.back().first)) {
            damaged();
            return;
        }
        contexts_.emplace_back(context, index);
    }
    stream_->Seek(topicTable);
    table = stream_->ReadBytes(topicCount * 8);
    for (size_t i = 0; i < topicCount; ++i) {
        TopicPlace place{GetU32(table, i * 8), GetU32(table, i * 8 + 4)};
        if (uint64_t(place.offset) + place.length > size || place.length < 5) {
            damaged();
            return;
        }
        topics_.push_back(place);
    }
    if (!stream_->ok()) {
        status_ = stream_->status();
        contexts_.clear();
        topics_.clear();
    }
}

bool HelpFile::TopicExists(uint16_t context) const {
    auto it = std::lower_bound(contexts_.begin(), contexts_.end(), std::make_pair(context, 0u),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    return it != contexts_.end() && it->first == context;
}

std::vector<uint16_t> HelpFile::Contexts() const {
    std::vector<uint16_t> out;
    for (const auto& c : contexts_) out.push_back(c.first);
    return out;
}

HelpTopic HelpFile::TopicGet(uint16_t context) {
    auto it = std::lower_bound(contexts_.begin(), contexts_.end(), std::make_pair(context, 0u),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    if (it == contexts_.end() || it->first != context) return HelpNoTopic();
    HelpTopic topic;
    if (!TopicRead(topics_[it->second], topic)) {
        // A stream that is still ok delivered the bytes, but they made no valid record; otherwise
        // its own error is reported.
        status_ = stream_->ok() ? StreamStatus::formatError : stream_->status();
        if (stream_->ok()) stream_->StatusSet(StreamStatus::formatError);
        return HelpNoTopic();
    }
    return topic;
}

// On false the topic may be partly filled, so the caller must drop it, as TopicGet does. The
// position `at` moves through the record, and need() is asked before each read.
bool HelpFile::TopicRead(const TopicPlace& place, HelpTopic& topic) {
    if (!stream_->ok()) return false;
    stream_->Seek(place.offset);
    std::string rec = stream_->ReadBytes(place.length);
    if (!stream_->ok()) return false;
    size_t at = 0;
    auto need = [&](size_t n) { return at + n <= rec.size(); };
    if (!need(1)) return false;
    size_t titleLength = static_cast<uint8_t>(rec[at++]);
    if (!need(titleLength + 2)) return false;
    topic.title = rec.substr(at, titleLength);
    at += titleLength;
    uint16_t paragraphs = GetU16(rec, at);
    at += 2;
    for (uint16_t i = 0; i < paragraphs; ++i) {
        if (!need(3)) return false;
        uint8_t kind = static_cast<uint8_t>(rec[at]);
        uint16_t length = GetU16(rec, at + 1);
        at += 3;
        if (kind > 1 || !need(length)) return false;
        topic.paragraphs.push_back({kind == 1, rec.substr(at, length)});
        at += length;
    }
    if (!need(2)) return false;
    uint16_t keywords = GetU16(rec, at);
    at += 2;
    for (uint16_t i = 0; i < keywords; ++i) {
        if (!need(8)) return false;
        HelpKeyword k{GetU16(rec, at), GetU16(rec, at + 2), GetU16(rec, at + 4),
                      GetU16(rec, at + 6)};
        at += 8;
        if (k.paragraph >= topic.paragraphs.size() || k.length == 0 ||
            size_t(k.offset) + k.length > topic.paragraphs[k.paragraph].text.size())
            return false;
        topic.keywords.push_back(k);
    }
    // Bytes left over count as damage. A title of 2 bytes, one paragraph of 2 and no keywords take
    // 1 + 2 + 2 + 3 + 2 + 2 = 12 bytes, so a length of 13 is refused.
    return at == rec.size();
}

}  // namespace ui
