/*
 * Turns the raw bytes of a source into statements whose text still maps back to lines and columns.
 * ReadSourceFile drives the work: DecodeSource brings the bytes into the compiler's encoding and
 * collects characters without a form there, then SplitStatements joins and cuts the decoded text.
 * SourceLinesUtf8 decodes the same bytes a second time for error excerpts; both paths trim the
 * input with SourceText and count lines by line feeds, so a recorded position finds its excerpt.
 * Soft line breaks must survive decoding as 0x8D, because LogicalLines removes them and needs them
 * to record where each piece of a line came from.
 */
#include "compiler/source.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "lang/lexer.h"
#include "platform/codepage.h"

namespace vel {
namespace {

constexpr unsigned char kSoftBreak = 0x8D;

// Whether the text is UTF-8 that uses at least one multi-byte sequence (a
// soft line break is no character: it may stand between any two).
bool LooksUtf8(std::string_view s) {
    bool multi = false;
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        int len = platform::DecodeUtf8(s, i, cp);
        // 0x8D is a continuation byte in UTF-8 and cannot start a character, so one met here
        // stands alone. Inside a valid sequence, such as C3 8D, the decoder has already consumed
        // it.
        if (len == 0 && static_cast<unsigned char>(s[i]) == kSoftBreak) len = 1;
        if (len == 0) return false;
        multi |= len > 1;
        i += size_t(len);
    }
    return multi;
}

// Line and column of the characters a decoder reads; a line feed starts a
// new line, also the one after a soft line break.
struct Cursor {
    SourcePos pos{1, 1};
    void Step(unsigned char c) {
        // The UTF-8 decoder calls this once per character with its first byte, so a two-byte é
        // takes one column, just as it takes one byte in the decoded text.
        pos = c == '\n' ? SourcePos{pos.line + 1, 1} : SourcePos{pos.line, pos.column + 1};
    }
};

std::string DecodeUtf8Source(std::string_view bytes, std::vector<Unmappable>& unmappable) {
    std::string out;
    Cursor at;
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        int len = platform::DecodeUtf8(bytes, i, cp);
        unsigned char first = static_cast<unsigned char>(bytes[i]);
        if (len == 0 && first == kSoftBreak) {
            out += char(kSoftBreak);
            ++i;
            at.Step(first);
            continue;
        }
        int b = len ? platform::AnsiByte(cp) : -1;
        if (b < 0) unmappable.push_back({at.pos, 1252});
        out += b < 0 ? '?' : char(b);
        // A byte that cannot be decoded is passed over alone: the loop still advances, and a good
        // character right after it is read normally.
        i += len ? size_t(len) : 1;
        at.Step(first);
    }
    return out;
}

