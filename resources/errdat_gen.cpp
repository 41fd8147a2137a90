// errdat_gen TEXTS OUT: builds ERR.DAT from the readable text table.
//
// ERR.DAT layout (read by exec/errors.cpp):
//   Offset        Width Field
//   0             36    file header, blank-padded (not read)
//   36 + 62 * n   60    text of error n (1..182), cp1252, blank-padded
//   +60           1     not read (blank)
//   +61           1     severity: '1' fatal, '0' not fatal
// Record 0 is blank. Every number gets a record; unlisted ones say "Fehler".
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "resources/err_dat.h"

namespace {

constexpr int kTextWidth = 60;

int Fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vel;
    if (argc != 3) {
        std::cerr << "usage: errdat_gen TEXTS OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) return Fail(argv[1], 0, "cannot be read");
    // Space for record 0 is included, so n serves as an index unchanged: 36 + 62 * 183 = 11382
    // bytes, the last record starting at 11320.
    std::vector<char> image(size_t(kErrDatFirst + kErrDatRecord * (kMaxErrorNumber + 1)), ' ');
    std::string header = "Velmar ERR.DAT";
    std::copy(header.begin(), header.end(), image.begin());
    std::vector<bool> seen(kMaxErrorNumber + 1, false);
    // Blanking the whole record first keeps the tail of an earlier, longer text from showing
    // behind a shorter one. The length is not checked here: callers must pass at most 60 bytes, or
    // the copy runs past the text field.
    auto put = [&](int n, const std::string& text, char severity) {
        char* rec = image.data() + kErrDatFirst + kErrDatRecord * n;
        std::fill(rec, rec + kErrDatRecord, ' ');
        std::copy(text.begin(), text.end(), rec);
        rec[61] = severity;
    };
    // Must run before the table is read, since listed numbers overwrite these defaults.
    for (int n = 1; n <= kMaxErrorNumber; ++n) put(n, "Fehler", '0');

    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int n = 0, severity = -1;
        if (!(fields >> n >> severity))
            return Fail(argv[1], lineNo, "expected NUMBER SEVERITY TEXT");
        if (n < 1 || n > kMaxErrorNumber) return Fail(argv[1], lineNo, "number outside 1..182");
        if (severity != 0 && severity != 1) return Fail(argv[1], lineNo, "severity must be 0 or 1");
        // The image cannot reveal a repeat, because each record already holds a default text.
        if (seen[size_t(n)]) return Fail(argv[1], lineNo, "number given twice");
        seen[size_t(n)] = true;
        std::string text;
        // Blanks before the text are skipped, but trailing ones stay and count towards its length.
        // With nothing after the severity, text stays empty and the line is rejected below.
        std::getline(fields >> std::ws, text);
        std::optional<std::string> bytes = platform::Utf8ToAnsi(text);
        if (!bytes) return Fail(argv[1], lineNo, "text is not UTF-8 that code page 1252 holds");
        // Measured after conversion, as the field holds cp1252 bytes: "ü" takes two bytes in UTF-8
        // but one here.
        if (bytes->empty() || bytes->size() > kTextWidth)
            return Fail(argv[1], lineNo, "text must have 1 to 60 characters");
        put(n, *bytes, char('0' + severity));
    }
    // Opened only once the whole table has been accepted, so a bad line leaves an existing OUT
    // untouched. Binary mode prevents newline translation, which could shift the record offsets.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(image.data(), std::streamsize(image.size()));
    if (!out) return Fail(argv[2], 0, "cannot be written");
    return 0;
}
