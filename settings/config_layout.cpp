/*
 * Converts settings to and from the fixed byte layout of the configuration file. Both directions
 * use the same offsets and leave the printer part to PrinterConfigRecord.
 */
#include "settings/config_layout.h"

#include <algorithm>

namespace {

// Each offset is the previous one plus the size of the field before it: 1 + 135 = 136, 136 + 51 =
// 187, and the two mode bytes end at 189.
constexpr size_t kLengthOffset = 0;
constexpr size_t kPaletteOffset = 1;
constexpr size_t kPrinterOffset = kPaletteOffset + kConfigPaletteLength;                // 136
constexpr size_t kScreenModeOffset = kPrinterOffset + PrinterConfigRecord::storedSize;  // 187

}  // namespace

std::array<std::uint8_t, kConfigFileSize> ConfigEncode(const ConfigImage& image) {
    std::array<std::uint8_t, kConfigFileSize> bytes{};
    bytes[kLengthOffset] = static_cast<std::uint8_t>(kConfigPaletteLength);
    std::copy(image.palette.begin(), image.palette.end(), bytes.begin() + kPaletteOffset);
    image.printer.Encode(bytes.data() + kPrinterOffset);
    // Low byte first: mode 0x0103 is stored as 03 01.
    bytes[kScreenModeOffset] = static_cast<std::uint8_t>(image.screenMode & 0xFF);
    bytes[kScreenModeOffset + 1] = static_cast<std::uint8_t>(image.screenMode >> 8);
    return bytes;
}

std::optional<ConfigImage> ConfigDecode(std::span<const std::uint8_t> bytes) {
    // The size is tested first, so the length byte is not read from an empty span.
    if (bytes.size() < kConfigFileSize || bytes[kLengthOffset] != kConfigPaletteLength)
        return std::nullopt;
    ConfigImage image;
    std::copy_n(bytes.begin() + kPaletteOffset, kConfigPaletteLength, image.palette.begin());
    image.printer = PrinterConfigRecord::Decode(bytes.data() + kPrinterOffset);
    image.screenMode =
        static_cast<std::uint16_t>(bytes[kScreenModeOffset] | (bytes[kScreenModeOffset + 1] << 8));
    return image;
}