// A DOS source: code to 1252, string literals to CP437, comments to 1252
// as far as it goes. The scan knows just enough of the syntax for that:
// quotes, "[" where an operand begins, "*" and NOTE lines, "&&", and ";" at
// the end of a line, after which the next line is no comment line.
std::string DecodeDosSource(std::string_view bytes, platform::CodePage cp,
                            std::vector<Unmappable>& unmappable) {
    std::string out;
    out.reserve(bytes.size());
    Cursor at;
    bool lineStart = true, comment = false;
    char close = 0;     // the quote that ends the string being read
    char lastCode = 0;  // the last byte of code that is no blank (";" continues)
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Writes one byte whatever the mapping gives, so the decoded text keeps the columns of the
        // source; inside a comment the "?" goes unreported.
        auto put = [&](int target, int byte) {
            if (byte < 0 && !comment) unmappable.push_back({at.pos, target});
            out += byte < 0 ? '?' : char(byte);
        };
        // This test must come before the mapping of high bytes: the DOS code pages have the letter
        // ì at 0x8D, but here the byte counts as a soft line break.
        if (c == kSoftBreak) {
            out += char(c);
            at.Step(c);
            continue;  // the line goes on after a soft line break
        }
        if (c == '\n') {
            // The soft break was copied to the output unchanged, so looking back there, past a CR,
            // shows whether this line feed only wraps the line. If so, an open string or comment
            // carries on.
            std::string_view before = out;
            if (before.ends_with('\r')) before.remove_suffix(1);
            bool soft = before.ends_with(char(kSoftBreak));
            if (!soft) {
                lineStart = lastCode != ';';
                comment = false;
                // An unclosed string ends with its line, as in CodeEnd, which starts afresh on
                // each line. Otherwise one missing quote would turn all the code after it into
                // string bytes.
                close = 0;
                lastCode = 0;
            }
            out += char(c);
            at.Step(c);
            continue;
        }
        if (c >= 0x80) {
            char32_t u = platform::ToUnicode(c, cp);
            // The same byte can leave in two forms: 0x82, the DOS é, stays 0x82 in a string but
            // becomes 0xE9 in code.
            if (close)
                put(437, u == char32_t(kSoftBreak) ? -1 : platform::OemByte(u));
            else
                put(1252, platform::AnsiByte(u));
            at.Step(c);
            lineStart = false;
            continue;
        }
        out += char(c);
        at.Step(c);
        if (comment) continue;
        if (close) {
            if (c == static_cast<unsigned char>(close)) close = 0;
            continue;
        }
        // Blanks leave lineStart and lastCode alone, so an indented "*" still starts a comment
        // line and blanks after a final ";" do not hide it.
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (lineStart) {
            // Looks ahead without moving i. Five letters are enough to tell NOTE from a longer
            // word: NOTES is collected whole and does not match.
            std::string word;
            for (size_t k = i; k < bytes.size() && word.size() < 5 &&
                               std::isalpha(static_cast<unsigned char>(bytes[k]));
                 ++k)
                word += char(std::toupper(static_cast<unsigned char>(bytes[k])));
            comment = c == '*' || word == "NOTE";
            lineStart = false;
            if (comment) continue;
        }
        if (c == '&' && i + 1 < bytes.size() && bytes[i + 1] == '&') {
            comment = true;
        } else if (c == '"' || c == '\'') {
            close = char(c);
        } else if (c == '[') {
            // Subscripts follow a name or ")" or "]" directly; else a text in brackets.
            char before = out.size() >= 2 ? out[out.size() - 2] : ' ';
            // The output already ends with the bracket itself, hence the look two bytes back: a[1]
            // finds "a" and stays code, while "= [text]" finds a blank and opens a string.
            if (!IsNameChar(before) && before != ']' && before != ')') close = ']';
        }
        lastCode = char(c);
    }
    return out;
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
            // A subscript is skipped like a text here, unlike in DecodeDosSource: only "&&" and an
            // unclosed end matter, and a[1] closes itself.
            close = ']';
        } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
            // For x = "&&" && c the quoted pair is passed over and the one at offset 9 ends the
            // code; trimming the blank before it gives 8.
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
    return {p->line, int(offset - p->offset) + p->column};
}

std::optional<SourceCodePage> ParseSourceCodePage(std::string_view name) {
    std::string n;
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    if (n == "1252") return SourceCodePage::Ansi1252;
    if (n == "utf-8" || n == "utf8") return SourceCodePage::Utf8;
    if (n == "437") return SourceCodePage::Oem437;
    if (n == "850") return SourceCodePage::Oem850;
    if (n == "860") return SourceCodePage::Oem860;
    return std::nullopt;
}

