// Reading the tags of every audio format the scan knows, and telling files
// that are no audio at all.
#include "tools/cadenzo_tool/audio_tags.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/support/audio_samples.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder, removed with its contents afterwards. The TEST_P tests
// run once for each audio format.
class AudioTagsTest : public ::testing::TestWithParam<AudioFormat> {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char templ[] = "/tmp/cadenzo-tags-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_P(AudioTagsTest, ReadsWhatWasWritten) {
    AudioFormat format = GetParam();
    // The note sign U+266A in the other formats' title lies outside Latin-1, so ID3v1 gets a title
    // with only the accented letter.
    bool id3v1 = format == AudioFormat::mp3Id3v1;  // Latin-1, no album artist
    SampleTags written{id3v1 ? "Caf\xC3\xA9" : "Caf\xC3\xA9 \xE2\x99\xAA",
                       "The Artist",
                       "Various Artists",
                       "An Album",
                       "Rock",
                       1993};
    std::string path = dir_ + "/song" + AudioFormatExtension(format);
    ASSERT_TRUE(AudioSampleWrite(path, format, &written));
    AudioTags tags = AudioTagsRead(path, true);
    ASSERT_TRUE(tags.readable) << tags.problem;
    EXPECT_EQ(tags.title, written.title);
    EXPECT_EQ(tags.artist, "The Artist");
    EXPECT_EQ(tags.albumArtist, id3v1 ? "" : "Various Artists");
    EXPECT_EQ(tags.album, "An Album");
    EXPECT_EQ(tags.genre, "Rock");
    EXPECT_EQ(tags.year, 1993u);
}

// Having no tags is not an error: readable stays true, the texts are empty and the year is 0.
TEST_P(AudioTagsTest, AFileWithoutTagsIsReadableAndEmpty) {
    std::string path = dir_ + "/bare" + AudioFormatExtension(GetParam());
    ASSERT_TRUE(AudioSampleWrite(path, GetParam(), nullptr));
    AudioTags tags = AudioTagsRead(path, true);
    ASSERT_TRUE(tags.readable) << tags.problem;
    EXPECT_EQ(tags.title, "");
    EXPECT_EQ(tags.artist, "");
    EXPECT_EQ(tags.album, "");
    EXPECT_EQ(tags.year, 0u);
}

// The names returned here become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, AudioTagsTest, ::testing::ValuesIn(allAudioFormats),
                         [](const auto& info) { return AudioFormatName(info.param); });

// These tests run once and without a format, so they must not call GetParam, which aborts when no
// parameter is set.
class AudioTagsProblems : public AudioTagsTest {};

TEST_F(AudioTagsProblems, WhatIsNoAudioFileIsUnreadable) {
    // Each temporary stream is closed at the end of its statement, so the file is complete on disk
    // before it is read.
    std::ofstream(dir_ + "/text.mp3") << "a text file named like an MP3\n";
    std::ofstream(dir_ + "/empty.flac");
    // Only the four bytes that open an Ogg page, so a matching signature alone must not make a
    // file readable.
    std::ofstream(dir_ + "/cut.ogg") << "OggS";
    for (const char* name : {"text.mp3", "empty.flac", "cut.ogg"}) {
        AudioTags tags = AudioTagsRead(dir_ + "/" + name, true);
        EXPECT_FALSE(tags.readable) << name;
        EXPECT_EQ(tags.problem, "not a readable audio file") << name;
    }
    // An audio file named for another format is read by its content.
    SampleTags t{"Title", "Artist", "", "Album", "", 0};
    ASSERT_TRUE(AudioSampleWrite(dir_ + "/really.m4a", AudioFormat::mp3Id3v2, &t));
    AudioTags tags = AudioTagsRead(dir_ + "/really.m4a", true);
    ASSERT_TRUE(tags.readable) << tags.problem;
    EXPECT_EQ(tags.title, "Title");
}

// The second argument of AudioTagsRead decides about links: with true the link is refused, with
// false the same link is followed to the real file.
TEST_F(AudioTagsProblems, LinksFoldersAndMissingFiles) {
    SampleTags t{"Title", "Artist", "", "Album", "", 0};
    ASSERT_TRUE(AudioSampleWrite(dir_ + "/real.mp3", AudioFormat::mp3Id3v2, &t));
    fs::create_symlink(dir_ + "/real.mp3", dir_ + "/link.mp3");
    // A file found in a folder is never read through a link; one the user
    // named may be a link.
    AudioTags tags = AudioTagsRead(dir_ + "/link.mp3", true);
    EXPECT_FALSE(tags.readable);
    EXPECT_EQ(tags.problem, "it became a symbolic link");
    EXPECT_TRUE(AudioTagsRead(dir_ + "/link.mp3", false).readable);

    fs::create_directory(dir_ + "/folder.mp3");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // The reader has to find out the file's type without waiting, or this test would hang.
    ASSERT_EQ(mkfifo((dir_ + "/pipe.mp3").c_str(), 0600), 0);
    for (const char* name : {"folder.mp3", "pipe.mp3"}) {
        tags = AudioTagsRead(dir_ + "/" + name, true);
        EXPECT_FALSE(tags.readable) << name;
        EXPECT_EQ(tags.problem, "not a regular file") << name;
    }
    tags = AudioTagsRead(dir_ + "/missing.mp3", true);
    EXPECT_FALSE(tags.readable);
    // The part after the colon is the system's own text for the error.
    EXPECT_EQ(tags.problem, "cannot be opened: No such file or directory");
}

}  // namespace
