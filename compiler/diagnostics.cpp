#include "compiler/diagnostics.h"

#include <algorithm>

#include <fmt/format.h>

namespace vel {

void Diagnostics::Error(std::string file, SourcePos pos, std::string message, std::string excerpt) {
    list_.push_back({std::move(file), pos, std::move(message), false, std::move(excerpt)});
    ++errors_;
}

namespace {

// The source line and, below it, a caret under the column (in characters:
// UTF-8 continuation bytes take no room; tabs are copied so that they line up).
std::string Excerpt(const std::string& line, int column) {
    std::string caret;
    int chars = 0;
    for (size_t i = 0; i < line.size() && chars < column - 1; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) continue;
        caret += c == '\t' ? '\t' : ' ';
        ++chars;
    }
    caret.append(size_t(std::max(0, column - 1 - chars)), ' ');
    return fmt::format("    {}\n    {}^\n", line, caret);
}

}  // namespace

void Diagnostics::Warning(std::string file, SourcePos pos, std::string message) {
    list_.push_back({std::move(file), pos, "warning: " + std::move(message), true});
}

std::string Diagnostics::Format() const {
    // Files in the order they were reported on, each in line order.
    std::vector<std::string> files;
    for (const Diagnostic& d : list_)
        if (std::find(files.begin(), files.end(), d.file) == files.end()) files.push_back(d.file);
    std::vector<Diagnostic> sorted = list_;
    auto rank = [&](const Diagnostic& d) {
        return std::find(files.begin(), files.end(), d.file) - files.begin();
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Diagnostic& a, const Diagnostic& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (a.pos.line != b.pos.line) return a.pos.line < b.pos.line;
        return a.pos.column < b.pos.column;
    });
    std::string out;
    for (const Diagnostic& d : sorted) {
        if (d.file.empty())
            out += fmt::format("velc: {}\n", d.message);
        else if (d.pos.line == 0)
            out += fmt::format("{}: {}\n", d.file, d.message);
        else
            out += fmt::format("{}:{}:{}: {}\n", d.file, d.pos.line, d.pos.column, d.message);
        if (!d.warning && d.pos.line > 0 && !d.excerpt.empty())
            out += Excerpt(d.excerpt, d.pos.column);
    }
    return out;
}

}  // namespace vel
