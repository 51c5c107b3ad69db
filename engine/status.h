// The engine's one result record and the table of its codes.
//
// Invariants: every public engine operation resets DbStatus on entry (through
// the entry guard) and leaves ok == true and code == 0 when it succeeds. The
// file layer and the internal steps only ever set a failure (StatusFail), so
// that a sequence of steps can be run and tested once. Nothing in the engine
// throws; DbStatus is the only way a result leaves it.
#pragma once

#include <cstdint>

struct DbStatusRecord {
    bool ok = true;
    std::uint16_t code = 0;
};

// The global result of the last engine operation.
extern DbStatusRecord DbStatus;

// ok := true, code := 0, and the drive-not-ready flag is cleared.
void StatusReset();

// ok := false, code := code. Later failures overwrite earlier ones only where
// a step says so; callers stop at the first failure.
void StatusFail(std::uint16_t code);

// Every code the engine stores in DbStatus.code.
namespace DbCode {
// File layer.
inline constexpr std::uint16_t pathNotFound = 9900;         // create: path; rename: other device
inline constexpr std::uint16_t tooManyOpenFiles = 9901;     // create or open
inline constexpr std::uint16_t fileNotFound = 9903;         // open, delete, rename
inline constexpr std::uint16_t invalidHandle = 9904;        // close, seek, read, write, size
inline constexpr std::uint16_t tableInUseElsewhere = 9905;  // another program holds the table open
inline constexpr std::uint16_t invalidAccessMode = 9908;    // open
inline constexpr std::uint16_t readShort = 10070;           // fewer bytes read than asked
inline constexpr std::uint16_t writeShort = 10075;     // fewer written (disk full), beyond 2^31-1
inline constexpr std::uint16_t driveNotReady = 10110;  // missing medium or device
inline constexpr std::uint16_t systemFailure = 10140;  // any other failure of the system

// Engine start, stop and guard.
inline constexpr std::uint16_t cacheTooSmall = 10000;
inline constexpr std::uint16_t alreadyStarted = 10450;
inline constexpr std::uint16_t notStarted = 10455;
inline constexpr std::uint16_t badTable = 10445;
inline constexpr std::uint16_t engineBusy = 10446;
inline constexpr std::uint16_t badKeyNumber = 10164;

// Tables.
inline constexpr std::uint16_t recordTooShort = 10020;
inline constexpr std::uint16_t noHeapForDescriptors = 10030;
inline constexpr std::uint16_t tooManyKeys = 10050;
inline constexpr std::uint16_t badKeyLength = 10055;
inline constexpr std::uint16_t noHeapForCreate = 10090;
inline constexpr std::uint16_t needsRebuild = 10010;
inline constexpr std::uint16_t headerTooManyKeys = 10060;
inline constexpr std::uint16_t noHeapForOpen = 10100;
inline constexpr std::uint16_t pageKeyLengthBad = 10120;
inline constexpr std::uint16_t pageLengthBad = 10121;
inline constexpr std::uint16_t tableNotOpen = 10080;
inline constexpr std::uint16_t closeFailed = 10160;

// Records and slots.
inline constexpr std::uint16_t putRecordZero = 10130;
inline constexpr std::uint16_t deleteRecordZero = 10135;
inline constexpr std::uint16_t freeChainDamaged = 10170;
inline constexpr std::uint16_t addRolledBack = 10001;
inline constexpr std::uint16_t deleteRolledBack = 10002;

// Keys.
inline constexpr std::uint16_t keyAddRolledBack = 10003;
inline constexpr std::uint16_t keyDeleteRolledBack = 10004;
inline constexpr std::uint16_t keyTooLong = 10125;
inline constexpr std::uint16_t duplicateKey = 10230;
inline constexpr std::uint16_t keyToRemoveNotFound = 10220;
inline constexpr std::uint16_t keyNotFound = 10200;
inline constexpr std::uint16_t noKeyAtOrAfter = 10210;
inline constexpr std::uint16_t noNextEntry = 10250;
inline constexpr std::uint16_t noPreviousEntry = 10260;
inline constexpr std::uint16_t nearNotFound = 10270;

// Journal and damage.
inline constexpr std::uint16_t journalDamaged = 10180;
// A read-only open found an unfinished change in the journal: only an open
// for writing can roll it back.
inline constexpr std::uint16_t journalUnfinishedReadOnly = 10185;
inline constexpr std::uint16_t tableDamaged = 10190;  // a value read from disk is out of range

// Units of several changes.
inline constexpr std::uint16_t unitRolledBack = 10005;     // a unit's commit failed and was undone
inline constexpr std::uint16_t unitNotOpen = 10470;        // UnitCommit, UnitCancel without a unit
inline constexpr std::uint16_t unitAlreadyOpen = 10471;    // UnitBegin inside a unit
inline constexpr std::uint16_t unitNeedsJournal = 10472;   // UnitBegin on a table without journal
inline constexpr std::uint16_t unitFailedEarlier = 10473;  // a change after the unit failed

// Rebuild.
inline constexpr std::uint16_t rebuildRenameFailed = 10410;
inline constexpr std::uint16_t rebuildNoHeap = 10411;
inline constexpr std::uint16_t rebuildRecordTooLong = 10412;
inline constexpr std::uint16_t rebuildMessageIoBase = 9500;  // + run-time I/O error number
}  // namespace DbCode
