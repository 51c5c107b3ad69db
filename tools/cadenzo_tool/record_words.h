// A record described in words for the tool's messages (UTF-8).
#pragma once

#include <cstdint>
#include <string>

std::string SongWords(const std::uint8_t* record);
std::string AlbumWords(const std::uint8_t* record);
