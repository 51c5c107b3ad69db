// Journal replay at open: the input becomes the journal of a fixed small
// table, which is then opened with its journal as the program opens its
// tables.
//
// Expected: the open succeeds or fails with 10180 (damaged journal) or 10190
// (an entry that does not fit the table). After a success the journal is
// clean, the table closes, and it opens and closes again without changing a
// byte of its files. After a failure nothing is left open and no file has
// changed: the journal still holds every entry, for a later open to try
// again. Either way the
// directory holds the table's three files and nothing else, and no file
// outside them was reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/index/index_check.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/fuzz/support/fuzz_scratch.h"
#include "tests/fuzz/support/fuzz_tables.h"

namespace {

const std::vector<std::string> tableFiles = {"J.DAT", "J.DIA", "J.IX"};
// The open also looks for the rebuild's save file, which never exists here.
const std::vector<std::string> watchedFiles = {"J.DAT", "J.DIA", "J.IX", "J.SAV"};

struct Pristine {
    std::string path;  // the table name with its directory
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> index;
};

Pristine pristine;

std::string FilePath(const std::string& name) {
    return fuzz::ScratchPath(name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    fuzz::Expect(DbStatus.ok, "EngineStart: " + fuzz::StatusText());
    pristine.path = fuzz::ScratchPath("J");
    fuzz::Expect(fuzz::SmallTableBuild(fuzz::ScratchDirectory(), "J"),
                 "building the small table: " + fuzz::StatusText());
    pristine.data = fuzz::FileRead(FilePath("J.DAT"));
    pristine.index = fuzz::FileRead(FilePath("J.IX"));
    fuzz::FileRemove(FilePath("J.DIA"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    fuzz::FileWrite(FilePath("J.DAT"), pristine.data);
    fuzz::FileWrite(FilePath("J.IX"), pristine.index);
    fuzz::FileWrite(FilePath("J.DIA"), input, size);
    {
        fuzz::PathWatch watch(fuzz::ScratchDirectory(), watchedFiles);
        DbTable* table = nullptr;
        TableOpen(table, pristine.path, true);
        fuzz::ExpectStatus({10180, 10190}, "TableOpen with the journal");
        if (DbStatus.ok) {
            fuzz::Expect(table != nullptr, "TableOpen is ok without a table");
            fuzz::Expect(fuzz::FileRead(FilePath("J.DIA")).size() == 1,
                         "the journal is not clean after a successful replay");
            for (int k = 1; k <= TableKeyCount(table); ++k) {
                IndexCheckReport report;
                IndexCheck(table, k, report);
                fuzz::ExpectStatus({10070}, "IndexCheck after the replay");
            }
            TableClose(table);
            fuzz::ExpectStatus({}, "TableClose after the replay");
            fuzz::Expect(table == nullptr, "TableClose left the reference set");

            const auto data = fuzz::FileRead(FilePath("J.DAT"));
            const auto index = fuzz::FileRead(FilePath("J.IX"));
            TableOpen(table, pristine.path, true);
            fuzz::ExpectStatus({}, "reopening a table whose journal was replayed");
            TableClose(table);
            fuzz::ExpectStatus({}, "closing the reopened table");
            fuzz::Expect(fuzz::FileRead(FilePath("J.DAT")) == data &&
                             fuzz::FileRead(FilePath("J.IX")) == index &&
                             fuzz::FileRead(FilePath("J.DIA")).size() == 1,
                         "opening and closing a clean table changed its files");
        } else {
            fuzz::Expect(table == nullptr, "a failed TableOpen returned a table");
            // Every entry is checked before the first is replayed: a journal
            // that is refused leaves every file as it was.
            fuzz::Expect(
                fuzz::FileRead(FilePath("J.DIA")) == std::vector<std::uint8_t>(input, input + size),
                "a refused journal was changed");
            fuzz::Expect(fuzz::FileRead(FilePath("J.DAT")) == pristine.data &&
                             fuzz::FileRead(FilePath("J.IX")) == pristine.index,
                         "a refused journal changed the table's files");
        }
        fuzz::Expect(OpenTableList().empty(), "a table is still open");
    }
    fuzz::Expect(fuzz::DirectoryNames(fuzz::ScratchDirectory()) == tableFiles,
                 "the directory holds files other than the table's three");
    return 0;
}
