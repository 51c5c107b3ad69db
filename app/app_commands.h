// The program's command numbers (200 and above) answered by the application,
// and the help contexts it sets. The catalogue windows use 210 to 233 among
// themselves, and hear 239 after Rebuild Databases
// (catalog/windows/catalog_commands.h); of those the application answers only
// the broadcast 223, cmShowAlbumInfo.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t cmAbout = 200;
inline constexpr std::uint16_t cmFileInfo = 201;
inline constexpr std::uint16_t cmSongEntry = 202;
inline constexpr std::uint16_t cmFindSong = 203;
inline constexpr std::uint16_t cmAlbumEntry = 204;
inline constexpr std::uint16_t cmSongList = 205;
inline constexpr std::uint16_t cmAlbumList = 206;
inline constexpr std::uint16_t cmAlbumDetail = 207;
inline constexpr std::uint16_t cmDosShell = 208;
inline constexpr std::uint16_t cmScreenSize = 209;
inline constexpr std::uint16_t cmFindAlbum = 224;
inline constexpr std::uint16_t cmPrinterSetup = 234;
inline constexpr std::uint16_t cmSaveOptions = 235;
inline constexpr std::uint16_t cmPrinterCodes = 236;  // answered inside Printer Information
inline constexpr std::uint16_t cmRebuild = 237;
inline constexpr std::uint16_t cmColors = 238;

// Help contexts of the menu entries.
inline constexpr std::uint16_t hcAbout = 4;
inline constexpr std::uint16_t hcFileInfoEntry = 5;
inline constexpr std::uint16_t hcExit = 6;
inline constexpr std::uint16_t hcSongEntryEntry = 7;
inline constexpr std::uint16_t hcFindSongEntry = 8;
inline constexpr std::uint16_t hcAlbumEntryEntry = 9;
inline constexpr std::uint16_t hcFindAlbumEntry = 10;
inline constexpr std::uint16_t hcSongList = 11;
inline constexpr std::uint16_t hcAlbumList = 12;
inline constexpr std::uint16_t hcAlbumDetail = 13;
inline constexpr std::uint16_t hcRebuildEntry = 14;
inline constexpr std::uint16_t hcScreenSize = 15;
inline constexpr std::uint16_t hcPrinterSetup = 16;
inline constexpr std::uint16_t hcColorsEntry = 17;
inline constexpr std::uint16_t hcSaveOptions = 18;
inline constexpr std::uint16_t hcDosShell = 65287;

// Help contexts the commands set on the application (they stay set).
inline constexpr std::uint16_t hcFileInfo = 22;
inline constexpr std::uint16_t hcRebuild = 33;
inline constexpr std::uint16_t hcColors = 34;
inline constexpr std::uint16_t hcReportWindow = 38;
