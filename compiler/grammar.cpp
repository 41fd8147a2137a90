// The clause parser and emitter of the statement table (grammar.h).
#include "compiler/grammar.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "lang/expr_parser.h"
#include "lang/keywords.h"
#include "lang/opcodes.h"

namespace vel {
namespace {

using enum TokenClass;

// --- Words -----------------------------------------------------------------------------

// The i-th blank-separated word of `words`, or empty.
std::string_view NthWord(std::string_view words, size_t i) {
    size_t from = 0;
    for (;;) {
        size_t to = words.find(' ', from);
        if (i == 0) return words.substr(from, to == words.npos ? words.npos : to - from);
        if (to == words.npos) return {};
        from = to + 1;
        --i;
    }
}

size_t WordCount(std::string_view words) {
    if (words.empty()) return 0;
    size_t n = 1;
    for (char c : words) n += c == ' ';
    return n;
}

bool Spells(const Token& t, std::string_view keyword) {
    return t.IsWord() && SpellsKeyword(t.text, keyword);
}

// How many of `words` the tokens at the lexer's position spell, in order.
size_t Spelled(Statement& s, std::string_view words) {
    Lexer look(s.source.text);
    look.Seek(s.Lex().Position());
    size_t n = 0, all = WordCount(words);
    while (n < all && Spells(look.Peek(), NthWord(words, n))) {
        look.Next();
        ++n;
    }
    return n;
}

void Skip(Statement& s, size_t words) {
    for (size_t i = 0; i < words; ++i) s.Lex().Next();
}

// A word written without quotes (a file name or a name skeleton): the
// characters up to the next blank, as written. A quoted string is taken too.
std::string BareWord(Statement& s, std::string_view what) {
    const Token& t = s.Peek();
    if (t.Is(String)) return s.Lex().Next().text;
    if (t.IsEnd()) s.Missing(what);
    std::string_view text = s.source.text;
    size_t from = t.start, to = from;
    // A comma ends it too: names in a list (INDEX a, b); no DOS name has one.
    while (to < text.size() && text[to] != ' ' && text[to] != '\t' && text[to] != ',' &&
           text.substr(to, 2) != "&&")
        ++to;
    s.Lex().Seek(to);
    return std::string(text.substr(from, to - from));
}

// Whether the word at the position is a macro and nothing else (&name),
// which stands for its variable's text.
bool MacroAlone(Statement& s) {
    const Token& t = s.Peek();
    if (!t.Is(Macro)) return false;
    Lexer look(s.source.text);
    look.Seek(t.end);
    Token name = look.Next();
    std::string_view text = s.source.text;
    size_t after = name.end;
    return after >= text.size() || text[after] == ' ' || text[after] == '\t' ||
           text.substr(after, 2) == "&&";
}

// A file name written as a word or a quoted string. In either, each &name
// that is a Character variable when the statement runs gives its text
// (KUNDE&NR..DBF: the period after the name ends it), as in a text literal.
void FileNameWord(Statement& s) {
    std::string name = BareWord(s, "a file name");
    s.Out().Text(name);
    if (HasTextMacro(name)) s.Out().Op(op::TextMacro);
}

// --- Operands ------------------------------------------------------------------------------

// An expression wrapped as a block: BLOCK len op-codes 0xFFFE spare.
void WrapAsBlock(std::vector<uint16_t>& words, size_t from) {
    size_t ops = words.size() - from;
    words.insert(words.begin() + std::ptrdiff_t(from), {op::PushBlock, uint16_t(ops + 2)});
    words.push_back(kEndStatement);
    words.push_back(0);
}

void Block(Statement& s, ExprType type) {
    auto& words = s.compiler.Code().Words();
    size_t from = words.size();
    size_t at = s.Peek().start;
    s.Expression(type);
    if (words.size() - from > InlineEmitter::kMaxBlockOps) s.Fail(at, "the expression is too long");
    WrapAsBlock(words, from);
}

// Reads the operand of one part into the code area; gives its item count.
int ReadOperand(Statement& s, Arg arg) {
    int items = 0;
    auto list = [&](auto item) {
        do {
            item();
            ++items;
        } while (s.Accept(Operator, tok::Comma));
    };
    switch (arg) {
        case Arg::None: break;
        case Arg::Expression: s.Expression(); break;
        case Arg::Numeric: s.Expression(ExprType::Numeric); break;
        case Arg::Logical:
        case Arg::Condition: s.Expression(ExprType::Logical); break;
        case Arg::Text: s.TextOperand(); break;
        case Arg::FileName:
            if (MacroAlone(s))
                s.TextOperand();
            else if (s.Peek().Is(Operator, tok::LParen))
                s.Expression(ExprType::Character);
            else
                FileNameWord(s);
            break;
        case Arg::Word:
        case Arg::Skeleton: {
            std::string word = BareWord(s, arg == Arg::Word ? "a name" : "a skeleton");
            for (char& c : word) c = UpperCp1252(c);
            s.Out().Text(word);
            break;
        }
        case Arg::Names: list([&] { s.Out().Reference(s.Name()); }); break;
        case Arg::NamesOrMacros:
            list([&] {
                // v&x, &k.1: the variable of the name that macros build.
                if (s.Parser().ComposedNameText(true)) return s.Out().Op(op::NameToRef);
                if (!s.Peek().Is(Macro)) return s.Out().Reference(s.Name());
                s.Lex().Next();  // &v: the variable that v's text names, by name
                s.Out().Variable(s.Name());
                s.Out().Op(op::NameToRef);
            });
            break;
        case Arg::References: list([&] { s.Reference(); }); break;
        case Arg::Blocks: list([&] { Block(s, ExprType::Unknown); }); break;
        case Arg::RowColumn:
            s.Expression(ExprType::Numeric);
            s.Expect(Operator, tok::Comma, "','");
            s.Expression(ExprType::Numeric);
            break;
    }
    return items;
}

void Read(Statement& s, Arg arg, ParsedPart& into) {
    auto& words = s.compiler.Code().Words();
    size_t from = words.size();
    into.given = true;
    into.items = ReadOperand(s, arg);
    into.words.assign(words.begin() + std::ptrdiff_t(from), words.end());
    words.resize(from);
}

// --- Clauses ----------------------------------------------------------------------------

// "A, B or C": the next words of the parts not given yet whose first
// `skip` words the tokens spell (all parts for 0), or empty for more than three.
std::string Alternatives(Statement& s, const StatementRule& rule, const ParsedParts& parsed,
                         size_t skip) {
    std::vector<std::string_view> words;
    for (size_t i = 0; i < rule.partCount; ++i) {
        std::string_view w = NthWord(rule.parts[i].word, skip);
        if (parsed[i].given || w.empty() || std::find(words.begin(), words.end(), w) != words.end())
            continue;
        if (skip > 0 && Spelled(s, rule.parts[i].word) < skip) continue;
        words.push_back(w);
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += fmt::format("{}{}", i == 0 ? "" : i + 1 == words.size() ? " or " : ", ", words[i]);
    return words.size() <= 3 ? text : std::string();
}

// A word no part of the row takes: a clause that is not built, a required
// clause missing, or just a word out of place.
[[noreturn]] void Stray(Statement& s, const StatementRule& rule, const ParsedParts& parsed) {
    const Token& t = s.Peek();
    if (t.IsWord())
        if (const UnbuiltWords* u = FindUnbuiltClause(rule.command, t.text))
            s.Fail(t.start, UnbuiltMessage(*u));
    for (size_t i = 0; i < rule.partCount; ++i)
        if (rule.parts[i].required && !parsed[i].given) s.Missing(NthWord(rule.parts[i].word, 0));
    std::string expected = Alternatives(s, rule, parsed, 0);
    if (!expected.empty()) s.Missing(expected);
    s.ExpectEnd();
    s.Fail(t.start, "unexpected end of statement");  // not reached: ExpectEnd fails
}

// The worded part that the tokens at the position spell, its words consumed.
size_t WordedPart(Statement& s, const StatementRule& rule, const ParsedParts& parsed) {
    size_t best = rule.partCount, bestWords = 0, longest = 0;
    for (size_t i = 0; i < rule.partCount; ++i) {
        std::string_view words = rule.parts[i].word;
        if (words.empty()) continue;
        size_t n = Spelled(s, words);
        longest = std::max(longest, n);
        if (n == WordCount(words) && n > bestWords) best = i, bestWords = n;
    }
    if (best == rule.partCount) {
        if (longest == 0) Stray(s, rule, parsed);
        // The first words fit a clause, the next one none: say what may follow.
        std::string expected = Alternatives(s, rule, parsed, longest);
        Skip(s, longest);
        s.Missing(expected.empty() ? "a clause word" : expected);
    }
    size_t at = s.Peek().start;
    const Part& p = rule.parts[best];
    if (parsed[best].given) s.Fail(at, fmt::format("{} given twice", p.word));
    for (size_t i = 0; i < rule.partCount; ++i)
        if (p.group && parsed[i].given && rule.parts[i].group == p.group)
            s.Fail(at, fmt::format("{} and {} exclude each other", rule.parts[i].word, p.word));
    Skip(s, bestWords);
    return best;
}

// Whether the token begins one of the row's worded parts.
bool BeginsPart(const StatementRule& rule, const Token& t) {
    for (const Part& p : rule.Parts())
        if (!p.word.empty() && Spells(t, NthWord(p.word, 0))) return true;
    return false;
}

// The entry of the unbuilt statements that the words from `first` on begin.
const UnbuiltWords* UnbuiltAt(Statement& s, const Token& first, size_t& matched) {
    std::vector<std::string> words{first.text};
    Lexer look(s.source.text);
    look.Seek(first.end);
    while (look.Peek().IsWord() && words.size() < 4) words.push_back(look.Next().text);
    return FindUnbuiltStatement(words, matched);
}

}  // namespace

ParsedParts ParseParts(Statement& s, const StatementRule& rule) {
    ParsedParts parsed{};
    for (size_t i = 0; i < rule.partCount; ++i) {
        const Part& p = rule.parts[i];
        if (!p.word.empty()) continue;
        if (!p.required && (s.AtEnd() || BeginsPart(rule, s.Peek()))) continue;
        Read(s, p.arg, parsed[i]);
    }
    while (!s.AtEnd()) {
        size_t i = WordedPart(s, rule, parsed);
        Read(s, rule.parts[i].arg, parsed[i]);
    }
    for (size_t i = 0; i < rule.partCount; ++i)
        if (rule.parts[i].required && !parsed[i].given) s.Missing(NthWord(rule.parts[i].word, 0));
    return parsed;
}

bool ReadWordedPart(Statement& s, const StatementRule& rule, ParsedParts& parsed) {
    if (s.AtEnd() || !BeginsPart(rule, s.Peek())) return false;
    size_t i = WordedPart(s, rule, parsed);
    Read(s, rule.parts[i].arg, parsed[i]);
    return true;
}

std::vector<uint16_t> PartsCode(const StatementRule& rule, const ParsedParts& parsed) {
    std::vector<uint16_t> code;
    int16_t mod1 = rule.mod1;
    for (size_t i = 0; i < rule.partCount; ++i) {
        const Part& p = rule.parts[i];
        const ParsedPart& given = parsed[i];
        if (!given.given) continue;
        std::span<const uint16_t> own = p.code.Words();
        if (p.arg == Arg::Condition) {
            // The block is the operand of the part's first op-code; the rest follow it.
            code.push_back(own[0]);
            size_t from = code.size();
            code.insert(code.end(), given.words.begin(), given.words.end());
            WrapAsBlock(code, from);
            code.insert(code.end(), own.begin() + 1, own.end());
        } else {
            code.insert(code.end(), given.words.begin(), given.words.end());
            if (p.count == Count::Int)
                code.insert(code.end(), {op::PushInt, uint16_t(given.items)});
            code.insert(code.end(), own.begin(), own.end());
            if (p.count == Count::Inline) code.push_back(uint16_t(given.items));
        }
        if (p.mod1 != kNoModifier) mod1 = p.mod1;
        if (p.count == Count::Mod1) mod1 = int16_t(given.items);
    }
    if (mod1 != kNoModifier) code.insert(code.end(), {op::SetMod1, uint16_t(mod1)});
    std::span<const uint16_t> own = rule.code.Words();
    code.insert(code.end(), own.begin(), own.end());
    return code;
}

void CompileByRule(Statement& s, const StatementRule& rule) {
    std::vector<uint16_t> code = PartsCode(rule, ParseParts(s, rule));
    if (code.empty()) return;  // a statement without code (CLOSE PROCEDURE)
    s.Begin();
    s.Append(code);
    s.End();
}

std::vector<uint16_t> OperandCode(Statement& s, Arg arg) {
    ParsedPart part;
    Read(s, arg, part);
    return part.words;
}

void WrapBlock(std::vector<uint16_t>& words) {
    WrapAsBlock(words, 0);
}

void CompileCommand(Statement& s, const Token& command) {
    s.commandAt = command.start;
    const StatementRule* best = nullptr;
    size_t bestWords = 0;
    for (const StatementRule& r : StatementRules()) {
        if (r.command != uint16_t(command.value)) continue;
        size_t n = WordCount(r.words);
        if ((!best || n > bestWords) && Spelled(s, r.words) == n) best = &r, bestWords = n;
    }
    auto& st = s.compiler.Structures();
    if (!st.empty() && st.back().kind == StructureKind::Case && !st.back().sawCase &&
        !(best && best->beforeFirstCase))
        s.Fail(command.start, "only CASE, OTHERWISE or ENDCASE may follow DO CASE");
    // A statement not built wins over a row that matches fewer words.
    size_t unbuiltWords = 0;
    if (const UnbuiltWords* unbuilt = UnbuiltAt(s, command, unbuiltWords))
        if (!best || unbuiltWords > bestWords + 1) s.Fail(command.start, UnbuiltMessage(*unbuilt));
    if (!best) s.Fail(command.start, fmt::format("{} is not supported yet", command.text));
    Skip(s, bestWords);
    if (best->routine)
        best->routine(s, *best);
    else
        CompileByRule(s, *best);
}

void UnknownCommand(Statement& s, const Token& word) {
    size_t matched = 0;
    if (const UnbuiltWords* unbuilt = UnbuiltAt(s, word, matched))
        s.Fail(word.start, UnbuiltMessage(*unbuilt));
    s.Fail(word.start, fmt::format("unknown command '{}'", word.text));
}

}  // namespace vel
