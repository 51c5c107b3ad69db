// cadenzo-tool export songs|albums [-o FILE]: every record in use, in the
// order of key 1, as CSV. The table is opened for reading only; FILE is
// replaced only when it is complete (OutputFile), standard output is written
// as the rows come. A stop request ends the export between two rows.
#include <iostream>

#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "reports/text/output_file.h"
#include "tools/cadenzo_tool/catalog_rows.h"
#include "tools/cadenzo_tool/count_words.h"
#include "tools/cadenzo_tool/csv.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/stop_request.h"
#include "tools/cadenzo_tool/tool_commands.h"

int CommandExport(const ToolArgs& args) {
    bool songs = args.operands[0] == "songs";
    const CatalogTableDefinition& def = songs ? songTableDefinition : albumTableDefinition;
    const char* noun = songs ? "song" : "album";
    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    StopRequestInstall();
    DbTable*& table = songs ? session.songs : session.albums;
    if (!session.OpenForReading(def, table, std::cerr)) return exitFailure;

    // "-" is named as standard output in messages, as no name is.
    OutputFile out(args.outputPath.empty() ? args.output : args.outputPath,
                   args.output == "-" ? std::string() : args.output);
    out.InterruptionCheckSet([] { return StopSignal() != 0; });
    if (!out.Open()) {
        if (const int stop = StopSignal(); stop != 0) {
            // Stopped while a FIFO waited for its reader.
            std::cerr << "cadenzo-tool: stopped by " << SignalName(stop) << "\n";
            return StopExitCode();
        }
        std::cerr << "cadenzo-tool: " << out.Error() << "\n";
        return exitFailure;
    }
    out.Write(CsvRecord(songs ? songColumns : albumColumns));

    std::vector<std::uint8_t> record(def.recordLength);
    RecordNumber r = 0;
    KeyString value;  // empty: the first entry of all
    KeySearch(table, 1, r, value);
    bool more = DbStatus.ok;
    // A table that cannot be read to its end: how far the export got, what
    // became of the output, and what mends the table.
    size_t written = 0;
    auto readFailure = [&](const std::string& what) {
        const DbStatusRecord failure = DbStatus;
        if (out.IsDirect()) out.Commit();  // the whole rows written so far
        DbStatus = failure;
        std::cerr << "cadenzo-tool: " << what << " failed: " << CodeText()
                  << "; the export stopped after " << Counted(written, noun)
                  << (out.IsDirect() ? "" : ", " + out.ShownName() + " is left as it was")
                  << "; 'cadenzo-tool rebuild' mends a damaged table\n";
        return exitFailure;
    };
    if (!more && DbStatus.code != DbCode::noKeyAtOrAfter) return readFailure("reading the index");
    int stop = 0;
    while (more) {
        if ((stop = StopSignal()) != 0) break;
        RecordGet(table, r, record);
        if (!DbStatus.ok) return readFailure("reading record " + std::to_string(r));
        if (!out.Write(CsvRecord(songs ? SongToRow(SongRecord::Decode(record.data()))
                                       : AlbumToRow(AlbumRecord::Decode(record.data())))))
            break;
        ++written;
        KeyNext(table, 1, r, value);
        more = DbStatus.ok;
        if (!more && DbStatus.code != DbCode::noNextEntry) return readFailure("reading the index");
    }
    if (stop == 0) stop = StopSignal();
    if (stop == 0 && out.Commit()) {
        // Only where the summary cannot end up inside the CSV itself.
        if (!out.IsDirect())
            std::cout << "Exported " << Counted(written, noun) << " to " << out.ShownName()
                      << ".\n";
        return exitOk;
    }
    if (stop != 0) {
        // Standard output keeps the whole rows written so far; a file stays as it was.
        bool kept = out.IsStandardOutput() && out.Commit();
        std::cerr << "cadenzo-tool: stopped by " << SignalName(stop) << " after "
                  << Counted(written, noun) << "; "
                  << (kept                     ? "standard output holds them"
                      : out.IsStandardOutput() ? "standard output could not take them all"
                                               : out.ShownName() + " is left as it was")
                  << "\n";
        return StopExitCode();
    }
    std::cerr << "cadenzo-tool: " << out.Error()
              << (out.IsStandardOutput() ? "; the export stopped after " + Counted(written, noun)
                  : out.Replaced()       ? ""
                                         : "; " + out.ShownName() + " is left as it was")
              << "\n";
    return exitFailure;
}
