// The expression compiler shared by velc and the runtime: one recursive-
// descent parser that emits op-codes through an Emitter.
//
// Grammar, lowest precedence first (left-associative unless stated):
//   expression   term { (.AND. | .OR.) term }           AND 38, OR 39
//   term         [.NOT. | "!"] comparison               NOT 37 after its operand
//   comparison   containment [relation containment]     31..36, typed +18/+24/+30; IN 41;
//                                                       "==" EXACTEQ 578 (typed "=" when
//                                                       an operand is no text)
//   containment  sum { "$" sum }                        CONTAINS 42
//   sum          product { ("+" | "-") product }        typed by the operands (below)
//   product      power { ("*" | "/" | "\") power }      MUL 24, DIV 23, MOD 25
//   power        signed ["^" power]                     POW 26, right-associative
//   signed       ["+" | "-"] primary                    a "-" before a number is its sign
//   primary      literal | name [subscripts] | function call | "(" expression ")"
//                (IF(c, a, b) is IIF; name(...) is a call unless name is an array)
//   subscripts   "(" expr ["," expr] ")" | "[" expr ["," expr] "]"
//                | "@" name (a reference) | "&" name (macro: its value, MACRO 574)
//                | "@" "&" name (a reference to the variable the macro names)
//                | alias-prefix name
//
// Type state: every operand has a type (Character, Numeric, Logical, Date or
// not known). Operators emit their type-specific op-code when an operand's
// type is known and the generic one (GADD, GSUB, 31..36) while neither is;
// operands whose known types cannot meet raise error 113.
//   +  N+N N, C+C C, D+N D     -  N-N N, C-C C, D-N D, D-D N
// A not-known operand takes the other's type, except that a sum with a
// not-known left side only keeps the result type when it cannot be a date.
//
// Errors are thrown as CompileError with the run-time error numbers:
// 104 unexpected token, 106 missing ")" of a call, 109 incomplete
// expression or missing "," between required arguments, 112 too long (or
// nested deeper than kMaxNesting),
// 113 type mismatch or missing ")", 115 unterminated string, 156 lexer error.
//
// Macros inside names and texts. A name written without blanks from pieces
// of which at least one is "&name" (N&X, &X.SUFFIX, A&B.C) is built at run
// time: the pieces' texts joined (the blanks after a macro's text dropped)
// and compiled as a macro (MACRO), or named as a reference (NAMETOREF). A
// period right after "&name" ends the macro's name and is dropped, unless
// it begins .AND., .OR. or .NOT. A text literal holding "&name" is
// substituted when it is used (TEXTMACRO): each "&name" whose name is a
// Character variable becomes that variable's text, any other stays as
// written, so "AT&T" keeps its "&" when T is no such variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lexer.h"

namespace vel {

enum class ExprType : int16_t { Unknown = -1, Character = 0, Numeric = 1, Logical = 2, Date = 10 };

struct CompileError {
    int number;
    size_t position = std::string_view::npos;  // byte offset in the input
    std::string what;                          // a short description for velc's diagnostics
};

// A variable as written: [alias->]name, the name cut to its significant length.
struct VarName {
    std::string alias;  // empty without an alias prefix
    std::string name;
    std::string Qualified() const { return alias.empty() ? name : alias + "->" + name; }
};

// The "]" or ")" that closes the "[" or "(" at `open`, passing over quoted texts; npos
// when the input ends first.
size_t MatchingBracket(std::string_view text, size_t open);

// A name that macros build, as ReadComposedName finds it.
struct NamePiece {
    bool macro;        // "&name": the variable's text; else the piece as written
    std::string text;  // the variable's name (upper case) or the literal piece
};
struct ComposedName {
    std::vector<NamePiece> pieces;
    size_t end;  // after the name (and a period that ended it)
};
// The name that macros build at `pos` in `text`; nullopt for a plain name
// and a plain "&name". Macro names are cut to `nameLimit`.
std::optional<ComposedName> ReadComposedName(std::string_view text, size_t pos, size_t nameLimit);

// Whether a text literal holds "&name" (a name character after the "&").
bool HasTextMacro(std::string_view text);
// The text with each "&name" (and a period that ends the name) replaced by
// what `lookup` gives for the upper-case name; an "&name" it gives nothing
// for stays as written. The result is cut to `limit` bytes.
using TextMacroLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::string SubstituteTextMacros(std::string_view text, const TextMacroLookup& lookup,
                                 size_t limit);

// The work area an alias prefix names by itself: a letter A..Z (0..25) or a
// number 1..25 (n - 1); -1 for an alias that only the work areas can resolve.
int16_t AliasArea(std::string_view alias);
// The area of alias M (the letter's number): memory variables, not a table.
inline constexpr int kMemVarArea = 12;

// Where compiled op-codes go. The parser emits literals and names through
// the virtual calls, so that velc can keep them in its pool and symbol table
// while run-time blocks carry them inline.
class Emitter {
  public:
    explicit Emitter(std::vector<uint16_t>& out) : out_(&out) {}
    virtual ~Emitter() = default;

