#include "exec/macro.h"

#include <cstring>
#include <string>

#include "exec/errors.h"
#include "exec/loader.h"
#include "exec/runtime.h"
#include "exec/variables.h"
#include "lang/expr_parser.h"
#include "lang/keywords.h"

namespace vel {
namespace {

// Whether a text that failed to compile begins with a statement keyword: the
// run-time compiler knows expressions only, so such a text is reported as not
// available rather than as a syntax error.
bool BeginsWithCommand(std::string_view text) {
    Lexer lex(text);
    const Token& t = lex.Peek(kCommandWords);
    return t.Is(TokenClass::Command) || (t.Is(TokenClass::ShortCommand) && t.value != cmd::At);
}

// Whether a text has the shape of an assignment, [alias->]name[subscripts] = ...:
// run as a statement of its own it would only compare and drop the result.
bool LooksLikeAssignment(std::string_view text) {
    Lexer lex(text);
    Token t = lex.Next();
    if (t.Is(TokenClass::AliasPrefix)) t = lex.Next();
    if (!t.IsWord()) return false;
    if (lex.Peek().Is(TokenClass::Operator, tok::LParen)) {
        for (int depth = 0;;) {
            Token u = lex.Next();
            if (u.IsEnd() || u.Is(TokenClass::Error)) return false;
            if (u.Is(TokenClass::Operator, tok::LParen)) ++depth;
            if (u.Is(TokenClass::Operator, tok::RParen) && --depth == 0) break;
        }
    } else if (lex.Peek().Is(TokenClass::String) && text[lex.Peek().start] == '[') {
        size_t close = MatchingBracket(text, lex.Peek().start);
        if (close == std::string_view::npos) return false;
        lex.Seek(close + 1);
    }
    return lex.Peek().Is(TokenClass::Relation, tok::Eq);
}

// The width and decimals of what a macro read still count for the statement
// it is part of (EvaluateBlock keeps the clause registers).
struct TrackerState {
    explicit TrackerState(Runtime& rt)
        : reg(rt.reg), width(reg.widthTracker), decimals(reg.decimalsTracker) {}
    void Restore() {
        if (width > reg.widthTracker) reg.widthTracker = width;
        if (decimals > reg.decimalsTracker) reg.decimalsTracker = decimals;
    }
    Registers& reg;
    int16_t width, decimals;
};

// Counts the macros being expanded; unwinding an error counts down as well.
struct DepthGuard {
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& depth;
};

// The running program's procedures, so a macro text can call its functions
// as the compiled code does (a FUNCTION before a PROCEDURE of the name).
class ProgramFunctions : public UserFunctionLookup {
  public:
    explicit ProgramFunctions(const Runtime& rt) : rt_(rt) {}
    std::optional<uint16_t> Kind(std::string_view name) const override {
        for (uint16_t kind : {uint16_t(1), uint16_t(0)})
            if (FindProcedure(rt_, name, kind)) return kind;
        return std::nullopt;
    }

  private:
    const Runtime& rt_;
};

}  // namespace

std::vector<uint16_t> CompileOrRaise(Runtime& rt, std::string_view text) {
    ProgramFunctions functions(rt);
    BlockResult r = CompileBlock(text, &functions);
    if (r.error) RaiseError(rt, r.error);
    return std::move(r.block);
}

MacroCache::Block MacroCache::Find(std::string_view text, uint32_t program) const {
    const Entry& e = entries_[Slot(text, program)];
    return e.block && e.program == program && e.text == text ? e.block : nullptr;
}

void MacroCache::Put(std::string_view text, uint32_t program, Block block) {
    Entry& e = entries_[Slot(text, program)];
    e.program = program;
    e.text.assign(text);
    e.block = std::move(block);
}

size_t MacroCache::Slot(std::string_view text, uint32_t program) {
    uint32_t h = 2166136261u ^ program;  // FNV-1a
    for (char c : text) h = (h ^ uint8_t(c)) * 16777619u;
    return h % kEntries;
}

void RunExpressionText(Runtime& rt, std::string_view text) {
    if (rt.macroDepth >= kMaxMacroDepth) RaiseError(rt, 44);
    const uint32_t program = rt.program ? rt.program->serial : 0;
    MacroCache::Block block = rt.macros.Find(text, program);
    if (!block) {
        ProgramFunctions functions(rt);
        BlockResult r = CompileBlock(text, &functions);
        if (r.error) {
            if (BeginsWithCommand(text)) RaiseNotAvailable(rt, "Befehl als Makro");
            RaiseError(rt, r.error);
        }
        block = std::make_shared<const std::vector<uint16_t>>(std::move(r.block));
        rt.macros.Put(text, program, block);
    }
    DepthGuard depth(rt.macroDepth);
    TrackerState state(rt);
    const int entries = rt.stack.Depth();
    EvaluateBlock(rt, block->data(), false);
    state.Restore();
    // An expression leaves exactly one value. A user function called with
    // more or fewer arguments than it has parameters does not (the runtime
    // counts none), and what it took or left must not pass for the result.
    if (rt.stack.Depth() != entries + 1) RaiseError(rt, 44);
}

void SubstituteTextMacro(Runtime& rt) {
    std::string text = PopCharacter(rt);
    std::string out = SubstituteTextMacros(
        text,
        [&rt](std::string_view name) -> std::optional<std::string> {
            Descriptor* d = FindByName(rt, name);
            while (d && d->type == kPointer) d = static_cast<Descriptor*>(d->data);
            if (!d || d->type != kCharacter) return std::nullopt;
            LoadIfField(rt, d);
            return ValueText(rt, *d);
        },
        kMaxText);
    char* buf = TakeTemp(rt);
    std::memcpy(buf, out.c_str(), out.size() + 1);
    PushCharacter(rt, buf);
}

void ExpandMacro(Runtime& rt, bool statement) {
    // The text may sit in the temporary ring, which the nested pass reuses.
    std::string text = PopCharacter(rt);
    // The run-time compiler knows no statements: an assignment must not pass
    // silently as a comparison whose value is dropped.
    if (statement && LooksLikeAssignment(text)) RaiseNotAvailable(rt, "Befehl als Makro");
    RunExpressionText(rt, text);
}

}  // namespace vel
