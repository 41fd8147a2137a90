// Compiler diagnostics, reported as "file:line:col: message" ("file: message"
// for the file as a whole, "velc: message" for the program as a whole). An
// error that knows its source line shows it below, with a caret under the
// column.
#pragma once

#include <string>
#include <vector>

namespace vel {

struct SourcePos {
    int line = 0;    // 1-based; 0 when the file as a whole is meant
    int column = 0;  // 1-based, in characters of the source
};

struct Diagnostic {
    std::string file;
    SourcePos pos;
    std::string message;
    bool warning = false;  // reported, but the overlay is still written
    std::string excerpt;   // the source line in UTF-8, or empty
};

class Diagnostics {
  public:
    void Error(std::string file, SourcePos pos, std::string message, std::string excerpt = {});
    void Warning(std::string file, SourcePos pos, std::string message);
    // Whether there are errors (warnings do not count).
    bool Any() const { return errors_ > 0; }
    const std::vector<Diagnostic>& All() const { return list_; }
    // One line per diagnostic, in the order they were found.
    std::string Format() const;

  private:
    std::vector<Diagnostic> list_;
    size_t errors_ = 0;
};

}  // namespace vel
