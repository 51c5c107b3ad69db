// cadenzo-tool report songs|albums|detail [-o FILE] [--cp437]: the program's
// reports as it writes them to a file (the same layouts and lines, CR LF line
// ends), in UTF-8 unless --cp437 asks for the stored bytes.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "platform/text/cp437.h"
#include "reports/text/catalog_files.h"
#include "reports/text/report_file.h"
#include "reports/text/report_layouts.h"
#include "tools/cadenzo_tool/engine_session.h"
#include "tools/cadenzo_tool/tool_commands.h"

namespace {

// The report's output: a named file, replaced only once the report is
// complete, or standard output ("-" or no name). The one place the tool's
// report output is made.
class ReportOutput {
  public:
    explicit ReportOutput(std::string path) : path_(std::move(path)) {}
    bool ToStandardOutput() const { return path_.empty() || path_ == "-"; }
    const std::string& Name() const { return path_; }

    bool Begin() {
        if (ToStandardOutput()) {
            out_.Attach(STDOUT_FILENO);
            return true;
        }
        return file_.Begin(path_);
    }
    bool Write(std::string_view bytes) {
        return ToStandardOutput() ? out_.Write(bytes) : file_.Write(bytes);
    }
    bool Finish() { return ToStandardOutput() ? out_.Close() : file_.Commit(); }
    void Abandon() {
        if (ToStandardOutput())
            out_.Close();
        else
            file_.Discard();
    }
    int Error() const { return ToStandardOutput() ? out_.Error() : file_.Error(); }

  private:
    std::string path_;
    ReportFile out_;
    FileReplacement file_;
};

class ToolReportWriter : public ReportWriter {
  public:
    ToolReportWriter(ReportOutput& out, bool cp437) : out_(out), cp437_(cp437) {}
    bool LineWrite(std::string_view line) override {
        // The detail's block end is a line holding one line feed; every other
        // control byte is a character of a field and shows as its symbol.
        const std::string text =
            cp437_ || line == "\n" ? std::string(line) : cp437::ToUtf8(line, false);
        return out_.Write(text) && out_.Write("\r\n");
    }

  private:
    ReportOutput& out_;
    bool cp437_;
};

}  // namespace

int CommandReport(const ToolArgs& args) {
    const std::string& which = args.operands[0];
    const ReportKind kind = which == "songs"    ? ReportKind::songList
                            : which == "albums" ? ReportKind::albumList
                                                : ReportKind::albumDetail;
    ReportOutput out(args.output);
    if (!out.ToStandardOutput() && CatalogFileIs(out.Name())) {
        std::cerr << "cadenzo-tool: " << out.Name()
                  << " is one of the catalogue's own files; the report is not written\n";
        return exitFailure;
    }

    EngineSession session;
    if (!session.Start(std::cerr)) return exitFailure;
    if (kind != ReportKind::albumList &&
        !session.Open(songTableDefinition, session.songs, true, std::cerr))
        return exitFailure;
    if (kind != ReportKind::songList &&
        !session.Open(albumTableDefinition, session.albums, true, std::cerr))
        return exitFailure;

    if (!out.Begin()) {
        std::cerr << "cadenzo-tool: cannot write " << out.Name() << ": "
                  << std::strerror(out.Error()) << "\n";
        return exitFailure;
    }
    ToolReportWriter writer(out, args.cp437);
    const ReportOutcome outcome = ReportWrite(kind, {session.songs, session.albums}, writer, false);
    const char* noun = kind == ReportKind::songList ? "songs" : "albums";
    const std::string outputName = out.ToStandardOutput() ? "standard output" : out.Name();
    switch (outcome.end) {
        case ReportEnd::readFailed:
            out.Abandon();
            std::cerr << "cadenzo-tool: reading the "
                      << (outcome.table == ReportTable::songs ? "song" : "album")
                      << " table failed: code " << outcome.code << " (" << CodeMeaning(outcome.code)
                      << ")\n";
            return exitFailure;
        case ReportEnd::outputFailed:
            out.Abandon();
            std::cerr << "cadenzo-tool: writing " << outputName
                      << " failed: " << std::strerror(out.Error()) << "\n";
            return exitFailure;
        case ReportEnd::complete:
        case ReportEnd::noRecord:
            break;
    }
    if (!out.Finish()) {
        std::cerr << "cadenzo-tool: writing " << outputName
                  << " failed: " << std::strerror(out.Error()) << "\n";
        return exitFailure;
    }
    if (!out.ToStandardOutput())
        std::cout << "Reported " << outcome.records << " " << noun << ".\n";
    return exitOk;
}
