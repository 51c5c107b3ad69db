// The command and broadcast numbers of the catalogue windows. The
// application answers only cmShowAlbumInfo; every other number is handled by
// the window that defines it. The probes find the one open window of a kind.
#pragma once

#include <cstdint>

inline constexpr uint16_t cmFindSongGo = 210;
inline constexpr uint16_t cmSongRemove = 211;
inline constexpr uint16_t cmSongEdit = 212;
inline constexpr uint16_t cmSongDetail = 213;
inline constexpr uint16_t cmSongPrev = 214;
inline constexpr uint16_t cmSongNext = 215;
inline constexpr uint16_t cmBrowserStart = 217;  // broadcast: a new browser reads its hand-over
inline constexpr uint16_t cmAlbumSave = 218;
inline constexpr uint16_t cmAlbumTracks = 219;
inline constexpr uint16_t cmAlbumFastAdd = 220;
inline constexpr uint16_t cmAlbumDelete = 221;
inline constexpr uint16_t cmAlbumEdit = 222;
inline constexpr uint16_t cmShowAlbumInfo = 223;  // broadcast to the application
inline constexpr uint16_t cmFindAlbumGo = 225;
// Broadcast to the desktop after Rebuild Databases: the records are numbered
// anew, so every browser finds its record again. No window consumes it.
inline constexpr uint16_t cmTablesRebuilt = 239;

inline constexpr uint16_t cmProbeSongEntry = 226;
inline constexpr uint16_t cmProbeFindSong = 227;
inline constexpr uint16_t cmProbeFindAlbum = 228;
inline constexpr uint16_t cmProbeAlbumEntry = 229;
inline constexpr uint16_t cmProbeAlbumInfo = 230;
inline constexpr uint16_t cmProbeTracks = 231;

// Validity queries: the required song and album fields answer them.
inline constexpr uint16_t cmCheckSongFields = 232;
inline constexpr uint16_t cmCheckAlbumFields = 233;
