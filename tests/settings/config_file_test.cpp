// The configuration file: the 189-byte layout byte for byte, loading, saving,
// and what a missing, short or foreign file leads to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <vector>

#include "settings/config_file.h"
#include "settings/config_layout.h"
#include "settings/printer_config.h"

namespace fs = std::filesystem;

namespace {

// The application as the settings see it: a palette, a screen mode and the
// notices shown.
class MemoryHost : public SettingsHost {
  public:
    MemoryHost() {
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<std::uint8_t>(0x10 + i);
    }
    std::span<std::uint8_t> PaletteInUse() override { return palette; }
    std::uint16_t ScreenMode() const override { return mode; }
    void ScreenModeSet(std::uint16_t m) override {
        mode = m;
        modeChanges.push_back(m);
    }
    void ErrorNotice(const std::vector<std::string>& lines) override { notices.push_back(lines); }

    std::array<std::uint8_t, 135> palette{};
    std::uint16_t mode = 0x0003;
    std::vector<std::uint16_t> modeChanges;
    std::vector<std::vector<std::string>> notices;
};

const std::vector<std::string> kOpenNotice = {"Error Opening Configuration File",
                                              "Creating New Configuration File"};
const std::vector<std::string> kWriteNotice = {"Error Writing Configuration File"};

std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The 51 bytes of the default printer settings with a reserved word of 0.
std::vector<std::uint8_t> DefaultPrinterBytes() {
    std::vector<std::uint8_t> b(51, 0);
    b[13] = 1, b[14] = 'E';                                         // boldCode
    b[24] = 1, b[25] = 'g';                                         // compressedCode
    b[35] = 1, b[36] = '@';                                         // resetCode
    b[46] = 4, b[47] = 'L', b[48] = 'P', b[49] = 'T', b[50] = '1';  // printerDevice
    return b;
}

// Runs `body` in a child process and returns its exit status, or -1 when it
// did not end within 10 seconds (it is killed then): a blocked open fails the
// test instead of hanging it.
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) _exit(body());
    int status = 0;
    for (int waited = 0; waited < 1000; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cadenzo-cfg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        PrinterConfig = PrinterConfigRecord{};
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path cfg() const { return dir / "CADENZO.CFG"; }

    fs::path dir;
    MemoryHost host;
};

}  // namespace

TEST(PrinterConfigLayout, EncodesEveryFieldAtItsOffsetWithZerosBehindTheText) {
    PrinterConfigRecord config;
    config.reserved = 0xBEEF;
    PrinterConfigSetDefaults(config);
    config.landscapeCode.Assign("&l1O");
    std::uint8_t out[51];
    std::fill(std::begin(out), std::end(out), 0xAA);
    config.Encode(out);

    std::vector<std::uint8_t> expected = DefaultPrinterBytes();
    expected[0] = 0xEF, expected[1] = 0xBE;
    expected[2] = 4, expected[3] = '&', expected[4] = 'l', expected[5] = '1', expected[6] = 'O';
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 51), expected);
    EXPECT_EQ(PrinterConfigRecord::Decode(out), config);
}

TEST(PrinterConfigLayout, DecodingIgnoresBytesBehindTheLengthAndClampsALengthAboveCapacity) {
    std::vector<std::uint8_t> bytes = DefaultPrinterBytes();
    bytes[15] = 'X';  // behind boldCode's one character
    bytes[2] = 200;   // landscape length beyond its capacity of 10
    for (int i = 3; i < 13; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i - 3);
    PrinterConfigRecord config = PrinterConfigRecord::Decode(bytes.data());
    EXPECT_EQ(config.boldCode.Text(), "E");
    EXPECT_EQ(config.landscapeCode.Text(), "abcdefghij");
    EXPECT_EQ(config.printerDevice.Text(), "LPT1");
}

TEST(PrinterConfigLayout, DefaultsKeepTheReservedWord) {
    PrinterConfigRecord config;
    config.reserved = 7;
    config.landscapeCode.Assign("&l1O");
    config.printerDevice.Assign("COM2");
    PrinterConfigSetDefaults(config);
    EXPECT_EQ(config.reserved, 7);
    EXPECT_TRUE(config.landscapeCode.Empty());
    EXPECT_EQ(config.boldCode.Text(), "E");
    EXPECT_EQ(config.compressedCode.Text(), "g");
    EXPECT_EQ(config.resetCode.Text(), "@");
    EXPECT_EQ(config.printerDevice.Text(), "LPT1");
}

