/*
 * Turns label and report form files into LabelForm and ReportForm values, and such values back
 * into text. ReadLabelForm and ReadReportForm both go through ReadEither, which takes the result
 * of a signature test and hands the bytes to a binary or a text reader. The two readers of a kind
 * fill the same struct and share one range check, so a form obeys the same limits whichever way it
 * was stored. A failure gives nullopt with a message in `error`; text readers also report the line
 * they stopped at. The writers emit the keys that the text readers accept.
 */
#include "compiler/forms.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

namespace vel {
namespace {

// One row per number, with a member pointer to the field, so that a single table drives the binary
// reader, the text reader, the range check and the text writer. A new row takes effect in all
// four.
struct Range {
    const char* key;  // in the text form
    int LabelForm::*field;
    int minimum, maximum;
    size_t offset;  // in the binary form
};

// The numbers of a label form, their ranges (those of the label designers)
// and their places in both forms.
constexpr Range kNumbers[] = {
    {"HEIGHT", &LabelForm::height, 1, 16, 61},
    {"WIDTH", &LabelForm::width, 1, 120, 63},
    {"MARGIN", &LabelForm::margin, 0, 250, 65},
    {"LINES", &LabelForm::linesBetween, 0, 16, 67},
    {"SPACES", &LabelForm::spacesBetween, 0, 120, 69},
    {"ACROSS", &LabelForm::across, 1, 5, 71},
};
// Label line i starts at 73 + 60 * i: the sixteenth covers bytes 973 to 1032 and ends just before
// the closing signature at 1033.
constexpr size_t kLinesOffset = 73;

// Gives a copy without blanks, tabs, CR and LF at both ends, or an empty string when there is
// nothing else. NextFormLine cuts at LF alone and relies on this to drop the CR of CR LF line
// ends.
std::string Trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

std::string Upper(std::string_view s) {
    std::string up(s);
    // The cast matters: toupper is undefined for a negative char, which characters above 127 are
    // where char is signed.
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// Low byte first: 2Ch 01h gives 44 + 256 = 300. The result lies in 0..65535 and is never negative.
// The caller must make sure that at + 1 is inside `b`; the binary readers can because the file's
// size was tested before they run.
int Get16(std::string_view b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
}

// The text form's lines: the next one that is no comment, trimmed, with
// its number; false at the end.
bool NextFormLine(std::string_view text, size_t& pos, int& number, std::string& line) {
    while (pos < text.size()) {
        // Without a further LF, find gives npos and min turns it into the text's size, so a last
        // line without a line end is still read.
        size_t end = std::min(text.find('\n', pos), text.size());
        line = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        // Skipped blank and comment lines count too, which keeps the number equal to the line in
        // the file.
        ++number;
        // "*" and ";" mark a comment only as the first character after trimming; a later ";" stays
        // in the line, where headings need it as a separator.
        if (!line.empty() && line[0] != '*' && line[0] != ';') return true;
    }
    return false;
}

// A form file: the binary form when it is one, a text form when it holds
// no NUL and does not start with the binary signature, else an error.
template <typename Form>
std::optional<Form> ReadEither(std::string_view bytes, std::string& error, int* line, bool binary,
                               size_t binarySize, const char* kind,
                               std::optional<Form> (*readBinary)(std::string_view, std::string&),
                               std::optional<Form> (*readText)(std::string_view, std::string&,
                                                               int*)) {
    // Zero stands for "no line" and remains so for errors in a binary form.
    if (line) *line = 0;
    if (binary) return readBinary(bytes, error);
    // Bytes that look binary but failed the signature test get a message about the size instead of
    // a puzzling one about a missing section header. An empty file goes on to the text reader,
    // which rejects it for having no header.
    if (!bytes.empty() && (bytes.front() == 2 || bytes.find('\0') != std::string_view::npos)) {
        error = fmt::format("a binary {} form has {} bytes, this one {}", kind, binarySize,
                            bytes.size());
        return std::nullopt;
    }
    return readText(bytes, error, line);
}

// Stops at the first number out of range. The defaults of LabelForm all pass, so the text reader
// can call this after each key, while the form is only partly filled.
bool InRange(const LabelForm& f, std::string& error) {
    for (const Range& r : kNumbers) {
        int v = f.*r.field;
        if (v < r.minimum || v > r.maximum) {
            error = fmt::format("{} {} is outside {}..{}", r.key, v, r.minimum, r.maximum);
            return false;
        }
    }
    return true;
}

std::optional<LabelForm> ReadBinary(std::string_view b, std::string& error) {
    LabelForm f;
    f.remarks = Trimmed(b.substr(1, kLblRemarksWidth));
    for (const Range& r : kNumbers) f.*r.field = Get16(b, r.offset);
    // Must come before the loop: the height read from the file bounds it, and only a height of at
    // most 16 keeps the line offsets inside the file.
    if (!InRange(f, error)) return std::nullopt;
    for (int i = 0; i < f.height; ++i) {
        std::string_view line = b.substr(kLinesOffset + size_t(i) * kLblLineWidth, kLblLineWidth);
        // A label line may end early with a NUL; what follows it in the 60 bytes is ignored.
        line = line.substr(0, std::min(line.find('\0'), line.size()));
        f.lines.push_back(Trimmed(line));
        f.sourceLines.push_back(0);
    }
    return f;
}

// LINEn keys may come before HEIGHT, so the expressions are collected in 16 slots with their line
// numbers, and compared with the height once the whole text is read.
std::optional<LabelForm> ReadText(std::string_view text, std::string& error, int* lineNumber) {
    LabelForm f;
    bool header = false;
    std::vector<std::string> lines(16);
    std::vector<int> at(16, 0);
    int n = 0;
    // Captures n by reference, so the line reported is the one current at the time of the call.
    auto fail = [&](std::string message) {
        error = std::move(message);
        if (lineNumber) *lineNumber = n;
        return std::nullopt;
    };
    size_t pos = 0;
    for (std::string line; NextFormLine(text, pos, n, line);) {
        if (!header) {
            if (Upper(line) != "[LABEL]") return fail("a label form begins with [LABEL]");
            header = true;
            continue;
        }
        // Splits at the first "=" only, so an expression may itself contain one: LINE1 =
        // IIF(A=1,B,C) keeps everything after the first sign as its value.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected KEY = value");
        std::string key = Upper(Trimmed(line.substr(0, eq)));
        std::string value = Trimmed(line.substr(eq + 1));
        if (key == "REMARKS") {
            // Remarks that are too long are cut, whereas a label line that is too long is an
            // error, since a cut expression would mean something else.
            f.remarks = value.substr(0, kLblRemarksWidth);
            continue;
        }
        // LINES is excluded because it is a number from the table, although it shares the prefix.
        if (key.starts_with("LINE") && key != "LINES") {
            int i = 0;
            // The digits after "LINE" must reach the end of the key: LINE12 fills slot 11, while
            // LINE, LINE3A and LINE17 are refused. A repeated key replaces the earlier value.
            auto [p, ec] = std::from_chars(key.data() + 4, key.data() + key.size(), i);
            if (ec != std::errc() || p != key.data() + key.size() || i < 1 || i > 16)
                return fail(fmt::format("{} is no label line (LINE1 to LINE16)", key));
            if (value.size() > kLblLineWidth)
                return fail(fmt::format("{} is longer than {} characters", key, kLblLineWidth));
            lines[size_t(i - 1)] = value;
            at[size_t(i - 1)] = n;
            continue;
        }
        const Range* r = nullptr;
        for (const Range& k : kNumbers)
            if (key == k.key) r = &k;
        if (!r) return fail(fmt::format("unknown key {}", key));
        int v = 0;
        // from_chars takes no leading blank or "+", and fails on an empty or overflowing value;
        // comparing p with the end refuses trailing text such as "12x". A minus sign parses and is
        // left to the range check.
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc() || p != value.data() + value.size())
            return fail(fmt::format("{} needs a number", key));
        f.*r->field = v;
        // Checking after each number makes the error point at the line that set it.
        if (!InRange(f, error)) return fail(error);
    }
    if (!header) return fail("a label form begins with [LABEL]");
    // With HEIGHT = 5, a LINE6 that has text is an error; an empty one is let through.
    for (int i = f.height; i < 16; ++i)
        if (!lines[size_t(i)].empty()) {
            // Moves the reported line back from the end of the file to the one holding the surplus
            // expression.
            n = at[size_t(i)];
            return fail(fmt::format("LINE{} lies below the label's {} lines", i + 1, f.height));
        }
    // Both vectors get exactly `height` entries, so an index into one fits the other.
    f.lines.assign(lines.begin(), lines.begin() + f.height);
    f.sourceLines.assign(at.begin(), at.begin() + f.height);
    return f;
}

}  // namespace

bool IsBinaryLabelForm(std::string_view bytes) {
    // The size is compared first, so front and back are never called on an empty view.
    return bytes.size() == kLblSize && bytes.front() == 2 && bytes.back() == 2;
}

std::optional<LabelForm> ReadLabelForm(std::string_view bytes, std::string& error, int* line) {
    return ReadEither<LabelForm>(bytes, error, line, IsBinaryLabelForm(bytes), kLblSize, "label",
                                 ReadBinary, ReadText);
}

std::string LabelFormText(const LabelForm& f) {
    std::string out = "[LABEL]\n";
    if (!f.remarks.empty()) out += fmt::format("REMARKS = {}\n", f.remarks);
    for (const Range& r : kNumbers) out += fmt::format("{} = {}\n", r.key, f.*r.field);
    // Empty lines are left out, but the others keep their number: "NAME", "", "CITY" gives LINE1
    // and LINE3, and the reader leaves slot 2 empty again.
    for (size_t i = 0; i < f.lines.size(); ++i)
        if (!f.lines[i].empty()) out += fmt::format("LINE{} = {}\n", i + 1, f.lines[i]);
    return out;
}

}  // namespace vel

