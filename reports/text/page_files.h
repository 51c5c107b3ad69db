// The page files of a screen or printed report: "TEMP.1", "TEMP.2", ... in
// the catalogue directory (the current directory), numbered on as far as the
// report needs. A screen report switches to the next page file once 200 or
// more lines have been counted in one (a page file then holds 199 list
// lines); a printed report writes one page file only. Each line is stored as
// its bytes and CR LF. A page file replaces whatever stood under its name.
//
// Reading back splits at line ends as the files were written: a CR ends a
// line and a LF right after it belongs to that end; a LF alone is part of the
// line. Lines are cut to 170 characters.
#pragma once

#include <string>
#include <vector>

#include "reports/text/report_file.h"
#include "reports/text/report_writer.h"

inline constexpr int kPageFileLines = 200;
inline constexpr size_t kReportLineMax = 170;

// "TEMP." followed by the number.
std::string PageFileName(int page);

class PageFileWriter : public ReportWriter {
  public:
    // `paging`: switch page files as a screen report does.
    explicit PageFileWriter(bool paging) : paging_(paging) {}

    // Creates "TEMP.1". False when it cannot be created.
    bool Begin();
    bool LineWrite(std::string_view line) override;
    bool LinesCounted(int count) override;
    // Writes out and closes the page file being written.
    bool Finish();

    // The number of the last page file created (0 before Begin).
    int PageCount() const { return pageFile_; }
    // After a refusal: whether a page file could not be created (rather than
    // written), and the system's error number.
    bool CreateFailed() const { return createFailed_; }
    int Error() const { return file_.Error(); }

  private:
    bool PageOpen(int page);

    bool paging_;
    ReportFile file_;
    int pageFile_ = 0;
    int lineCounter_ = 0;
    bool createFailed_ = false;
};

// Erases one page file.
void PageFileErase(int page);
// Erases page files 1 to `last`, then those after it that exist, up to the
// first missing one.
void PageFilesErase(int last);

// The lines of a text file as the report window and printing read them; an
// empty result with `ok` false when the file cannot be opened or read.
std::vector<std::string> ReportLinesRead(const std::string& path, bool& ok);

// Splits the bytes of a report or page file into lines (the rule above).
std::vector<std::string> ReportLinesSplit(std::string_view bytes);
