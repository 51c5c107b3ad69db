// Where the lines of a report go: page files, a report file, the tool's
// output. The layouts write through this and stop at the first refusal.
#pragma once

#include <string_view>

class ReportWriter {
  public:
    virtual ~ReportWriter() = default;

    // One line: its bytes, then CR LF. False when it could not be written.
    virtual bool LineWrite(std::string_view line) = 0;
    // Called after each record (list reports) or album block (detail) with
    // the lines it counts for; page files switch here. False stops the report.
    virtual bool LinesCounted(int count) {
        (void)count;
        return true;
    }
};
