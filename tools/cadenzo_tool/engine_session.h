// The tool's use of the engine: starting it with a heap cache sized to the
// tables (the expanded-memory store only when CADENZO_EMS asks for it),
// opening the two tables by their plain names (for changing them, or
// read-only for the commands that only read), and saying what an engine
// code means.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "catalog/records/table_definitions.h"
#include "engine/tables/db_table.h"

// Words for an engine code.
std::string CodeMeaning(std::uint16_t code);
// "code N (meaning)" for the current DbStatus.
std::string CodeText();

class EngineSession {
  public:
    EngineSession() = default;
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Starts the engine with a heap cache that holds every index page the two
    // tables can have, counting `addedRows` more records in `growing` (an
    // import), within the heap budget; false with a message on `err` when it
    // cannot.
    bool Start(std::ostream& err, const CatalogTableDefinition* growing = nullptr,
               std::int64_t addedRows = 0);
    // Opens a table (journaled as the program opens it, or without journal);
    // false with a message when it fails.
    bool Open(const CatalogTableDefinition& definition, DbTable*& table, bool journaled,
              std::ostream& err);
    // Opens a table for reading only, under a shared lock. An unfinished
    // change left in the journal is first rolled back as the program would
    // (an open for writing, closed again) when the files can be written;
    // false with a message when the table cannot be opened.
    bool OpenForReading(const CatalogTableDefinition& definition, DbTable*& table,
                        std::ostream& err);
    // Closes a table; false with a message when the close fails.
    bool Close(DbTable*& table, std::ostream& err);

    DbTable* songs = nullptr;
    DbTable* albums = nullptr;

  private:
    bool started_ = false;
};
