/*
 * Splits the input into tokens one at a time, on request. NextToken gets its token from Peek,
 * which calls Scan only when the one cached token was read at another position or with other
 * keyword tables. Scan skips blanks and picks a reader by the first byte. Each reader returns a
 * token whose end offset is where reading resumes, and reports bad text as an Error token carrying
 * the error number. Only NextToken, Seek and SetInput move the position, so peeking can be
 * repeated freely.
 */
#include "lang/lexer.h"

#include <cmath>
#include <cstdlib>

#include "lang/collate.h"
#include "lang/daynum.h"
#include "lang/function_table.h"
#include "lang/keywords.h"

namespace vel {
namespace {

using enum TokenClass;

// Reading past the text gives 0, so look-ahead at i + 1 needs no bounds check and the end of text
// looks like a NUL. The unsigned result lets bytes above 0x7F compare by their code page value.
inline unsigned char Byte(std::string_view s, size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Letters of code page 1252: ASCII, the accented letters and the few in 0x8A..0x9F.
bool IsLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // letters.
    if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

inline bool IsWordChar(unsigned char c) {
    return IsLetter(c) || IsDigit(c);
}

// Whether the input ends at i: end of text, NUL, line feed, carriage return, "|" or "&&".
bool AtInputEnd(std::string_view s, size_t i) {
    unsigned char c = Byte(s, i);
    return c == 0 || c == '\n' || c == '\r' || c == '|' || (c == '&' && Byte(s, i + 1) == '&');
}

Token Make(TokenClass cls, int value, size_t start, size_t end) {
    Token t;
    t.cls = cls;
    t.value = value;
    t.start = start;
    t.end = end;
    return t;
}

Token LexError(int number, size_t start, size_t end) {
    return Make(Error, number, start, end);
}

bool ArrowAt(std::string_view s, size_t i) {
    return Byte(s, i) == '-' && Byte(s, i + 1) == '>';
}

Token MakeAlias(std::string text, size_t start, size_t end) {
    // Callers pass the offset of the "-" as end; the 2 takes in the arrow.
    Token t = Make(AliasPrefix, 0, start, end + 2);
    t.text = std::move(text);
    return t;
}

// --- Literals ---------------------------------------------------------------

Token StringLiteral(std::string_view s, size_t start) {
    char close = s[start] == '[' ? ']' : s[start];
    size_t i = start + 1;
    for (;; ++i) {
        unsigned char c = Byte(s, i);
        // Only NUL and line ends stop an open string. "|" and "&&" inside quotes are plain text,
        // which is why AtInputEnd is not used here.
        if (i >= s.size() || c == 0 || c == '\n' || c == '\r') return LexError(115, start, i);
        if (c == static_cast<unsigned char>(close)) break;
    }
    // There are no escapes, so the first closing character ends the literal. For "abc" at offset 0
    // the loop stops at i = 4, giving length 3 and end 5.
    Token t = Make(String, int(i - start - 1), start, i + 1);
    t.text = std::string(s.substr(start + 1, i - start - 1));
    return t;
}

Token NumberLiteral(std::string_view s, size_t start) {
    size_t i = start;
    while (IsDigit(Byte(s, i))) ++i;
    bool point = Byte(s, i) == '.' && IsDigit(Byte(s, i + 1));
    // "12." is a number too, unless the dot begins .AND. and the like.
    if (!point && Byte(s, i) == '.' && !IsLetter(Byte(s, i + 1))) point = true;
    // For ".5" the first digit loop took nothing and the point is at start. Exponents are not
    // read: 1E5 gives the number 1 and then the word E5.
    if (point) {
        ++i;
        while (IsDigit(Byte(s, i))) ++i;
    } else if (i > start && ArrowAt(s, i)) {
        return MakeAlias(std::string(s.substr(start, i - start)), start, i);
    }
    Token t = Make(Number, 0, start, i);
    t.text = std::string(s.substr(start, i - start));
    t.number = std::strtod(t.text.c_str(), nullptr);
    // A literal beyond the doubles would reach the program as infinity.
    if (!std::isfinite(t.number)) return LexError(156, start, i);
    // "12." counts as having a point, so it is not marked integer although its value is whole.
    t.integer = !point;
    return t;
}

// The dotted words: .T. .F. .Y. .N. .AND. .OR. .NOT.
Token DottedWord(std::string_view s, size_t start) {
    size_t i = start + 1;
    std::string word;
    while (IsLetter(Byte(s, i))) word += UpperCp1252(s[i++]);
    // The closing dot is required: ".T" followed by a blank is an error that ends before the
    // blank.
    if (Byte(s, i) != '.') return LexError(156, start, i);
    struct Dotted {
        std::string_view word;
        TokenClass cls;
        int value;
    };
    static constexpr Dotted kWords[] = {
        {"T", Logical, 1},
        {"Y", Logical, 1},
        {"F", Logical, 0},
        {"N", Logical, 0},
        {"AND", LogicalOp, tok::And},
        {"OR", LogicalOp, tok::Or},
        {"NOT", LogicalOp, tok::Not},
    };
    // The match is on the whole word, with no abbreviations, so ".TRUE." is an error.
    for (const Dotted& d : kWords)
        if (word == d.word) return Make(d.cls, d.value, start, i + 1);
    return LexError(156, start, i + 1);
}

// Reads a number of up to six digits (blanks allowed before it); false when there is none.
bool ReadField(std::string_view text, size_t& i, int& out) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t begin = i;
    long v = 0;
    // The limit of six digits keeps v at 999999 or less. A seventh digit stays unread and makes
    // the caller's separator or end check fail.
    while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i])) && i - begin < 6)
        v = v * 10 + (text[i++] - '0');
    out = int(v);
    return i > begin;
}

