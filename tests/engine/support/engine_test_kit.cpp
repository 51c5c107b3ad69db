// Helpers shared by engine tests.
#include "tests/engine/support/engine_test_kit.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/engine_start.h"
#include "engine/status.h"
#include "platform/heap/heap_budget.h"

namespace fs = std::filesystem;

// Gives a test its surroundings for the length of a scope: a TempDir makes a directory and deletes
// it again, and a StartedEngine starts the engine on a reset heap budget and stops it. Setup
// failures throw, so no test runs on half a setup. The file helpers use plain streams and not the
// service table, so injected faults neither count nor fail them.
TempDir::TempDir(bool inMemory) {
    const char* base = std::getenv("TMPDIR");
    std::string root = base && *base ? base : "/tmp";
    if (inMemory && ::access("/dev/shm", W_OK) == 0) root = "/dev/shm";
    std::string pattern = root + "/cadenzo-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable copy with its own
    // terminator.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

bool FileThere(const std::string& path) {
    return fs::exists(path);
}

void FileBytesWrite(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

StartedEngine::StartedEngine() {
    heap::BudgetReset();
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    if (!DbStatus.ok) throw std::runtime_error("EngineStart failed");
}

StartedEngine::~StartedEngine() {
    EngineStop();
    heap::BudgetReset();
}
