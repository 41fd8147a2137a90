#include "compiler/source.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "exec/lexer.h"

namespace vel {
namespace {

// Code page 1252 bytes 0x80..0x9F as Unicode; the five unassigned bytes map to
// the C1 controls of the same value, as Windows does.
constexpr uint16_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t Unicode1252(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? kHigh1252[c - 0x80] : c;
}

// The 1252 byte of a code point, or -1.
int Byte1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at i; 0 when it is not well formed.
int Utf8Sequence(std::string_view s, size_t i, uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d >> 6) != 2) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Whether the text is UTF-8 that uses at least one multi-byte sequence.
bool LooksUtf8(std::string_view s) {
    bool multi = false;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        int len = Utf8Sequence(s, i, cp);
        if (len == 0) return false;
        multi |= len > 1;
        i += size_t(len);
    }
    return multi;
}

// Where a line's code ends: before "&&" outside strings, trailing blanks removed.
// `open` tells whether the line ends inside a string.
size_t CodeEnd(std::string_view line, bool& open) {
    char close = 0;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (close) {
            if (c == close) close = 0;
        } else if (c == '"' || c == '\'') {
            close = c;
        } else if (c == '[') {
            close = ']';
        } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
            end = i;
            break;
        }
    }
    open = close != 0;
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return end;
}

bool IsCommentLine(std::string_view line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos) return false;
    if (line[i] == '*') return true;
    std::string word;
    while (i < line.size() && word.size() < 5 && std::isalpha(static_cast<unsigned char>(line[i])))
        word += UpperCp1252(line[i++]);
    return word == "NOTE";
}

bool Blank(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

SourcePos SourceStatement::PositionOf(size_t offset) const {
    const Piece* p = &pieces.front();
    for (const Piece& q : pieces)
        if (q.offset <= offset) p = &q;
    return {p->line, int(offset - p->offset) + 1};
}

std::string DecodeSource(std::string_view bytes, std::vector<SourcePos>& unmappable) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (size_t eof = bytes.find('\x1A'); eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    if (!LooksUtf8(bytes)) return std::string(bytes);
    std::string out;
    SourcePos pos{1, 1};
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp;
        i += size_t(Utf8Sequence(bytes, i, cp));
        int b = Byte1252(cp);
        if (b < 0) unmappable.push_back(pos);
        out += b < 0 ? '?' : char(b);
        pos = cp == '\n' ? SourcePos{pos.line + 1, 1} : SourcePos{pos.line, pos.column + 1};
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        uint32_t cp = Unicode1252(static_cast<unsigned char>(ch));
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
    return out;
}

std::vector<SourceStatement> SplitStatements(std::string_view text) {
    std::vector<SourceStatement> out;
    SourceStatement cur;
    bool continuing = false;
    int lineNo = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!continuing && IsCommentLine(line)) continue;
        bool open = false;
        std::string_view code = line.substr(0, CodeEnd(line, open));
        continuing = !open && !code.empty() && code.back() == ';';
        if (continuing) code.remove_suffix(1);
        if (!Blank(code) || !cur.pieces.empty()) {
            cur.pieces.push_back({cur.text.size(), lineNo});
            cur.text += code;
            if (continuing) cur.text += ' ';
        }
        if (!continuing && !cur.pieces.empty()) {
            if (!Blank(cur.text)) out.push_back(std::move(cur));
            cur = {};
        }
    }
    if (!cur.pieces.empty() && !Blank(cur.text)) out.push_back(std::move(cur));
    return out;
}

std::string ProgramNameOf(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (size_t dot = base.rfind('.'); dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    std::string name;
    for (char c : base) name += UpperCp1252(c);
    return name;
}

bool ReadSourceFile(const std::string& path, SourceFile& out, Diagnostics& diags) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diags.Error(path, {}, "cannot open the file");
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SourcePos> unmappable;
    std::string text = DecodeSource(bytes, unmappable);
    for (const SourcePos& p : unmappable)
        diags.Error(path, p, "character has no code page 1252 form");
    out.path = path;
    out.programName = ProgramNameOf(path);
    out.statements = SplitStatements(text);
    return unmappable.empty();
}

}  // namespace vel
