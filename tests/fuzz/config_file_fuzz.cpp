// The configuration file: the input is decoded as the 189-byte layout, and
// loaded as CADENZO.CFG into an application that keeps its palette and
// screen mode in memory.
//
// Expected: the layout is decoded exactly when the input is long enough and
// names a palette of 135 entries; decoding what is encoded gives the same
// settings. Loading a file that decodes takes its palette and printer
// settings and keeps the terminal's video mode; loading one that does not
// leaves the palette as it was, tells the user, and writes a new file that
// decodes. No file but CADENZO.CFG is left in the directory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "settings/config_file.h"
#include "settings/config_layout.h"
#include "settings/printer_config.h"
#include "settings/settings_host.h"
#include "tests/fuzz/support/fuzz_scratch.h"

namespace {

class MemoryHost : public SettingsHost {
  public:
    std::array<std::uint8_t, kConfigPaletteLength> palette{};
    std::uint16_t mode = 0x0003;
    int notices = 0;

    std::span<std::uint8_t> PaletteInUse() override { return palette; }
    std::uint16_t ScreenMode() const override { return mode; }
    void ScreenModeSet(std::uint16_t m) override { mode = m; }
    void ErrorNotice(const std::vector<std::string>&) override { ++notices; }
};

template <size_t N>
void ExpectFits(const CountedString<N>& s) {
    fuzz::Expect(s.Text().size() <= N, "a printer code longer than its capacity");
}

void ExpectPrinterFits(const PrinterConfigRecord& p) {
    ExpectFits(p.landscapeCode);
    ExpectFits(p.boldCode);
    ExpectFits(p.compressedCode);
    ExpectFits(p.resetCode);
    ExpectFits(p.printerDevice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto image = ConfigDecode(bytes);
    const bool readable = size >= kConfigFileSize && data[0] == kConfigPaletteLength;
    fuzz::Expect(image.has_value() == readable, "ConfigDecode takes the wrong files");
    if (image) {
        fuzz::Expect(std::equal(image->palette.begin(), image->palette.end(), data + 1),
                     "the decoded palette is not the file's");
        fuzz::Expect(image->screenMode == std::uint16_t(data[187] | data[188] << 8),
                     "the decoded screen mode is not the file's");
        ExpectPrinterFits(image->printer);
        const auto encoded = ConfigEncode(*image);
        const auto again = ConfigDecode(encoded);
        fuzz::Expect(again && *again == *image, "decoding an encoded file changes the settings");
    }

    const std::string dir = fuzz::ScratchDirectory();
    fuzz::FileWrite(dir + "/" + kConfigFileName, data, size);
    MemoryHost host;
    for (std::size_t i = 0; i < host.palette.size(); ++i) host.palette[i] = std::uint8_t(i * 7);
    const auto before = host.palette;
    LoadConfig(host, dir);
    fuzz::Expect((host.mode & 0xFF) == 0x03, "loading the settings changed the video mode");
    if (image) {
        fuzz::Expect(host.palette == image->palette, "the loaded palette is not the file's");
        fuzz::Expect(PrinterConfig == image->printer,
                     "the loaded printer settings are not the file's");
        fuzz::Expect((host.mode & kScreenModeFontBit) == (image->screenMode & kScreenModeFontBit),
                     "the 50-row screen of the file is not applied");
    } else {
        fuzz::Expect(host.palette == before, "a file that cannot be read changed the palette");
        fuzz::Expect(host.notices > 0, "a file that cannot be read is not reported");
        ExpectPrinterFits(PrinterConfig);
        const auto written = fuzz::FileRead(dir + "/" + kConfigFileName);
        fuzz::Expect(ConfigDecode(written).has_value(), "the new settings file does not decode");
    }
    for (const std::string& name : fuzz::DirectoryNames(dir))
        fuzz::Expect(name == kConfigFileName, "loading the settings left " + name + " behind");
    return 0;
}