    void Op(uint16_t code) { Put({&code, 1}); }
    void Op(uint16_t code, uint16_t operand);
    void Integer(int16_t value);
    void Logical(bool value);
    void Date(int32_t day);
    virtual void Number(double value) = 0;  // a Numeric that is no Integer literal
    virtual void Text(std::string_view text) = 0;
    virtual void Variable(const VarName& name) = 0;
    virtual void Reference(const VarName& name) = 0;
    // `@name` as an argument of a user function: a reference its PARAMETERS
    // can bind (by symbol index, or a Pointer made by BYREF).
    virtual void ArgumentReference(const VarName& name) { Reference(name); }
    // What `name(...)` is when `name` is no array of the program: the
    // procedure kind of a user function it calls, or nullopt for an array
    // element after all. velc throws a CompileError (at `where`) for a name
    // that is neither; the run time leaves that to the variable lookup.
    virtual std::optional<uint16_t> UserFunction(std::string_view, size_t /*where*/) const {
        return std::nullopt;
    }
    // Whether a DECLARE of the program names this array, so that `name(...)`
    // is an element even where a call would be read (a built-in's name).
    virtual bool DeclaredArray(std::string_view) const { return false; }
    // Told the argument count of such a call; may reject it with a CompileError.
    virtual void UserFunctionArguments(std::string_view, int, size_t) const {}
    // An external routine the program declares under this name: the number
    // its calls address it by, its parameter count and whether it gives a
    // text. The run time knows none.
    struct External {
        uint16_t number;
        int parameters;
        bool text;
    };
    virtual std::optional<External> ExternalRoutine(std::string_view) const { return std::nullopt; }

    std::vector<uint16_t>& Out() { return *out_; }

  protected:
    // Appends words; an emitter with a size limit checks it here.
    virtual void Put(std::span<const uint16_t> words);
    // The op-code followed by a NUL-terminated text padded to an even length.
    void PutText(uint16_t code, std::string_view text);
    void PutDouble(uint16_t code, double value);

  private:
    std::vector<uint16_t>* out_;
};

// The run-time emitter: texts, numbers and names inline (TEXT, DOUBLE,
// PUSHNAME, NAMEREF), at most kMaxBlockOps op-code words (else error 112).
// A number alias is written as its letter (3->X as C->X), the one form the
// run-time name lookup has to know.
// The user functions a run-time block may call: the procedures of the running
// program, which the runtime knows and the compiler alone does not.
class UserFunctionLookup {
  public:
    virtual ~UserFunctionLookup() = default;
    // The procedure kind (1 function, 0 procedure) of a name, if it has one.
    virtual std::optional<uint16_t> Kind(std::string_view name) const = 0;
};

class InlineEmitter : public Emitter {
  public:
    static constexpr size_t kMaxBlockOps = 252;  // a block is at most 255 words with its frame
    explicit InlineEmitter(std::vector<uint16_t>& out,
                           const UserFunctionLookup* functions = nullptr)
        : Emitter(out), functions_(functions) {}
    void Number(double value) override;
    void Text(std::string_view text) override;
    void Variable(const VarName& name) override;
    void Reference(const VarName& name) override;
    void ArgumentReference(const VarName& name) override;
    std::optional<uint16_t> UserFunction(std::string_view name, size_t where) const override;

  protected:
    void Put(std::span<const uint16_t> words) override;

  private:
    const UserFunctionLookup* functions_;
};

struct ExprResult {
    ExprType type = ExprType::Unknown;
    std::optional<double> constant;  // set for a bare (signed) number literal
};

// The op-code of relation r (token class 4 value) for operands of type state.
uint16_t RelationOp(int relation, ExprType state);

class ExprParser {
  public:
    static constexpr size_t kRunTimeNameLimit = 23;
    static constexpr int kMaxNesting = 64;

