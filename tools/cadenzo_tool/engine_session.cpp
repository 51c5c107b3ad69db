#include "tools/cadenzo_tool/engine_session.h"

#include <filesystem>

#include "engine/ems/ems_store.h"
#include "engine/engine_start.h"
#include "engine/files/db_file.h"
#include "engine/program_end.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_names.h"
#include "tools/cadenzo_tool/catalog_access.h"

std::string CodeMeaning(std::uint16_t code) {
    if (code > 9500 && code < 9900)
        return "I/O error " + std::to_string(code - 9500) + " on the duplicates message file";
    switch (code) {
        case 0:
            return "no error";
        case 9900:
            return "path not found";
        case 9901:
            return "too many open files";
        case 9903:
            return "file not found";
        case 9904:
            return "invalid file handle";
        case 9905:
            return "the table is in use by another program";
        case 9908:
            return "invalid access mode";
        case 10000:
            return "not enough memory for the page cache";
        case 10001:
            return "adding the record failed and was undone";
        case 10002:
            return "deleting the record failed and was undone";
        case 10003:
            return "adding the index entry failed and was undone";
        case 10004:
            return "removing the index entry failed and was undone";
        case 10010:
            return "the index file is missing or the data file was left in use: the table needs a "
                   "rebuild";
        case 10020:
            return "record length below 21";
        case 10030:
            return "no memory for the key descriptors";
        case 10050:
            return "more than 5 keys";
        case 10055:
            return "key length outside 1 to 100";
        case 10060:
            return "the data file header declares more than 5 keys";
        case 10070:
            return "a read ended early (file too short or damaged)";
        case 10075:
            return "a write was cut short (disk full)";
        case 10080:
            return "the table is not open";
        case 10090:
            return "no memory for the table";
        case 10100:
            return "no memory to open the table";
        case 10110:
            return "drive not ready";
        case 10120:
            return "a key's page size gives a key length outside 1 to 100 (damaged index header)";
        case 10121:
            return "a key's page size does not fit the page layout (damaged index header)";
        case 10125:
            return "key longer than the key length";
        case 10130:
            return "record number 0";
        case 10135:
            return "record number 0";
        case 10140:
            return "system failure";
        case 10160:
            return "closing a file of the table failed";
        case 10164:
            return "key number out of range";
        case 10170:
            return "the free chain is damaged";
        case 10180:
            return "the journal is damaged or its rollback failed";
        case 10185:
            return "the journal holds an unfinished change, which only an open for writing can "
                   "roll back";
        case 10190:
            return "a value read from disk is out of range (damaged table)";
        case 10200:
            return "no entry with this key";
        case 10210:
            return "no entry at or after this key";
        case 10220:
            return "the entry to remove was not found";
        case 10230:
            return "the entry already exists (duplicate)";
        case 10250:
            return "no further entry";
        case 10260:
            return "no previous entry";
        case 10270:
            return "entry not found";
        case 10410:
            return "the data file could not be moved aside as the save file (there is none, or the "
                   "directory refuses the rename)";
        case 10411:
            return "no memory for the record buffers";
        case 10412:
            return "record length of 65536 or more";
        case 10413:
            return "record length differs from the table's";
        case 10445:
            return "the table is not open";
        case 10446:
            return "an engine operation is already in progress";
        case 10450:
            return "the engine is already started";
        case 10455:
            return "the engine is not started";
        default:
            return "unknown code";
    }
}

std::string CodeText() {
    return "code " + std::to_string(DbStatus.code) + " (" + CodeMeaning(DbStatus.code) + ")";
}

namespace {

// Records a table's data file can hold now: its length over the record
// length (header and free slots included, an upper bound); 0 without a file.
std::int64_t RecordsOnDisk(const CatalogTableDefinition& definition) {
    std::error_code error;
    const std::string name =
        FileResolveName(TableFileName(definition.openName, kDataExtension), false);
    const std::uintmax_t bytes = std::filesystem::file_size(name, error);
    return error ? 0 : std::int64_t(bytes / definition.recordLength);
}

}  // namespace

