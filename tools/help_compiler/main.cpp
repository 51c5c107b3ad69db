// help_compiler -o OUTPUT [SOURCE.txt ...]: compiles help source files into a
// help file. Errors go to standard error as file:line: message and leave any
// existing output file untouched; the exit code is then 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/help_compiler/help_source.h"
#include "ui/help_file.h"
#include "ui/stream.h"

// Nothing is written until every source has been read and compiled, so a failure before then
// cannot harm an earlier output. Exit code 2 means that no output was named, 1 any other failure.
int main(int argc, char** argv) {
    std::string output;
    std::vector<helpc::SourceFile> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
            continue;
        }
        std::ifstream in(arg, std::ios::binary);
        if (!in) {
            std::cerr << arg << ": cannot be read\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({arg, text.str()});
    }
    if (output.empty()) {
        std::cerr << "usage: help_compiler -o OUTPUT [SOURCE.txt ...]\n";
        return 2;
    }
    helpc::CompileResult result = helpc::HelpSourceCompile(files);
    if (!result.ok()) {
        for (const helpc::CompileError& e : result.errors) std::cerr << e.Text() << "\n";
        return 1;
    }
    std::string image = ui::HelpFileImage(result.entries);
    std::string temporary = output + ".new";
    {
        // The outcome is read once, after the close, so one test covers the whole writing. The
        // inner scope ends the stream's life before the rename.
        ui::FileStream out(temporary, ui::FileStream::Mode::create);
        out.WriteBytes(image);
        out.Close();
        if (!out.ok()) {
            std::cerr << temporary << ": cannot be written\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    // The output's own name is touched only here, once the full image is on disk. On POSIX the
    // rename replaces an existing file in one step, so readers see the old file or the new one.
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": cannot be replaced\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
