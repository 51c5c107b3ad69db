// The layout of the configuration file CADENZO.CFG, 189 bytes, every number
// little-endian:
//   0    palette length L (135 in every file the program writes)
//   1    the palette in use, L attribute bytes, entry 1 first
//   136  PrinterConfig, 51 bytes
//   187  screen mode, unsigned 16-bit (low byte the video mode, bit 8 the
//        8-by-8 font, that is the 50-row screen)
// Pure functions over byte buffers: no file is touched here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "settings/printer_config.h"

inline constexpr size_t kConfigPaletteLength = 135;
inline constexpr size_t kConfigFileSize =
    1 + kConfigPaletteLength + PrinterConfigRecord::storedSize + 2;
static_assert(kConfigFileSize == 189);

struct ConfigImage {
    std::array<std::uint8_t, kConfigPaletteLength> palette{};
    PrinterConfigRecord printer;
    std::uint16_t screenMode = 0;

    friend bool operator==(const ConfigImage&, const ConfigImage&) = default;
};

std::array<std::uint8_t, kConfigFileSize> ConfigEncode(const ConfigImage& image);

// The settings held in `bytes`, or nothing when they cannot be a file the
// program wrote: fewer than 189 bytes, or a palette length other than 135.
// Bytes after the first 189 are ignored.
std::optional<ConfigImage> ConfigDecode(std::span<const std::uint8_t> bytes);