namespace {

// The text a file holds: no byte-order mark, nothing from the DOS end-of-file byte on.
std::string_view SourceText(std::string_view bytes) {
    // The mark goes before the encoding is judged, so under the default code page it does not by
    // itself make a file UTF-8; LooksUtf8 still decides from the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Cutting here also keeps whatever follows the end byte from influencing LooksUtf8.
    if (size_t eof = bytes.find('\x1A'); eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    return bytes;
}

}  // namespace

std::vector<std::string> SourceLinesUtf8(std::string_view bytes, SourceCodePage codePage) {
    bytes = SourceText(bytes);
    // Stays empty when the bytes are UTF-8 already; the lines are then passed on without
    // conversion.
    std::optional<platform::CodePage> cp;
    switch (codePage) {
        case SourceCodePage::Oem437: cp = platform::CodePage::Oem437; break;
        case SourceCodePage::Oem850: cp = platform::CodePage::Oem850; break;
        case SourceCodePage::Oem860: cp = platform::CodePage::Oem860; break;
        case SourceCodePage::Utf8: break;
        case SourceCodePage::Ansi1252:
            // The same test as in DecodeSource, so the excerpts and the compiled text agree on the
            // encoding.
            if (!LooksUtf8(bytes)) cp = platform::CodePage::Ansi1252;
            break;
    }
    std::vector<std::string> lines;
    // The bound includes the end of the text, so "a" with a line feed gives two lines, the second
    // empty, and an empty text gives one.
    for (size_t start = 0; start <= bytes.size();) {
        size_t nl = std::min(bytes.find('\n', start), bytes.size());
        std::string line;
        for (char c : bytes.substr(start, nl - start))
            if (static_cast<unsigned char>(c) != kSoftBreak && c != '\r') line += c;
        lines.push_back(cp ? platform::ToUtf8(line, *cp, true) : line);
        start = nl + 1;
    }
    return lines;
}

std::string DecodeSource(std::string_view bytes, SourceCodePage codePage,
                         std::vector<Unmappable>& unmappable) {
    bytes = SourceText(bytes);
    switch (codePage) {
        case SourceCodePage::Utf8: return DecodeUtf8Source(bytes, unmappable);
        case SourceCodePage::Oem437:
            return DecodeDosSource(bytes, platform::CodePage::Oem437, unmappable);
        case SourceCodePage::Oem850:
            return DecodeDosSource(bytes, platform::CodePage::Oem850, unmappable);
        case SourceCodePage::Oem860:
            return DecodeDosSource(bytes, platform::CodePage::Oem860, unmappable);
        case SourceCodePage::Ansi1252: break;
    }
    // Bytes that do not look like UTF-8, plain ASCII among them, count as 1252 already and pass
    // unchanged, with nothing reported.
    return LooksUtf8(bytes) ? DecodeUtf8Source(bytes, unmappable) : std::string(bytes);
}

std::string DecodeSource(std::string_view bytes, std::vector<Unmappable>& unmappable) {
    return DecodeSource(bytes, SourceCodePage::Ansi1252, unmappable);
}

std::string Cp1252ToUtf8(std::string_view text) {
    return platform::ToUtf8(text, platform::CodePage::Ansi1252, true);
}

std::string SourceTextToUtf8(std::string_view text, bool oem) {
    return platform::ToUtf8(text, oem ? platform::CodePage::Oem437 : platform::CodePage::Ansi1252,
                            true);
}

std::string MessageToUtf8(std::string_view message) {
    // LooksUtf8 is false for plain ASCII, so that case needs its own test to be returned as it is.
    bool ascii = std::all_of(message.begin(), message.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || LooksUtf8(message)) return std::string(message);
    return Cp1252ToUtf8(message);
}

namespace {

// A line as the statements see it: physical lines joined at soft line
// breaks, with the pieces that map its offsets back to lines and columns.
struct LogicalLine {
    std::string text;
    std::vector<SourceStatement::Piece> pieces;
};

// The logical lines of a text, in order.
std::vector<LogicalLine> LogicalLines(std::string_view text) {
    std::vector<LogicalLine> lines;
    int lineNo = 1, column = 1;
    LogicalLine cur{{}, {{0, 1, 1}}};
    // The extra turn at i == text.size() stores the last line, which may have no line feed;
    // text[i] is not read then.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (!cur.text.empty() && cur.text.back() == '\r') cur.text.pop_back();
            lines.push_back(std::move(cur));
            ++lineNo;
            column = 1;
            cur = {{}, {{0, lineNo, 1}}};
            continue;
        }
        if (static_cast<unsigned char>(text[i]) != kSoftBreak) {
            cur.text += text[i];
            ++column;
            continue;
        }
        // The line feed (or CR LF) after a soft line break only wraps the line.
        size_t next = i + 1;
        if (next < text.size() && text[next] == '\r' && next + 1 < text.size() &&
            text[next + 1] == '\n')
            ++next;
        if (next < text.size() && text[next] == '\n') {
            // Moves onto the line feed, which the loop's own increment then passes, so it does not
            // end the logical line.
            i = next;
            ++lineNo;
            column = 1;
        } else {
            // A soft break in mid-line adds no text but does occupy a column, so what follows
            // needs a piece of its own.
            ++column;
        }
        cur.pieces.push_back({cur.text.size(), lineNo, column});
    }
    return lines;
}

}  // namespace

