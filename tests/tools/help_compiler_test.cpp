/*
 * Compiles help sources held in strings with HelpSourceCompile and checks the topics, paragraphs,
 * cross-references and errors that result. Several tests pass the entries on to ui::HelpFileImage,
 * to show that what the compiler lets through also fits the help file's format. The last two run
 * the help_compiler program itself in a temporary folder and look at the file and the messages it
 * leaves. A source is judged by ok() first, and errors[0] is read only where there is an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "tools/help_compiler/help_source.h"
#include "ui/help_file.h"

namespace helpc {
namespace {

namespace fs = std::filesystem;
using ui::HelpKeyword;
using ui::HelpParagraph;

CompileResult CompileOne(const std::string& text, const std::string& name = "a.txt") {
    return HelpSourceCompile({{name, text}});
}

// Lines that begin in the first column are joined with a space until a blank or an indented line
// ends the paragraph. An indented line becomes a paragraph of its own, marked true, and loses only
// its trailing blanks. The two blank lines in the middle give one empty paragraph, while those at
// the end of a topic give none.
TEST(HelpCompilerTest, ParagraphsAreJoinedVerbatimLinesKept) {
    CompileResult r = CompileOne(
        "; the song entry window\n"
        ".topic 23,  7 Song Entry\n"
        "Type the name of a song\n"
        "and press Enter.\r\n"
        "\n"
        "\n"
        "Keys:\n"
        "  F2    Song Entry\n"
        "  F10   Exit \n"
        "\n"
        ".topic 8\n"
        "Short.\n"
        "\n");
    // The message after << is evaluated only when the assertion fails, so errors[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(r.ok()) << r.errors[0].Text();
    ASSERT_EQ(r.entries.size(), 2u);
    // The contexts keep the order in which the source lists them; they are not sorted.
    EXPECT_EQ(r.entries[0].contexts, (std::vector<uint16_t>{23, 7}));
    EXPECT_EQ(r.entries[0].topic.title, "Song Entry");
    EXPECT_EQ(r.entries[0].topic.paragraphs,
              (std::vector<HelpParagraph>{{false, "Type the name of a song and press Enter."},
                                          {false, ""},
                                          {false, "Keys:"},
                                          {true, "  F2    Song Entry"},
                                          {true, "  F10   Exit"}}));
    EXPECT_EQ(r.entries[1].contexts, (std::vector<uint16_t>{8}));
    EXPECT_EQ(r.entries[1].topic.title, "");
    EXPECT_EQ(r.entries[1].topic.paragraphs, (std::vector<HelpParagraph>{{false, "Short."}}));
}

TEST(HelpCompilerTest, KeywordsEscapesAndCodePage) {
    CompileResult r = CompileOne(
        ".topic 1 Index\n"
        "See {Find Song:2} or\n"
        "{Album: Entry:3}, \\{not a link\\} \\\\ caf\xC3\xA9.\n"
        "  {Keys:2} \\ alone\n"
        ".topic 2\nx\n.topic 3\ny\n");
    ASSERT_TRUE(r.ok()) << r.errors[0].Text();
    const ui::HelpTopic& t = r.entries[0].topic;
    ASSERT_EQ(t.paragraphs.size(), 2u);
    EXPECT_EQ(t.paragraphs[0].text, "See Find Song or Album: Entry, {not a link} \\ caf\x82.");
    EXPECT_EQ(t.paragraphs[1].text, "  Keys \\ alone");
    // Each keyword holds paragraph, column, length and context, counted in the text as shown,
    // without braces or escapes. "See Find Song or " is 17 characters, so the second begins at 17
    // and is 12 long. Its text has a colon too: the last colon is the one that separates the
    // context.
    EXPECT_EQ(t.keywords, (std::vector<HelpKeyword>{{0, 4, 9, 2}, {0, 17, 12, 3}, {1, 2, 4, 2}}));
}

TEST(HelpCompilerTest, ErrorsNameFileAndLine) {
    struct Case {
        const char* source;
        int line;
        const char* fragment;
    } cases[] = {
        {".topic 1\n{Song Entry}\n", 2, "names no context"},
        {".topic 1\nSee {Song:99}.\n", 2, "no topic"},
        {".topic 1\nok\n.topic 2, 1\n", 3, "already has a topic at a.txt:1"},
        {".topic 1\nNa\xE2\x82\xACme\n", 2, "code page 437"},
        {".topic 1\n{Song:1\n", 2, "not closed"},
        {".topic 1\nstray }\n", 2, "unmatched }"},
        {"\nText first\n.topic 1\n", 2, "outside a topic"},
        {".topic 70000\n", 1, "0 to 65535"},
        {".topic Title\n", 1, "0 to 65535"},
        {".topic 1\n{:1}\n", 2, "without text"},
        {".topic 1\n{A:1x}\n", 2, "0 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileResult r = CompileOne(c.source);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.errors[0].file, "a.txt");
        EXPECT_EQ(r.errors[0].line, c.line);
        EXPECT_NE(r.errors[0].Text().find(c.fragment), std::string::npos) << r.errors[0].Text();
    }
}

TEST(HelpCompilerTest, CountsBeyondTheFilesFieldsAreErrors) {
    // The file counts a topic's paragraphs and cross-references in 16 bits.
    struct Case {
        std::string line;  // repeated 65536 times in one topic
        const char* fragment;
    } cases[] = {{" verbatim\n", "more than 65535 paragraphs"},
                 {"a\n\n", "more than 65535 paragraphs"},
                 {"{x:1}", "more than 65535 cross-references"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        std::string text = ".topic 1\n";
        // 65536 repeats are one more than 16 bits can count. The references name context 1, the
        // topic they stand in, so none of them is an error for lack of a target.
        for (int i = 0; i < 0x10000; ++i) {
            text += c.line;
            // A break after every 1000 references gives 65 breaks, far below the paragraph limit,
            // so the number of references is the only count exceeded.
            if (c.line[0] == '{' && i % 1000 == 999) text += "\n\n";  // short paragraphs
        }
        // Without a width limit: the long lines of this test are not its point.
        CompileResult r = HelpSourceCompile({{"a.txt", text}}, std::numeric_limits<size_t>::max());
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].Text().find(c.fragment), std::string::npos) << r.errors[0].Text();
        // Even after the error, the entries left in the result must fit the file's fields.
        EXPECT_NO_THROW(ui::HelpFileImage(r.entries));
    }
}

// Nothing is cut in the help window at its default size (48 columns inside
// the frame): a wider title, verbatim line or word is an error naming its
// line; what is shown counts, not the markup of a cross-reference.
TEST(HelpCompilerTest, WhatTheHelpWindowWouldCutIsAnError) {
    EXPECT_EQ(HelpLineWidth(), 48u);
    const std::string w48(48, 'w'), w49(49, 'w');
    // A verbatim line's leading blank counts, so 47 letters just fit and 48 do not. Ordinary text
    // wraps, so there only a single word can be too wide, and the error names the line that word
    // is on rather than the one its paragraph begins on.
    struct Case {
        std::string source;
        int line;  // 0: accepted
        const char* fragment;
    } cases[] = {
        {".topic 1 " + w48 + "\nx\n", 0, ""},
        {".topic 1 " + w49 + "\nx\n", 1, "title 49 columns wide"},
        {".topic 1\nx\n " + std::string(47, 'v') + "\n", 0, ""},
        {".topic 1\nx\n " + std::string(48, 'v') + "\n", 3, "line 49 columns wide"},
        {".topic 1\nx\n {" + std::string(47, 'k') + ":1}\n", 0, ""},
        {".topic 1\nWords " + w48 + " and more words to wrap\n", 0, ""},
        {".topic 1\nok\nWords " + w49 + " too\n", 3, "word 49 columns wide"},
        {".topic 1\n{" + w49 + ":1}\n", 2, "word 49 columns wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileResult r = CompileOne(c.source);
        if (c.line == 0) {
            EXPECT_TRUE(r.ok()) << r.errors[0].Text();
            continue;
        }
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].line, c.line);
        EXPECT_NE(r.errors[0].Text().find(c.fragment), std::string::npos) << r.errors[0].Text();
    }
}

TEST(HelpCompilerTest, ContextsAndReferencesAreCheckedAcrossFiles) {
    // The first file refers to a topic that only the second defines, so references can be resolved
    // only after all the sources are read.
    CompileResult good = HelpSourceCompile(
        {{"a.txt", ".topic 1\nGo to {B:2}.\n"}, {"b.txt", ".topic 2\nBack to {A:1}.\n"}});
    EXPECT_TRUE(good.ok());
    // The later definition is the one reported, with the place of the earlier one in the message.
    // No sources at all is not an error and gives no entries.
    CompileResult twice =
        HelpSourceCompile({{"a.txt", ".topic 1\nA\n"}, {"b.txt", "\n.topic 4,1\nB\n"}});
    ASSERT_EQ(twice.errors.size(), 1u);
    EXPECT_EQ(twice.errors[0].Text(), "b.txt:2: context 1 already has a topic at a.txt:1");
    CompileResult none = HelpSourceCompile({});
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(none.entries.empty());
}

TEST(HelpCompilerTest, AnySourceGivesErrorsOrAConsistentFile) {
    // Random lines built from the pieces of the source language.
    const char* pieces[] = {".topic ",      "1",   "2",    ",", " ",  "{",    "}",     ":",
                            "\\",           "\\{", "Song", ";", "\n", "\n\n", "70000", "\xC3\xA9",
                            "\xE2\x82\xAC", "\t"};
    // The fixed seed repeats the same 300 sources on every run. The unsigned product wraps by
    // design, and the low 8 bits are dropped because in such a generator they repeat after short
    // periods.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int compiled = 0;
    for (int round = 0; round < 300; ++round) {
        // Opening with a topic keeps the random text from failing at once as text outside a topic,
        // and gives references to context 1 a target.
        std::string text = ".topic 1\n";
        // From 5 to 44 pieces.
        const int count = 5 + next() % 40;
        for (int i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        CompileResult r = CompileOne(text);
        if (!r.ok()) {
            for (const CompileError& e : r.errors) EXPECT_GE(e.line, 1);
            continue;
        }
        ++compiled;
        // A clean compile always makes a file that the reader takes whole.
        EXPECT_NO_THROW(ui::HelpFileImage(r.entries));
    }
    // If every round were refused, the image check above would not have run once and the test
    // would prove nothing.
    EXPECT_GT(compiled, 0);
}

// Runs the built program as a separate process, in a folder that is made anew for each test and
// removed after it.
class HelpCompilerProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The compiler is built beside this test unless CADENZO_BIN_DIR says otherwise.
        const char* bin = std::getenv("CADENZO_BIN_DIR");
        std::error_code ec;
        // /proc/self/exe links to the running test program, whose folder is searched. With the
        // error code passed, a link that cannot be read gives an empty path instead of an
        // exception, and the check below then reports the failure.
        compiler_ = (bin ? fs::path(bin) : fs::read_symlink("/proc/self/exe", ec).parent_path()) /
                    "help_compiler";
        ASSERT_TRUE(fs::exists(compiler_)) << compiler_;
        // The process id keeps test programs that run at the same time out of each other's folder;
        // one left behind under the same id is cleared first.
        dir_ = fs::temp_directory_path() / ("cadenzo_helpc_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The command goes through the shell, so the paths must hold no blanks or shell characters.
    // The result is the status from std::system, which the tests compare only with 0. Each run
    // overwrites err, so it holds the messages of the latest one.
    int Run(const std::string& args) {
        std::string cmd = compiler_.string() + " " + args + " 2>" + (dir_ / "err").string();
        return std::system(cmd.c_str());
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program is started.
    void Put(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path compiler_;
    fs::path dir_;
};

TEST_F(HelpCompilerProgramTest, CompilesSourcesIntoAReadableHelpFile) {
    Put("main.txt", ".topic 0,22 File Information\nCounts of {songs:23}.\n");
    Put("songs.txt", ".topic 23 Song Entry\nEnter a song.\n");
    std::string out = (dir_ / "CDZHELP.HLP").string();
    ASSERT_EQ(
        Run("-o " + out + " " + (dir_ / "main.txt").string() + " " + (dir_ / "songs.txt").string()),
        0)
        << Read("err");
    ui::HelpFile help(std::make_unique<ui::FileStream>(out, ui::FileStream::Mode::read));
    ASSERT_TRUE(help.ok());
    // The first topic answers to both 0 and 22, so asking for 22 below gives File Information.
    // "Counts of " is 10 characters, which puts the keyword at column 10.
    EXPECT_EQ(help.Contexts(), (std::vector<uint16_t>{0, 22, 23}));
    ui::HelpTopic t = help.TopicGet(22);
    EXPECT_EQ(t.title, "File Information");
    EXPECT_EQ(t.keywords, (std::vector<HelpKeyword>{{0, 10, 5, 23}}));
}

TEST_F(HelpCompilerProgramTest, AnErrorLeavesTheOldFileAndNamesTheLine) {
    std::string out = (dir_ / "CDZHELP.HLP").string();
    Put("CDZHELP.HLP", "old");
    Put("bad.txt", ".topic 1\nok\n\nsee {nothing:5}\n");
    EXPECT_NE(Run("-o " + out + " " + (dir_ / "bad.txt").string()), 0);
    EXPECT_EQ(Read("CDZHELP.HLP"), "old");
    EXPECT_NE(Read("err").find("bad.txt:4: reference to context 5"), std::string::npos)
        << Read("err");
    // The output path with .new added must not be left behind after a failed run.
    EXPECT_FALSE(fs::exists(out + ".new"));
}

}  // namespace
}  // namespace helpc
