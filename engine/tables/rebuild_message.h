// The rebuild's message file (data base name + "MSG"): the records a rebuild
// removed as duplicates, kept for the user. CR LF ends every line.
//
// Protocol: the file is never replaced, only appended to. Each rebuild that
// removes records appends one section: a heading line "Rebuild of NAME on
// YYYY-MM-DD HH:MM:SS" (local time), then for each removed record the lines
// "Key " and the key text, "with Number k duplicate!", "Dump follows" and the
// record's bytes as stored. The section is committed to disk before the
// rebuild lets the records go. A rebuild that continues one that stopped
// appends nothing when the file already ends with its section (heading
// aside): the stopped rebuild had written it, and the same records are not
// listed twice. A section that could not be written whole is cut off again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The four lines of one removed record.
std::string RebuildMessageEntry(std::string_view keyText, int keyNumber, const std::uint8_t* record,
                                std::size_t recordLength);

// Appends the section of `entries` (RebuildMessageEntry texts) for table
// `tableName` to the file and commits it; nothing when `entries` is empty.
// Returns DbStatus.ok; a failure is 9500 + the system's error number.
bool RebuildMessageAppend(const std::string& path, std::string_view tableName,
                          const std::string& entries, bool continuing);