    ExprParser(Lexer& lexer, Emitter& out, size_t nameLimit = kRunTimeNameLimit)
        : lex_(lexer), out_(out), nameLimit_(nameLimit) {}

    // Compiles one expression; a known result type other than `expected` is error 113.
    ExprResult Expression(ExprType expected = ExprType::Unknown);
    // A variable to store into: its subscripts, then its reference. After
    // "&", the variable the macro's text names (its text, NAMETOREF); the
    // macro variable is returned.
    VarName Reference();
    // The same; `subscripts` is the number of subscripts it took (an element).
    VarName Reference(int& subscripts);
    // A plain [alias->]name, nothing emitted.
    VarName Name();
    // A text operand of a command (a colour, a file name, an alias): "&name"
    // that no operator continues is the variable's text as it stands, not
    // compiled; anything else is a Character expression.
    ExprResult TextOperand();
    // Subscripts "(r[, c])" or "[r[, c]]" if they follow: emitted, their number given.
    int Subscripts();
    // The same followed by the marker (marker::Subscripts before a value
    // push, marker::Element below a reference) when there are any.
    int MarkedSubscripts(uint16_t kind);
    // At a name that macros build: its text emitted (trailing blanks of a
    // last macro's text dropped when `trimEnd`), read past it; false, and
    // nothing read, at anything else.
    bool ComposedNameText(bool trimEnd);
    // A name that macros build, as a text (ComposedNameText without the reading).
    void EmitComposedName(const ComposedName& name, bool trimEnd);
    // The comparison `left relation right` of two compiled operands: checks and emits.
    void Compare(int relation, ExprType left, ExprType right, size_t where);
    // The sum of two compiled operands: checks, emits, gives the result type.
    ExprType Add(bool minus, ExprType left, ExprType right, size_t where);

    Lexer& Lex() { return lex_; }

  private:
    ExprResult Disjunction();
    ExprResult Term();
    ExprResult Comparison();
    ExprResult Containment();
    ExprResult Sum();
    ExprResult Product();
    ExprResult Power();
    ExprResult Signed();
    ExprResult Primary();
    ExprResult NumberLiteral(const Token& t, bool negative);
    ExprResult Variable(const Token& first);
    ExprResult FunctionCall(const Token& name);
    int SubscriptItems();
    ExprResult UserFunctionCall(const Token& name, uint16_t kind);
    ExprResult ExternalCall(const Token& name, const Emitter::External& routine);
    void UserFunctionArgument();
    void Arguments(int required, int optional, unsigned arrays, int& given);
    void Argument(bool array);
    VarName NameFrom(const Token& first);
    VarName MacroName();
    void MacroSuffix();
    std::optional<ComposedName> PeekComposedName();
    std::string Cut(std::string_view name) const;
    void Require(ExprType t, ExprType want, size_t where) const;
    const Token& Peek() { return lex_.Peek(); }
    bool Accept(TokenClass cls, int value);

    // Counts the nested sub-expressions being parsed: deeper than kMaxNesting is
    // error 112, so no text can exhaust the machine stack.
    struct Nest {
        Nest(ExprParser& p, size_t where);
        ~Nest() { --depth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        int& depth;
    };

    Lexer& lex_;
    Emitter& out_;
    size_t nameLimit_;
    int depth_ = 0;
};

// A run-time expression compiled into a self-contained code block:
//   BLOCK (10), length, op-codes, 0xFFFE, spare word
// The length counts itself, the op-codes and the 0xFFFE (the embedded
// statement); the spare word lets the block sit inside a statement as the
// operand of op 10, 567 or 571. On error the block is empty. With `functions`,
// a name of it followed by "(" calls that user function.
struct BlockResult {
    std::vector<uint16_t> block;
    int error = 0;        // 0, or 104, 106, 109, 112, 113, 115, 156
    size_t position = 0;  // where the error was found
    ExprType type = ExprType::Unknown;
};
BlockResult CompileBlock(std::string_view text, const UserFunctionLookup* functions = nullptr);

// Compiles one expression from the lexer's position into ops, names and
// texts inline, at most InlineEmitter::kMaxBlockOps words; the lexer stops
// after it, so a caller can read on (a list, a clause). Throws CompileError.
ExprType CompileExpression(Lexer& lexer, std::vector<uint16_t>& ops,
                           const UserFunctionLookup* functions = nullptr);

}  // namespace vel