TEST(ConfigLayout, EncodesLengthPalettePrinterAndModeAtFixedOffsets) {
    ConfigImage image;
    std::iota(image.palette.begin(), image.palette.end(), std::uint8_t{1});
    PrinterConfigSetDefaults(image.printer);
    image.screenMode = 0x0103;
    auto bytes = ConfigEncode(image);

    ASSERT_EQ(bytes.size(), 189u);
    EXPECT_EQ(bytes[0], 135);
    for (size_t i = 0; i < 135; ++i) ASSERT_EQ(bytes[1 + i], i + 1) << "palette entry " << i + 1;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 136, bytes.begin() + 187),
              DefaultPrinterBytes());
    EXPECT_EQ(bytes[187], 0x03);
    EXPECT_EQ(bytes[188], 0x01);
    auto back = ConfigDecode(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, image);
}

TEST(ConfigLayout, RefusesShortFilesAndForeignPaletteLengths) {
    ConfigImage image;
    auto good = ConfigEncode(image);
    struct Case {
        size_t size;
        std::uint8_t length;
        bool accepted;
    } cases[] = {{0, 135, false},  {1, 135, false},   {136, 135, false}, {188, 135, false},
                 {189, 0, false},  {189, 134, false}, {189, 136, false}, {189, 255, false},
                 {189, 135, true}, {300, 135, true}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(good.begin(), good.end());
        bytes.resize(c.size, 0);
        if (!bytes.empty()) bytes[0] = c.length;
        EXPECT_EQ(ConfigDecode(bytes).has_value(), c.accepted)
            << "size " << c.size << " length " << int(c.length);
    }
}

TEST_F(ConfigFileTest, FirstStartTellsTheUserAndWritesTheDefaultsByteForByte) {
    PrinterConfig.reserved = 0;
    auto paletteBefore = host.palette;
    LoadConfig(host, dir.string());

    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], kOpenNotice);
    EXPECT_EQ(host.palette, paletteBefore);
    EXPECT_TRUE(host.modeChanges.empty());

    std::vector<std::uint8_t> expected{135};
    expected.insert(expected.end(), paletteBefore.begin(), paletteBefore.end());
    auto printer = DefaultPrinterBytes();
    expected.insert(expected.end(), printer.begin(), printer.end());
    expected.push_back(0x03);
    expected.push_back(0x00);
    EXPECT_EQ(Bytes(cfg()), expected);
    EXPECT_FALSE(fs::exists(dir / "CADENZO.NEW"));
}

TEST_F(ConfigFileTest, LoadingAFileTakesPalettePrinterAndOnlyTheFontBitOfTheMode) {
    ConfigImage image;
    for (size_t i = 0; i < 135; ++i) image.palette[i] = static_cast<std::uint8_t>(0xF0 - i);
    image.printer.reserved = 0x0102;
    image.printer.landscapeCode.Assign("&l1O");
    image.printer.boldCode.Assign("(s3B");
    image.printer.compressedCode.Assign("&k2S");
    image.printer.resetCode.Assign("E");
    image.printer.printerDevice.Assign("COM2");

    struct Case {
        std::uint16_t terminal, stored;
        std::vector<std::uint16_t> changes;
    } cases[] = {
        {0x0003, 0x0103, {0x0103}},  // saved on a 50-row screen
        {0x0007, 0x0103, {0x0107}},  // the video mode always comes from the terminal
        {0x0103, 0x0003, {0x0003}},
        {0x0003, 0x0002, {}},        // a foreign video mode alone changes nothing
        {0x0002, 0xFF02, {0x0102}},  // other high bits are ignored
    };
    for (const Case& c : cases) {
        image.screenMode = c.stored;
        auto bytes = ConfigEncode(image);
        Write(cfg(), {bytes.begin(), bytes.end()});
        MemoryHost h;
        h.mode = c.terminal;
        PrinterConfig = PrinterConfigRecord{};
        LoadConfig(h, dir.string());
        EXPECT_TRUE(h.notices.empty());
        EXPECT_EQ(h.palette, image.palette);
        EXPECT_EQ(PrinterConfig, image.printer);
        EXPECT_EQ(h.modeChanges, c.changes) << "terminal " << c.terminal << " stored " << c.stored;
        EXPECT_EQ(Bytes(cfg()), std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
            << "loading never writes";
    }
}

TEST_F(ConfigFileTest, AShortOrForeignFileIsTreatedAsMissingAndReplaced) {
    ConfigImage foreign;
    foreign.palette.fill(0x4F);
    foreign.printer.printerDevice.Assign("COM1");
    auto full = ConfigEncode(foreign);
    std::vector<std::uint8_t> shortFile(full.begin(), full.begin() + 100);
    std::vector<std::uint8_t> otherLength(full.begin(), full.end());
    otherLength[0] = 120;
    std::vector<std::uint8_t> empty;

    for (const auto& contents : {shortFile, otherLength, empty}) {
        Write(cfg(), contents);
        MemoryHost h;
        auto paletteBefore = h.palette;
        PrinterConfig = PrinterConfigRecord{};
        LoadConfig(h, dir.string());
        ASSERT_EQ(h.notices.size(), 1u);
        EXPECT_EQ(h.notices[0], kOpenNotice);
        EXPECT_EQ(h.palette, paletteBefore) << "never a half-read palette";
        EXPECT_EQ(PrinterConfig.printerDevice.Text(), "LPT1");
        auto written = Bytes(cfg());
        ASSERT_EQ(written.size(), 189u);
        auto back = ConfigDecode(written);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->palette, paletteBefore);
    }
}

