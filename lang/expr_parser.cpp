/*
 * Compiles expressions by recursive descent straight into 16-bit op-code words. Each grammar
 * method reads tokens from the lexer, emits its operands before their operator, as a stack machine
 * needs them, and returns a static type for its caller to check. Control runs from Disjunction,
 * the loosest level, down to Primary, which re-enters Expression for parentheses and arguments. A
 * type that cannot be known here stays Unknown, fits everywhere and selects generic op-codes.
 * Words reach the output through an Emitter; the inline one names its variables in the block
 * itself. Errors travel as CompileError until CompileBlock turns them into a result.
 */
#include "lang/expr_parser.h"

#include <cstring>

#include "lang/function_table.h"
#include "lang/int_cast.h"
#include "lang/keywords.h"
#include "lang/opcodes.h"

namespace vel {
namespace {

using enum TokenClass;
using T = ExprType;

// Error tokens of the lexer bring their own number, so a number without a case here reads as an
// invalid character.
const char* Describe(int number) {
    switch (number) {
        case 104: return "unexpected token";
        case 106: return "missing ')' after the arguments";
        case 109: return "incomplete expression";
        case 112: return "expression too long";
        case 113: return "type mismatch";
        case 115: return "unterminated string";
        default: return "invalid character";
    }
}

// An empty text falls back to the number's standard one. A position of npos means that the place
// is not known here; Expression and Reference fill it in as the error passes through them.
[[noreturn]] void Fail(int number, size_t where, std::string what = {}) {
    throw CompileError{number, where, what.empty() ? Describe(number) : std::move(what)};
}

const char* TypeName(ExprType t) {
    switch (t) {
        case ExprType::Character: return "Character";
        case ExprType::Numeric: return "Numeric";
        case ExprType::Logical: return "Logical";
        case ExprType::Date: return "Date";
        default: return "any";
    }
}

// Unknown on either side passes, so only a mismatch between two known types is reported at compile
// time.
inline bool Fits(T t, T want) {
    return t == T::Unknown || want == T::Unknown || t == want;
}

// Reading past the end gives 0, so callers can look at the byte after a token without testing the
// length first.
inline char Byte(std::string_view s, size_t i) {
    return i < s.size() ? s[i] : 0;
}

// The value is carried over by cast, so ResultType and ExprType must keep the same numbers for the
// same types; Any is the one value mapped by hand.
T FromResult(ResultType r) {
    return r == ResultType::Any ? T::Unknown : T(int16_t(r));
}

// The sum rules: the op-code and the result type, or false when the types cannot meet.
bool SumRule(bool minus, T a, T b, uint16_t& code, T& result) {
    const uint16_t arith = minus ? op::Sub : op::Add;
    const uint16_t concat = minus ? op::ConcatTrim : op::Concat;
    const uint16_t date = minus ? op::DateSub : op::DateAdd;
    // Lets an Unknown right operand pass as the type the left one calls for: a number plus an
    // Unknown is emitted as Add and typed Numeric.
    auto is = [](T t, T x) { return t == x || t == T::Unknown; };
    switch (a) {
        case T::Numeric:
            if (!is(b, T::Numeric)) return false;
            code = arith, result = T::Numeric;
            return true;
        case T::Character:
            if (!is(b, T::Character)) return false;
            code = concat, result = T::Character;
            return true;
        case T::Date:
            if (b == T::Date) {
                if (!minus) return false;
                code = date, result = T::Numeric;
            } else {
                if (!is(b, T::Numeric)) return false;
                // After a minus, an Unknown right side may be a number, giving a date, or a date,
                // giving a count of days, so the type stays open. After a plus only a number can
                // follow, so the result is a Date.
                code = date, result = b == T::Numeric || !minus ? T::Date : T::Unknown;
            }
            return true;
        case T::Unknown:
            switch (b) {
                // The left side may be a date: the result type is open.
                case T::Numeric: code = arith, result = T::Unknown; return true;
                case T::Character: code = concat, result = T::Character; return true;
                case T::Date:
                    if (!minus) return false;  // a date must be the left operand
                    code = date, result = T::Numeric;
                    return true;
                case T::Unknown:
                    code = minus ? op::GenSub : op::GenAdd, result = T::Unknown;
                    return true;
                default: return false;
            }
        default: return false;
    }
}

// IF(c, a, b) is the built-in IIF.
Token IifToken(const Token& name) {
    // Looked up once, at the first IF call; the function table has to contain IIF, as the result
    // is used directly. The copied token keeps its text and position, so errors still point at the
    // IF in the source.
    static const uint16_t kIif = FindFunctionName("IIF")->code();
    Token t = name;
    t.cls = TokenClass::Function;
    t.value = kIif;
    return t;
}

}  // namespace

// --- Macros inside names and texts ------------------------------------------------

namespace {

// Whether .AND., .OR. or .NOT. begins at s[i] (a period there ends no macro name).
bool DottedOperatorAt(std::string_view s, size_t i) {
    // In &a.AND.b the period belongs to the operator; taken as the end of the macro name it would
    // leave AND.b behind. The letter cap merely bounds the scan, since no operator has more than
    // three.
    size_t j = i + 1;
    std::string word;
    while (j < s.size() && IsNameStart(s[j]) && word.size() < 4) word += UpperCp1252(s[j++]);
    return j < s.size() && s[j] == '.' && (word == "AND" || word == "OR" || word == "NOT");
}

// The name after "&" at s[amp], its end in `end`; empty when none follows.
std::string_view MacroNameAt(std::string_view s, size_t amp, size_t& end) {
    size_t i = amp + 1;
    // The end is set only when a name is found, so callers must test the returned name for empty
    // before they use it.
    if (i >= s.size() || !IsNameStart(s[i])) return {};
    while (i < s.size() && IsNameChar(s[i])) ++i;
    end = i;
    return s.substr(amp + 1, i - amp - 1);
}

}  // namespace

// Splits a name such as n&x.y into the pieces n, X (a macro) and y, and sets the end just behind
// them. Macro names are upper-cased and cut to nameLimit, while literal pieces keep their source
// spelling. A plain &x gives nothing, because Primary and Reference handle it as a Macro token,
// but &x. with its period does count as composed.
std::optional<ComposedName> ReadComposedName(std::string_view s, size_t pos, size_t nameLimit) {
    ComposedName c;
    size_t i = pos;
    int macros = 0;
    bool period = false;
    for (;;) {
        if (i < s.size() && s[i] == '&') {
            size_t end = 0;
            std::string_view name = MacroNameAt(s, i, end);
            if (name.empty()) break;
            std::string upper;
            for (char ch : name.substr(0, nameLimit)) upper += UpperCp1252(ch);
            c.pieces.push_back({true, std::move(upper)});
            ++macros;
            i = end;
            if (i < s.size() && s[i] == '.' && !DottedOperatorAt(s, i)) {
                ++i;
                period = true;
            }
        } else if (i < s.size() && (IsNameStart(s[i]) || (!c.pieces.empty() && IsNameChar(s[i])))) {
            // After the first piece, a character that may continue a name but not start one is
            // enough to open a literal piece, because the built name already has its beginning.
            size_t start = i;
            while (i < s.size() && IsNameChar(s[i])) ++i;
            c.pieces.push_back({false, std::string(s.substr(start, i - start))});
        } else {
            break;
        }
    }
    // An alias prefix is the work areas' business: no built name carries one.
    if (macros == 0 || (c.pieces.size() == 1 && !period) ||
        (i + 1 < s.size() && s[i] == '-' && s[i + 1] == '>'))
        return std::nullopt;
    c.end = i;
    return c;
}

// Primary uses this to add the TextMacro op-code only to literals that can need it; an "&" with no
// name after it does not count.
bool HasTextMacro(std::string_view text) {
    for (size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1))
        if (i + 1 < text.size() && IsNameStart(text[i + 1])) return true;
    return false;
}