// A date literal's text: month/day/year, year.month.day, day-month-year or yyyymmdd.
// Two-digit years are 19xx; blanks and separators alone give the blank date.
bool ParseDateText(std::string_view text, int32_t& day) {
    // This covers {} as well as {  /  /  }. It must come first: past it the text holds some other
    // character, so the search for a non-blank below cannot fail.
    if (text.find_first_not_of(" /.-") == std::string_view::npos) {
        day = 0;
        return true;
    }
    size_t sep = text.find_first_not_of("0123456789 ");
    int a = 0, b = 0, c = 0;
    if (sep == std::string_view::npos) {
        std::string_view digits = text.substr(text.find_first_not_of(' '));
        while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
        // The eight digits must be adjacent: 19920315 splits into 1992, 3 and 15, while "1992 315"
        // has eight characters but is refused for its blank.
        if (digits.size() != 8 || digits.find(' ') != std::string_view::npos) return false;
        a = std::atoi(std::string(digits.substr(0, 4)).c_str());
        b = std::atoi(std::string(digits.substr(4, 2)).c_str());
        c = std::atoi(std::string(digits.substr(6, 2)).c_str());
    } else {
        char s = text[sep];
        if (s != '/' && s != '.' && s != '-') return false;
        size_t i = 0;
        int f[3];
        for (int k = 0; k < 3; ++k) {
            if (!ReadField(text, i, f[k])) return false;
            while (i < text.size() && text[i] == ' ') ++i;
            // Both separators must be the same character, so 3/15-92 is refused. The i++ steps
            // over the separator and runs only after the first two fields.
            if (k < 2 && (i >= text.size() || text[i++] != s)) return false;
        }
        if (i != text.size()) return false;
        if (s == '/')
            a = f[2], b = f[0], c = f[1];  // month/day/year
        else if (s == '.')
            a = f[0], b = f[1], c = f[2];  // year.month.day
        else
            a = f[2], b = f[1], c = f[0];  // day-month-year
    }
    // The year is passed on as written: {3/15/92} hands over 92, and nothing in this function adds
    // a century.
    if (!IsValidDate(a, b, c)) return false;
    day = DayNumber(a, b, c);
    return true;
}

Token DateLiteral(std::string_view s, size_t start) {
    size_t close = s.find('}', start);
    size_t stop = start + 1;
    while (stop < s.size() && !AtInputEnd(s, stop) && stop != close) ++stop;
    // The search for "}" covers the whole remaining input, but the scan stops at a line end or
    // comment. A brace found beyond that point does not close the literal.
    if (close == std::string_view::npos || stop != close) return LexError(156, start, stop);
    int32_t day = 0;
    if (!ParseDateText(s.substr(start + 1, close - start - 1), day))
        return LexError(156, start, close + 1);
    Token t = Make(Date, 0, start, close + 1);
    t.day = day;
    return t;
}

// --- Words --------------------------------------------------------------------

Token Word(std::string_view s, size_t start, unsigned tables) {
    size_t i = start;
    std::string word;
    while (IsWordChar(Byte(s, i))) word += UpperCp1252(s[i++]);
    // The arrow is tested before any lookup, so a keyword directly followed by "->" is an alias.
    // With a blank between them, the arrow is read as a minus and a greater-than sign.
    if (ArrowAt(s, i)) return MakeAlias(std::move(word), start, i);
    Token t = Make(Identifier, 0, start, i);
    if (tables & kCommandWords) {
        if (const Keyword* k = FindCommand(word)) t.cls = Command, t.value = k->number;
    }
    // Each later table is tried only while the word is still an Identifier, so the first table
    // that knows it decides.
    if (t.cls == Identifier && (tables & kClauseWords)) {
        if (const Keyword* k = FindClause(word)) t.cls = Clause, t.value = k->number;
    }
    if (t.cls == Identifier && (tables & kFunctionWords)) {
        if (const FunctionName* f = FindFunctionName(word)) {
            // A word of another kind than a function carries its token class as its kind.
            t.cls = f->kind() == WordKind::Function ? Function : TokenClass(f->kind());
            t.value = f->code();
        }
    }
    // Moved last because the lookups read word. A keyword token keeps the spelling used, even when
    // abbreviated, so it can still serve as a name.
    t.text = std::move(word);
    return t;
}

