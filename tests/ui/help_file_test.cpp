/*
 * Checks the help file format from both sides: HelpFileImage turns a set of entries into bytes,
 * and HelpFile reads such bytes back through a FileStream. Several tests build an image from
 * SmallSet, patch bytes at fixed offsets, store the result with Written and compare the reader's
 * status and topics. Those offsets depend on the layout and on SmallSet's contents, so a change to
 * either has to be carried through to them.
 */
#include "ui/help_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace ui {
namespace {

namespace fs = std::filesystem;

HelpEntry Entry(std::vector<uint16_t> contexts, std::string title,
                std::vector<HelpParagraph> paragraphs, std::vector<HelpKeyword> keywords = {}) {
    return HelpEntry{std::move(contexts),
                     HelpTopic{std::move(title), std::move(paragraphs), std::move(keywords)}};
}

// A keyword holds paragraph, offset, length and target context: "Type a song, then see " is 22
// characters, so {0, 22, 9, 24} covers "Find Song" and leads to context 24. The second entry gives
// one topic two contexts, listed out of order.
std::vector<HelpEntry> SmallSet() {
    return {Entry({23}, "Song Entry",
                  {{false, "Type a song, then see Find Song."}, {false, ""}, {true, "  F2  Entry"}},
                  {{0, 22, 9, 24}}),
            Entry({24, 7}, "Find Song", {{false, "Back to Song Entry."}}, {{0, 8, 10, 23}})};
}

// The casts through uint8_t keep bytes from 0x80 up from being sign-extended where char is signed.
// The low byte comes first, and at + 1 must lie inside the string, since operator[] does not
// check.
uint16_t U16At(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t U32At(const std::string& s, size_t at) {
    return U16At(s, at) | (static_cast<uint32_t>(U16At(s, at + 2)) << 16);
}

class HelpFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run in parallel out of each other's
        // directory.
        dir_ = fs::temp_directory_path() /
               ("cadenzo_help_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed before TearDown may have left files under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<FileStream> Written(const std::string& bytes) {
        std::string path = (dir_ / "CDZHELP.HLP").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the reader opens it. A second call in the same test overwrites the first
        // file.
        std::ofstream(path, std::ios::binary) << bytes;
        return std::make_unique<FileStream>(path, FileStream::Mode::read);
    }

    fs::path dir_;
};

TEST_F(HelpFileTest, ImageHasTheDocumentedLayout) {
    std::string image = HelpFileImage(SmallSet());
    // Stops the test on a short image, because the reads below index the header unchecked.
    ASSERT_GE(image.size(), HelpHeaderSize);
    EXPECT_EQ(image.substr(0, 4), "CDZH");
    EXPECT_EQ(U16At(image, 4), 1);
    EXPECT_EQ(U32At(image, 8), 3u);   // contexts 7, 23, 24
    EXPECT_EQ(U32At(image, 12), 2u);  // topics
    uint32_t contextTable = U32At(image, 16);
    uint32_t topicTable = U32At(image, 20);
    EXPECT_EQ(contextTable, 24u);
    // The header takes 24 bytes and the three context entries 8 each, so the topic table starts at
    // 48.
    EXPECT_EQ(topicTable, 24u + 3 * 8);
    // Ascending contexts with their topic index.
    EXPECT_EQ(U16At(image, contextTable), 7);
    EXPECT_EQ(U32At(image, contextTable + 4), 1u);
    EXPECT_EQ(U16At(image, contextTable + 8), 23);
    EXPECT_EQ(U32At(image, contextTable + 12), 0u);
    EXPECT_EQ(U16At(image, contextTable + 16), 24);
    EXPECT_EQ(U32At(image, contextTable + 20), 1u);
    // The first topic record: title, paragraphs, keywords.
    uint32_t at = U32At(image, topicTable);
    uint32_t length = U32At(image, topicTable + 4);
    // Two table entries of 8 bytes, an offset and a length each, put the first record at 48 + 16 =
    // 64.
    EXPECT_EQ(at, topicTable + 16);
    EXPECT_EQ(static_cast<uint8_t>(image[at]), 10);
    EXPECT_EQ(image.substr(at + 1, 10), "Song Entry");
    // One length byte and ten title bytes come first, so the paragraph count is at 11, the first
    // paragraph's kind at 13 and its text length at 14.
    EXPECT_EQ(U16At(image, at + 11), 3);
    EXPECT_EQ(image[at + 13], 0);  // wrapped
    EXPECT_EQ(U16At(image, at + 14), 32);
    // The keyword block ends the record, so it is found from the back: a 2-byte count and one
    // keyword of four 2-byte fields make 10 bytes.
    size_t keywordsAt = at + length - 10;
    EXPECT_EQ(U16At(image, keywordsAt), 1);
    EXPECT_EQ(U16At(image, keywordsAt + 2), 0);
    EXPECT_EQ(U16At(image, keywordsAt + 4), 22);
    EXPECT_EQ(U16At(image, keywordsAt + 6), 9);
    EXPECT_EQ(U16At(image, keywordsAt + 8), 24);
    EXPECT_EQ(U32At(image, topicTable + 8), at + length);
    // The last record ends exactly at the end of the file, with no padding or trailer.
    EXPECT_EQ(image.size(), U32At(image, topicTable + 8) + U32At(image, topicTable + 12));
}

TEST_F(HelpFileTest, ReaderGivesBackEveryTopicByContext) {
    std::vector<HelpEntry> set = SmallSet();
    HelpFile help(Written(HelpFileImage(set)));
    ASSERT_TRUE(help.ok());
    EXPECT_EQ(help.Contexts(), (std::vector<uint16_t>{7, 23, 24}));
    EXPECT_EQ(help.TopicGet(23), set[0].topic);
    EXPECT_EQ(help.TopicGet(7), set[1].topic);
    EXPECT_EQ(help.TopicGet(24), set[1].topic);
    EXPECT_TRUE(help.TopicExists(24));
    EXPECT_FALSE(help.TopicExists(25));
    // Asking for an unknown context gives the fallback topic but is not an error, so the status
    // stays ok.
    EXPECT_EQ(help.TopicGet(25), HelpNoTopic());
    EXPECT_TRUE(help.ok());
}

TEST_F(HelpFileTest, AnEmptyTopicSetIsAValidFile) {
    HelpFile help(Written(HelpFileImage({})));
    EXPECT_TRUE(help.ok());
    EXPECT_TRUE(help.Contexts().empty());
    EXPECT_EQ(help.TopicGet(0), HelpNoTopic());
}

TEST_F(HelpFileTest, AMissingFileIsReportedAsAnErrorState) {
    auto stream =
        std::make_unique<FileStream>((dir_ / "CDZHELP.HLP").string(), FileStream::Mode::read);
    // The stream failed to open before HelpFile received it; the reader passes that status on
    // instead of throwing.
    HelpFile help(std::move(stream));
    EXPECT_FALSE(help.ok());
    EXPECT_EQ(help.status(), StreamStatus::openError);
    EXPECT_EQ(help.TopicGet(23), HelpNoTopic());
}

// Each case damages a fresh copy of the good image, and the status is checked before a topic is
// requested, so opening alone must find the fault.
TEST_F(HelpFileTest, DamagedFilesAreReportedAsFormatErrors) {
    const std::string good = HelpFileImage(SmallSet());
    const uint32_t topicTable = U32At(good, 20);
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"empty file", [](std::string) { return std::string(); }},
        {"short header", [](std::string s) { return s.substr(0, 20); }},
        {"wrong signature",
         [](std::string s) {
             s[0] = 'X';
             return s;
         }},
        {"wrong version",
         [](std::string s) {
             s[4] = 9;
             return s;
         }},
        {"context table beyond the end",
         [](std::string s) {
             // A count of 100 contexts would need 800 bytes after the header.
             s[8] = 100;
             return s;
         }},
        {"huge topic count",
         [](std::string s) {
             // This is the top byte of the little-endian topic count, which becomes 0x7F000002.
             s[15] = 0x7F;
             return s;
         }},
        {"contexts out of order",
         [](std::string s) {
             // The first context changes from 7 to 30 and now stands before 23.
             s[24] = 30;
             return s;
         }},
        {"topic index too large",
         [](std::string s) {
             // Only topic indexes 0 and 1 exist.
             s[28] = 5;
             return s;
         }},
        {"topic record beyond the end",
         [topicTable](std::string s) {
             // Sets the low half of the first record's length to 0x7FFF, far past the end of the
             // image.
             s[topicTable + 4] = '\xFF';
             s[topicTable + 5] = '\x7F';
             return s;
         }},
        {"file cut inside the topics", [](std::string s) { return s.substr(0, s.size() - 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelpFile help(Written(c.damage(good)));
        EXPECT_EQ(help.status(), StreamStatus::formatError);
        EXPECT_EQ(help.TopicGet(23), HelpNoTopic());
    }
}

TEST_F(HelpFileTest, ADamagedTopicRecordGivesTheNoHelpTopic) {
    std::string image = HelpFileImage(SmallSet());
    uint32_t topicTable = U32At(image, 20);
    uint32_t at = U32At(image, topicTable);
    // The tables stay intact, so opening succeeds and the fault shows only when this record is
    // read.
    image[at + 13] = 7;  // a paragraph kind that does not exist
    HelpFile help(Written(image));
    ASSERT_TRUE(help.ok());
    // Context 7 is read first, while the status is still ok; reading 23 then sets the format
    // error.
    EXPECT_EQ(help.TopicGet(7), SmallSet()[1].topic);  // the other topic still reads
    EXPECT_EQ(help.TopicGet(23), HelpNoTopic());
    EXPECT_EQ(help.status(), StreamStatus::formatError);
}

TEST_F(HelpFileTest, MutatedFilesNeverCrashTheReader) {
    const std::string good = HelpFileImage(SmallSet());
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The fixed seed repeats the same 400 rounds on every run. The shift drops the low bits,
        // which have short periods in this kind of generator.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string bad = good;
        const int changes = 1 + next() % 4;
        for (int i = 0; i < changes; ++i) bad[next() % bad.size()] = static_cast<char>(next());
        // About one round in five also cuts the file to a strictly shorter length, possibly zero.
        if (next() % 5 == 0) bad.resize(next() % bad.size());
        HelpFile help(Written(bad));
        for (uint16_t context : {7, 23, 24, 0}) {
            HelpTopic t = help.TopicGet(context);
            for (const HelpKeyword& k : t.keywords) {
                // Must come before the next check, which indexes paragraphs with this value; a
                // failed ASSERT leaves the test.
                ASSERT_LT(k.paragraph, t.paragraphs.size());
                ASSERT_LE(size_t(k.offset) + k.length, t.paragraphs[k.paragraph].text.size());
            }
        }
        EXPECT_TRUE(help.ok() || help.status() == StreamStatus::formatError);
    }
}

TEST_F(HelpFileTest, LocateTakesTheFirstDirectoryHoldingTheFile) {
    const std::string here = (dir_ / "here").string(), exe = (dir_ / "exe").string(),
                      data = (dir_ / "data").string();
    for (const std::string& d : {here, exe, data}) fs::create_directories(d);
    std::ofstream(data + "/CDZHELP.HLP") << "x";
    EXPECT_EQ(HelpFileLocate("CDZHELP.HLP", {here, exe, data}), data + "/CDZHELP.HLP");
    // The name differs in case from the one asked for: the search ignores case and returns the
    // spelling found on disk.
    std::ofstream(exe + "/cdzhelp.hlp") << "x";
    EXPECT_EQ(HelpFileLocate("CDZHELP.HLP", {here, exe, data}), exe + "/cdzhelp.hlp");
    std::ofstream(here + "/CDZHELP.HLP") << "x";
    EXPECT_EQ(HelpFileLocate("CDZHELP.HLP", {here, exe, data}), here + "/CDZHELP.HLP");
    // Nowhere: the first directory, where opening then reports the error.
    EXPECT_EQ(HelpFileLocate("NONE.HLP", {here, exe}), here + "/NONE.HLP");
}

TEST_F(HelpFileTest, ImageRefusesInconsistentSets) {
    // Context 1 is claimed by two entries.
    EXPECT_THROW(HelpFileImage({Entry({1}, "", {}), Entry({1}, "", {})}), std::invalid_argument);
    // The keyword fits its text, but its target context 2 is not in the set.
    EXPECT_THROW(HelpFileImage({Entry({1}, "", {{false, "abc"}}, {{0, 0, 3, 2}})}),
                 std::invalid_argument);
    // The target exists, but offset 2 plus length 2 runs past the three characters of "abc".
    EXPECT_THROW(HelpFileImage({Entry({1}, "", {{false, "abc"}}, {{0, 2, 2, 1}})}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace ui
