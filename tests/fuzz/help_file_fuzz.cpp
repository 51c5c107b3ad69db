// The help file reader: the input is the help file the help window opens.
//
// Expected: the reader either refuses the file (an error state, no topics)
// or gives, for every context it lists, a topic whose keywords lie inside
// their paragraphs, or the "no help" topic with the error state set; a
// context it does not list has no topic. Where the topics can be written
// again, the written file reads back as the same topics.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/support/fuzz_scratch.h"
#include "ui/help_file.h"
#include "ui/stream.h"

namespace {

std::unique_ptr<ui::HelpFile> HelpOpen(const std::string& path) {
    return std::make_unique<ui::HelpFile>(
        std::make_unique<ui::FileStream>(path, ui::FileStream::Mode::read));
}

void ExpectKeywordsInside(const ui::HelpTopic& topic, uint16_t context) {
    for (const ui::HelpKeyword& k : topic.keywords) {
        bool inside = k.paragraph < topic.paragraphs.size() && k.length > 0 &&
                      std::size_t(k.offset) + k.length <= topic.paragraphs[k.paragraph].text.size();
        fuzz::Expect(inside, "a keyword outside its paragraph in the topic of context " +
                                 std::to_string(context));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchPath("CDZHELP.HLP");
    fuzz::FileWrite(path, data, size);
    auto help = HelpOpen(path);
    const std::vector<uint16_t> contexts = help->Contexts();
    if (!help->ok()) {
        fuzz::Expect(contexts.empty(), "a refused help file still lists contexts");
        return 0;
    }
    for (std::size_t i = 1; i < contexts.size(); ++i)
        fuzz::Expect(contexts[i - 1] < contexts[i], "the contexts are not in ascending order");

    std::vector<ui::HelpEntry> entries;
    bool whole = true;
    for (uint16_t context : contexts) {
        fuzz::Expect(help->TopicExists(context), "a listed context has no topic");
        bool before = help->ok();
        ui::HelpTopic topic = help->TopicGet(context);
        if (before && help->ok()) {
            ExpectKeywordsInside(topic, context);
            entries.push_back({{context}, topic});
        } else {
            fuzz::Expect(topic == ui::HelpNoTopic(), "a damaged topic is not the no-help topic");
            whole = false;
        }
    }
    // Contexts next to the listed ones (and 0) have a topic only when listed.
    std::vector<uint16_t> probes = {0, 65535};
    for (uint16_t context : contexts) probes.push_back(uint16_t(context + 1));
    for (uint16_t probe : probes) {
        bool listed = std::binary_search(contexts.begin(), contexts.end(), probe);
        fuzz::Expect(help->TopicExists(probe) == listed, "TopicExists disagrees with Contexts");
        if (!listed)
            fuzz::Expect(help->TopicGet(probe) == ui::HelpNoTopic(),
                         "a context without a topic shows something else");
    }
    if (!whole) return 0;

    std::string image;
    try {
        image = ui::HelpFileImage(entries);
    } catch (const std::invalid_argument&) {
        return 0;  // keywords that lead nowhere cannot be written again
    }
    const std::string again = fuzz::ScratchPath("AGAIN.HLP");
    fuzz::FileWrite(again, reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    auto reread = HelpOpen(again);
    fuzz::Expect(reread->ok() && reread->Contexts() == contexts,
                 "a written help file does not read back with its contexts");
    for (const ui::HelpEntry& e : entries)
        fuzz::Expect(reread->TopicGet(e.contexts[0]) == e.topic && reread->ok(),
                     "a written topic reads back changed");
    return 0;
}
