#include "tools/cadenzo_tool/engine_session.h"

#include <filesystem>
#include <span>

#include "engine/ems/ems_store.h"
#include "engine/engine_start.h"
#include "engine/files/db_file.h"
#include "engine/program_end.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_names.h"
#include "tools/cadenzo_tool/catalog_access.h"

std::string CodeMeaning(std::uint16_t code) {
    if (code > DbCode::rebuildMessageIoBase && code < DbCode::pathNotFound)
        return "I/O error " + std::to_string(code - DbCode::rebuildMessageIoBase) +
               " on the duplicates message file";
    switch (code) {
        case 0:
            return "no error";
        case DbCode::pathNotFound:
            return "path not found";
        case DbCode::tooManyOpenFiles:
            return "too many open files";
        case DbCode::fileNotFound:
            return "file not found";
        case DbCode::invalidHandle:
            return "invalid file handle";
        case DbCode::tableInUseElsewhere:
            return "the table is in use by another program";
        case DbCode::fileExists:
            return "a file of that name exists already";
        case DbCode::invalidAccessMode:
            return "invalid access mode";
        case DbCode::cacheTooSmall:
            return "not enough memory for the page cache";
        case DbCode::addRolledBack:
            return "adding the record failed and was undone";
        case DbCode::deleteRolledBack:
            return "deleting the record failed and was undone";
        case DbCode::unitRolledBack:
            return "a change of several records failed and was undone";
        case DbCode::keyAddRolledBack:
            return "adding the index entry failed and was undone";
        case DbCode::keyDeleteRolledBack:
            return "removing the index entry failed and was undone";
        case DbCode::needsRebuild:
            return "the table needs a rebuild: its index file is missing, cut short or unusable, "
                   "or its data file was left in use or is cut short, or its headers describe "
                   "another record length or other keys";
        case DbCode::recordTooShort:
            return "record length below 21";
        case DbCode::noHeapForDescriptors:
            return "no memory for the key descriptors";
        case DbCode::tooManyKeys:
            return "more than 5 keys";
        case DbCode::badKeyLength:
            return "key length outside 1 to 100";
        case DbCode::headerTooManyKeys:
            return "the data file header declares more than 5 keys";
        case DbCode::readShort:
            return "a read ended early (file too short or damaged)";
        case DbCode::writeShort:
            return "a write was cut short (disk full)";
        case DbCode::tableNotOpen:
            return "the table is not open";
        case DbCode::noHeapForCreate:
            return "no memory for the table";
        case DbCode::noHeapForOpen:
            return "no memory to open the table";
        case DbCode::driveNotReady:
            return "drive not ready";
        case DbCode::pageKeyLengthBad:
            return "a key's page size gives a key length outside 1 to 100 (damaged index header)";
        case DbCode::pageLengthBad:
            return "a key's page size does not fit the page layout (damaged index header)";
        case DbCode::keyTooLong:
            return "key longer than the key length";
        case DbCode::putRecordZero:
            return "record number 0";
        case DbCode::deleteRecordZero:
            return "record number 0";
        case DbCode::systemFailure:
            return "system failure";
        case DbCode::closeFailed:
            return "closing a file of the table failed";
        case DbCode::badKeyNumber:
            return "key number out of range";
        case DbCode::freeChainDamaged:
            return "the free chain is damaged";
        case DbCode::journalDamaged:
            return "the journal is damaged or its rollback failed";
        case DbCode::journalUnfinishedReadOnly:
            return "the journal holds an unfinished change, which only an open for writing can "
                   "roll back";
        case DbCode::tableDamaged:
            return "a value read from disk is out of range (damaged table)";
        case DbCode::keyNotFound:
            return "no entry with this key";
        case DbCode::noKeyAtOrAfter:
            return "no entry at or after this key";
        case DbCode::keyToRemoveNotFound:
            return "the entry to remove was not found";
        case DbCode::duplicateKey:
            return "the entry already exists (duplicate)";
        case DbCode::noNextEntry:
            return "no further entry";
        case DbCode::noPreviousEntry:
            return "no previous entry";
        case DbCode::nearNotFound:
            return "entry not found";
        case DbCode::rebuildRenameFailed:
            return "the data file could not be moved aside as the save file (there is none, or the "
                   "directory refuses the rename)";
        case DbCode::rebuildNoHeap:
            return "no memory for the record buffers";
        case DbCode::rebuildRecordTooLong:
            return "record length of 65536 or more";
        case DbCode::badTable:
            return "the table is not open";
        case DbCode::engineBusy:
            return "an engine operation is already in progress";
        case DbCode::unitNotOpen:
            return "no change of several records is in progress";
        case DbCode::unitAlreadyOpen:
            return "a change of several records is already in progress";
        case DbCode::unitNeedsJournal:
            return "a change of several records needs the journal";
        case DbCode::unitFailedEarlier:
            return "an earlier step of the change of several records failed";
        case DbCode::alreadyStarted:
            return "the engine is already started";
        case DbCode::notStarted:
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

// The keys the headers must describe, as for the record length.
std::span<const KeyDescription> Keys(const CatalogTableDefinition& definition) {
    return std::span(definition.keys.data(), definition.keyCount);
}

// The message of a failed open, with what stands in the way when the files
// cannot be read or written.
void OpenFailure(const CatalogTableDefinition& definition, const std::string& problem,
                 std::ostream& err) {
    // No data file at all: most likely the wrong directory, or no catalogue
    // made yet; say where the tool looked and how to make one.
    const std::string data = TableFileName(definition.openName, kDataExtension);
    const std::string save = TableFileName(definition.rebuildName, kSaveExtension);
    if (problem.empty() && DbStatus.code == DbCode::fileNotFound && !FileExists(data) &&
        !FileExists(save)) {
        // Only when neither table is there is create the remedy: with the
        // other table present, its --force would replace that one too.
        const CatalogTableDefinition& other =
            &definition == &songTableDefinition ? albumTableDefinition : songTableDefinition;
        const std::string otherData = TableFileName(other.openName, kDataExtension);
        err << "cadenzo-tool: no " << definition.openName << " table in " << CatalogDirectoryWords()
            << " (" << FileResolveName(data, true) << " is missing";
        if (FileExists(otherData))
            err << ", though " << FileResolveName(otherData, false) << " is there)\n";
        else
            err << "); 'cadenzo-tool create' makes empty tables, --dir DIR names another "
                   "catalogue\n";
        return;
    }
    err << "cadenzo-tool: cannot open the " << definition.openName << " table: " << CodeText();
    if (!problem.empty() && DbStatus.code != DbCode::tableInUseElsewhere) err << "; " << problem;
    err << "\n";
    // A save file that a running rebuild holds is no rebuild that stopped.
    if (DbStatus.code != DbCode::tableInUseElsewhere && FileExists(save))
        err << "cadenzo-tool: " << FileResolveName(save, false)
            << " holds the records of a rebuild that stopped early; run 'cadenzo-tool rebuild'\n";
}

}  // namespace

bool EngineSession::Open(const CatalogTableDefinition& definition, DbTable*& table, bool journaled,
                         std::ostream& err) {
    TableOpen(table, definition.openName, journaled, RecordLength(definition), Keys(definition));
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
    TableOpenReadOnly(table, definition.openName, RecordLength(definition), Keys(definition));
    if (!DbStatus.ok && DbStatus.code == DbCode::journalUnfinishedReadOnly) {
        // Rolled back by an open for writing, as the program would, then read.
        // The rollback writes only the table's files, which may be writable
        // in a read-only directory; when it cannot, the reason is named.
        DbStatusRecord unfinished = DbStatus;
        TableOpen(table, definition.openName, true, RecordLength(definition), Keys(definition));
        if (!DbStatus.ok) {
            DbStatusRecord failure = DbStatus;
            std::string problem = TableWriteProblem(definition);
            DbStatus = problem.empty() ? failure : unfinished;
            OpenFailure(definition, problem, err);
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
        TableOpenReadOnly(table, definition.openName, RecordLength(definition), Keys(definition));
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
