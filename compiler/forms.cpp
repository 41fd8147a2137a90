#include "compiler/forms.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

namespace vel {
namespace {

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
constexpr size_t kLinesOffset = 73;

std::string Trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

std::string Upper(std::string_view s) {
    std::string up(s);
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

int Get16(std::string_view b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
}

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
    if (!InRange(f, error)) return std::nullopt;
    for (int i = 0; i < f.height; ++i) {
        std::string_view line = b.substr(kLinesOffset + size_t(i) * kLblLineWidth, kLblLineWidth);
        line = line.substr(0, std::min(line.find('\0'), line.size()));
        f.lines.push_back(Trimmed(line));
        f.sourceLines.push_back(0);
    }
    return f;
}

std::optional<LabelForm> ReadText(std::string_view text, std::string& error, int* lineNumber) {
    LabelForm f;
    bool header = false;
    std::vector<std::string> lines(16);
    std::vector<int> at(16, 0);
    int n = 0;
    auto fail = [&](std::string message) {
        error = std::move(message);
        if (lineNumber) *lineNumber = n;
        return std::nullopt;
    };
    for (size_t pos = 0; pos < text.size();) {
        size_t end = std::min(text.find('\n', pos), text.size());
        std::string line = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        ++n;
        if (line.empty() || line[0] == '*' || line[0] == ';') continue;
        if (!header) {
            if (Upper(line) != "[LABEL]") return fail("a label form begins with [LABEL]");
            header = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected KEY = value");
        std::string key = Upper(Trimmed(line.substr(0, eq)));
        std::string value = Trimmed(line.substr(eq + 1));
        if (key == "REMARKS") {
            f.remarks = value.substr(0, kLblRemarksWidth);
            continue;
        }
        if (key.starts_with("LINE") && key != "LINES") {
            int i = 0;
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
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc() || p != value.data() + value.size())
            return fail(fmt::format("{} needs a number", key));
        f.*r->field = v;
        if (!InRange(f, error)) return fail(error);
    }
    if (!header) return fail("a label form begins with [LABEL]");
    for (int i = f.height; i < 16; ++i)
        if (!lines[size_t(i)].empty()) {
            n = at[size_t(i)];
            return fail(fmt::format("LINE{} lies below the label's {} lines", i + 1, f.height));
        }
    f.lines.assign(lines.begin(), lines.begin() + f.height);
    f.sourceLines.assign(at.begin(), at.begin() + f.height);
    return f;
}

}  // namespace

bool IsBinaryLabelForm(std::string_view bytes) {
    return bytes.size() == kLblSize && bytes.front() == 2 && bytes.back() == 2;
}

std::optional<LabelForm> ReadLabelForm(std::string_view bytes, std::string& error, int* line) {
    if (line) *line = 0;
    if (IsBinaryLabelForm(bytes)) return ReadBinary(bytes, error);
    if (!bytes.empty() && (bytes.front() == 2 || bytes.find('\0') != std::string_view::npos)) {
        error =
            fmt::format("a binary label form has {} bytes, this one {}", kLblSize, bytes.size());
        return std::nullopt;
    }
    return ReadText(bytes, error, line);
}

std::string LabelFormText(const LabelForm& f) {
    std::string out = "[LABEL]\n";
    if (!f.remarks.empty()) out += fmt::format("REMARKS = {}\n", f.remarks);
    for (const Range& r : kNumbers) out += fmt::format("{} = {}\n", r.key, f.*r.field);
    for (size_t i = 0; i < f.lines.size(); ++i)
        if (!f.lines[i].empty()) out += fmt::format("LINE{} = {}\n", i + 1, f.lines[i]);
    return out;
}

}  // namespace vel