std::vector<SourceStatement> SplitStatements(std::string_view text) {
    std::vector<SourceStatement> out;
    SourceStatement cur;
    bool continuing = false;
    for (const LogicalLine& logical : LogicalLines(text)) {
        std::string_view line = logical.text;
        // After a ";" the next line belongs to the statement even if it starts with "*", so it is
        // not tested as a comment.
        if (!continuing && IsCommentLine(line)) continue;
        bool open = false;
        std::string_view code = line.substr(0, CodeEnd(line, open));
        // CodeEnd has removed trailing blanks and any "&&" comment, so the last byte decides. A
        // ";" inside an unclosed string does not continue the line.
        continuing = !open && !code.empty() && code.back() == ';';
        if (continuing) code.remove_suffix(1);
        // Blank code cannot begin a statement: after a line holding only ";" the statement starts
        // at the next line with code, and its position is taken from there.
        if (!Blank(code) || !cur.pieces.empty()) {
            // Pieces beyond the code lie in its trailing comment or in the cut-off end; kept, they
            // would claim offsets that belong to the next line's text.
            for (const SourceStatement::Piece& p : logical.pieces)
                if (p.offset == 0 || p.offset < code.size())
                    cur.pieces.push_back({cur.text.size() + p.offset, p.line, p.column});
            cur.text += code;
            if (continuing) cur.text += ' ';
        }
        if (!continuing && !cur.pieces.empty()) {
            if (!Blank(cur.text)) out.push_back(std::move(cur));
            cur = {};
        }
    }
    // A file that ends on a ";" still yields the statement begun before it.
    if (!cur.pieces.empty() && !Blank(cur.text)) out.push_back(std::move(cur));
    return out;
}

std::string ProgramNameOf(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes, so main.v2.prg gives MAIN.V2; a dot in first place is part of
    // the name.
    if (size_t dot = base.rfind('.'); dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    std::string name;
    for (char c : base) name += UpperCp1252(c);
    return name;
}

bool ReadSourceFile(const std::string& path, SourceFile& out, Diagnostics& diags,
                    SourceCodePage codePage) {
    // Binary mode keeps CR and byte 26 as they are in the file on every platform; the decoding
    // handles both itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diags.Error(path, {}, "cannot open the file");
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Unmappable> unmappable;
    std::string text = DecodeSource(bytes, codePage, unmappable);
    // Made from the original bytes, since the decoded text of a DOS source mixes two code pages.
    out.lines = SourceLinesUtf8(bytes, codePage);
    for (const Unmappable& u : unmappable)
        diags.Error(path, u.pos, fmt::format("character has no code page {} form", u.codePage),
                    size_t(u.pos.line) <= out.lines.size() ? out.lines[size_t(u.pos.line) - 1]
                                                           : std::string());
    out.codePage = codePage;
    out.path = path;
    out.programName = ProgramNameOf(path);
    out.statements = SplitStatements(text);
    // With unmappable characters the result is false although `out` is completely filled; when the
    // file cannot be opened, `out` is left untouched.
    return unmappable.empty();
}

}  // namespace vel
