/*
 * Reads profile text into sections and entries, answers look-ups on them, and holds the text
 * helpers that go with them. Parse fills a Profile once; Get, GetString and GetInt all go through
 * Find, so one name comparison serves both look-ups and the detection of repeated sections.
 * ScriptTextToUtf8 stands apart: Parse does no conversion, so that step is up to the caller.
 */
#include "install/profile.h"

#include <climits>

#include "install/dos_path.h"

namespace vel {

namespace {

bool IsBlank(char c) {
    // '\r' counts as blank, so Trim also removes the rest of a CRLF line end; '\n' is absent
    // because Parse splits on it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Code page 1252 bytes 0x80..0x9F; 0 where the code page leaves a hole.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte
        // such as 0x84 fits no pattern, gets 0 and makes the whole text invalid.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        if (len == 2 && c < 0xC2) return false;  // overlong
        i += len;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

Profile Profile::Parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Profile profile;
    // Points into profile.sections or at discard. A later push_back may move the sections, but the
    // pointer is set anew right after each one.
    ProfileSection* current = nullptr;
    bool currentIsDuplicate = false;
    ProfileSection discard;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            std::string name(
                Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
            currentIsDuplicate = profile.Find(name) != nullptr;
            // Entries of a repeated section are still parsed, but into discard, so they do not mix
            // with those of the first.
            if (currentIsDuplicate) {
                discard.entries.clear();
                current = &discard;
            } else {
                profile.sections.push_back({name, {}});
                current = &profile.sections.back();
            }
            continue;
        }
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        current->entries.push_back({std::string(key), std::string(Trim(line.substr(eq + 1)))});
    }
    return profile;
}

const ProfileSection* Profile::Find(std::string_view section) const {
    for (const ProfileSection& s : sections)
        if (EqualsNoCase(s.name, section)) return &s;
    return nullptr;
}

std::optional<std::string> Profile::Get(std::string_view section, std::string_view key) const {
    const ProfileSection* s = Find(section);
    if (!s) return std::nullopt;
    for (const ProfileEntry& e : s->entries)
        if (EqualsNoCase(e.key, key)) return e.value;
    return std::nullopt;
}

std::string Profile::GetString(std::string_view section, std::string_view key) const {
    return Get(section, key).value_or(std::string());
}

long Profile::GetInt(std::string_view section, std::string_view key, long def) const {
    std::optional<std::string> value = Get(section, key);
    if (!value) return def;
    std::string_view v = *value;
    bool negative = !v.empty() && v.front() == '-';
    if (negative) v.remove_prefix(1);
    long result = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        // Tests before multiplying, since signed overflow is undefined; a number too large is
        // pinned to the end of long's range on its side.
        if (result > (LONG_MAX - (c - '0')) / 10) return negative ? LONG_MIN : LONG_MAX;
        result = result * 10 + (c - '0');
    }
    return negative ? -result : result;
}

std::optional<std::vector<std::string>> SplitFields(std::string_view value) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (true) {
        while (i < value.size() && IsBlank(value[i])) ++i;
        if (i == value.size()) break;
        std::string field;
        bool quoted = false;
        // Quotes may open and close inside a field: "a b"c becomes the one field a bc, and a bare
        // "" yields an empty field rather than none.
        for (; i < value.size(); ++i) {
            char c = value[i];
            if (quoted) {
                if (c != '"') {
                    field += c;
                } else if (i + 1 < value.size() && value[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (IsBlank(c)) {
                break;
            } else {
                field += c;
            }
        }
        if (quoted) return std::nullopt;
        fields.push_back(std::move(field));
    }
    return fields;
}

std::string ScriptTextToUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        char32_t cp = c;
        // Bytes from 0xA0 up equal their code points, so only 0x80..0x9F need the table. Byte 0x80
        // becomes U+20AC, and a hole such as 0x81 becomes '?'.
        if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : U'?';
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace vel