std::string SubstituteTextMacros(std::string_view text, const TextMacroLookup& lookup,
                                 size_t limit) {
    // Scans the source text once and never rescans an inserted value, so a value containing "&"
    // cannot set off another round. With X holding 12, a&x.b becomes a12b and a&x..b becomes
    // a12.b, as one period is used up as the end of the name.
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < limit;) {
        size_t end = 0;
        std::string_view name = text[i] == '&' ? MacroNameAt(text, i, end) : std::string_view{};
        std::optional<std::string> value;
        if (!name.empty()) {
            std::string upper;
            for (char ch : name) upper += UpperCp1252(ch);
            value = lookup(upper);
        }
        // An unknown name is no error: the "&" is copied and the name follows it byte by byte, so
        // the text stays as written.
        if (!value) {
            out += text[i++];
            continue;
        }
        out += *value;
        i = end < text.size() && text[end] == '.' ? end + 1 : end;
    }
    // The loop tests the limit only between steps, so one long value can overshoot it and has to
    // be cut here.
    if (out.size() > limit) out.resize(limit);
    return out;
}

// Counts brackets of the opener's own kind and jumps over quoted strings, so the ")" in (")") does
// not close. For [b[1]] the depth goes 1, 2, 1, 0 and the result is index 5. An unclosed bracket
// or string, or a line end or NUL before the close, gives npos.
size_t MatchingBracket(std::string_view s, size_t open) {
    if (open >= s.size()) return std::string_view::npos;
    const char opener = s[open], closer = opener == '(' ? ')' : ']';
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (c == 0 || c == '\n' || c == '\r') break;
        if (c == '"' || c == '\'') {
            i = s.find(c, i + 1);
            if (i == std::string_view::npos) break;
        } else if (c == opener) {
            ++depth;
        } else if (c == closer && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// --- Emitters -------------------------------------------------------------------

int16_t AliasArea(std::string_view alias) {
    // A to Z give 0 to 25 and the numbers 1 to 25 give 0 to 24, so A and 1 are the same area.
    // Everything else, such as 0, 26 or a lower-case letter, gives -1 and is left to be treated as
    // an alias name.
    if (alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'Z') return int16_t(alias[0] - 'A');
    if (alias.empty() || alias.size() > 2 || alias.find_first_not_of("0123456789") != alias.npos)
        return -1;
    int n = alias.size() == 1 ? alias[0] - '0' : (alias[0] - '0') * 10 + (alias[1] - '0');
    return n >= 1 && n <= 25 ? int16_t(n - 1) : int16_t(-1);
}

namespace {

// Rewrites a numeric alias to its letter, so 2->TOTAL is stored as B->TOTAL and both spellings
// reach the runtime alike. Numbers out of range keep their qualified form.
std::string RunTimeName(const VarName& name) {
    int16_t area = AliasArea(name.alias);
    bool number = !name.alias.empty() && name.alias[0] <= '9';
    if (area < 0 || !number) return name.Qualified();
    return std::string(1, char('A' + area)) + "->" + name.name;
}

}  // namespace

// The other emitting helpers of this class all end here, which makes it the one place where words
// are appended.
void Emitter::Put(std::span<const uint16_t> words) {
    out_->insert(out_->end(), words.begin(), words.end());
}

void Emitter::Op(uint16_t code, uint16_t operand) {
    const uint16_t w[] = {code, operand};
    Put(w);
}

// Negative values keep their bit pattern in the operand word: -1 is stored as 0xFFFF.
void Emitter::Integer(int16_t value) {
    Op(op::PushInt, uint16_t(value));
}

void Emitter::Logical(bool value) {
    Op(op::PushLogical, value ? 1 : 0);
}

void Emitter::Date(int32_t day) {
    // The low half comes first: day 719178 becomes the words 63818 and 10 after the op-code. Going
    // through uint32_t keeps the shift well defined for negative days.
    const uint16_t w[] = {op::PushDate, uint16_t(uint32_t(day)), uint16_t(uint32_t(day) >> 16)};
    Put(w);
}

void Emitter::PutText(uint16_t code, std::string_view text) {
    // The loop below also runs for i == size, so at least one NUL byte ends the text: AB gives
    // 0x4241, 0x0000 and ABC gives 0x4241, 0x0043.
    std::vector<uint16_t> w{code};
    // Bytes in file order: the first of each pair is the low byte.
    for (size_t i = 0; i <= text.size(); i += 2) {
        uint8_t lo = i < text.size() ? uint8_t(text[i]) : 0;
        uint8_t hi = i + 1 < text.size() ? uint8_t(text[i + 1]) : 0;
        w.push_back(uint16_t(lo | (hi << 8)));
    }
    Put(w);
}

void Emitter::PutDouble(uint16_t code, double value) {
    uint8_t b[8];
    // The eight bytes go out in memory order, packed in pairs like text, so the op-code and its
    // value take five words.
    std::memcpy(b, &value, 8);
    uint16_t w[5] = {code};
    for (int i = 0; i < 4; ++i) w[i + 1] = uint16_t(b[2 * i] | (b[2 * i + 1] << 8));
    Put(w);
}

void InlineEmitter::Put(std::span<const uint16_t> words) {
    // Tested before anything is appended, so the block never exceeds kMaxBlockOps and no
    // instruction is written in part. An emitter knows no source position, hence npos.
    if (Out().size() + words.size() > kMaxBlockOps) Fail(112, std::string_view::npos);
    Emitter::Put(words);
}

// Without a lookup no name counts as a user function, and Primary then reads name(...) as a
// variable with subscripts.
std::optional<uint16_t> InlineEmitter::UserFunction(std::string_view name, size_t) const {
    return functions_ ? functions_->Kind(name) : std::nullopt;
}

void InlineEmitter::Number(double value) {
    PutDouble(op::PushDouble, value);
}

void InlineEmitter::Text(std::string_view text) {
    PutText(op::PushText, text);
}

void InlineEmitter::Variable(const VarName& name) {
    PutText(op::PushVarByName, RunTimeName(name));
}

void InlineEmitter::Reference(const VarName& name) {
    PutText(op::PushNameRef, RunTimeName(name));
}

// PARAMETERS binds no reference by name: BYREF turns it into a Pointer.
void InlineEmitter::ArgumentReference(const VarName& name) {
    Reference(name);
    Op(op::ByReference);
}

// --- Operator selection -----------------------------------------------------------

uint16_t RelationOp(int relation, ExprType state) {
    if (relation == tok::In) return op::Like;
    // Exact equality differs from "=" for texts only.
    if (relation == tok::ExactEq) {
        // An Unknown operand may turn out to be a text, so it keeps ExactEq; the other types
        // continue as a plain "=".
        if (state == T::Character || state == T::Unknown) return op::ExactEq;
        relation = tok::Eq;
    }
    // Relation values > < = <> >= <= against the op-code order > < >= <= = <>.
    static constexpr uint16_t kGeneric[] = {op::GenGt, op::GenLt, op::GenEq,
                                            op::GenNe, op::GenGe, op::GenLe};
    // The relation value is the index, so it must lie in 0 to 5. The typed op-codes have to be
    // laid out in the same order as the generic ones, because the switch only adds a fixed
    // distance: ">=" is 4, which picks GenGe, and for texts the distance leads on to its Character
    // counterpart.
    uint16_t code = kGeneric[relation];
    switch (state) {
        case T::Character: return uint16_t(code + (op::CharGt - op::GenGt));
        case T::Date: return uint16_t(code + (op::DateGt - op::GenGt));
        case T::Numeric:
        case T::Logical: return uint16_t(code + (op::NumGt - op::GenGt));
        default: return code;
    }
}

void ExprParser::Require(ExprType t, ExprType want, size_t where) const {
    if (!Fits(t, want))
        Fail(113, where,
             std::string("type mismatch: ") + TypeName(t) + " where " + TypeName(want) +
                 " is needed");
}

void ExprParser::Compare(int relation, ExprType left, ExprType right, size_t where) {
    if (relation == tok::In) {
        Require(left, T::Character, where);
        Require(right, T::Character, where);
        out_.Op(op::Like);
        return;
    }
    if (left != T::Unknown && right != T::Unknown && left != right)
        Fail(113, where,
             std::string("type mismatch: ") + TypeName(left) + " compared with " + TypeName(right));
    // One known side is enough to choose the typed op-code: a variable compared with a text
    // literal gets the Character comparison.
    out_.Op(RelationOp(relation, left != T::Unknown ? left : right));
}

ExprType ExprParser::Add(bool minus, ExprType left, ExprType right, size_t where) {
    uint16_t code;
    T result;
    // SumRule fills code and result only when it returns true, so neither may be read before this
    // test.
    if (!SumRule(minus, left, right, code, result))
        Fail(113, where,
             std::string("type mismatch: ") + TypeName(left) + (minus ? " - " : " + ") +
                 TypeName(right));
    out_.Op(code);
    return result;
}

// --- Grammar ----------------------------------------------------------------------

ExprParser::Nest::Nest(ExprParser& p, size_t where) : depth(p.depth_) {
    // Bounds the recursion, so deeply nested input ends in error 112 instead of exhausting the
    // call stack. The test precedes the increment because a constructor that throws gets no
    // destructor call to undo it.
    if (depth >= kMaxNesting) Fail(112, where, "expression nested too deeply");
    ++depth;
}

bool ExprParser::Accept(TokenClass cls, int value) {
    if (!Peek().Is(cls, value)) return false;
    lex_.Next();
    return true;
}

// Entry point for a whole expression and for each nested one. The type is checked against the
// caller's wish only after parsing, and a mismatch is reported at the expression's first token.
ExprResult ExprParser::Expression(ExprType expected) {
    try {
        size_t where = Peek().start;
        Nest nest(*this, where);
        ExprResult r = Disjunction();
        Require(r.type, expected, where);
        return r;
    } catch (CompileError& e) {
        // Errors raised without a place, such as a full block, take the lexer's current position;
        // a known place is kept.
        if (e.position == std::string_view::npos) e.position = lex_.Position();
        throw;
    }
}

// AND and OR share one level and group from the left, so a .OR. b .AND. c means (a .OR. b) .AND.
// c. Both operands are emitted ahead of the operator and no jump is written, so the right side is
// not skipped. The Logical check applies only when an operator follows; a lone operand keeps its
// type.
ExprResult ExprParser::Disjunction() {
    size_t where = Peek().start;
    ExprResult a = Term();
    while (Peek().Is(LogicalOp, tok::And) || Peek().Is(LogicalOp, tok::Or)) {
        int which = lex_.Next().value;
        Require(a.type, T::Logical, where);
        where = Peek().start;
        ExprResult b = Term();
        Require(b.type, T::Logical, where);
        out_.Op(which == tok::And ? op::And : op::Or);
        a = {T::Logical};
    }
    return a;
}

// NOT sits above the comparisons, so .NOT. a = b negates the whole comparison. Repeated NOTs
// recurse and each adds a nesting level.
ExprResult ExprParser::Term() {
    if (!Accept(LogicalOp, tok::Not) && !Accept(ShortCommand, cmd::RunShort)) return Comparison();
    size_t where = Peek().start;
    Nest nest(*this, where);
    ExprResult a = Term();
    Require(a.type, T::Logical, where);
    out_.Op(op::Not);
    return {T::Logical};
}

ExprResult ExprParser::Comparison() {
    ExprResult a = Containment();
    // At most one relation is taken. In a = b = c the second "=" stays unread, and whoever called
    // must deal with it; CompileBlock reports it as an unexpected token.
    if (!Peek().Is(Relation)) return a;
    int relation = lex_.Next().value;
    size_t where = Peek().start;
    ExprResult b = Containment();
    Compare(relation, a.type, b.type, where);
    return {T::Logical};
}

ExprResult ExprParser::Containment() {
    size_t where = Peek().start;
    ExprResult a = Sum();
    while (Accept(Operator, tok::Dollar)) {
        // The result of a containment is Logical, so in a $ b $ c the second round fails this
        // check with a type mismatch.
        Require(a.type, T::Character, where);
        where = Peek().start;
        ExprResult b = Sum();
        Require(b.type, T::Character, where);
        out_.Op(op::Contains);
        a = {T::Logical};
    }
    return a;
}

ExprResult ExprParser::Sum() {
    ExprResult a = Product();
    while (Peek().Is(Operator, tok::Plus) || Peek().Is(Operator, tok::Minus)) {
        bool minus = lex_.Next().value == tok::Minus;
        size_t where = Peek().start;
        ExprResult b = Product();
        // Grouping from the left matters for types as well: with two dates, d2 - 1 - d1 is first
        // Date - Numeric, a Date, then Date - Date, a Numeric. The new result carries no constant,
        // so nothing is folded across an operator.
        a = {Add(minus, a.type, b.type, where)};
    }
    return a;
}

ExprResult ExprParser::Product() {
    size_t where = Peek().start;
    ExprResult a = Power();
    for (;;) {
        const Token& t = Peek();
        // Zero stands for "no such operator", which requires Mul, Div and Mod to have non-zero
        // codes. The code is taken before Next(), while the peeked token is still current.
        uint16_t code = t.Is(Operator, tok::Star)        ? op::Mul
                        : t.Is(Operator, tok::Slash)     ? op::Div
                        : t.Is(Operator, tok::Backslash) ? op::Mod
                                                         : 0;
        if (!code) return a;
        lex_.Next();
        Require(a.type, T::Numeric, where);
        where = Peek().start;
        ExprResult b = Power();
        Require(b.type, T::Numeric, where);
        out_.Op(code);
        a = {T::Numeric};
    }
}

ExprResult ExprParser::Power() {
    size_t where = Peek().start;
    // The operand is read with its sign, so -2^2 is (-2)^2, which is 4. The right side calls Power
    // again, so 2^3^2 groups as 2^(3^2), which is 512.
    ExprResult a = Signed();
    if (!Accept(Operator, tok::Caret)) return a;
    Require(a.type, T::Numeric, where);
    where = Peek().start;
    Nest nest(*this, where);
    ExprResult b = Power();
    Require(b.type, T::Numeric, where);
    out_.Op(op::Pow);
    return {T::Numeric};
}

ExprResult ExprParser::Signed() {
    bool minus = Peek().Is(Operator, tok::Minus);
    if (!minus && !Peek().Is(Operator, tok::Plus)) return Primary();
    lex_.Next();
    // A sign directly before a number is folded into the literal: -5 is a single PushInt without
    // Neg. Only one sign is accepted, as Primary rejects a second.
    if (Peek().Is(Number)) return NumberLiteral(lex_.Next(), minus);
    size_t where = Peek().start;
    ExprResult a = Primary();
    Require(a.type, T::Numeric, where);
    if (minus) out_.Op(op::Neg);
    // The known value has to follow the emitted Neg, or callers that read the constant would see
    // the wrong sign.
    if (minus && a.constant) a.constant = -*a.constant;
    return {T::Numeric, a.constant};
}

ExprResult ExprParser::NumberLiteral(const Token& t, bool negative) {
    double v = negative ? -t.number : t.number;
    // Only a literal marked as integer that fits 16 bits becomes a PushInt; 40000 goes out as a
    // double. The constant is returned either way.
    std::optional<int16_t> i = t.integer ? TruncateTo<int16_t>(v) : std::nullopt;
    if (i)
        out_.Integer(*i);
    else
        out_.Number(v);
    return {T::Numeric, v};
}

ExprResult ExprParser::Primary() {
    // Must come before Next(), which would consume just the first piece of a name such as n&x. The
    // pieces build a text that the Macro op-code compiles at run time, so the type is Unknown.
    if (ComposedNameText(false)) {
        MacroSuffix();
        out_.Op(op::Macro);
        return {T::Unknown};
    }
    Token t = lex_.Next();
    switch (t.cls) {
        case String:
            out_.Text(t.text);
            if (HasTextMacro(t.text)) out_.Op(op::TextMacro);
            return {T::Character};
        case Number: return NumberLiteral(t, false);
        case Logical: out_.Logical(t.value != 0); return {T::Logical};
        case Date: out_.Date(t.day); return {T::Date};
        case Function:
            // A declared array takes precedence over a built-in function of the same name, so its
            // parentheses hold subscripts. A function name without "(" is an ordinary variable.
            if (Peek().Is(Operator, tok::LParen) && !out_.DeclaredArray(Cut(t.text)))
                return FunctionCall(t);
            return Variable(t);
        case Identifier:
            if (!Peek().Is(Operator, tok::LParen) || out_.DeclaredArray(Cut(t.text)))
                return Variable(t);
            // The order decides which meaning wins: IF first, then external routines, then user
            // functions. A name that is none of these is a variable, and its parentheses are
            // subscripts.
            if (t.text == "IF") return FunctionCall(IifToken(t));
            if (std::optional<Emitter::External> e = out_.ExternalRoutine(t.text))
                return ExternalCall(t, *e);
            if (std::optional<uint16_t> kind = out_.UserFunction(t.text, t.start))
                return UserFunctionCall(t, *kind);
            return Variable(t);
        case AliasPrefix: return Variable(t);
        case Operator:
            if (t.value != tok::LParen) break;
            {
                // The inner result is handed on whole, so (5) still counts as a constant.
                ExprResult r = Expression();
                if (!Accept(Operator, tok::RParen)) Fail(113, Peek().start, "missing ')'");
                return r;
            }
        case ShortCommand: {
            if (t.value != cmd::At) break;
            // @name, @name[r, c], @&name, @n&x (DO WITH): an element goes as its descriptor.
            int subscripts = 0;
            Reference(subscripts);
            if (subscripts > 0) out_.Op(op::ByReference);
            return {T::Unknown};
        }
        case Macro:
            out_.Variable(MacroName());
            MacroSuffix();
            out_.Op(op::Macro);
            return {T::Unknown};
        case End:
        case EndOfFile: Fail(109, t.start);
        case Error: {
            // The error token carries only a number, so the character it starts at selects the
            // clearer wording; an empty text leaves the choice to Describe.
            char c = Byte(lex_.Input(), t.start);
            Fail(t.value, t.start,
                 c == '{'               ? "invalid date literal"
                 : c >= '0' && c <= '9' ? "number out of range"
                                        : "");
        }
        default: break;
    }
    Fail(104, t.start);
}

// Looks ahead in the raw input without moving the lexer. A caller that accepts the name must Seek
// to its end, or the same pieces would be read again as tokens.
std::optional<ComposedName> ExprParser::PeekComposedName() {
    const Token& t = Peek();
    if (!t.IsWord() && !t.Is(Macro)) return std::nullopt;
    // Most names have no "&" right after them.
    if (t.IsWord() && Byte(lex_.Input(), t.end) != '&') return std::nullopt;
    return ReadComposedName(lex_.Input(), t.start, nameLimit_);
}

// The pieces' texts joined; after a macro's text its trailing blanks go.
void ExprParser::EmitComposedName(const ComposedName& name, bool trimEnd) {
    const std::vector<NamePiece>& p = name.pieces;
    for (size_t k = 0; k < p.size(); ++k) {
        if (p[k].macro)
            out_.Variable(VarName{{}, p[k].text});
        else
            out_.Text(p[k].text);
        // The preceding piece chooses the join. For n&x.y the output is the text n, variable X,
        // Concat, the text y, ConcatTrim, so blanks behind X's value do not split the name.
        if (k > 0) out_.Op(p[k - 1].macro ? op::ConcatTrim : op::Concat);
    }
    // A macro at the end has no later join to trim it, so an empty text is appended for that
    // purpose.
    if (trimEnd && p.size() > 1 && p.back().macro) {
        out_.Text("");
        out_.Op(op::ConcatTrim);
    }
}

bool ExprParser::ComposedNameText(bool trimEnd) {
    std::optional<ComposedName> c = PeekComposedName();
    if (!c) return false;
    lex_.Seek(c->end);
    EmitComposedName(*c, trimEnd);
    return true;
}

// Subscripts or an argument list right after a macro's name belong to the
// text the macro compiles when it runs (&nm[2], arr&x[i], &fn()), as the
// substitution of the name's text would give them.
void ExprParser::MacroSuffix() {
    const std::string_view s = lex_.Input();
    const size_t open = lex_.Position();
    if (open >= s.size() || (s[open] != '[' && s[open] != '(')) return;
    const size_t close = MatchingBracket(s, open);
    if (close == std::string_view::npos)
        Fail(106, open, s[open] == '[' ? "missing ']'" : "missing ')'");
    // The bracketed part is pushed as source text and not parsed here, so errors inside it show up
    // only when the macro is compiled at run time.
    out_.Text(s.substr(open, close + 1 - open));
    out_.Op(op::ConcatTrim);  // "arr  " + "[2]": the name's trailing blanks go
    lex_.Seek(close + 1);
}

// The variable after "&" whose text is the macro.
VarName ExprParser::MacroName() {
    Token name = lex_.Next();
    // Input that ends too early gives 109 and a lexer error keeps its own number; any other token
    // is simply unexpected.
    if (!name.IsWord()) Fail(name.IsEnd() ? 109 : name.Is(Error) ? name.value : 104, name.start);
    return VarName{{}, Cut(name.text)};
}

// The caller has already taken the first token; a second is read only after an alias prefix. Just
// the name is cut to the limit, while the alias stays whole.
VarName ExprParser::NameFrom(const Token& first) {
    VarName v;
    Token t = first;
    if (t.Is(AliasPrefix)) {
        v.alias = t.text;
        t = lex_.Next();
    }
    if (!t.IsWord()) Fail(t.IsEnd() ? 109 : t.Is(Error) ? t.value : 104, t.start);
    v.name = Cut(t.text);
    return v;
}

std::string ExprParser::Cut(std::string_view name) const {
    return std::string(name.substr(0, nameLimit_));
}

ExprResult ExprParser::Variable(const Token& first) {
    VarName v = NameFrom(first);
    // Subscripts go below the variable on the stack: a[2, 3] emits 2, 3, a marker for two
    // subscripts, then the variable.
    MarkedSubscripts(marker::Subscripts);
    out_.Variable(v);
    return {T::Unknown};
}

// Subscripts, then the marker of their number for the op-code that applies
// them (none without subscripts), so that the runtime takes them off the
// stack even when the variable is no array.
int ExprParser::MarkedSubscripts(uint16_t kind) {
    int n = Subscripts();
    // The count is added to the marker kind, so the kinds must be spaced far enough apart for 1
    // and 2 not to run into the next.
    if (n > 0) out_.Op(op::PushMarker, uint16_t(kind + n));
    return n;
}

// The row and, after a ",", the column.
int ExprParser::SubscriptItems() {
    // Two subscripts at most: a further comma stays unread and makes the caller report the missing
    // bracket.
    Expression(T::Numeric);
    if (!Accept(Operator, tok::Comma)) return 1;
    Expression(T::Numeric);
    return 2;
}

// Subscripts in source order (row, then column) in "(...)" or "[...]". The
// lexer reads a bracket as a string, so its text is parsed on its own.
int ExprParser::Subscripts() {
    if (Accept(Operator, tok::LParen)) {
        int n = SubscriptItems();
        if (!Accept(Operator, tok::RParen))
            Fail(106, Peek().start, "missing ')' after the subscripts");
        return n;
    }
    // A quoted text is a String token too, so the raw byte at its start tells a bracket from a
    // quote. Returning 0 means no subscripts, with nothing consumed or emitted.
    if (!Peek().Is(String) || Byte(lex_.Input(), Peek().start) != '[') return 0;
    // The string token ends at the first "]"; an element as a subscript
    // (b[a[1]]) needs the matching one.
    const size_t open = Peek().start, base = open + 1;
    const size_t close = MatchingBracket(lex_.Input(), open);
    if (close == std::string_view::npos) Fail(106, open, "missing ']' after the subscripts");
    Lexer inner(lex_.Input().substr(base, close - base));
    ExprParser items(inner, out_, nameLimit_);
    // Passing the depth on makes the nesting limit hold across the inner parsers; starting from
    // zero, nested brackets could recurse without bound.
    items.depth_ = depth_;
    try {
        int n = items.SubscriptItems();
        if (!inner.Peek().IsEnd())
            Fail(106, inner.Peek().start, "missing ']' after the subscripts");
        lex_.Seek(close + 1);
        return n;
    } catch (CompileError& e) {
        // Positions from the inner lexer count from behind the "[", so base makes them positions
        // in the outer text. An npos is left alone, since adding to it would wrap round to a false
        // place.
        if (e.position != std::string_view::npos) e.position += base;
        throw;
    }
}

VarName ExprParser::Reference() {
    int subscripts = 0;
    return Reference(subscripts);
}

// An element's subscripts come first, below the reference, as for any reference.
VarName ExprParser::Reference(int& subscripts) {
    try {
        if (std::optional<ComposedName> c = PeekComposedName()) {
            // The name is gathered first but emitted last, because the subscripts that follow it
            // in the source have to lie below it on the stack.
            lex_.Seek(c->end);
            subscripts = MarkedSubscripts(marker::Element);
            EmitComposedName(*c, true);
            out_.Op(op::NameToRef);
            return VarName{{}, c->pieces.front().text};
        }
        if (Accept(Macro, 0)) {
            VarName m = MacroName();
            subscripts = MarkedSubscripts(marker::Element);
            out_.Variable(m);
            out_.Op(op::NameToRef);
            return m;
        }
        VarName v = NameFrom(lex_.Next());
        subscripts = MarkedSubscripts(marker::Element);
        out_.Reference(v);
        return v;
    } catch (CompileError& e) {
        if (e.position == std::string_view::npos) e.position = lex_.Position();
        throw;
    }
}

VarName ExprParser::Name() {
    return NameFrom(lex_.Next());
}

ExprResult ExprParser::TextOperand() {
    // Where a text is wanted, a macro that stands alone supplies its own text and gets no Macro
    // op-code. If an operator follows, the lexer returns to this position and the operand is
    // compiled as an expression, so nothing may be emitted before that decision.
    size_t at = lex_.Position();
    std::optional<ComposedName> composed = PeekComposedName();
    if (composed) lex_.Seek(composed->end);
    if (composed || Accept(Macro, 0)) {
        VarName m = composed ? VarName{} : MacroName();
        const Token& t = Peek();
        bool continues = (t.Is(Operator) && t.value != tok::Comma && t.value != tok::RParen) ||
                         t.Is(Relation) || t.Is(LogicalOp);
        if (!continues) {
            if (composed)
                EmitComposedName(*composed, true);
            else
                out_.Variable(m);
            return {T::Unknown};
        }
        lex_.Seek(at);
    }
    return Expression(T::Character);
}

ExprResult ExprParser::FunctionCall(const Token& name) {
    const FunctionDescriptor& d = GetFunctionDescriptor(uint16_t(name.value));
    lex_.Next();  // "("
    int given = 0;
    Arguments(d.required, d.optional, ArrayArguments(uint16_t(name.value)), given);
    // Only functions with optional arguments get the count pushed on top; for the others the
    // number is fixed and no count is written.
    if (d.optional > 0) out_.Integer(int16_t(given));
    if (!Accept(Operator, tok::RParen)) Fail(106, Peek().start);
    out_.Op(op::CallFunction, d.emitted);
    return {FromResult(d.result)};
}

// A user function: its arguments in source order (by value unless written
// @name), then the lookup of its entry and the call, which leaves its value.
ExprResult ExprParser::UserFunctionCall(const Token& name, uint16_t kind) {
    lex_.Next();  // "("
    int given = 0;
    if (!Peek().Is(Operator, tok::RParen)) {
        do {
            UserFunctionArgument();
            ++given;
        } while (Accept(Operator, tok::Comma));
    }
    if (!Accept(Operator, tok::RParen)) Fail(106, Peek().start);
    // Reports the call to the emitter once the count is known, with the name's position for any
    // message.
    out_.UserFunctionArguments(name.text, given, name.start);
    out_.Op(op::PushMarker, uint16_t(marker::Arguments + given));
    out_.Text(name.text);
    out_.Op(op::SetMod3, kind);
    out_.Op(op::FindProc);
    out_.Op(op::CallUserFunction);
    return {T::Unknown};
}

// An external routine: its arguments in source order (`@name` a reference),
// their count, the routine's number, and the call, which leaves its value.
ExprResult ExprParser::ExternalCall(const Token& name, const Emitter::External& routine) {
    lex_.Next();  // "("
    int given = 0;
    if (!Peek().Is(Operator, tok::RParen)) {
        do {
            Expression();
            ++given;
        } while (Accept(Operator, tok::Comma));
    }
    if (!Accept(Operator, tok::RParen)) Fail(106, Peek().start);
    // The count must match exactly. The test comes before the count, routine number and call are
    // emitted, and the error points at the routine's name.
    if (given != routine.parameters)
        Fail(77, name.start,
             std::string(name.text) + " takes " + std::to_string(routine.parameters) +
                 (routine.parameters == 1 ? " argument, " : " arguments, ") +
                 std::to_string(given) + " given");
    out_.Integer(int16_t(given));
    out_.Integer(int16_t(routine.number));
    out_.Op(op::CallExternal);
    return {routine.text ? T::Character : T::Numeric};
}

// One argument of a user function: `@name`, `@name[r, c]` or `@&name` alone
// is passed by reference, anything else by value.
void ExprParser::UserFunctionArgument() {
    if (Accept(ShortCommand, cmd::At)) {
        if (PeekComposedName() || Peek().Is(Macro)) {
            int subscripts = 0;
            Reference(subscripts);  // by name: &name, &name[r, c], n&x
            out_.Op(op::ByReference);
        } else {
            VarName v = NameFrom(lex_.Next());
            // Subscripts select one element, whose descriptor is passed; a whole variable goes
            // through ArgumentReference, which lets each emitter choose its own way to bind it.
            if (MarkedSubscripts(marker::Element) > 0) {
                out_.Reference(v);  // the element's descriptor, as DO WITH passes one
                out_.Op(op::ByReference);
            } else {
                out_.ArgumentReference(v);
            }
        }
        // A reference is an argument of its own, not an operand.
        const Token& t = Peek();
        // Rejects forms such as @a + 1, which would otherwise leave the operator to be reported as
        // a missing ")".
        if (!t.IsEnd() && !t.Is(Operator, tok::Comma) && !t.Is(Operator, tok::RParen))
            Fail(104, t.start);
        return;
    }
    Expression();
}

// The required arguments, each but the first after a ","; then, for a
// function with optional ones, any further arguments up to the ")". Bit k
// of `arrays` says that argument k is an array.
void ExprParser::Arguments(int required, int optional, unsigned arrays, int& given) {
    // The running count also serves as the bit index into the array mask, so it must advance with
    // each argument. The mask is consulted for the first 16 arguments only.
    for (int i = 0; i < required; ++i, ++given) {
        if (i > 0 && !Accept(Operator, tok::Comma))
            Fail(109, Peek().start, "missing ',' between the arguments");
        Argument(given < 16 && (arrays >> given & 1));
    }
    if (optional == 0) return;
    // Without required arguments the first optional one has no comma before it, so anything but
    // ")" starts the list; otherwise a comma must introduce it.
    bool more = required == 0 ? !Peek().Is(Operator, tok::RParen) : Accept(Operator, tok::Comma);
    while (more) {
        Argument(given < 16 && (arrays >> given & 1));
        ++given;
        more = Accept(Operator, tok::Comma);
    }
}

// One argument of a built-in function. Where it takes an array, a name
// standing alone is the array's reference (as @name); anything else is an
// expression.
void ExprParser::Argument(bool array) {
    if (array && Peek().IsWord() && !PeekComposedName()) {
        size_t at = lex_.Position();
        lex_.Next();
        const Token& after = Peek();
        // Decided before Seek, because the reference to the peeked token need not survive the
        // move. The lexer goes back in both cases, as Reference and Expression each read the name
        // themselves.
        bool alone = after.Is(Operator, tok::Comma) || after.Is(Operator, tok::RParen);
        lex_.Seek(at);
        if (alone) {
            Reference();
            return;
        }
    }
    Expression();
}

// --- Run-time blocks ------------------------------------------------------------

ExprType CompileExpression(Lexer& lexer, std::vector<uint16_t>& ops,
                           const UserFunctionLookup* functions) {
    // Appends to ops and stops at the first token that cannot continue the expression; checking
    // what remains is up to the caller.
    InlineEmitter out(ops, functions);
    ExprParser parser(lexer, out);
    return parser.Expression().type;
}

BlockResult CompileBlock(std::string_view text, const UserFunctionLookup* functions) {
    BlockResult result;
    Lexer lex(text);
    std::vector<uint16_t> ops;
    try {
        result.type = CompileExpression(lex, ops, functions);
        const Token& rest = lex.Peek();
        // A leftover error token reports the lexer's own number, which says more than a plain
        // unexpected token.
        if (rest.Is(Error)) Fail(rest.value, rest.start);
        if (!rest.IsEnd()) Fail(104, rest.start);
    } catch (const CompileError& e) {
        // On failure the block stays empty, but the type may already be set when only the rest of
        // the text was wrong, so callers should look at the error first.
        result.error = e.number;
        result.position = e.position;
        return result;
    }
    result.block.reserve(ops.size() + 4);
    result.block.push_back(op::PushBlock);
    // The length covers the expression and the two closing words. For the text 5 the expression
    // takes two words, so the length is 4 and the whole block has six.
    result.block.push_back(uint16_t(ops.size() + 2));
    result.block.insert(result.block.end(), ops.begin(), ops.end());
    result.block.push_back(kEndStatement);
    result.block.push_back(0);
    return result;
}

}  // namespace vel