bool EngineSession::Start(std::ostream& err, const CatalogTableDefinition* growing,
                          std::int64_t addedRows) {
    EmsStoreFatalExitCodeSet(1);
    // The store starts before the engine's exit handler is installed, so that
    // at exit the handler closes the tables while the store still holds their
    // pages. SIGTERM and SIGHUP then close the tables between two operations,
    // unless the command stops between rows itself (StopRequestInstall).
    const bool expanded = EmsStoreWanted(false);
    if (expanded) EmsStoreStart();
    ProgramEndInstall();
    // A cache that holds the whole of both indexes keeps a bulk import, a
    // check or an export from reading and writing pages again.
    std::int64_t pages = 0;
    for (const CatalogTableDefinition* d : {&songTableDefinition, &albumTableDefinition})
        pages += IndexPagesAtMost(RecordsOnDisk(*d) + (d == growing ? addedRows : 0), d->keyCount);
    EngineStart(EngineReserveForHeapPages(pages, 20000), expanded ? 300 : 0);
    if (!DbStatus.ok) {
        err << "cadenzo-tool: cannot start the database engine: " << CodeText() << "\n";
        return false;
    }
    started_ = true;
    return true;
}

namespace {

// The record length the table's header must name: another one is not
// trusted, and the table is refused as needing its rebuild.
std::int32_t RecordLength(const CatalogTableDefinition& definition) {
    return static_cast<std::int32_t>(definition.recordLength);
}

// The message of a failed open, with what stands in the way when the files
// cannot be read or written.
void OpenFailure(const CatalogTableDefinition& definition, const std::string& problem,
                 std::ostream& err) {
    err << "cadenzo-tool: cannot open the " << definition.openName << " table: " << CodeText();
    if (!problem.empty() && DbStatus.code != DbCode::tableInUseElsewhere) err << "; " << problem;
    err << "\n";
    std::string save = TableFileName(definition.rebuildName, kSaveExtension);
    if (FileExists(save))
        err << "cadenzo-tool: " << FileResolveName(save, false)
            << " holds the records of a rebuild that stopped early; run 'cadenzo-tool rebuild'\n";
}

}  // namespace

bool EngineSession::Open(const CatalogTableDefinition& definition, DbTable*& table, bool journaled,
                         std::ostream& err) {
    TableOpen(table, definition.openName, journaled, RecordLength(definition));
    if (DbStatus.ok) return true;
    DbStatusRecord failure = DbStatus;
    std::string problem = TableWriteProblem(definition);
    DbStatus = failure;
    OpenFailure(definition, problem, err);
    table = nullptr;
    return false;
}

bool EngineSession::OpenForReading(const CatalogTableDefinition& definition, DbTable*& table,
                                   std::ostream& err) {
    TableOpenReadOnly(table, definition.openName, RecordLength(definition));
    if (!DbStatus.ok && DbStatus.code == DbCode::journalUnfinishedReadOnly) {
        DbStatusRecord unfinished = DbStatus;
        std::string problem = TableWriteProblem(definition);
        if (!problem.empty()) {
            DbStatus = unfinished;
            OpenFailure(definition, problem, err);
            table = nullptr;
            return false;
        }
        // Rolled back by an open for writing, as the program would, then read.
        TableOpen(table, definition.openName, true, RecordLength(definition));
        if (!DbStatus.ok) {
            OpenFailure(definition, "", err);
            table = nullptr;
            return false;
        }
        TableClose(table);
        if (!DbStatus.ok) {
            err << "cadenzo-tool: closing the " << definition.openName
                << " table failed: " << CodeText() << "\n";
            return false;
        }
        err << "cadenzo-tool: an unfinished change of the " << definition.openName
            << " table was rolled back\n";
        TableOpenReadOnly(table, definition.openName, RecordLength(definition));
    }
    if (DbStatus.ok) return true;
    DbStatusRecord failure = DbStatus;
    std::string problem = TableReadProblem(definition);
    DbStatus = failure;
    OpenFailure(definition, problem, err);
    table = nullptr;
    return false;
}

bool EngineSession::Close(DbTable*& table, std::ostream& err) {
    if (table == nullptr) return true;
    TableClose(table);
    if (DbStatus.ok) return true;
    err << "cadenzo-tool: closing a table failed: " << CodeText() << "\n";
    return false;
}

EngineSession::~EngineSession() {
    if (songs != nullptr) TableClose(songs);
    if (albums != nullptr) TableClose(albums);
    if (started_) EngineStop();
}
