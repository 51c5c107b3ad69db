// PrinterConfig: the printer control codes (each without its leading ESC)
// and the device reports are printed on. One global record, stored as 51
// bytes inside the configuration file:
//   0  reserved (unsigned 16-bit LE, written back as read)
//   2  landscapeCode   counted string, capacity 10 (not empty = laser mode)
//   13 boldCode        counted string, capacity 10
//   24 compressedCode  counted string, capacity 10
//   35 resetCode       counted string, capacity 10
//   46 printerDevice   counted string, capacity 4 ("LPT1", "LPT2", "COM1", "COM2")
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/records/counted_string.h"

struct PrinterConfigRecord {
    static constexpr size_t storedSize = 51;

    std::uint16_t reserved = 0;
    CountedString<10> landscapeCode;
    CountedString<10> boldCode;
    CountedString<10> compressedCode;
    CountedString<10> resetCode;
    CountedString<4> printerDevice;

    // Writes storedSize bytes at `out`; the bytes behind each counted
    // string's characters are zeros.
    void Encode(std::uint8_t* out) const;
    // Reads storedSize bytes at `in`.
    static PrinterConfigRecord Decode(const std::uint8_t* in);

    friend bool operator==(const PrinterConfigRecord&, const PrinterConfigRecord&) = default;
};

// The settings in force for the whole run.
extern PrinterConfigRecord PrinterConfig;

// The dot-matrix defaults (ESC E, ESC g, ESC @ on "LPT1"), laser mode off.
// The reserved word keeps its value.
void PrinterConfigSetDefaults(PrinterConfigRecord& config);
