#include "compiler/source.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "lang/lexer.h"
#include "platform/codepage.h"

namespace vel {
namespace {

// Whether the text is UTF-8 that uses at least one multi-byte sequence.
bool LooksUtf8(std::string_view s) {
    bool multi = false;
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        int len = platform::DecodeUtf8(s, i, cp);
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
        char32_t cp;
        i += size_t(platform::DecodeUtf8(bytes, i, cp));
        int b = platform::AnsiByte(cp);
        if (b < 0) unmappable.push_back(pos);
        out += b < 0 ? '?' : char(b);
        pos = cp == '\n' ? SourcePos{pos.line + 1, 1} : SourcePos{pos.line, pos.column + 1};
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    return platform::ToUtf8(text, platform::CodePage::Ansi1252, true);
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
