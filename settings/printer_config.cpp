/*
 * Holds the global printer settings and converts such a record to and from its 51 stored bytes.
 * Encode and Decode share one table of offsets, so a field moved in one moves in the other.
 */
#include "settings/printer_config.h"

PrinterConfigRecord PrinterConfig;

namespace {

constexpr size_t kReservedOffset = 0;
// A string takes one byte more than its capacity: 2 + 11 = 13, then 24, 35 and 46, and the
// device's 5 bytes end at 51.
constexpr size_t kLandscapeOffset = 2;
constexpr size_t kBoldOffset = 13;
constexpr size_t kCompressedOffset = 24;
constexpr size_t kResetOffset = 35;
constexpr size_t kDeviceOffset = 46;

}  // namespace

void PrinterConfigRecord::Encode(std::uint8_t* out) const {
    out[kReservedOffset] = static_cast<std::uint8_t>(reserved & 0xFF);
    out[kReservedOffset + 1] = static_cast<std::uint8_t>(reserved >> 8);
    landscapeCode.Encode(out + kLandscapeOffset);
    boldCode.Encode(out + kBoldOffset);
    compressedCode.Encode(out + kCompressedOffset);
    resetCode.Encode(out + kResetOffset);
    printerDevice.Encode(out + kDeviceOffset);
}

PrinterConfigRecord PrinterConfigRecord::Decode(const std::uint8_t* in) {
    PrinterConfigRecord config;
    config.reserved =
        static_cast<std::uint16_t>(in[kReservedOffset] | (in[kReservedOffset + 1] << 8));
    config.landscapeCode = CountedString<10>::Decode(in + kLandscapeOffset);
    config.boldCode = CountedString<10>::Decode(in + kBoldOffset);
    config.compressedCode = CountedString<10>::Decode(in + kCompressedOffset);
    config.resetCode = CountedString<10>::Decode(in + kResetOffset);
    config.printerDevice = CountedString<4>::Decode(in + kDeviceOffset);
    return config;
}

// The empty landscape code is what turns laser mode off. The other codes repeat dotMatrixDefaults
// in pending_codes.h as literals, so the two must be changed together.
void PrinterConfigSetDefaults(PrinterConfigRecord& config) {
    config.landscapeCode.Assign("");
    config.boldCode.Assign("E");
    config.compressedCode.Assign("g");
    config.resetCode.Assign("@");
    config.printerDevice.Assign("LPT1");
}
