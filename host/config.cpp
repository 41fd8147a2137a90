#include "host/config.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lang/lexer.h"
#include "resources/rcdata.h"

namespace vel {
namespace {

using S = StartupSettings;

// The member a keyword sets: one of the four is given.
struct ConfigVariable {
    std::string_view keyword;
    int S::*number = nullptr;
    bool S::*flag = nullptr;
    uint32_t S::*wide = nullptr;
    std::string S::*text = nullptr;
    // A line adds a (name, object) pair instead of setting a member.
    std::vector<std::pair<std::string, std::string>> S::*mapping = nullptr;
};

constexpr ConfigVariable Number(std::string_view k, int S::*m) {
    return {k, m, nullptr, nullptr, nullptr};
}

// The variable behind each keyword. Not here, and so accepted without effect:
// the development environment's keywords (MAXPROCS, MAXPROGS,
// MAXCODE, AUTOIND, SHOWCODE, DEBUGON, PRINTERR, DOCHAINS, the colours
// CAPTION..MHILITE, NOCOLOR, NEWUSER). WTYPE gives the style bits that
// otherwise only BORDER sets: a frame of the user's choice costs nothing.
constexpr ConfigVariable kVariables[] = {
    Number("PICTBUF", &S::pictureBuffer),
    Number("FILES", &S::files),
    Number("MEMVAR", &S::memVariables),
    Number("MEMSIZE", &S::memSize),
    Number("CONFIRM", &S::confirm),
    Number("DECIMALS", &S::decimals),
    {"IBMFONT", nullptr, &S::ibmFont, nullptr, nullptr},
    Number("TABSIZE", &S::tabSize),
    Number("ERASE", &S::erase),
    Number("GETCOLOR", &S::getColour),
    Number("BORDER", &S::windowStyle),
    Number("WTYPE", &S::windowStyle),
    {"EDITOR", nullptr, nullptr, nullptr, &S::editor},
    Number("CONSTANTS", &S::constants),
    {"WBEGIN", nullptr, nullptr, &S::windowBegin, nullptr},
    {"DLLMAP", nullptr, nullptr, nullptr, nullptr, &S::libraryMap},
    {"NOMUSIC", nullptr, &S::noMusic, nullptr, nullptr, nullptr},
    {"SOUNDFILE", nullptr, nullptr, nullptr, &S::soundFile, nullptr},
    {"LPT1", nullptr, nullptr, nullptr, &S::lpt1},
    {"LPT2", nullptr, nullptr, nullptr, &S::lpt2},
    {"LPT3", nullptr, nullptr, nullptr, &S::lpt3},
    {"PRINTPDF", nullptr, nullptr, nullptr, &S::printPdf},
    {"DRIVE", nullptr, nullptr, nullptr, nullptr, &S::drives},
};

enum Kind : uint16_t { kUnsigned = 5, kFlag = 6, kWide = 7, kSigned = 8, kText = 9 };

struct KeywordRecord {
    std::string_view keyword;  // blanks and NUL trimmed
    uint16_t kind, minimum, maximum;
};

uint16_t Get16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

// The records up to the end record (or the end of the bytes).
std::vector<KeywordRecord> Records(std::span<const uint8_t> table) {
    std::vector<KeywordRecord> records;
    for (size_t at = 0; at + kConfigRecordSize <= table.size(); at += kConfigRecordSize) {
        const uint8_t* rec = table.data() + at;
        if (rec[0] == 0) break;
        std::string_view word(reinterpret_cast<const char*>(rec), kConfigKeywordWidth);
        word = word.substr(0, word.find_first_of(std::string_view(" \0", 2)));
        records.push_back({word, Get16(rec + 10), Get16(rec + 12), Get16(rec + 14)});
    }
    return records;
}

const ConfigVariable* TargetOf(std::string_view keyword) {
    for (const ConfigVariable& v : kVariables)
        if (v.keyword == keyword) return &v;
    return nullptr;
}

// A decimal integer: an optional sign and digits, nothing else.
std::optional<int64_t> ParseNumber(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string_view Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == s.npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// "NAME=object" or "NAME object": the name upper-cased; nothing without both.
void AddMapping(std::vector<std::pair<std::string, std::string>>& to, std::string_view value) {
    size_t cut = value.find_first_of("= \t");
    if (cut == value.npos) return;
    std::string_view name = Trim(value.substr(0, cut));
    std::string_view object = Trim(value.substr(cut + 1));
    if (object.starts_with('=')) object = Trim(object.substr(1));
    if (name.empty() || object.empty()) return;
    to.emplace_back(UpperCp1252(name), std::string(object));
}

bool Store(S& settings, const ConfigVariable* target, int64_t number) {
    if (!target) return true;
    if (target->number) settings.*(target->number) = int(number);
    if (target->flag) settings.*(target->flag) = number != 0;
    if (target->wide) settings.*(target->wide) = uint32_t(number);
    return true;
}

// Stores the value by the record's kind; false when it is out of range. A
// flag takes 1 whatever follows it; a text too long is ignored (no message).
bool StoreByKind(S& settings, const KeywordRecord& r, std::string_view value) {
    const ConfigVariable* target = TargetOf(r.keyword);
    std::optional<int64_t> n;
    switch (r.kind) {
        case kFlag: return Store(settings, target, 1);
        case kUnsigned:
            n = ParseNumber(value);
            if (!n || *n < r.minimum || *n > r.maximum) return false;
            return Store(settings, target, *n);
        case kSigned:
            n = ParseNumber(value);
            if (!n || *n < int16_t(r.minimum) || *n > int16_t(r.maximum)) return false;
            return Store(settings, target, *n);
        case kWide:
            // The 32 bits whole: a negative number keeps its two's complement.
            n = ParseNumber(value);
            if (!n || *n < INT32_MIN || *n > UINT32_MAX) return false;
            return Store(settings, target, int64_t(uint32_t(*n)));
        case kText:
            if (target && target->text && value.size() <= r.maximum)
                settings.*(target->text) = std::string(value);
            if (target && target->mapping && value.size() <= r.maximum)
                AddMapping(settings.*(target->mapping), value);
            return true;
        default: return true;  // a kind this runtime does not know: nothing to store
    }
}

// One line (at most 80 characters, no line end); false stops the reading.
bool ReadLine(std::string_view line, const std::vector<KeywordRecord>& records, S& settings,
              const ConfigReport& report) {
    // Words are plain identifiers here: no keyword table is asked.
    Lexer lexer(line);
    Token first = lexer.Next(0);
    if (first.IsEnd()) return true;
    std::string keyword;
    for (char c : Trim(line.substr(first.start, first.end - first.start)))
        keyword += UpperCp1252(c);
    if (lexer.Peek(0).Is(TokenClass::Relation, tok::Eq)) lexer.Next(0);
    std::string_view value = line.substr(std::min(lexer.Position(), line.size()));
    value = Trim(value.substr(0, value.find("&&")));

    if (keyword.size() < 4 || keyword.size() > 9) return true;
    // The first record that begins with the keyword: four letters abbreviate.
    const KeywordRecord* found = nullptr;
    for (const KeywordRecord& r : records)
        if (r.keyword.starts_with(keyword)) {
            found = &r;
            break;
        }
    if (!found)
        return report({ConfigMessageKind::UnknownKeyword,
                       fmt::format("Unbekanntes Befehlswort {} in Config.dat-Datei", keyword)});
    if (!StoreByKind(settings, *found, value))
        report({ConfigMessageKind::OutOfRange, fmt::format("Config.dat {} :{}: au\xDF"
                                                           "erhalb des G\xFCltigkeitsbereichs",
                                                           keyword, value)});
    return true;
}

}  // namespace

void ReadConfigText(std::istream& in, std::span<const uint8_t> table, StartupSettings& settings,
                    const ConfigReport& report) {
    std::vector<KeywordRecord> records = Records(table);
    if (records.empty()) return;
    std::streambuf* buf = in.rdbuf();
    if (!buf) return;
    std::string line;
    for (bool more = true; more;) {
        // A line: up to LF, the end of the file or ^Z (the end of a DOS text);
        // what lies past 80 characters is dropped.
        line.clear();
        for (;;) {
            int c = buf->sbumpc();
            if (c == std::char_traits<char>::eof() || c == 0x1A) {
                more = false;
                break;
            }
            if (c == '\n') break;
            if (line.size() < kConfigLineLength) line += char(c);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ReadLine(line, records, settings, report)) return;
    }
}

}  // namespace vel