// --- Report forms -------------------------------------------------------------------

namespace vel {
namespace {

// Byte offsets that follow from one another: 4 + 55 * 2 = 114, 114 + 55 * 2 = 224, 224 + 1440 =
// 1664, and 1664 + 25 * 12 = 1964. Changing one count or size moves everything behind it.
constexpr size_t kExprCount = 55, kLengths = 4, kOffsets = 114, kArea = 224, kAreaSize = 1440,
                 kFields = 1664, kFieldSize = 12, kFieldCount = 25, kParams = 1964;

// Splits at ";" and trims each piece. Empty text gives no lines at all, but "A;" gives "A" and an
// empty line. Splitting stops after four lines, so the E of "A;B;C;D;E" is dropped.
std::vector<std::string> SplitHeading(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    for (size_t pos = 0;;) {
        size_t semi = text.find(';', pos);
        lines.push_back(
            Trimmed(text.substr(pos, semi == std::string_view::npos ? semi : semi - pos)));
        if (semi == std::string_view::npos || lines.size() == 4) break;
        pos = semi + 1;
    }
    return lines;
}

std::string JoinHeading(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? ";" : "") + lines[i];
    return out;
}

// Unlike the label table this holds no member pointer, as the values are spread over the report
// and its columns. The key serves the message only, which is why WIDTH can occur twice.
struct ReportRange {
    const char* key;
    int min, max;
};
constexpr ReportRange kPageWidth{"WIDTH", 1, 255}, kLines{"LINES", 1, 255}, kLeft{"LEFT", 0, 255},
    kRight{"RIGHT", 0, 255}, kColumnWidth{"WIDTH", 1, 255}, kDecimals{"DECIMALS", 0, 15};

bool Check(const ReportRange& r, int v, std::string& error) {
    if (v >= r.min && v <= r.max) return true;
    error = fmt::format("{} {} is outside {}..{}", r.key, v, r.min, r.max);
    return false;
}

// Usable on a partly filled form, since the defaults of the report and of a new column are in
// range. The text reader depends on that.
bool ReportInRange(const ReportForm& f, std::string& error) {
    if (!Check(kPageWidth, f.pageWidth, error) || !Check(kLines, f.linesPerPage, error) ||
        !Check(kLeft, f.left, error) || !Check(kRight, f.right, error))
        return false;
    if (f.columns.size() > kFieldCount - 1) {
        error = fmt::format("{} columns, at most {}", f.columns.size(), kFieldCount - 1);
        return false;
    }
    for (const ReportColumnForm& c : f.columns)
        if (!Check(kColumnWidth, c.width, error) || !Check(kDecimals, c.decimals, error))
            return false;
    return true;
}

std::optional<ReportForm> ReadBinaryReport(std::string_view b, std::string& error) {
    // Expression n: its text in the area, "" for none.
    std::string bad;
    // A number from 55 up, such as FFFFh, means no expression and gives an empty text, as does a
    // length of 0. The lambda returns a string, so an entry outside the area is noted in `bad` and
    // turned into a failure after all the expressions are read.
    auto expr = [&](int n) -> std::string {
        if (n < 0 || size_t(n) >= kExprCount) return {};
        size_t length = size_t(Get16(b, kLengths + 2 * size_t(n)));
        size_t offset = size_t(Get16(b, kOffsets + 2 * size_t(n)));
        if (length == 0) return {};
        // Keeps the text inside the area: offset 1400 with length 50 ends at 1450, past 1440, and
        // is refused.
        if (offset + length > kAreaSize) {
            bad = fmt::format("expression {} lies past the end of the expression area", n);
            return {};
        }
        std::string_view text = b.substr(kArea + offset, length);
        return Trimmed(text.substr(0, std::min(text.find('\0'), text.size())));
    };
    auto yes = [&](size_t at) { return b[at] == 'Y' || b[at] == 'y'; };
    ReportForm f;
    size_t p = kParams;
    f.headings = SplitHeading(expr(Get16(b, p)));
    f.group = expr(Get16(b, p + 2));
    f.subgroup = expr(Get16(b, p + 4));
    f.groupHeading = expr(Get16(b, p + 6));
    f.subgroupHeading = expr(Get16(b, p + 8));
    f.pageWidth = Get16(b, p + 10);
    f.linesPerPage = Get16(b, p + 12);
    f.left = Get16(b, p + 14);
    f.right = Get16(b, p + 16);
    int count = Get16(b, p + 18);
    f.doubleSpace = yes(p + 20);
    f.summary = yes(p + 21);
    f.newPage = yes(p + 22);
    int options = uint8_t(b[p + 23]);
    f.ejectBefore = options & 0x01;
    f.ejectAfter = options & 0x02;
    f.plain = options & 0x04;
    // Needed before the loop, because the count comes from the file and a large one would lead the
    // column offsets past its end.
    if (count < 0 || size_t(count) > kFieldCount - 1) {
        error = fmt::format("{} columns, at most {}", count, kFieldCount - 1);
        return std::nullopt;
    }
    for (int i = 0; i < count; ++i) {
        // Entries are 12 bytes apart, so the third column (i = 2) starts at 1664 + 24 = 1688.
        size_t at = kFields + size_t(i) * kFieldSize;
        ReportColumnForm c;
        c.width = Get16(b, at);
        c.total = yes(at + 5);
        c.decimals = Get16(b, at + 6);
        c.contents = expr(Get16(b, at + 8));
        c.headings = SplitHeading(expr(Get16(b, at + 10)));
        f.columns.push_back(std::move(c));
    }
    if (!bad.empty()) {
        error = bad;
        return std::nullopt;
    }
    if (!ReportInRange(f, error)) return std::nullopt;
    return f;
}

// Accepts either case. The result says whether the value was understood; `out` is left alone when
// it was not.
bool YesNo(const std::string& value, bool& out) {
    std::string v = Upper(value);
    if (v == "Y" || v == "YES" || v == "J") return out = true, true;
    if (v == "N" || v == "NO") return out = false, true;
    return false;
}

std::optional<ReportForm> ReadReportText(std::string_view text, std::string& error,
                                         int* lineNumber) {
    ReportForm f;
    bool header = false;
    // Null while the report's own keys are read, then the column being filled. Since WIDTH and
    // HEADING exist in both places, this pointer decides which one is meant, and the report's keys
    // have to come before the first [COLUMN].
    ReportColumnForm* column = nullptr;
    int n = 0;
    auto fail = [&](std::string message) {
        error = std::move(message);
        if (lineNumber) *lineNumber = n;
        return std::nullopt;
    };
    size_t pos = 0;
    for (std::string line; NextFormLine(text, pos, n, line);) {
        std::string up = Upper(line);
        if (!header) {
            if (up != "[REPORT]") return fail("a report form begins with [REPORT]");
            header = true;
            continue;
        }
        if (up == "[COLUMN]") {
            if (f.columns.size() == kFieldCount - 1)
                return fail(fmt::format("more than {} columns", kFieldCount - 1));
            f.columns.emplace_back();
            // Taken anew after each emplace_back, because growing the vector may move its elements
            // and leave the old pointer dangling.
            column = &f.columns.back();
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected KEY = value");
        std::string key = Upper(Trimmed(line.substr(0, eq)));
        std::string value = Trimmed(line.substr(eq + 1));
        // True only when the whole value is a number. "12x" may already have stored 12, but the
        // caller then fails and the form is discarded.
        auto number = [&](int& out) {
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
            return ec == std::errc() && p == value.data() + value.size();
        };
        bool ok = true;
        if (column) {
            if (key == "CONTENTS")
                column->contents = value, column->line = n;
            else if (key == "HEADING")
                column->headings = SplitHeading(value);
            else if (key == "WIDTH")
                ok = number(column->width);
            else if (key == "DECIMALS")
                ok = number(column->decimals);
            else if (key == "TOTAL")
                ok = YesNo(value, column->total);
            else
                return fail(fmt::format("unknown key {} in a column", key));
        } else {
            if (key == "HEADING")
                f.headings = SplitHeading(value);
            else if (key == "WIDTH")
                ok = number(f.pageWidth);
            else if (key == "LINES")
                ok = number(f.linesPerPage);
            else if (key == "LEFT")
                ok = number(f.left);
            else if (key == "RIGHT")
                ok = number(f.right);
            else if (key == "GROUP")
                f.group = value, f.groupLine = n;
            else if (key == "GROUPHEADING")
                f.groupHeading = value;
            else if (key == "SUBGROUP")
                f.subgroup = value, f.subgroupLine = n;
            else if (key == "SUBGROUPHEADING")
                f.subgroupHeading = value;
            else if (key == "NEWPAGE")
                ok = YesNo(value, f.newPage);
            else if (key == "DOUBLE")
                ok = YesNo(value, f.doubleSpace);
            else if (key == "SUMMARY")
                ok = YesNo(value, f.summary);
            else if (key == "EJECTBEFORE")
                ok = YesNo(value, f.ejectBefore);
            else if (key == "EJECTAFTER")
                ok = YesNo(value, f.ejectAfter);
            else if (key == "PLAIN")
                ok = YesNo(value, f.plain);
            else
                return fail(fmt::format("unknown key {}", key));
        }
        if (!ok)
            return fail(
                fmt::format("{} needs {}", key, value.empty() ? "a value" : "another value"));
        // Run after each key, so that the line reported is that of the offending value.
        if (!ReportInRange(f, error)) return fail(error);
    }
    if (!header) return fail("a report form begins with [REPORT]");
    return f;
}

}  // namespace

bool IsBinaryReportForm(std::string_view bytes) {
    // The size test comes first and keeps the indexing in bounds for shorter input.
    return bytes.size() == kFrmSize && bytes[0] == 2 && bytes[1] == 0 && bytes[kFrmSize - 2] == 2 &&
           bytes[kFrmSize - 1] == 0;
}

std::optional<ReportForm> ReadReportForm(std::string_view bytes, std::string& error, int* line) {
    return ReadEither<ReportForm>(bytes, error, line, IsBinaryReportForm(bytes), kFrmSize, "report",
                                  ReadBinaryReport, ReadReportText);
}

std::string ReportFormText(const ReportForm& f) {
    auto yn = [](bool b) { return b ? "Y" : "N"; };
    std::string out = "[REPORT]\n";
    if (!f.headings.empty()) out += fmt::format("HEADING = {}\n", JoinHeading(f.headings));
    // Numbers and switches are written even at their defaults, so the text does not depend on
    // them; EJECTBEFORE, for one, defaults to yes and needs an explicit N to be off.
    out += fmt::format("WIDTH = {}\nLINES = {}\nLEFT = {}\nRIGHT = {}\n", f.pageWidth,
                       f.linesPerPage, f.left, f.right);
    out += fmt::format("DOUBLE = {}\nSUMMARY = {}\nEJECTBEFORE = {}\nEJECTAFTER = {}\nPLAIN = {}\n",
                       yn(f.doubleSpace), yn(f.summary), yn(f.ejectBefore), yn(f.ejectAfter),
                       yn(f.plain));
    // The group's heading and NEWPAGE go out only along with a group; without one, they read back
    // as their defaults.
    if (!f.group.empty()) {
        out += fmt::format("GROUP = {}\n", f.group);
        if (!f.groupHeading.empty()) out += fmt::format("GROUPHEADING = {}\n", f.groupHeading);
        out += fmt::format("NEWPAGE = {}\n", yn(f.newPage));
    }
    if (!f.subgroup.empty()) {
        out += fmt::format("SUBGROUP = {}\n", f.subgroup);
        if (!f.subgroupHeading.empty())
            out += fmt::format("SUBGROUPHEADING = {}\n", f.subgroupHeading);
    }
    // Columns come last, since the reader takes each key after a [COLUMN] as belonging to that
    // column.
    for (const ReportColumnForm& c : f.columns) {
        out += "[COLUMN]\n";
        if (!c.contents.empty()) out += fmt::format("CONTENTS = {}\n", c.contents);
        if (!c.headings.empty()) out += fmt::format("HEADING = {}\n", JoinHeading(c.headings));
        out += fmt::format("WIDTH = {}\nDECIMALS = {}\nTOTAL = {}\n", c.width, c.decimals,
                           yn(c.total));
    }
    return out;
}

}  // namespace vel
