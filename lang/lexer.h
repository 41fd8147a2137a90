// The lexer of the language, shared by velc and the run-time expression
// compiler (and by the configuration reader to split its lines).
//
// Token classes and values (the class numbers are the system's own):
//   0   string literal in "...", '...' or [...]           value: its length
//   1   number                                            number, integer
//   2   logical constant .T. .Y. (1), .F. .N. (0), TRUE, FALSE
//   3   "+" 0, "-" 1, "*" 2, "/" 3, "(" 4, ")" 5, "\" or "%" 6, "^" or "**" 7, "$" 8, "," 9
//   4   relation ">" 0, "<" 1, "=" 2, "#", "<>" or "!=" 3, ">=" 4, "<=" 5, IN 6,
//       "==" 7 (equal as under SET EXACT ON)
//   5   .AND. 0, .OR. 1, .NOT. 2 (also AND, OR, NOT)
//   7   identifier (upper case)
//   8   alias prefix: a word or number followed by "->" (the arrow is consumed)
//   9   single-character command "!" 71, ":" 117, "?" 42, "??" 56, "@" 35; NOTE 49
//       (in an expression "!" is .NOT.)
//   10  date literal in braces                            day
//   12  "&" (macro operator)
//   15  function keyword                                  function code
//   16  clause keyword                                    clause number
//   17  command keyword                                   command number
//   253 end-of-file character (26)
//   254 lexer error                                       the run-time error: 115 for an
//                                                         unterminated string, else 156
//   255 end of input: end of text, NUL, LF, CR, "|" or "&&" (the rest is a comment)
//
// Words are upper-cased and looked up in the keyword tables the caller asks
// for (commands first, then clauses, then function names); the function
// table also carries TRUE/FALSE, AND/OR/NOT, IN and NOTE, whose word kind is
// their token class. Identifier texts are kept whole: cutting names to their
// significant length is the parser's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

enum class TokenClass : uint8_t {
    String = 0,
    Number = 1,
    Logical = 2,
    Operator = 3,
    Relation = 4,
    LogicalOp = 5,
    Identifier = 7,
    AliasPrefix = 8,
    ShortCommand = 9,
    Date = 10,
    Macro = 12,
    Function = 15,
    Clause = 16,
    Command = 17,
    EndOfFile = 253,
    Error = 254,
    End = 255,
};

// Values of class 3, 4 and 5 tokens.
namespace tok {
inline constexpr int Plus = 0, Minus = 1, Star = 2, Slash = 3, LParen = 4, RParen = 5,
                     Backslash = 6, Caret = 7, Dollar = 8, Comma = 9;
inline constexpr int Gt = 0, Lt = 1, Eq = 2, Ne = 3, Ge = 4, Le = 5, In = 6, ExactEq = 7;
inline constexpr int And = 0, Or = 1, Not = 2;
}  // namespace tok

struct Token {
    TokenClass cls = TokenClass::End;
    int value = 255;
    std::string text;      // words upper case; string contents; number as written; alias
    double number = 0;     // class 1
    bool integer = false;  // class 1 without a decimal point
    int32_t day = 0;       // class 10
    size_t start = 0;      // byte offsets of the token in the input
    size_t end = 0;

    bool Is(TokenClass c) const { return cls == c; }
    bool Is(TokenClass c, int v) const { return cls == c && value == v; }
    bool IsEnd() const { return cls == TokenClass::End || cls == TokenClass::EndOfFile; }
    // A word that can name a variable: an identifier or any keyword read as a word.
    bool IsWord() const;
};

// Keyword tables a word is looked up in (a bit set).
enum WordTables : unsigned {
    kFunctionWords = 1,
    kClauseWords = 2,
    kCommandWords = 4,
};

class Lexer {
  public:
    explicit Lexer(std::string_view input = {}) { SetInput(input); }

    // Sets the input (not copied: it must outlive the lexer's use) and rewinds.
    void SetInput(std::string_view input);
    std::string_view Input() const { return input_; }

    // The next token without consuming it, and the next token consumed.
    const Token& Peek(unsigned tables = kFunctionWords);
    Token NextToken(unsigned tables = kFunctionWords);
    Token Next(unsigned tables = kFunctionWords) { return NextToken(tables); }

    size_t Position() const { return pos_; }
    void Seek(size_t pos);

  private:
    Token Scan(size_t pos, unsigned tables) const;

    std::string_view input_;
    size_t pos_ = 0;
    // One token of look-ahead, valid for the position and tables it was read with.
    bool cached_ = false;
    size_t cachedAt_ = 0;
    unsigned cachedTables_ = 0;
    Token cache_;
};

// Upper case of a code-page 1252 byte (ASCII and the accented letters).
char UpperCp1252(char c);
// A text in upper case, byte by byte as above.
std::string UpperCp1252(std::string_view text);
// Whether a code-page 1252 byte may begin a name (a letter or "_") and
// continue one (also a digit).
bool IsNameStart(char c);
bool IsNameChar(char c);

}  // namespace vel
