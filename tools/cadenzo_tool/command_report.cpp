// cadenzo-tool report songs|albums|detail [-o FILE] [--cp437]: the program's
// reports as it writes them to a file (the same layouts and lines, CR LF line
// ends), in UTF-8 unless --cp437 asks for the stored bytes.
#include <cstring>
#include <iostream>

#include "platform/text/cp437.h"
#include "reports/text/output_file.h"
#include "reports/text/report_layouts.h"
#include "tools/cadenzo_tool/count_words.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/stop_request.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

class ToolReportWriter : public ReportWriter {
  public:
    ToolReportWriter(OutputFile& out, bool cp437) : out_(out), cp437_(cp437) {}
    bool LineWrite(std::string_view line) override {
        if (StopSignal() != 0) return false;  // a stop request ends the report here
        // The detail's block end is a line holding one line feed; every other
        // control byte is a character of a field and shows as its symbol.
        const std::string text =
            cp437_ || line == "\n" ? std::string(line) : cp437::ToUtf8(line, false);
        return out_.Write(text) && out_.Write("\r\n");
    }

  private:
    OutputFile& out_;
    bool cp437_;
};

}  // namespace

int CommandReport(const ToolArgs& args) {
    const std::string& which = args.operands[0];
    const ReportKind kind = which == "songs"    ? ReportKind::songList
                            : which == "albums" ? ReportKind::albumList
                                                : ReportKind::albumDetail;
    // "-" is named as standard output in messages, as no name is.
    OutputFile out(args.outputPath.empty() ? args.output : args.outputPath,
                   args.output == "-" ? std::string() : args.output);
    out.InterruptionCheckSet([] { return StopSignal() != 0; });

    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    StopRequestInstall();
    if (kind != ReportKind::albumList &&
        !session.OpenForReading(songTableDefinition, session.songs, std::cerr))
        return exitFailure;
    if (kind != ReportKind::songList &&
        !session.OpenForReading(albumTableDefinition, session.albums, std::cerr))
        return exitFailure;

    if (!out.Open()) {
        if (const int stop = StopSignal(); stop != 0) {
            // Stopped while a FIFO waited for its reader.
            std::cerr << "cadenzo-tool: stopped by " << SignalName(stop) << "\n";
            return StopExitCode();
        }
        std::cerr << "cadenzo-tool: " << out.Error() << "\n";
        return exitFailure;
    }
    ToolReportWriter writer(out, args.cp437);
    const ReportOutcome outcome = ReportWrite(kind, {session.songs, session.albums}, writer, false);
    const char* noun = kind == ReportKind::songList ? "song" : "album";
    if (const int stop = StopSignal(); stop != 0) {
        out.Discard();
        std::cerr << "cadenzo-tool: stopped by " << SignalName(stop)
                  << (out.IsDirect() ? "" : "; " + out.ShownName() + " is left as it was") << "\n";
        return StopExitCode();
    }
    switch (outcome.end) {
        case ReportEnd::readFailed:
            std::cerr << "cadenzo-tool: reading the "
                      << (outcome.table == ReportTable::songs ? "song" : "album")
                      << " table failed: code " << outcome.code << " (" << CodeMeaning(outcome.code)
                      << ")"
                      << (out.IsDirect() ? "" : "; " + out.ShownName() + " is left as it was")
                      << "\n";
            return exitFailure;
        case ReportEnd::outputFailed:
            std::cerr << "cadenzo-tool: " << out.Error()
                      << (out.IsDirect() ? "" : "; " + out.ShownName() + " is left as it was")
                      << "\n";
            return exitFailure;
        case ReportEnd::complete:
        case ReportEnd::noRecord:
            break;
    }
    if (!out.Commit()) {
        std::cerr << "cadenzo-tool: " << out.Error()
                  << (out.IsDirect() || out.Replaced()
                          ? ""
                          : "; " + out.ShownName() + " is left as it was")
                  << "\n";
        return exitFailure;
    }
    if (!out.IsDirect())
        std::cout << "Reported " << Counted(outcome.records, noun) << " to " << out.ShownName()
                  << ".\n";
    return exitOk;
}
