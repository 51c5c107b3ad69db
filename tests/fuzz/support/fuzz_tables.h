// The tables the engine targets work on.
//
// The table-files target takes its input as a pair of files: a 32-bit
// little-endian length n, then n bytes of data file, then the index file
// (n is cut to what the input holds). The journal target replays its input
// against one fixed small table, built the same way by the target and by the
// seed writer, so that the seeds are journals that table could have left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct FilePair {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> index;
};

std::vector<std::uint8_t> FilePairEncode(const FilePair& files);
FilePair FilePairDecode(const std::uint8_t* input, std::size_t size);

// The small table: records of 24 bytes, key 1 of length 6 without
// duplicates, key 2 of length 3 with duplicates; 150 records added with both
// keys, every fifth removed again, so that the data file and both keys have
// free slots and the key trees have two levels.
inline constexpr std::int32_t kSmallRecordLength = 24;
inline constexpr int kSmallRecords = 150;
std::string SmallKey(int record, int key);  // the key text of record 1..n
std::vector<std::uint8_t> SmallRecord(int record);

// Creates the small table `name` in `directory` (the engine is started).
// Returns false with the engine's status when a step failed.
bool SmallTableBuild(const std::string& directory, std::string_view name);

}  // namespace fuzz
