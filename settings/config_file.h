// Reading and writing CADENZO.CFG.
//
// LoadConfig runs once while the application is built. A file that cannot be
// opened or read, is shorter than 189 bytes, or holds a palette length other
// than 135 counts as missing: the user is told, the printer settings take
// their defaults and a new file is written; the palette and the screen mode
// stay as they are, so a palette is never half read. Of the stored screen mode
// only bit 8 (the 50-row screen) is applied; the low byte, the video mode,
// always comes from the terminal in use.
//
// Both go through the framework's buffered file streams, which open without
// blocking and read regular files only: a FIFO or a device named CADENZO.CFG
// counts as missing. SaveConfig writes the whole file to CADENZO.NEW beside
// the old one, syncs it and renames it over CADENZO.CFG (then syncs the
// directory), so that a failed save leaves the previous settings intact. In a
// directory that refuses the new file, an existing, writable CADENZO.CFG is
// rewritten in place instead and synced.
#pragma once

#include <string>

#include "settings/settings_host.h"

inline constexpr const char* kConfigFileName = "CADENZO.CFG";
inline constexpr const char* kConfigTempName = "CADENZO.NEW";
inline constexpr std::uint16_t kScreenModeFontBit = 0x0100;

// `directory` is where the file lives: the current directory in the program.
void LoadConfig(SettingsHost& host, const std::string& directory = ".");

// True when the file was written; on failure the user has been told.
bool SaveConfig(SettingsHost& host, const std::string& directory = ".");
