// Fault injection for engine tests, built on the file layer's service table.
//
// FaultInjector counts every call the engine makes through the service table
// and makes chosen calls fail:
//
//     FaultInjector faults;                     // installed until destroyed
//     faults.FailCall(FileCall::write, 2, ENOSPC);   // the 2nd write fails
//     faults.ShortWrite(1, 3);                  // the 1st write moves 3 bytes
//     faults.DriveNotReady(FileCall::open, 1);  // the next open: no medium
//     faults.FailCall(FileCall::any, 7, EIO);   // the 7th call of any kind
//     ... run the operation ...
//     faults.Fired();                           // did the armed fault happen?
//
// To fail every call of an operation in turn, run it once with the injector
// only counting (faults.Count(FileCall::any) before and after), then for each
// n arm FailCall(FileCall::any, n, EIO) on a fresh copy of the files.
// Counters start at construction and at Reset(). A failed call is not carried
// out, except close, which really closes (as Linux does) and then reports
// the error. Injectors and the crash simulator stack: each wraps the table in
// force when it is constructed.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "engine/files/file_services.h"

enum class FileCall {
    any,
    open,
    close,
    read,
    write,  // pwrite and truncate (a zero-length write)
    length,
    commit,  // fsync and fdatasync
    unlink,
    rename,
    stat,
    list,
    dup,
    lock,
};

class FaultInjector {
  public:
    FaultInjector();
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // The nth call (1-based) of `kind` fails with errno `error`.
    void FailCall(FileCall kind, int n, int error);
    // Every call of `kind` from the nth on fails with `error`.
    void FailFrom(FileCall kind, int n, int error);
    // The nth call of `kind` reports a missing medium (drive not ready).
    void DriveNotReady(FileCall kind, int n) { FailCall(kind, n, ENOMEDIUM); }
    // The nth write (pwrite) moves only `bytes` bytes and reports that count.
    void ShortWrite(int n, std::size_t bytes);

    // Calls of `kind` since construction or the last Reset.
    int Count(FileCall kind) const;
    // True when an armed fault (failure or short write) has happened.
    bool Fired() const { return fired_; }
    // Counters to zero and every fault removed.
    void Reset();

  private:
    struct Fault {
        FileCall kind;
        int n;
        int error;
        bool from;
    };
    // Counts the call; returns the errno to fail it with, if any.
    std::optional<int> Enter(FileCall kind);

    FileServices inner_;
    std::optional<FileServicesScope> scope_;
    std::map<FileCall, int> counts_;
    std::vector<Fault> faults_;
    std::map<int, std::size_t> shortWrites_;
    bool fired_ = false;
};