// --- Operators ------------------------------------------------------------------

Token Symbol(std::string_view s, size_t i) {
    // d is the following byte; the two-character operators are decided by it and pass length 2, so
    // that both bytes are consumed.
    unsigned char c = Byte(s, i), d = Byte(s, i + 1);
    auto op = [&](int v, size_t len = 1) { return Make(Operator, v, i, i + len); };
    auto rel = [&](int v, size_t len = 1) { return Make(Relation, v, i, i + len); };
    // A short command carries its own text, so that messages can name it.
    auto cmd = [&](int v, size_t len = 1) {
        Token t = Make(ShortCommand, v, i, i + len);
        t.text = std::string(s.substr(i, len));
        return t;
    };
    switch (c) {
        case '+': return op(tok::Plus);
        case '-': return op(tok::Minus);
        case '*': return d == '*' ? op(tok::Caret, 2) : op(tok::Star);
        case '/': return op(tok::Slash);
        case '(': return op(tok::LParen);
        case ')': return op(tok::RParen);
        case '\\':
        case '%': return op(tok::Backslash);  // both are the remainder
        case '^': return op(tok::Caret);
        case '$': return op(tok::Dollar);
        case ',': return op(tok::Comma);
        case '>': return d == '=' ? rel(tok::Ge, 2) : rel(tok::Gt);
        case '<':
            if (d == '=') return rel(tok::Le, 2);
            return d == '>' ? rel(tok::Ne, 2) : rel(tok::Lt);
        case '=': return d == '=' ? rel(tok::ExactEq, 2) : rel(tok::Eq);
        case '#': return rel(tok::Ne);
        case '!': return d == '=' ? rel(tok::Ne, 2) : cmd(cmd::RunShort);
        case ':': return cmd(cmd::Colon);
        case '?': return d == '?' ? cmd(cmd::PrintSameLine, 2) : cmd(cmd::Print);
        case '@': return cmd(cmd::At);
        // "&&" never gets here, because Scan has already taken it as the end of input.
        case '&': return Make(Macro, 0, i, i + 1);
        // Unlike End, this token has a length, so NextToken steps over it.
        case 26: return Make(EndOfFile, 253, i, i + 1);
        default: return LexError(156, i, i + 1);
    }
}

}  // namespace

char UpperCp1252(char ch) {
    return char(UpperAnsi(static_cast<unsigned char>(ch)));
}

std::string UpperCp1252(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperCp1252(c);
    return out;
}

bool IsNameStart(char c) {
    return IsLetter(static_cast<unsigned char>(c));
}

bool IsNameChar(char c) {
    return IsWordChar(static_cast<unsigned char>(c));
}

bool Token::IsWord() const {
    return cls == Identifier || cls == Function || cls == Clause || cls == Command;
}

// The cache must be dropped here: its check compares position and tables but not the text, so a
// token of the old input at offset 0 would otherwise be returned.
void Lexer::SetInput(std::string_view input) {
    input_ = input;
    pos_ = 0;
    cached_ = false;
}

// A position past the end is accepted; Scan answers End there.
void Lexer::Seek(size_t pos) {
    pos_ = pos;
    cached_ = false;
}

// The tables are part of the check because the same word can be a command under one set and an
// identifier under another. The reference points into the cache, so a later Peek at another
// position or with other tables overwrites it.
const Token& Lexer::Peek(unsigned tables) {
    if (!cached_ || cachedAt_ != pos_ || cachedTables_ != tables) {
        cache_ = Scan(pos_, tables);
        cached_ = true;
        cachedAt_ = pos_;
        cachedTables_ = tables;
    }
    return cache_;
}

// Every token except End is at least one byte long, errors included, so a loop that reads until
// End finishes.
Token Lexer::NextToken(unsigned tables) {
    Token t = Peek(tables);
    // The end of input is sticky: reading on stays there.
    if (!t.Is(TokenClass::End)) pos_ = t.end;
    return t;
}

Token Lexer::Scan(size_t pos, unsigned tables) const {
    std::string_view s = input_;
    while (Byte(s, pos) == ' ' || Byte(s, pos) == '\t') ++pos;
    // Must precede the choice of reader, or Symbol would turn "&&" into macro operators and "|"
    // into an error.
    if (pos >= s.size() || AtInputEnd(s, pos)) return Make(End, 255, pos, pos);
    unsigned char c = Byte(s, pos);
    if (c == '"' || c == '\'' || c == '[') return StringLiteral(s, pos);
    // Tested before the dotted words so that ".5" is a number and ".T." is not.
    if (IsDigit(c) || (c == '.' && IsDigit(Byte(s, pos + 1)))) return NumberLiteral(s, pos);
    if (c == '.') return DottedWord(s, pos);
    if (IsLetter(c)) return Word(s, pos, tables);
    if (c == '{') return DateLiteral(s, pos);
    return Symbol(s, pos);
}

}  // namespace vel