TEST_F(ConfigFileTest, SavingWritesTheSettingsInForceAndLeavesNoTemporaryFile) {
    LoadConfig(host, dir.string());  // creates the file
    host.palette[0] = 0x2E;
    host.palette[134] = 0x71;
    host.mode = 0x0107;
    PrinterConfig.printerDevice.Assign("LPT2");
    PrinterConfig.landscapeCode.Assign("&l1O");
    ASSERT_TRUE(SaveConfig(host, dir.string()));

    auto bytes = Bytes(cfg());
    ASSERT_EQ(bytes.size(), 189u);
    EXPECT_EQ(bytes[1], 0x2E);
    EXPECT_EQ(bytes[135], 0x71);
    EXPECT_EQ(bytes[136 + 2], 4);
    EXPECT_EQ(std::string(bytes.begin() + 139, bytes.begin() + 143), "&l1O");
    EXPECT_EQ(std::string(bytes.begin() + 183, bytes.begin() + 187), "LPT2");
    EXPECT_EQ(bytes[187], 0x07);
    EXPECT_EQ(bytes[188], 0x01);
    EXPECT_FALSE(fs::exists(dir / "CADENZO.NEW"));

    MemoryHost next;
    PrinterConfig = PrinterConfigRecord{};
    LoadConfig(next, dir.string());
    EXPECT_EQ(next.palette, host.palette);
    EXPECT_EQ(PrinterConfig.printerDevice.Text(), "LPT2");
    EXPECT_EQ(next.modeChanges, std::vector<std::uint16_t>{0x0103});
}

