// The page cache: one engine-wide ring of page buffers shared by every open
// table, in least-recently-used order.
//
// (First declarations needed by the journal and the engine start; the index
// code fills in the rest.)
#pragma once

#include <cstdint>

#include "engine/index/index_page.h"

struct DbTable;

// Takes the cache at EngineStart: pages in expanded memory first (at most
// expandedPages), then heap pages (at most 8 in all when minimumHeapPages),
// keeping `reserve` bytes of heap free. Fewer than 8 pages: everything is
// released and DbStatus gets 10000. Returns DbStatus.ok.
bool PageCacheCreate(std::int32_t reserve, bool minimumHeapPages, std::uint16_t expandedPages);
// Gives every page and node back (EngineStop).
void PageCacheRelease();
// Pages in all and pages in expanded memory.
int PageCacheCount();
int PageCacheExpandedCount();

// The page number and key number of the page a buffer holds, and its
// journaled mark (set by the journal writer).
std::int32_t BufferPageNumber(const std::uint8_t* buffer);
int BufferKeyNumber(const std::uint8_t* buffer);
void BufferMarkJournaled(std::uint8_t* buffer);

void WritePage(std::uint8_t* buffer, bool keepPacked);
void FlushTable(DbTable& table, bool release);
void DropTablePages(DbTable& table);
void ClearJournalMarks();
