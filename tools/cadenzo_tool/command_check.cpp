// cadenzo-tool check: the index checker on every key, and data against indexes
// (read-only).
#include <iostream>

#include "engine/status.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/record_words.h"
#include "tools/cadenzo_tool/table_check.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

constexpr int exitDamage = 1;
constexpr int exitCannotOpen = 2;
constexpr int exitIncomplete = 3;

}  // namespace

int CommandCheck(const ToolArgs&) {
    EngineSession session;
    if (!session.Start(std::cerr)) return exitCannotOpen;
    // Both tables must open before either is checked; a failure here ends the command without any
    // findings.
    if (!session.OpenForReading(songTableDefinition, session.songs, std::cerr))
        return exitCannotOpen;
    if (!session.OpenForReading(albumTableDefinition, session.albums, std::cerr))
        return exitCannotOpen;
    // Ties each open table to its definition and the function that words its records. The table
    // pointers are copied, so the array has to be built after both opens have set them.
    struct Part {
        DbTable* table;
        const CatalogTableDefinition* def;
        RecordDescriber describe;
    } parts[] = {{session.songs, &songTableDefinition, SongWords},
                 {session.albums, &albumTableDefinition, AlbumWords}};
    bool damage = false, incomplete = false;
    for (const auto& p : parts) {
        TableCheckResult result = TableCheck(p.table, *p.def, p.describe);
        for (const auto& f : result.findings) {
            const char* kind = f.kind == CheckFinding::Kind::damage       ? "damage"
                               : f.kind == CheckFinding::Kind::incomplete ? "incomplete"
                                                                          : "note";
            std::cout << p.def->openName << " table: " << kind << ": " << f.text << "\n";
        }
        // Collected over both tables instead of returning at once, so damage in the songs does not
        // keep the albums from being checked.
        damage = damage || result.Has(CheckFinding::Kind::damage);
        incomplete = incomplete || result.Has(CheckFinding::Kind::incomplete);
        // Notes alone still leave a table sound.
        if (!result.Has(CheckFinding::Kind::damage) && !result.Has(CheckFinding::Kind::incomplete))
            std::cout << p.def->openName << " table: sound\n";
    }
    // Damage outranks an incomplete check: songs incomplete and albums damaged exits with 1, not
    // 3.
    if (damage) return exitDamage;
    if (incomplete) return exitIncomplete;
    return exitOk;
}
