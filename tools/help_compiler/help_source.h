// The help source: plain UTF-8 text files turned into the topics of a help
// file. A line ".topic N[,N...] [Title]" starts a topic shown for each listed
// context; body lines follow. A blank line ends a paragraph, the lines of a
// paragraph are joined with single spaces, and a line that starts with a space
// stands verbatim. "{Text:N}" is a keyword leading to context N; "\{", "\}"
// and "\\" escape braces and the backslash. Lines starting with ";" are
// comments. Every error names its file and line.
//
// Nothing may be cut in the help window at its default size: a title, a
// verbatim line or a word of a paragraph wider than the window's text area
// is an error.
#pragma once

#include <string>
#include <vector>

#include "ui/help_file.h"

namespace helpc {

struct SourceFile {
    std::string name;
    std::string text;  // UTF-8
};

struct CompileError {
    std::string file;
    int line = 0;
    std::string message;
    std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct CompileResult {
    std::vector<ui::HelpEntry> entries;
    std::vector<CompileError> errors;
    bool ok() const { return errors.empty(); }
};

// The columns of text the help window shows at its default size.
size_t HelpLineWidth();

// Compiles the files in the order given; contexts and references are checked
// across all of them, and every line against `lineWidth` columns.
CompileResult HelpSourceCompile(const std::vector<SourceFile>& files,
                                size_t lineWidth = HelpLineWidth());

}  // namespace helpc