// A save whose writing fails half way (the disk full, here a file-size limit
// below 189 bytes): the user is told, the half-written new file is removed
// and the previous file stays whole.
TEST_F(ConfigFileTest, AFailedSaveTellsTheUserAndKeepsThePreviousFile) {
    LoadConfig(host, dir.string());
    auto before = Bytes(cfg());
    ASSERT_EQ(before.size(), 189u);
    host.palette[5] = 0x00;
    struct rlimit kept {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    struct sigaction ignore {
    }, keptAction{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &keptAction);
    struct rlimit small = kept;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveConfig(host, dir.string());
    setrlimit(RLIMIT_FSIZE, &kept);
    sigaction(SIGXFSZ, &keptAction, nullptr);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(fs::exists(dir / "CADENZO.NEW")) << "the half-written file is removed";
    ASSERT_EQ(host.notices.size(), 2u);
    EXPECT_EQ(host.notices[1], kWriteNotice);
    EXPECT_EQ(Bytes(cfg()), before);
}

// When the new file cannot be created beside the settings file (here a
// directory stands in its name), the settings file itself is rewritten in
// place, whole; when that cannot be written either, the user is told.
TEST_F(ConfigFileTest, ASaveThatCannotCreateTheNewFileRewritesTheFileInPlace) {
    LoadConfig(host, dir.string());
    fs::create_directory(dir / "CADENZO.NEW");
    host.palette[5] = 0x4E;
    host.mode = 0x0103;
    EXPECT_TRUE(SaveConfig(host, dir.string()));
    EXPECT_EQ(host.notices.size(), 1u) << "only the first start's notice";
    auto bytes = Bytes(cfg());
    ASSERT_EQ(bytes.size(), 189u);
    auto back = ConfigDecode(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->palette, host.palette);
    EXPECT_EQ(back->screenMode, 0x0103);
    EXPECT_TRUE(fs::is_directory(dir / "CADENZO.NEW"));

    // A longer file is cut to the 189 bytes written.
    {
        std::ofstream grow(cfg(), std::ios::binary | std::ios::app);
        grow << "trailing bytes";
    }
    EXPECT_TRUE(SaveConfig(host, dir.string()));
    EXPECT_EQ(Bytes(cfg()), bytes);

    // No settings file to rewrite: the save fails and says so.
    fs::remove(cfg());
    EXPECT_FALSE(SaveConfig(host, dir.string()));
    ASSERT_EQ(host.notices.size(), 2u);
    EXPECT_EQ(host.notices[1], kWriteNotice);
    EXPECT_FALSE(fs::exists(cfg()));
}

// The real case: a directory the user may not write, holding a settings file
// the user may write. The save runs in a child process as an unprivileged
// user (the tests may run as root, whom permissions do not stop).
TEST_F(ConfigFileTest, SaveOptionsInAReadOnlyDirectoryRewritesAWritableSettingsFile) {
    LoadConfig(host, dir.string());
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    const gid_t group = geteuid() == 0 ? 65534 : getegid();
    ASSERT_EQ(chown(cfg().c_str(), user, group), 0);
    ASSERT_EQ(chmod(cfg().c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    host.palette[7] = 0x5B;
    const int status = InChild([&] {
        if (geteuid() == 0 && (setgid(group) != 0 || setuid(user) != 0)) return 3;
        if (access(dir.c_str(), W_OK) == 0) return 4;  // the directory must refuse
        host.notices.clear();
        if (!SaveConfig(host, dir.string())) return 1;
        return host.notices.empty() ? 0 : 2;
    });
    chmod(dir.c_str(), 0700);
    ASSERT_EQ(status, 0);
    auto back = ConfigDecode(Bytes(cfg()));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->palette[7], 0x5B);
    EXPECT_FALSE(fs::exists(dir / "CADENZO.NEW"));
}

// A FIFO named CADENZO.CFG neither blocks the start nor is read: it counts as
// a missing file (the notice, the defaults and a new, regular settings file);
// a FIFO in place of the file to rewrite in place fails at once.
TEST_F(ConfigFileTest, AFifoInPlaceOfTheSettingsFileDoesNotBlock) {
    ASSERT_EQ(mkfifo(cfg().c_str(), 0644), 0);
    int status = InChild([&] {
        LoadConfig(host, dir.string());
        if (host.notices.size() != 1 || host.notices[0] != kOpenNotice) return 1;
        return fs::is_regular_file(cfg()) && fs::file_size(cfg()) == 189 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);

    fs::remove(cfg());
    ASSERT_EQ(mkfifo(cfg().c_str(), 0644), 0);
    fs::create_directory(dir / "CADENZO.NEW");
    status = InChild([&] {
        if (SaveConfig(host, dir.string())) return 1;
        return host.notices.size() == 1 && host.notices[0] == kWriteNotice ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_fifo(cfg()));
}

TEST_F(ConfigFileTest, AFileNamedInAnotherCaseIsReadAndReplacedInPlace) {
    ConfigImage image;
    image.palette.fill(0x5A);
    PrinterConfigSetDefaults(image.printer);
    image.printer.printerDevice.Assign("COM1");
    auto bytes = ConfigEncode(image);
    Write(dir / "cadenzo.cfg", {bytes.begin(), bytes.end()});

    LoadConfig(host, dir.string());
    EXPECT_TRUE(host.notices.empty());
    EXPECT_EQ(PrinterConfig.printerDevice.Text(), "COM1");
    ASSERT_TRUE(SaveConfig(host, dir.string()));
    EXPECT_FALSE(fs::exists(dir / "CADENZO.CFG"));
    EXPECT_EQ(Bytes(dir / "cadenzo.cfg").size(), 189u);
}
