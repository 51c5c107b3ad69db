// A scan whose disk fills up: it stops with the engine's reason, and the
// tables keep every song stored before, with nothing half stored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "tests/engine/support/fault_injection.h"
#include "tests/tools/support/audio_samples.h"
#include "tests/tools/support/command_in_process.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

namespace fs = std::filesystem;

class ScanFaults : public CommandInProcessTest {
  protected:
    void SetUp() override {
        CommandInProcessTest::SetUp();
        fs::create_directory(dir_ + "/music");
        for (int i = 0; i < 4; ++i) {
            SampleTags t{"Song " + std::to_string(i),  "Artist", "",
                         "Album " + std::to_string(i), "",       1990};
            ASSERT_TRUE(AudioSampleWrite(dir_ + "/music/" + std::to_string(i) + ".mp3",
                                         AudioFormat::mp3Id3v2, &t));
        }
    }
    int Create() {
        ToolArgs args;
        args.force = true;
        return Run(CommandCreate, args);
    }
    int Scan() {
        ToolArgs args;
        args.operands = {dir_ + "/music"};
        return Run(CommandScan, args);
    }

    // The figure after `label` in the last summary.
    size_t Count(const std::string& label) const {
        size_t at = out_.find(label);
        return at == std::string::npos ? size_t(-1) : std::stoul(out_.substr(at + label.size()));
    }
};

// The disk refuses one write (what it was part of is undone, or stands when
// it came after the change took effect) or every write from one on (then an
// undo step can fail too, and a record may be left lacking an entry: check
// says so and a rebuild mends it). Never is a table damaged, nor a song or
// album reported stored missing, nor one stored that was not reported but
// that one.
TEST_F(ScanFaults, AFullDiskStopsTheScanAndLosesNothing) {
    ASSERT_EQ(Create(), 0);
    int writes = 0;
    {
        FaultInjector counting;
        ASSERT_EQ(Scan(), 0) << err_;
        writes = counting.Count(FileCall::write);
    }
    ASSERT_GT(writes, 8);
    for (bool persistent : {false, true}) {
        for (int n = writes / 4; n < writes; n += writes / 8) {
            SCOPED_TRACE((persistent ? "every write fails from the " : "only the ") +
                         std::to_string(n) + "th write fails");
            ASSERT_EQ(Create(), 0);
            int code = 0;
            {
                FaultInjector faults;
                if (persistent)
                    faults.FailFrom(FileCall::write, n, ENOSPC);
                else
                    faults.FailCall(FileCall::write, n, ENOSPC);
                code = Scan();
            }
            // A write refused after a change took effect may leave nothing
            // to undo: the scan then goes on. Otherwise it stops with the code.
            if (code == 0)
                EXPECT_EQ(err_, "");
            else
                EXPECT_NE(err_.find("failed: code "), std::string::npos) << err_;
            EXPECT_TRUE(code == 0 || code == 1) << code;
            size_t songs = Count("Songs stored:"), albums = Count("Albums stored:");
            if (code == 0) {
                EXPECT_EQ(songs, 4u);
            }
            // Once there is room again every song and album reported stored
            // is there, and nothing else.
            ToolArgs none;
            int check = Run(CommandCheck, none);
            // The record whose undo could not be written is made whole again
            // by the rebuild: it may be there beside those reported.
            size_t mended = 0;
            if (persistent && check == 3) {
                mended = 1;
                EXPECT_EQ(out_.find("damage"), std::string::npos) << out_;
                ASSERT_EQ(Run(CommandRebuild, none), 0) << out_ << err_;
                check = Run(CommandCheck, none);
            }
            EXPECT_EQ(check, 0) << out_ << err_;
            EXPECT_EQ(Run(CommandInfo, none), 0) << err_;
            size_t first = out_.find("records in use: ");
            ASSERT_NE(first, std::string::npos) << out_;
            size_t second = out_.find("records in use: ", first + 1);
            ASSERT_NE(second, std::string::npos) << out_;
            size_t songsThere = std::stoul(out_.substr(first + 16)),
                   albumsThere = std::stoul(out_.substr(second + 16));
            EXPECT_GE(songsThere, songs);
            EXPECT_GE(albumsThere, albums);
            EXPECT_LE(songsThere + albumsThere, songs + albums + mended) << out_;
        }
    }
}

}  // namespace
