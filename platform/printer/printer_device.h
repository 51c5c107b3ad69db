// The printer and serial devices that printed reports go to. The four DOS
// names map to the machine's devices:
//   LPT1 /dev/lp0   LPT2 /dev/lp1   COM1 /dev/ttyS0   COM2 /dev/ttyS1
// and the environment variable CADENZO_<NAME> (CADENZO_LPT1, ...) redirects
// one of them: to another path, or, when the value starts with '|', to the
// standard input of the rest of the value run as a command by /bin/sh -c
// (the user's own printing command, such as "|lp -o raw").
//
// A device path is opened without waiting (a serial line without carrier, a
// FIFO without reader) and never created; a redirected path is created when
// missing and appended to, so that printed reports accumulate as on paper.
// A command gets the catalogue directory as its working directory and
// /dev/null as its standard output and error, so that it cannot draw over the
// program's screen. A closed pipe is a write failure (EPIPE), never a signal
// that ends the program.
//
// A device or command that takes nothing more would hold the program in a
// write, or in the wait for the command, for as long as it likes. A stop
// check, asked before each write and whenever a signal interrupts a write or
// that wait, ends both: the write fails with ECANCELED, and a command still
// running is sent SIGTERM and then waited for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct PrinterTarget {
    enum class Kind { device, file, command };
    Kind kind = Kind::device;
    std::string where;  // the path, or the command text after '|'
};

// Where a device name ("LPT1", any letter case) leads now, or nothing when
// the name is none of the four.
std::optional<PrinterTarget> PrinterTargetOf(std::string_view device);

class PrinterDevice {
  public:
    PrinterDevice() = default;
    ~PrinterDevice();
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // Opens the device for writing. False with Error() set (ENODEV for a
    // name that is none of the four, else the system's error number).
    bool Open(std::string_view device);

    // One write call: the bytes written, or -1 with errno set.
    ssize_t Write(const void* data, size_t size);

    // Closes the device; for a command, waits for it to end. False when the
    // close failed or the command did not end with status 0.
    bool Close();

    // The stop check (none by default: writes and the wait go on).
    void StopCheckSet(std::function<bool()> stop) { stop_ = std::move(stop); }

    int Error() const { return error_; }
    // The command's wait status after Close (0 for a device or a file).
    int CommandStatus() const { return commandStatus_; }

  private:
    bool StopRequested() const { return stop_ && stop_(); }

    std::function<bool()> stop_;
    int fd_ = -1;
    pid_t child_ = -1;
    int error_ = 0;
    int commandStatus_ = 0;
};

}  // namespace platform
