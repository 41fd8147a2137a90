// The statement table and the routines of the rows whose code the table
// cannot say. CODEGEN.md describes the code each statement becomes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "compiler/compiler.h"
#include "compiler/follow.h"
#include "compiler/forms.h"
#include "compiler/grammar.h"
#include "lang/form_records.h"
#include "lang/function_table.h"
#include "lang/keywords.h"
#include "lang/opcodes.h"
#include "lang/overlay_format.h"
#include "lang/set_switches.h"

namespace vel {
namespace {

using K = StructureKind;
using R = const StatementRule&;
using enum TokenClass;

// Statement op-codes of the data engine that lang/opcodes.h has no name for.
constexpr uint16_t kSeek = 80, kSetFilter = 105, kSetRelation = 107, kSort = 111, kUseClose = 113,
                   kSelect = 120, kIndexOn = 143, kDropNew = 151, kSetIndex = 152, kUse = 155,
                   kNoRelation = 156, kGo = 158, kCloseDatabases = 159, kCloseIndex = 160,
                   kReindex = 161, kFlushRecord = 163, kClearAll = 164, kSetOrder = 171,
                   kUnlock = 175;
constexpr uint16_t kDisplayStructure = 128;

// --- Structures ------------------------------------------------------------------

Structure& Open(Statement& s, K kind) {
    auto& st = s.compiler.Structures();
    st.push_back({kind, s.PositionOf(s.commandAt)});
    return st.back();
}

// The structure a word continues or closes. Structures left open inside it
// are reported and dropped, so that the rest of the file still pairs up.
Structure& Expecting(Statement& s, K kind, std::string_view word) {
    auto& st = s.compiler.Structures();
    size_t i = st.size();
    while (i > 0 && st[i - 1].kind != kind) --i;
    if (i == 0) s.Fail(s.commandAt, fmt::format("{} without {}", word, StructureOpener(kind)));
    while (st.size() > i) {
        const Structure& inner = st.back();
        s.compiler.Report(inner.opened, fmt::format("{} without {}", StructureOpener(inner.kind),
                                                    StructureCloser(inner.kind)));
        st.pop_back();
    }
    return st.back();
}

// The innermost loop, for LOOP and EXIT.
Structure& InnermostLoop(Statement& s, std::string_view word) {
    auto& st = s.compiler.Structures();
    for (size_t i = st.size(); i > 0; --i)
        if (st[i - 1].kind == K::While || st[i - 1].kind == K::For || st[i - 1].kind == K::Scan)
            return st[i - 1];
    s.Fail(s.commandAt, fmt::format("{} outside a loop", word));
}

void PatchAll(Statement& s, const std::vector<size_t>& at, uint16_t target) {
    for (size_t p : at) s.compiler.Code().Patch(p, target);
}

// Ends a structure: its pending condition and its exits continue here.
void Close(Statement& s) {
    Structure& b = s.compiler.Structures().back();
    if (b.pendingFalse) s.compiler.Code().Patch(*b.pendingFalse, s.Here());
    PatchAll(s, b.exits, s.Here());
    s.compiler.Structures().pop_back();
}

// A condition statement: INT target, condition, JUMPF. Returns the target's operand.
size_t Condition(Statement& s) {
    s.Begin();
    size_t target = s.Placeholder();
    s.Expression(ExprType::Logical);
    s.Out().Op(op::JumpIfFalse);
    s.ExpectEnd();
    s.End();
    return target;
}

// The previous branch jumps to the end; the failed condition continues here.
void NextBranch(Statement& s, Structure& b) {
    b.exits.push_back(s.JumpForward());
    if (b.pendingFalse) s.compiler.Code().Patch(*b.pendingFalse, s.Here());
    b.pendingFalse.reset();
}

// --- Output ----------------------------------------------------------------------

// One statement of the given code words.
void Emit(Statement& s, const std::vector<uint16_t>& code) {
    s.Begin();
    s.Append(code);
    s.End();
}

void Print(Statement& s, bool newLine) {
    s.Begin();
    if (newLine) s.Out().Op(op::NewLine);
    if (!s.AtEnd()) {
        s.Expression();
        s.Out().Op(op::Say);
        while (s.Accept(Operator, tok::Comma)) {
            s.Out().Text(" ");
            s.Out().Op(op::Say);
            s.Expression();
            s.Out().Op(op::Say);
        }
    }
    s.ExpectEnd();
    s.End();
}

void CompilePrint(Statement& s, R) {
    Print(s, true);
}

void CompilePrintSameLine(Statement& s, R) {
    Print(s, false);
}

// Statement op-codes of the console that lang/opcodes.h has no name for.
constexpr uint16_t kBox = 88;

// The clauses of @ after the position, but for SAY and GET, which the
// routine reads itself: PICTURE follows both. A light-bar prompt.
// clang-format off
constexpr StatementRule kAtClauses = Row(cmd::At).Takes({
    Word("CLEAR TO", Arg::RowColumn).Then({op::ClearTo}).Group(1),
    Word("CLEAR").Then({op::AtClear}).Group(1),
    Word("TO", Arg::RowColumn).Group(1),
    Word("DOUBLE").Group(2),
    Word("PANEL").Group(2),
    Word("PROMPT", Arg::Expression).Group(1),
    Word("MESSAGE", Arg::Expression)});
// clang-format on
constexpr size_t kAtTo = 2, kAtDouble = 3, kAtPanel = 4, kAtPrompt = 5, kAtMessage = 6;
constexpr uint16_t kPrompt = 38;

bool NextIsClause(Statement& s, uint16_t clause) {
    return s.IsClause(s.Peek(), clause);
}

// SAY e [PICTURE p]: the picture goes into text argument 1 and modifier 1
// bit 0x01 asks for it.
void SayClause(Statement& s, std::vector<uint16_t>& code) {
    std::vector<uint16_t> value = OperandCode(s, Arg::Expression);
    code.insert(code.end(), value.begin(), value.end());
    if (s.AcceptClause(clause::Picture)) {
        std::vector<uint16_t> picture = OperandCode(s, Arg::Text);
        code.insert(code.end(), picture.begin(), picture.end());
        code.insert(code.end(), {op::TextArg1, op::SetMod1, 1});
    }
    code.push_back(op::Say);
}

// The code of one reference, kept out of the code area.
std::vector<uint16_t> ReferenceCode(Statement& s) {
    auto& words = s.compiler.Code().Words();
    size_t from = words.size();
    s.Reference();
    std::vector<uint16_t> out(words.begin() + std::ptrdiff_t(from), words.end());
    words.resize(from);
    return out;
}

bool AcceptWord(Statement& s, std::string_view word) {
    if (!s.Peek().IsWord() || !SpellsKeyword(s.Peek().text, word)) return false;
    s.Lex().Next();
    return true;
}

// Clause flags of @ ... GET (modifier 1 of the GET statement).
constexpr uint16_t kGetPicture = 0x001, kGetValid = 0x002, kGetError = 0x004, kGetRange = 0x008,
                   kGetMessage = 0x010, kGetDisplayOnly = 0x040, kGetWhen = 0x080,
                   kGetValidWhenChanged = 0x100;

// GET v [PICTURE p] [RANGE low, high] [VALID c] [ERROR t] [WHEN c] [MESSAGE t]
// [NOEDIT] [CHANGED], the clauses in any order: the variable becomes the
// target; VALID and WHEN are pushed as blocks, the texts go into text
// argument 1 (PICTURE), 2 (MESSAGE) and the text pointer (ERROR), the bounds
// into the double arguments; modifier 1 tells which were given.
void GetClause(Statement& s, std::vector<uint16_t>& code) {
    std::vector<uint16_t> ref = ReferenceCode(s);
    code.insert(code.end(), ref.begin(), ref.end());
    code.push_back(op::Target);
    uint16_t flags = 0;
    std::vector<uint16_t> picture, valid, when, message, error, low, high;
    auto once = [&](uint16_t flag, std::string_view word, size_t at) {
        if (flags & flag) s.Fail(at, fmt::format("{} given twice", word));
        flags |= flag;
    };
    for (;;) {
        size_t at = s.Peek().start;
        if (s.AcceptClause(clause::Picture)) {
            once(kGetPicture, "PICTURE", at);
            picture = OperandCode(s, Arg::Text);
        } else if (s.AcceptClause(clause::Valid)) {
            once(kGetValid, "VALID", at);
            valid = OperandCode(s, Arg::Logical);
            WrapBlock(valid);
        } else if (s.AcceptClause(clause::Range)) {
            once(kGetRange, "RANGE", at);
            low = OperandCode(s, Arg::Numeric);
            s.Expect(Operator, tok::Comma, "','");
            high = OperandCode(s, Arg::Numeric);
        } else if (AcceptWord(s, "WHEN")) {
            once(kGetWhen, "WHEN", at);
            when = OperandCode(s, Arg::Logical);
            WrapBlock(when);
        } else if (AcceptWord(s, "ERROR")) {
            once(kGetError, "ERROR", at);
            error = OperandCode(s, Arg::Expression);
        } else if (AcceptWord(s, "MESSAGE")) {
            once(kGetMessage, "MESSAGE", at);
            message = OperandCode(s, Arg::Expression);
        } else if (AcceptWord(s, "NOEDIT")) {
            once(kGetDisplayOnly, "NOEDIT", at);
        } else if (AcceptWord(s, "CHANGED")) {
            once(kGetValidWhenChanged, "CHANGED", at);
        } else {
            break;
        }
    }
    auto add = [&](const std::vector<uint16_t>& words, std::initializer_list<uint16_t> then) {
        if (words.empty()) return;
        code.insert(code.end(), words.begin(), words.end());
        code.insert(code.end(), then);
    };
    add(valid, {});
    add(when, {});
    add(picture, {op::TextArg1});
    add(message, {op::TextArg2});
    add(error, {op::TextPointer});
    // The low bound is popped first, into double argument 1.
    add(high, {});
    add(low, {op::DoubleArgs});
    code.insert(code.end(), {op::SetMod1, flags, op::Get});
}

// @ r, c [SAY e [PICTURE p]] [GET v [clauses]] | PROMPT t [MESSAGE m] | [CLEAR [TO r, c] |
// TO r, c [DOUBLE | PANEL]]: without a clause, clear to the end of the line. A box is drawn from
// the @ position, which it sets without moving the cursor: one frame, two for DOUBLE, three for
// PANEL.
void CompileAt(Statement& s, R) {
    std::vector<uint16_t> position = OperandCode(s, Arg::RowColumn);
    if (NextIsClause(s, clause::Say) || NextIsClause(s, clause::Get)) {
        std::vector<uint16_t> code = position;
        code.push_back(op::AtPosition);
        if (s.AcceptClause(clause::Say)) SayClause(s, code);
        if (s.AcceptClause(clause::Get)) GetClause(s, code);
        for (auto [other, word] : {std::pair{clause::To, "TO"}, std::pair{clause::Clear, "CLEAR"}})
            if (NextIsClause(s, other))
                s.Fail(s.Peek().start, fmt::format("SAY and {} exclude each other", word));
        s.ExpectEnd();
        return Emit(s, code);
    }
    ParsedParts parts = ParseParts(s, kAtClauses);
    if (parts[kAtMessage].given && !parts[kAtPrompt].given)
        s.Fail(s.commandAt, "MESSAGE goes with PROMPT");
    if (parts[kAtPrompt].given) {
        // @ r, c PROMPT text [MESSAGE text]: the @ position set without output.
        std::vector<uint16_t> code = position;
        code.push_back(op::SetAtPosition);
        code.insert(code.end(), parts[kAtPrompt].words.begin(), parts[kAtPrompt].words.end());
        code.push_back(op::TextArg1);
        if (parts[kAtMessage].given) {
            code.insert(code.end(), parts[kAtMessage].words.begin(), parts[kAtMessage].words.end());
            code.push_back(op::TextArg2);
        }
        code.insert(code.end(), {op::SetMod2, uint16_t(parts[kAtMessage].given ? 1 : 0),
                                 op::SetMod1, kPrompt, op::MultiPurpose});
        return Emit(s, code);
    }
    if (parts[kAtTo].given) {
        std::vector<uint16_t> code = position;
        code.push_back(op::SetAtPosition);
        code.insert(code.end(), parts[kAtTo].words.begin(), parts[kAtTo].words.end());
        uint16_t frames = parts[kAtPanel].given ? 3 : parts[kAtDouble].given ? 2 : 1;
        code.insert(code.end(), {op::SetMod1, frames, kBox});
        return Emit(s, code);
    }
    if (parts[kAtDouble].given || parts[kAtPanel].given)
        s.Fail(s.commandAt, "DOUBLE and PANEL go with TO row, column");
    std::vector<uint16_t> code = position;
    code.push_back(op::AtPosition);
    std::vector<uint16_t> clauses = PartsCode(kAtClauses, parts);
    code.insert(code.end(), clauses.begin(), clauses.end());
    bool clause = false;
    for (size_t i = 0; i < kAtClauses.partCount; ++i)
        clause |= parts[i].given && kAtClauses.parts[i].group == 1;
    if (!clause) code.push_back(op::AtClearToEol);
    Emit(s, code);
}

// READ [SAVE] [START n] [VALIDATE]: modifier 1 holds the options (0x1 keep
// the GETs, 0x2 start at GET n, popped, 0x4 validate every GET at the end).
void CompileRead(Statement& s, R) {
    uint16_t options = 0;
    std::vector<uint16_t> code;
    for (;;) {
        size_t at = s.Peek().start;
        auto once = [&](uint16_t option, std::string_view word) {
            if (options & option) s.Fail(at, fmt::format("{} given twice", word));
            options |= option;
        };
        if (AcceptWord(s, "SAVE")) {
            once(0x1, "SAVE");
        } else if (AcceptWord(s, "START")) {
            once(0x2, "START");
            code = OperandCode(s, Arg::Numeric);
        } else if (AcceptWord(s, "VALIDATE")) {
            once(0x4, "VALIDATE");
        } else {
            break;
        }
    }
    s.ExpectEnd();
    code.insert(code.end(), {op::SetMod1, options, op::Read});
    Emit(s, code);
}

// SET CONFIRM ON | OFF: the multi-purpose statement 60, modifier 2 the switch.
constexpr uint16_t kSetConfirm = 60, kSetFormat = 14;
void CompileSetConfirm(Statement& s, R) {
    uint16_t on = 0;
    if (s.AcceptClause(clause::On))
        on = 1;
    else if (!s.AcceptClause(clause::Off))
        s.Missing("ON or OFF");
    s.ExpectEnd();
    Emit(s, {op::SetMod2, on, op::SetMod1, kSetConfirm, op::MultiPurpose});
}

// SET DELIMITERS TO text | DEFAULT: the GET delimiter pair from text argument 1
// (empty for the default "::").
constexpr uint16_t kSetDelimiters = 109;
void CompileSetDelimiters(Statement& s, R) {
    std::vector<uint16_t> code;
    if (AcceptWord(s, "DEFAULT")) {
        auto& words = s.compiler.Code().Words();
        size_t from = words.size();
        s.Out().Text("");
        code.assign(words.begin() + std::ptrdiff_t(from), words.end());
        words.resize(from);
    } else {
        code = OperandCode(s, Arg::Text);
    }
    s.ExpectEnd();
    code.insert(code.end(), {op::TextArg1, kSetDelimiters});
    Emit(s, code);
}

// --- IF ------------------------------------------------------------------------------

void CompileIf(Statement& s, R) {
    Open(s, K::If);
    size_t target = Condition(s);
    s.compiler.Structures().back().pendingFalse = target;
}

void CompileElseIf(Statement& s, R) {
    Structure& b = Expecting(s, K::If, "ELSEIF");
    if (b.sawElse) s.Fail(s.commandAt, "ELSEIF after ELSE");
    NextBranch(s, b);
    b.pendingFalse = Condition(s);
}

void CompileElse(Statement& s, R) {
    Structure& b = Expecting(s, K::If, "ELSE");
    if (b.sawElse) s.Fail(s.commandAt, "ELSE after ELSE");
    NextBranch(s, b);
    b.sawElse = true;
}

// Closing words ignore the rest of their line, as xBase programs expect.
void CompileEndIf(Statement& s, R) {
    Expecting(s, K::If, "ENDIF");
    Close(s);
}

// --- DO WHILE and DO CASE ----------------------------------------------------------------

void CompileDoWhile(Statement& s, R) {
    Structure& b = Open(s, K::While);
    b.top = s.Here();
    size_t exit = Condition(s);
    s.compiler.Structures().back().exits.push_back(exit);
}

void CompileDoCase(Statement& s, R) {
    Open(s, K::Case);
    s.ExpectEnd();
}

void CompileEndDo(Statement& s, R) {
    Structure& b = Expecting(s, K::While, "ENDDO");
    s.JumpTo(b.top);
    Close(s);
}

void CompileLoop(Statement& s, R) {
    Structure& b = InnermostLoop(s, "LOOP");
    s.ExpectEnd();
    if (b.kind == K::While)
        s.JumpTo(b.top);
    else
        b.loops.push_back(s.JumpForward());  // to the increment or the SKIP, not yet emitted
}

void CompileExit(Statement& s, R) {
    Structure& b = InnermostLoop(s, "EXIT");
    s.ExpectEnd();
    b.exits.push_back(s.JumpForward());
}

void CompileCase(Statement& s, R) {
    Structure& b = Expecting(s, K::Case, "CASE");
    if (b.sawElse) s.Fail(s.commandAt, "CASE after OTHERWISE");
    if (b.sawCase) NextBranch(s, b);
    b.sawCase = true;
    b.pendingFalse = Condition(s);
}

void CompileOtherwise(Statement& s, R) {
    Structure& b = Expecting(s, K::Case, "OTHERWISE");
    if (b.sawElse) s.Fail(s.commandAt, "OTHERWISE after OTHERWISE");
    if (b.sawCase) NextBranch(s, b);
    b.sawCase = b.sawElse = true;
}

void CompileEndCase(Statement& s, R) {
    Expecting(s, K::Case, "ENDCASE");
    Close(s);
}

// --- FOR ... NEXT --------------------------------------------------------------------------

struct ForParts {
    VarName var;
    std::vector<uint16_t> limit, step;
    ExprResult limitType, stepType;
    size_t limitAt = 0, stepAt = 0;  // source offsets, for type mismatches
};

// `v <= limit` (or >=) with the limit's code placed again.
void CompareWithLimit(Statement& s, const ForParts& f, int relation) {
    s.Out().Variable(f.var);
    s.Append(f.limit);
    s.Guard([&] { s.Parser().Compare(relation, ExprType::Unknown, f.limitType.type, f.limitAt); });
}

// The loop test. A constant step decides the direction at compile time;
// otherwise (s >= 0 .AND. v <= b) .OR. (s < 0 .AND. v >= b).
void ForTest(Statement& s, const ForParts& f) {
    if (f.stepType.constant)
        return CompareWithLimit(s, f, *f.stepType.constant < 0 ? tok::Ge : tok::Le);
    auto stepSign = [&](int relation) {
        s.Append(f.step);
        s.Out().Integer(0);
        s.Guard(
            [&] { s.Parser().Compare(relation, f.stepType.type, ExprType::Numeric, f.stepAt); });
    };
    stepSign(tok::Ge);
    CompareWithLimit(s, f, tok::Le);
    s.Out().Op(op::And);
    stepSign(tok::Lt);
    CompareWithLimit(s, f, tok::Ge);
    s.Out().Op(op::And);
    s.Out().Op(op::Or);
}

void CompileFor(Statement& s, R) {
    Open(s, K::For);
    ForParts f;
    f.var = s.Name();
    f.stepType = {ExprType::Numeric, 1.0};
    s.Expect(Relation, tok::Eq, "'='");
    s.Begin();
    s.Out().Reference(f.var);
    s.Expression();
    s.Out().Op(op::SetMod1, 1);
    s.Out().Op(op::Assign);
    s.End();
    s.ExpectClause(clause::To, "TO");
    f.limitAt = s.Peek().start;
    f.limitType = s.Fragment(f.limit);
    if (s.AcceptClause(clause::Step)) {
        f.stepAt = s.Peek().start;
        f.stepType = s.Fragment(f.step);
    }
    s.ExpectEnd();

    uint16_t top = s.Here();
    s.Begin();
    size_t exit = s.Placeholder();
    ForTest(s, f);
    s.Out().Op(op::JumpIfFalse);
    s.End();

    Structure& b = s.compiler.Structures().back();
    b.var = f.var;
    b.top = top;
    b.exits.push_back(exit);
    b.step = f.step;
    b.stepType = f.stepType.type;
}

// The increment `v = v + step` (LOOP's target), then the jump back to the test.
void CloseFor(Statement& s, Structure& b) {
    PatchAll(s, b.loops, s.Here());
    s.Begin();
    s.Out().Reference(b.var);
    s.Out().Variable(b.var);
    if (b.step.empty())
        s.Out().Integer(1);
    else
        s.Append(b.step);
    s.Guard([&] { s.Parser().Add(false, ExprType::Unknown, b.stepType, 0); });
    s.Out().Op(op::SetMod1, 1);
    s.Out().Op(op::Assign);
    s.End();
    s.JumpTo(b.top);
    Close(s);
}

void CompileNext(Statement& s, R) {
    Structure& b = Expecting(s, K::For, "NEXT");
    if (!s.AtEnd()) {
        size_t at = s.Peek().start;
        VarName v = s.Name();
        // Reported, but the loop is still closed so that the rest pairs up.
        if (v.Qualified() != b.var.Qualified())
            s.compiler.Report(s.PositionOf(at), fmt::format("NEXT {} does not match FOR {}",
                                                            v.Qualified(), b.var.Qualified()));
    }
    s.ExpectEnd();
    CloseFor(s, b);
}

// --- SCAN ... ENDSCAN ----------------------------------------------------------------------

std::vector<uint16_t> ScopedCode(Statement& s, R row, ParsedParts parts, uint16_t defaultKind,
                                 Code ops, int16_t mod1, std::vector<uint16_t> code);

// SCAN [scope] [FOR c] [WHILE c]: the scope (ALL by default) in the clause
// registers, then SCANFIRST, which names its own statement's word; the
// body runs while it stands on a record of the scope. ENDSCAN (LOOP's
// target) asks SCANNEXT of the same word and jumps back into the body.
void CompileScan(Statement& s, R row) {
    Open(s, K::Scan);
    ParsedParts parts = ParseParts(s, row);
    const uint16_t at = s.Here();
    std::vector<uint16_t> scope = ScopedCode(s, row, parts, 0, {}, kNoModifier, {});
    s.Begin();
    size_t exit = s.Placeholder();
    s.Append(scope);
    s.Out().Op(op::ScanFirst, at);
    s.Out().Op(op::JumpIfFalse);
    s.End();
    Structure& b = s.compiler.Structures().back();
    b.top = at;
    b.body = s.Here();
    b.exits.push_back(exit);
}

void CloseScan(Statement& s, Structure& b) {
    PatchAll(s, b.loops, s.Here());
    s.Begin();
    s.Out().Integer(int16_t(b.body));
    s.Out().Op(op::ScanNext, b.top);
    s.Out().Op(op::Not);
    s.Out().Op(op::JumpIfFalse);
    s.End();
    Close(s);
}

void CompileEndScan(Statement& s, R) {
    CloseScan(s, Expecting(s, K::Scan, "ENDSCAN"));
}

// Closes the innermost structure, whatever its kind.
void CloseInnermost(Statement& s) {
    Structure& b = s.compiler.Structures().back();
    switch (b.kind) {
        case K::If:
        case K::Case: Close(s); break;
        case K::While:
            s.JumpTo(b.top);
            Close(s);
            break;
        case K::For: CloseFor(s, b); break;
        case K::Scan: CloseScan(s, b); break;
    }
}

void CompileEnd(Statement& s, R) {
    if (s.compiler.Structures().empty()) s.Fail(s.commandAt, "END without an open structure");
    CloseInnermost(s);
}

// --- Ends ----------------------------------------------------------------------------------

void CompileReturn(Statement& s, R) {
    s.Begin();
    if (!s.AtEnd() && !s.IsClause(s.Peek(), clause::To))
        s.Expression();
    else if (s.compiler.InFunction() && s.AtEnd())
        s.Out().Logical(true);  // a function always leaves a value
    bool master = s.AcceptClause(clause::To);
    if (master) s.ExpectClause(clause::Master, "MASTER");
    s.ExpectEnd();
    if (master) s.Out().Op(op::SetMod1, 16);
    s.Out().Op(op::Return);
    s.End();
}

// --- Procedures ----------------------------------------------------------------------

// The kind a call of `name` uses. A name that is no procedure of the program
// may be another overlay file, which DO runs; that is only worth a warning.
uint16_t CalleeKind(Statement& s, const Token& name, std::string_view use) {
    if (std::optional<uint16_t> kind = DefinedKind(s.compiler.Defined(), name.text)) return *kind;
    s.compiler.Warn(s.PositionOf(name.start),
                    fmt::format("{} {}: no such procedure in this program; {}.VLO will be run", use,
                                name.text, name.text));
    return overlay::kKindProcedure;
}

void CheckArguments(Statement& s, const Token& name, uint16_t kind, int given) {
    ArgumentCheck check = CheckArgumentCount(s.compiler.Defined(), name.text, kind, given);
    if (check.error) s.Fail(name.start, check.message);
    if (!check.message.empty()) s.compiler.Warn(s.PositionOf(name.start), check.message);
}

// Pushes the entry value of a procedure (op 577 with the kind in modifier 3).
void FindCallee(Statement& s, const Token& name, uint16_t kind) {
    s.Out().Text(name.text);
    s.Out().Op(op::SetMod3, kind);
    s.Out().Op(op::FindProc);
}

Token CalleeName(Statement& s) {
    Token name = s.Lex().Next();
    if (!name.IsWord()) s.Fail(name.start, "expected a procedure name");
    // DO name.PRG names the procedure that the file's top-level code is.
    std::string_view text = s.source.text;
    if (size_t end = name.end; end < text.size() && text[end] == '.') {
        while (++end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) {
        }
        s.Lex().Seek(end);
    }
    return name;
}

// Whether the argument at the lexer's position is a variable written alone
// (name or element, up to the next "," or the end): such an argument of DO
// WITH is passed by reference, as xBase programs expect. Tells whether it is
// an element.
bool PlainVariable(Statement& s, bool& element) {
    Lexer look(s.source.text);
    look.Seek(s.Lex().Position());
    Token t = look.Next();
    if (t.Is(TokenClass::AliasPrefix)) {
        if (AliasArea(t.text) != kMemVarArea) return false;  // a field goes by value
        t = look.Next();
    }
    if (!t.Is(TokenClass::Identifier) && !(t.IsWord() && !t.Is(TokenClass::Function))) return false;
    element = false;
    const Token& next = look.Peek();
    if (next.Is(TokenClass::String) && s.source.text[next.start] == '[') {
        element = true;  // name[r, c]: the lexer reads the brackets as one string
        look.Next();
    } else if (next.Is(Operator, tok::LParen)) {
        if (!s.compiler.IsArray(t.text)) return false;  // a call
        element = true;
        for (int depth = 0;;) {
            Token u = look.Next();
            if (u.IsEnd()) return false;
            if (u.Is(Operator, tok::LParen)) ++depth;
            if (u.Is(Operator, tok::RParen) && --depth == 0) break;
        }
    }
    const Token& after = look.Peek();
    return after.IsEnd() || after.Is(Operator, tok::Comma);
}

// The arguments of DO ... WITH, in source order; their number.
int DoArguments(Statement& s) {
    int given = 0;
    if (s.AcceptClause(clause::With)) {
        do {
            ++given;
            bool element = false;
            if (PlainVariable(s, element)) {
                s.Reference();
                if (element) s.Out().Op(op::ByReference);
            } else {
                s.Expression();
            }
        } while (s.Accept(Operator, tok::Comma));
    }
    s.ExpectEnd();
    return given;
}

// DO &v [WITH arguments]: the procedure (or overlay file) that v's text names,
// found when the statement runs; its parameters cannot be counted here.
// DO p&x, DO &x.1: the name that macros build, likewise.
void CompileDoMacro(Statement& s, std::optional<ComposedName> composed = std::nullopt) {
    VarName v;
    if (composed) {
        s.Lex().Seek(composed->end);
    } else {
        s.Lex().Next();  // "&"
    }
    s.Begin();
    if (!composed) v = s.Name();
    s.Out().Op(op::PushMarker, uint16_t(marker::Arguments + DoArguments(s)));
    if (composed)
        s.Parser().EmitComposedName(*composed, true);
    else
        s.Out().Variable(v);
    s.Out().Op(op::SetMod3, overlay::kKindProcedure);
    s.Out().Op(op::FindProc);
    s.Out().Op(op::Do);
    s.End();
}

// DO name [WITH arguments]: the arguments in source order, then the entry.
void CompileDoProcedure(Statement& s, R) {
    if (std::optional<ComposedName> c =
            ReadComposedName(s.Lex().Input(), s.Peek().start, kVelcNameLimit))
        return CompileDoMacro(s, c);
    if (s.Peek().Is(TokenClass::Macro)) return CompileDoMacro(s);
    Token name = CalleeName(s);
    uint16_t kind = CalleeKind(s, name, "DO");
    s.Begin();
    int given = DoArguments(s);
    CheckArguments(s, name, kind, given);
    s.Out().Op(op::PushMarker, uint16_t(marker::Arguments + given));
    FindCallee(s, name, kind);
    s.Out().Op(op::Do);
    s.End();
}

// PARAMETERS a, b, c: one statement per name, the last first, since the
// arguments were pushed in source order.
void BindParameters(Statement& s, std::string_view closer) {
    std::vector<VarName> names;
    do {
        size_t at = s.Peek().start;
        VarName v = s.Name();
        if (!v.alias.empty()) s.Fail(at, "a parameter cannot have an alias");
        names.push_back(v);
    } while (s.Accept(Operator, tok::Comma));
    if (!closer.empty()) s.Expect(Operator, tok::RParen, closer);
    // Each knows its position, so that a call with fewer arguments leaves
    // the last parameters .F. instead of binding the wrong values.
    for (size_t i = names.size(); i > 0; --i) {
        s.Begin();
        s.Out().Op(op::SetMod1, uint16_t(i));
        s.Out().Reference(names[i - 1]);
        s.Out().Op(op::Parameters);
        s.End();
    }
}

void CompileParameters(Statement& s, R) {
    BindParameters(s, "");
    s.ExpectEnd();
}

// PROCEDURE name / FUNCTION name [( parameters )].
void Define(Statement& s, uint16_t kind) {
    Token name = CalleeName(s);
    if (kind == overlay::kKindFunction && name.Is(TokenClass::Function))
        s.compiler.Warn(s.PositionOf(name.start),
                        fmt::format("FUNCTION {}: calls of {}() reach the built-in function",
                                    name.text, name.text));
    s.compiler.BeginProcedure(name.text, kind, s.PositionOf(s.commandAt), s.source.Line());
    if (s.Accept(Operator, tok::LParen) && !s.Accept(Operator, tok::RParen))
        BindParameters(s, "')'");
    s.ExpectEnd();
}

void CompileProcedure(Statement& s, R) {
    Define(s, overlay::kKindProcedure);
}

void CompileFunction(Statement& s, R) {
    Define(s, overlay::kKindFunction);
}

// ON ERROR | ESCAPE | KEY [LABEL] Fn  [DO name]: without DO the binding is removed.
void CompileOn(Statement& s, R) {
    Token what = s.Lex().Next();
    int slot = -1;
    if (what.IsWord() && what.text == "ERROR") slot = 10;
    if (what.IsWord() && what.text == "ESCAPE") slot = 11;
    if (s.IsClause(what, clause::Key)) {
        if (s.Peek().IsWord() && s.Peek().text == "LABEL") s.Lex().Next();
        Token key = s.Lex().Next();
        int n = 0;
        // At most two digits: atoi of a longer run may leave the range of int.
        if (key.IsWord() && key.text.size() >= 2 && key.text.size() <= 3 && key.text[0] == 'F')
            n = std::atoi(key.text.c_str() + 1);
        if (n < 1 || n > 10 || key.text != fmt::format("F{}", n))
            s.Fail(key.start, "expected a function key F1 to F10");
        slot = n - 1;
    }
    if (slot < 0) s.Fail(what.start, "expected ERROR, ESCAPE or KEY after ON");
    s.Begin();
    bool bind = false;
    if (!s.AtEnd()) {
        Token word = s.Lex().Next(kCommandWords);
        if (!word.Is(TokenClass::Command, cmd::Do)) s.Fail(word.start, "expected DO");
        Token name = CalleeName(s);
        uint16_t kind = CalleeKind(s, name, "ON ... DO");
        CheckArguments(s, name, kind, 0);
        FindCallee(s, name, kind);
        bind = true;
    }
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, uint16_t(slot));
    s.Out().Op(op::SetMod2, bind ? 1 : 0);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// --- Data exchange (the client side) --------------------------------------------------------

// The notify routine's statement (multi-purpose 22) and the option bits of READDDE.
constexpr uint16_t kDdeNotify = 22;
constexpr uint16_t kDdeKeepNotify = 0x1, kDdeNotifyBefore = 0x4;

// TALK application, topic: both texts on the stack.
void CompileTalk(Statement& s, R) {
    s.Begin();
    s.Expression();
    s.Expect(TokenClass::Operator, tok::Comma, "','");
    s.Expression();
    s.ExpectEnd();
    s.Out().Op(op::DdeOpen);
    s.End();
}

// READDDE variable [DO procedure [BEFORE]]: the procedure is bound first by
// a statement of its own, which the receiving variable's keeps; READDDE OFF
// stops receiving.
void CompileReadDde(Statement& s, R) {
    Token name = s.Lex().Next();
    if (!name.IsWord()) s.Fail(name.start, "expected a memory variable name");
    if (name.text == "OFF" && s.AtEnd()) {
        s.Begin();
        s.Out().Op(op::DdeStopReceiving);
        s.End();
        return;
    }
    uint16_t options = 0;
    if (!s.AtEnd()) {
        Token word = s.Lex().Next(kCommandWords);
        if (!word.Is(TokenClass::Command, cmd::Do)) s.Fail(word.start, "expected DO");
        Token callee = CalleeName(s);
        uint16_t kind = CalleeKind(s, callee, "READDDE ... DO");
        CheckArguments(s, callee, kind, 0);
        options = kDdeKeepNotify;
        if (s.Peek().IsWord() && s.Peek().text == "BEFORE") {
            s.Lex().Next();
            options |= kDdeNotifyBefore;
        }
        s.ExpectEnd();
        s.Begin();
        FindCallee(s, callee, kind);
        s.Out().Op(op::SetMod1, kDdeNotify);
        s.Out().Op(op::MultiPurpose);
        s.End();
    }
    s.ExpectEnd();
    s.Begin();
    s.Out().Text(name.text.substr(0, 10));  // a name's significant length
    s.Out().Op(op::SetMod1, options);
    s.Out().Op(op::DdeReceive);
    s.End();
}

// --- SET -----------------------------------------------------------------------------------

// SET FORMAT TO [procedure]: READ runs the procedure to make its GETs when
// none is pending; without one the format goes.
void CompileSetFormat(Statement& s, R) {
    s.Begin();
    bool bind = false;
    if (!s.AtEnd()) {
        Token name = CalleeName(s);
        uint16_t kind = CalleeKind(s, name, "SET FORMAT");
        CheckArguments(s, name, kind, 0);
        FindCallee(s, name, kind);
        bind = true;
    }
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, kSetFormat);
    s.Out().Op(op::SetMod2, bind ? 1 : 0);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// SET PROCEDURE TO file: velc compiles the file's procedures in (or, with
// --no-follow, they are not there at all); nothing is left to do at run time.
void CompileSetProcedure(Statement& s, R) {
    if (!s.compiler.Following())
        s.compiler.Warn(s.PositionOf(s.commandAt),
                        "SET PROCEDURE has no effect: with --no-follow its procedures are not "
                        "compiled in");
}

// A colour list written without quotes (W+/B, N/W): the rest of the
// statement as written, when it holds colour characters only; anything else
// (a quoted text, a macro, a variable, an expression) is a text operand.
std::optional<std::string> ColourLiteral(Statement& s) {
    std::string_view text = s.source.text;
    size_t from = s.Peek().start, to = std::min(text.find("&&", from), text.size());
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    std::string_view colours = text.substr(from, to - from);
    if (colours.find_first_not_of("BGRYWUINXbgrywuinx0+*/, \t") != colours.npos) return {};
    s.Lex().Seek(to);
    return std::string(colours);
}

void CompileSet(Statement& s, R) {
    Token word = s.Lex().Next();
    if (!word.IsWord()) s.Fail(word.start, "expected a SET option");
    const SetKeyword* k = FindSetKeyword(word.text);
    if (!k) s.Fail(word.start, fmt::format("unknown SET option '{}'", word.text));
    if (k->form == SetForm::NoEffect) {
        // Programs set these for an environment this runtime does not have.
        s.compiler.Warn(s.PositionOf(word.start),
                        fmt::format("SET {} has no effect here", k->word));
        return;
    }
    s.Begin();
    switch (k->form) {
        case SetForm::OnOff: {
            bool on = s.AcceptClause(clause::On);
            if (!on && !s.AcceptClause(clause::Off)) s.Missing("ON or OFF");
            s.Out().Op(op::SetMod1, on ? 1 : 0);
            break;
        }
        case SetForm::Number:
            s.ExpectClause(clause::To, "TO");
            s.Expression(ExprType::Numeric);
            s.Out().Op(op::Mod1FromStack);
            break;
        case SetForm::ColorText:
            s.ExpectClause(clause::To, "TO");
            if (s.AtEnd()) break;  // SET COLOR TO: back to the saved colours
            if (std::optional<std::string> colours = ColourLiteral(s))
                s.Out().Text(*colours);
            else
                s.TextOperand();
            s.Out().Op(op::TextArg1);
            s.Out().Op(op::SetMod1, uint16_t(-2));
            break;
        case SetForm::NoEffect: break;
        case SetForm::DateMode: {
            Token format = s.Lex().Next();
            int mode = format.IsWord() ? FindDateModeWord(format.text) : -1;
            if (mode < 0) s.Fail(format.start, "expected a date format (see velc --help)");
            s.Out().Op(op::SetMod1, uint16_t(mode));
            break;
        }
    }
    s.ExpectEnd();
    s.Out().Integer(int16_t(k->option));
    s.Out().Op(op::SetSwitch);
    s.End();
}

// SET DEFAULT TO [d], SET PATH TO [p]: the directory as the text argument,
// the empty text when none is given; the row's op-codes follow.
void CompileSetDirectory(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    if (!parts[0].given) s.Out().Text("");
    s.Append(parts[0].words);
    s.Out().Op(op::TextArg1);
    if (row.words == "PATH TO") {
        s.Out().Op(op::SetMod1, uint16_t(-1));
        s.Out().Op(op::KindDirectory);
    } else {
        s.Out().Op(op::SetDefault);
    }
    s.End();
}

// NOTE, and statements whose rest has no effect here: the rest of the line is not read.
void IgnoreRest(Statement&, R) {}

// EXTERNAL name(params) [AS kind] FROM library [PASCAL | CDECL]: no code; the
// declarations were learnt with the procedures (Compiler::Declare) and
// become the overlay's external routine records.
void CompileExternal(Statement& s, R) {
    const std::string& text = s.source.text;
    size_t from = s.commandAt;
    while (from < text.size() && std::isalpha(uint8_t(text[from]))) ++from;
    ExternalParse e = ParseExternal(text, from);
    if (!e.declaration) s.Fail(e.errorAt, e.error);
    const ExternalDeclaration& d = *e.declaration;
    if (const FunctionName* f = FindFunctionName(d.name); f && f->kind() == WordKind::Function)
        s.Fail(from, d.exported + " is the name of a built-in function");
    if (DefinedKind(s.compiler.Defined(), d.name))
        s.Fail(from, d.exported + " is a procedure or function of the program");
    const ExternalDeclaration* known = s.compiler.DeclaredExternal(d.name);
    if (!known || !(*known == d))
        s.Fail(from, "EXTERNAL " + d.exported + " is declared differently elsewhere");
}

// --- Memory variables ------------------------------------------------------------------

// DECLARE a[r], b[r, c]: one statement per array.
void CompileDeclare(Statement& s, R) {
    do {
        s.Begin();
        s.Out().Reference(s.Name());
        int n = s.Guard([&] { return s.Parser().Subscripts(); });
        if (!n) s.Missing("'[' with the dimensions");
        s.Out().Op(op::SetMod1, uint16_t(n));
        s.Out().Op(op::Declare);
        s.End();
    } while (s.Accept(Operator, tok::Comma));
    s.ExpectEnd();
}

// --- Work areas ---------------------------------------------------------------------------

// file, file, ...: the code of each name.
std::vector<std::vector<uint16_t>> FileNames(Statement& s) {
    std::vector<std::vector<uint16_t>> names;
    do names.push_back(OperandCode(s, Arg::FileName));
    while (s.Accept(Operator, tok::Comma));
    return names;
}

// SET INDEX TO a, b and USE ... INDEX a, b: a newly opened index becomes the
// controlling one, so they are opened from the last to the first.
void OpenIndexes(Statement& s, const std::vector<std::vector<uint16_t>>& names) {
    for (size_t i = names.size(); i > 0; --i) {
        std::vector<uint16_t> code = names[i - 1];
        code.insert(code.end(), {op::FileNdx, kSetIndex});
        Emit(s, code);
    }
}

// USE [file [INDEX a, b] [ALIAS name] [EXCLUSIVE]].
void CompileUse(Statement& s, R) {
    if (s.AtEnd()) return Emit(s, {kUseClose});
    std::vector<uint16_t> use = OperandCode(s, Arg::FileName);
    use.push_back(op::FileDbf);
    std::vector<std::vector<uint16_t>> indexes;
    std::optional<std::vector<uint16_t>> alias;
    bool exclusive = false, indexGiven = false;
    while (!s.AtEnd()) {
        size_t at = s.Peek().start;
        if (s.AcceptClause(clause::Index)) {
            if (indexGiven) s.Fail(at, "INDEX given twice");
            indexGiven = true;
            indexes = FileNames(s);
        } else if (s.AcceptClause(clause::Alias)) {
            if (alias) s.Fail(at, "ALIAS given twice");
            alias = OperandCode(s, Arg::Word);
        } else if (s.AcceptClause(clause::Exclusive)) {
            exclusive = true;
        } else if (s.Peek().IsWord()) {
            s.Missing("INDEX, ALIAS or EXCLUSIVE");
        } else {
            s.ExpectEnd();
        }
    }
    if (alias) {
        use.insert(use.end(), alias->begin(), alias->end());
        use.insert(use.end(), {op::TextArg1, op::SetMod2, 1});
    }
    use.insert(use.end(), {op::SetMod1, uint16_t(exclusive ? 1 : 0), kUse});
    Emit(s, use);
    OpenIndexes(s, indexes);
}

// SELECT n | letter | alias | &macro: the area is the statement area.
void CompileSelect(Statement& s, R) {
    const Token t = s.Peek();
    std::vector<uint16_t> code;
    if (t.Is(TokenClass::Number)) {
        Token n = s.Lex().Next();
        double v = std::atof(n.text.c_str());
        // 0 and numbers past the areas stay out of range (error 10 when run).
        uint16_t area =
            v >= 1 && v <= 26 && v == std::floor(v) ? uint16_t(v - 1) : uint16_t(0xFFFE);
        code = {op::StatementArea, area};
    } else if (t.Is(TokenClass::Macro) || t.Is(TokenClass::String) || t.Is(Operator, tok::LParen)) {
        code = OperandCode(s, t.Is(Operator, tok::LParen) ? Arg::Expression : Arg::Text);
        code.push_back(op::AliasArea);
    } else {
        size_t at = t.start;
        std::vector<uint16_t> word = OperandCode(s, Arg::Word);
        std::string upper(s.source.text.substr(at, s.Lex().Position() - at));
        for (char& c : upper) c = UpperCp1252(c);
        if (upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'Z')
            code = {op::StatementArea, uint16_t(upper[0] - 'A')};
        else
            code = word, code.push_back(op::AliasArea);
    }
    s.ExpectEnd();
    code.push_back(kSelect);
    Emit(s, code);
}

// SKIP [n]: one record when no number is given.
void CompileSkip(Statement& s, R) {
    s.Begin();
    if (s.AtEnd())
        s.Out().Integer(1);
    else
        s.Expression(ExprType::Numeric);
    s.ExpectEnd();
    s.Out().Op(op::Skip);
    s.End();
}

// CLEAR ALL: the memory variables go, then every table.
void CompileClearAll(Statement& s, R) {
    s.ExpectEnd();
    Emit(s, {op::SetMod1, 2, op::Clear});
    Emit(s, {kClearAll});
}

// FIND text: the rest of the statement as written (quotes taken off), or
// the text of a macro's variable.
void CompileFind(Statement& s, R) {
    s.Begin();
    if (s.Peek().Is(TokenClass::Macro) || s.Peek().Is(TokenClass::String)) {
        s.TextOperand();
    } else {
        if (s.AtEnd()) s.Missing("the text to find");
        std::string_view text = s.source.text;
        size_t from = s.Peek().start, to = std::min(text.find("&&", from), text.size());
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
        s.Out().Text(std::string(text.substr(from, to - from)));
        s.Lex().Seek(to);
    }
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, 1);
    s.Out().Op(kSeek);
    s.End();
}

// Where the parenthesis at `from` closes (quoted texts skipped), or npos.
size_t ClosingParenthesis(std::string_view text, size_t from) {
    int depth = 0;
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The rest of the line as RUN and WRUN give it to the shell: as written,
// to a "&&" comment (each &name in it gives its variable's text when it
// runs); one parenthesised expression is its value.
void CommandText(Statement& s) {
    std::string_view text = s.source.text;
    size_t from = s.AtEnd() ? text.size() : s.Peek().start;
    size_t to = std::max(from, std::min(text.find("&&", from), text.size()));
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    if (to > from && text[from] == '(' && ClosingParenthesis(text, from) == to - 1) {
        s.Expression(ExprType::Character);
    } else {
        std::string command(text.substr(from, to - from));
        s.Out().Text(command);
        if (HasTextMacro(command)) s.Out().Op(op::TextMacro);
        s.Lex().Seek(to);
    }
    s.ExpectEnd();
}

// RUN command / ! command.
void CompileRun(Statement& s, R) {
    s.Begin();
    if (s.AtEnd()) s.Missing("a command");
    CommandText(s);
    s.Out().Op(op::SetMod1, 0);
    s.Out().Op(op::RunProgram);
    s.End();
}

// WRUN program [arguments]: the program (a word, completed as a file name)
// into file name register 1, the arguments as RUN takes its command.
void CompileWindowsRun(Statement& s, R) {
    s.Begin();
    if (s.AtEnd()) s.Missing("a program");
    std::string_view text = s.source.text;
    size_t from = s.Peek().start, to = from;
    while (to < text.size() && text[to] != ' ' && text[to] != '\t' && text.substr(to, 2) != "&&")
        ++to;
    std::string program(text.substr(from, to - from));
    s.Out().Text(program);
    if (HasTextMacro(program)) s.Out().Op(op::TextMacro);
    s.Out().Op(op::FilePlain);
    s.Lex().Seek(to);
    CommandText(s);
    s.Out().Op(op::SetMod1, 1);
    s.Out().Op(op::RunProgram);
    s.End();
}

// SET FILTER TO [condition [KEY expression]].
void CompileSetFilter(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    std::vector<uint16_t> code;
    if (!s.AtEnd()) {
        std::vector<uint16_t> condition = OperandCode(s, Arg::Logical);
        WrapBlock(condition);
        code.push_back(op::ForCondition);
        code.insert(code.end(), condition.begin(), condition.end());
        if (s.AcceptClause(clause::Key)) {
            std::vector<uint16_t> key = OperandCode(s, Arg::Expression);
            WrapBlock(key);
            code.insert(code.end(), key.begin(), key.end());
            code.insert(code.end(), {op::BlockList, 1, op::SetMod2, 1});
        }
    }
    s.ExpectEnd();
    code.push_back(kSetFilter);
    Emit(s, code);
}

// SET RELATION TO [expression INTO alias [, ...] [ADDITIVE]]: without
// ADDITIVE the relations set before go first.
void CompileSetRelation(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    std::vector<std::vector<uint16_t>> relations;
    bool additive = false;
    while (!s.AtEnd() && !(additive = s.AcceptClause(clause::Additive))) {
        std::vector<uint16_t> code = OperandCode(s, Arg::Expression);
        WrapBlock(code);
        code.insert(code.end(), {op::BlockList, 1});
        s.ExpectClause(clause::Into, "INTO");
        std::vector<uint16_t> alias = OperandCode(s, Arg::Word);
        code.insert(code.end(), alias.begin(), alias.end());
        code.insert(code.end(), {op::TextArg1, kSetRelation});
        relations.push_back(std::move(code));
        if (!s.Accept(Operator, tok::Comma)) break;
    }
    if (!additive) additive = s.AcceptClause(clause::Additive);
    s.ExpectEnd();
    if (!additive || relations.empty()) Emit(s, {kNoRelation});
    for (const auto& code : relations) Emit(s, code);
}

// SET INDEX TO [a, b, ...]: the area's indexes are closed, the files opened.
void CompileSetIndex(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    std::vector<std::vector<uint16_t>> names;
    if (!s.AtEnd()) names = FileNames(s);
    s.ExpectEnd();
    Emit(s, {op::SetMod1, 0, kCloseIndex});
    OpenIndexes(s, names);
}

// SET ORDER TO [n].
void CompileSetOrder(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    s.Begin();
    if (s.AtEnd()) {
        s.Out().Op(op::SetMod1, 0);
    } else {
        s.Expression(ExprType::Numeric);
        s.Out().Op(op::Mod1FromStack);
    }
    s.ExpectEnd();
    s.Out().Op(kSetOrder);
    s.End();
}

// --- Bulk statements ------------------------------------------------------------------------

// Statement op-codes of the bulk statements.
constexpr uint16_t kAverage = 72, kListRecords = 83, kStatistics = 85, kPack = 89, kAppend = 90,
                   kContinue = 93, kCopyStructure = 96, kCreateFrom = 97, kLocate = 98,
                   kReplace = 99, kDeviation = 104, kSum = 112, kZap = 116,
                   kCopyStructureExtended = 119, kCopyTo = 125, kDeleteRecall = 129,
                   kAppendFrom = 145, kCount = 150, kInsert = 189, kJoin = 132, kTotal = 167,
                   kUpdate = 131, kCopyText = 124, kAppendText = 135, kMerge = 108;

// The scope kinds that velc sets.
constexpr uint16_t kScopeRest = 5, kScopeWhile = 15, kScopeCurrent = 90;

// The part of the row whose word is `word`, or -1.
int PartOf(R row, std::string_view word) {
    for (size_t i = 0; i < row.partCount; ++i)
        if (row.parts[i].word == word) return int(i);
    return -1;
}

// The code of a scoped statement: `prefix`, the scope, the parts and `ops`. The scope
// register keeps its value from statement to statement, so every scoped
// statement sets it: the scope given; with WHILE kind 15, its count the n of
// a NEXT n given with it (else 0); or the statement's default, which is ALL
// for a statement of the current record given a FOR condition. The FOR
// condition is cleared when none is given, since a statement run from a
// block would see its caller's.
std::vector<uint16_t> ScopedCode(Statement& s, R row, ParsedParts parts, uint16_t defaultKind,
                                 Code ops, int16_t mod1, std::vector<uint16_t> code) {
    auto given = [&](std::string_view word) {
        int i = PartOf(row, word);
        return i >= 0 && parts[size_t(i)].given ? i : -1;
    };
    int next = given("NEXT"), rest = given("REST");
    bool any = next >= 0 || rest >= 0 || given("ALL") >= 0 || given("RECORD") >= 0;
    if (given("WHILE") >= 0) {
        if (given("ALL") >= 0 || given("RECORD") >= 0)
            s.Fail(s.commandAt, "WHILE does not go with ALL or RECORD");
        if (next >= 0)
            code.insert(code.end(), parts[size_t(next)].words.begin(),
                        parts[size_t(next)].words.end());
        else
            code.insert(code.end(), {op::PushInt, 0});
        code.insert(code.end(), {op::ScopeCount, op::ScopeKind, kScopeWhile});
        if (next >= 0) parts[size_t(next)].given = false;
        if (rest >= 0) parts[size_t(rest)].given = false;
    } else if (!any) {
        // A FOR condition alone looks at every record.
        if (defaultKind == kScopeCurrent && given("FOR") >= 0) defaultKind = 0;
        code.insert(code.end(), {op::ScopeKind, defaultKind});
    }
    if (given("FOR") < 0) code.push_back(op::ClearFor);
    StatementRule r = row;
    r.code = ops;
    r.mod1 = mod1;
    std::vector<uint16_t> rest_ = PartsCode(r, parts);
    code.insert(code.end(), rest_.begin(), rest_.end());
    return code;
}

void EmitScoped(Statement& s, R row, ParsedParts parts, uint16_t defaultKind, Code ops,
                int16_t mod1, std::vector<uint16_t> code) {
    Emit(s, ScopedCode(s, row, std::move(parts), defaultKind, ops, mod1, std::move(code)));
}

// A scoped statement whose parts the row says: its default scope, its
// op-code and modifier 1.
void CompileScoped(Statement& s, R row, uint16_t defaultKind, uint16_t op, int16_t mod1) {
    EmitScoped(s, row, ParseParts(s, row), defaultKind, {op}, mod1, {});
}
// EDIT / CHANGE: from the current record on unless a scope says otherwise.
constexpr uint16_t kEditRecords = 162;
// Modifier 3 says whether FIELDS is given: the field list register keeps
// the list of an earlier statement.
void CompileEdit(Statement& s, R row) {
    EmitScoped(s, row, ParseParts(s, row), kScopeRest, {kEditRecords}, kNoModifier,
               {op::SetMod3, 0});
}
// APPEND [FIELDS list]: the full-screen form (modifier 2), FIELDS as EDIT's.
void CompileAppendScreen(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    s.Out().Op(op::SetMod3, 0);
    if (parts[0].given) s.Append(parts[0].words);
    s.Out().Op(op::SetMod2, 1);
    s.Out().Op(kAppend);
    s.End();
}
void CompileDelete(Statement& s, R row) {
    CompileScoped(s, row, kScopeCurrent, kDeleteRecall, 0);
}
void CompileRecall(Statement& s, R row) {
    CompileScoped(s, row, kScopeCurrent, kDeleteRecall, 1);
}
void CompileLocate(Statement& s, R row) {
    CompileScoped(s, row, 0, kLocate, kNoModifier);
}
void CompileCount(Statement& s, R row) {
    CompileScoped(s, row, 0, kCount, kNoModifier);
}
void CompileSum(Statement& s, R row) {
    CompileScoped(s, row, 0, kSum, kNoModifier);
}
void CompileAverage(Statement& s, R row) {
    CompileScoped(s, row, 0, kAverage, kNoModifier);
}
void CompileCalculate(Statement& s, R row) {
    CompileScoped(s, row, 0, kStatistics, kNoModifier);
}
void CompileDeviation(Statement& s, R row) {
    CompileScoped(s, row, 0, kDeviation, kNoModifier);
}

// COPY TO and APPEND FROM read the table form's parts and, for the text
// form, SDF or DELIMITED [WITH c | BLANK] (ADDITIVE: COPY TO adds lines to
// the file). The WITH character is taken as written: a word of one
// character, a quoted text's first character, or BLANK.
struct TransferForm {
    uint16_t type = 0;  // clause keyword: 18 DELIMITED, 63 SDF, 0 the table form
    uint16_t delimiter = '"';
    bool with = false;
};

ParsedParts TransferParts(Statement& s, R row, TransferForm& form) {
    ParsedParts parts{};
    parts[0].given = true;
    parts[0].words = OperandCode(s, Arg::FileName);
    while (!s.AtEnd()) {
        const Token& t = s.Peek();
        if (!(t.IsWord() && SpellsKeyword(t.text, "WITH"))) {
            if (!ReadWordedPart(s, row, parts)) s.Missing("a clause word");
            continue;
        }
        if (form.with) s.Fail(t.start, "WITH given twice");
        form.with = true;
        s.Lex().Next();
        // The lexer has no token for some characters (|): the source is read here.
        std::string_view text = s.source.text;
        size_t at = s.Lex().Position();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at >= text.size()) s.Missing("a delimiter character or BLANK");
        const Token& c = text[at] == '"' || text[at] == '\'' ||
                                 std::isalpha(static_cast<unsigned char>(text[at]))
                             ? s.Peek()
                             : Token{};
        if (c.Is(TokenClass::String)) {
            std::string quoted = s.Lex().Next().text;
            if (quoted.size() != 1) s.Fail(c.start, "the delimiter is one character");
            form.delimiter = static_cast<unsigned char>(quoted[0]);
        } else if (c.IsWord() && SpellsKeyword(c.text, "BLANK")) {
            s.Lex().Next();
            form.delimiter = ' ';
        } else {
            if (at + 1 < text.size() && text[at + 1] != ' ' && text[at + 1] != '\t')
                s.Fail(at, "the delimiter is one character");
            form.delimiter = static_cast<unsigned char>(text[at]);
            s.Lex().Seek(at + 1);
        }
    }
    bool sdf = parts[size_t(PartOf(row, "SDF"))].given;
    bool delimited = parts[size_t(PartOf(row, "DELIMITED"))].given;
    form.type = sdf ? clause::Sdf : delimited ? clause::Delimited : 0;
    if (form.with && !delimited) s.Fail(s.commandAt, "WITH goes with DELIMITED");
    if (!form.type && parts[size_t(PartOf(row, "ADDITIVE"))].given)
        s.Fail(s.commandAt, "ADDITIVE goes with SDF or DELIMITED");
    // The file name's default extension is the form's.
    parts[0].words.push_back(form.type ? op::FileTxt : op::FileDbf);
    return parts;
}

// COPY TO f [FIELDS list] [scope] [SDF | DELIMITED [WITH c | BLANK]] [ADDITIVE].
void CompileCopyTo(Statement& s, R row) {
    TransferForm form;
    ParsedParts parts = TransferParts(s, row, form);
    if (!form.type) return EmitScoped(s, row, parts, 0, {kCopyTo}, kNoModifier, {});
    // Modifier 2 holds the type, so the field list is cleared when none is given.
    std::vector<uint16_t> prefix;
    if (!parts[size_t(PartOf(row, "FIELDS"))].given) prefix = {op::FieldList, 0};
    int16_t mod1 =
        int16_t(form.delimiter | (parts[size_t(PartOf(row, "ADDITIVE"))].given ? 0x400 : 0));
    EmitScoped(s, row, parts, 0, {op::SetMod2, form.type, kCopyText}, mod1, prefix);
}
void CompileTotal(Statement& s, R row) {
    CompileScoped(s, row, 0, kTotal, kNoModifier);
}
// APPEND FROM f [FIELDS list] [scope], or APPEND FROM f SDF | DELIMITED
// [WITH c | BLANK], where every line of the file becomes a record.
void CompileAppendFrom(Statement& s, R row) {
    TransferForm form;
    ParsedParts parts = TransferParts(s, row, form);
    if (!form.type) return EmitScoped(s, row, parts, 0, {kAppendFrom}, kNoModifier, {});
    for (std::string_view word :
         {"FIELDS", "ALL", "NEXT", "RECORD", "REST", "FOR", "WHILE", "ADDITIVE"})
        if (parts[size_t(PartOf(row, word))].given)
            s.Fail(s.commandAt,
                   fmt::format("{} does not go with a text file: every line is read", word));
    std::vector<uint16_t> code = parts[0].words;
    code.insert(code.end(), {op::SetMod2, form.type, op::SetMod1, form.delimiter, kAppendText});
    Emit(s, code);
}

// MERGE template TO name [scope]: the name expression as a block.
void CompileMerge(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    if (parts[1].items != 1) s.Fail(s.commandAt, "MERGE takes one name expression after TO");
    EmitScoped(s, row, parts, 0, {kMerge}, kNoModifier, {});
}

// Scope words (and OFF) that a statement takes before its positional
// operands (REPLACE ALL f WITH e, LIST NEXT 3 name); each is read as its
// part of the row. The first word that is none of them ends them.
ParsedParts LeadingWords(Statement& s, R row, bool off) {
    ParsedParts before{};
    constexpr std::pair<uint16_t, std::string_view> kWords[] = {{clause::All, "ALL"},
                                                                {clause::Rest, "REST"},
                                                                {clause::Next, "NEXT"},
                                                                {clause::Record, "RECORD"},
                                                                {clause::Off, "OFF"}};
    for (bool more = true; more;) {
        more = false;
        for (auto [word, name] : kWords) {
            if ((name == "OFF" && !off) || !s.IsClause(s.Peek(), word)) continue;
            ParsedPart& part = before[size_t(PartOf(row, name))];
            if (part.given) break;
            s.Lex().Next();
            part.given = true;
            if (name == "NEXT" || name == "RECORD") part.words = OperandCode(s, Arg::Numeric);
            more = true;
            break;
        }
    }
    return before;
}

// The parts read after the leading words join those read before them; a
// group given on both sides is an error.
void JoinLeading(Statement& s, R row, const ParsedParts& before, ParsedParts& parts) {
    for (size_t i = 0; i < row.partCount; ++i) {
        if (!before[i].given) continue;
        for (size_t j = 0; j < row.partCount; ++j)
            if (parts[j].given &&
                (j == i || (row.parts[j].group != 0 && row.parts[j].group == row.parts[i].group)))
                s.Fail(s.commandAt, "a scope is given twice");
        parts[i] = before[i];
    }
}

// field WITH expression [, ...] (of REPLACE and UPDATE): the fields as a
// field list, the expressions as blocks.
std::vector<uint16_t> ReplacePairs(Statement& s) {
    std::vector<uint16_t> fields, blocks;
    uint16_t pairs = 0;
    do {
        std::vector<uint16_t> field = OperandCode(s, Arg::References);
        s.ExpectClause(clause::With, "WITH");
        std::vector<uint16_t> value = OperandCode(s, Arg::Expression);
        WrapBlock(value);
        fields.insert(fields.end(), field.begin(), field.end());
        blocks.insert(blocks.end(), value.begin(), value.end());
        ++pairs;
    } while (s.Accept(Operator, tok::Comma));
    std::vector<uint16_t> code = fields;
    code.insert(code.end(), {op::FieldList, pairs});
    code.insert(code.end(), blocks.begin(), blocks.end());
    code.insert(code.end(), {op::BlockList, pairs});
    return code;
}

// REPLACE field WITH expression [, ...]: the pairs, then the scope.
void CompileReplace(Statement& s, R row) {
    // The scope may come first (REPLACE ALL f WITH e).
    ParsedParts before = LeadingWords(s, row, false);
    std::vector<uint16_t> code = ReplacePairs(s);
    ParsedParts parts = ParseParts(s, row);
    JoinLeading(s, row, before, parts);
    EmitScoped(s, row, parts, kScopeCurrent, {kReplace}, kNoModifier, code);
}

// LIST and DISPLAY: modifier 1 bit 0 OFF, bit 1 the pausing form (DISPLAY),
// bit 4 TO PRINT, the bits of the words given together.
void CompileListing(Statement& s, R row, uint16_t defaultKind, int16_t mod1) {
    ParsedParts before = LeadingWords(s, row, true);
    ParsedParts parts = ParseParts(s, row);
    JoinLeading(s, row, before, parts);
    auto given = [&](std::string_view word) { return parts[size_t(PartOf(row, word))].given; };
    if (given("OFF")) mod1 |= 1;
    if (given("TO PRINT")) mod1 |= 16;
    EmitScoped(s, row, parts, defaultKind, {kListRecords}, mod1, {});
}
void CompileList(Statement& s, R row) {
    CompileListing(s, row, 0, 0);
}
void CompileDisplay(Statement& s, R row) {
    CompileListing(s, row, kScopeCurrent, 2);
}

// UPDATE ON key FROM alias REPLACE field WITH expression [, ...] [RANDOM],
// the clauses in any order: the alias TEXT1, the key's name TEXT2, RANDOM
// MOD1 1, the pairs.
void CompileUpdate(Statement& s, R row) {
    ParsedParts parts{};
    std::vector<uint16_t> pairs;
    while (!s.AtEnd()) {
        const Token& t = s.Peek();
        if (t.IsWord() && SpellsKeyword(t.text, "REPLACE")) {
            if (!pairs.empty()) s.Fail(t.start, "REPLACE given twice");
            s.Lex().Next();
            pairs = ReplacePairs(s);
        } else if (!ReadWordedPart(s, row, parts)) {
            s.Missing("ON, FROM, REPLACE or RANDOM");
        }
    }
    for (std::string_view word : {"ON", "FROM"})
        if (!parts[size_t(PartOf(row, word))].given) s.Missing(word);
    if (pairs.empty()) s.Missing("REPLACE");
    std::vector<uint16_t> code = PartsCode(row, parts);
    code.insert(code.end(), pairs.begin(), pairs.end());
    code.push_back(kUpdate);
    Emit(s, code);
}

// INSERT [BLANK] [BEFORE]: modifier 1 bit 0 BEFORE, bit 1 BLANK.
void CompileInsert(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    uint16_t mod1 = uint16_t((parts[0].given ? 2 : 0) | (parts[1].given ? 1 : 0));
    Emit(s, {op::SetMod1, mod1, kInsert});
}

// SUM, AVERAGE, CALCULATE: the expressions, then the targets.
constexpr Part kStatisticsParts[] = {
    Positional(Arg::Blocks).Counted(Count::Inline).Then({op::BlockList}),
    Word("TO", Arg::References).Counted(Count::Inline).Then({op::VarListCreate}).Required(),
};
// LIST, DISPLAY: the expression list (modifier 2 says it is given), OFF, TO PRINT.
constexpr Part kListParts[] = {
    Positional(Arg::Blocks).Counted(Count::Inline).Then({op::SetMod2, 1, op::BlockList}).Optional(),
    Word("OFF"),
    Word("TO PRINT"),
};

// COPY TO, APPEND FROM: the file name (read by the routine), FIELDS, the text forms.
constexpr Part kTransferParts[] = {
    Positional(Arg::FileName),
    Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::SetMod2, 1, op::FieldList}),
    Word("SDF").Group(9),
    Word("DELIMITED").Group(9),
    Word("ADDITIVE"),
};

// An expression that the runtime compiles and keeps (an index's key or FOR
// condition) as the text the program wrote; a macro standing alone is the
// text of its variable. The expression is checked here all the same.
void ExpressionText(Statement& s, Arg arg, std::span<const uint16_t> ends) {
    size_t at = s.Peek().start;
    if (s.Peek().Is(TokenClass::Macro)) {
        s.Lex().Next();
        s.Lex().Next();
        bool alone = s.AtEnd();
        for (uint16_t c : ends) alone = alone || s.IsClause(s.Peek(), c);
        s.Lex().Seek(at);
        if (alone) return s.Append(OperandCode(s, Arg::Text));
    }
    OperandCode(s, arg);
    std::string_view text = s.source.text;
    size_t to = std::min(s.Peek().start, text.size());
    while (to > at && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    s.Out().Text(std::string(text.substr(at, to - at)));
}

// INDEX ON key TO file [FOR condition] [UNIQUE]: the key's text TEXT1, the
// condition's TEXT2 with MOD2 1, UNIQUE MOD1 1.
void CompileIndexOn(Statement& s, R) {
    s.Begin();
    static constexpr uint16_t kEnds[] = {clause::To, clause::For, clause::Unique};
    if (s.AtEnd()) s.Missing("the key expression");
    ExpressionText(s, Arg::Expression, kEnds);
    s.Out().Op(op::TextArg1);
    bool to = false, condition = false, unique = false;
    while (!s.AtEnd()) {
        size_t at = s.Peek().start;
        if (s.AcceptClause(clause::To)) {
            if (to) s.Fail(at, "TO given twice");
            to = true;
            s.Append(OperandCode(s, Arg::FileName));
            s.Out().Op(op::FileNdx);
        } else if (s.AcceptClause(clause::For)) {
            if (condition) s.Fail(at, "FOR given twice");
            condition = true;
            ExpressionText(s, Arg::Logical, kEnds);
            s.Out().Op(op::TextArg2);
        } else if (s.AcceptClause(clause::Unique)) {
            unique = true;
        } else if (s.Peek().IsWord()) {
            s.Missing("TO, FOR or UNIQUE");
        } else {
            s.ExpectEnd();
        }
    }
    if (!to) s.Missing("TO and the index file");
    s.Out().Op(op::SetMod2, condition ? 1 : 0);
    s.Out().Op(op::SetMod1, unique ? 1 : 0);
    s.Out().Op(kIndexOn);
    s.End();
}

// SORT TO file ON field [/A | /D] [/C] [, ...] [ASCENDING | DESCENDING]
// [scope] [FOR c] [WHILE c]: the fields FIELDLIST n, their directions TEXT1
// (a letter each), the scope as the bulk statements set it (ALL by
// default), DESCENDING MOD1 1. /C asks for what the comparison always
// does: case does not count.
void CompileSort(Statement& s, R row) {
    ParsedParts scope{};
    s.Begin();
    bool to = false, on = false, order = false, descending = false;
    uint16_t fields = 0;
    std::string directions;
    while (!s.AtEnd()) {
        size_t at = s.Peek().start;
        if (s.AcceptClause(clause::To)) {
            if (to) s.Fail(at, "TO given twice");
            to = true;
            s.Append(OperandCode(s, Arg::FileName));
            s.Out().Op(op::FileDbf);
        } else if (s.AcceptClause(clause::On)) {
            if (on) s.Fail(at, "ON given twice");
            on = true;
            do {
                s.Out().Reference(s.Name());
                ++fields;
                char direction = ' ';
                while (s.Accept(Operator, tok::Slash)) {
                    Token word = s.Lex().Next();
                    if (!word.IsWord() || word.text.find_first_not_of("ADC") != std::string::npos ||
                        (word.text.find('A') != std::string::npos &&
                         word.text.find('D') != std::string::npos))
                        s.Fail(word.start, "expected /A, /D or /C after the field");
                    if (word.text.find('A') != std::string::npos) direction = 'A';
                    if (word.text.find('D') != std::string::npos) direction = 'D';
                }
                directions += direction;
            } while (s.Accept(Operator, tok::Comma));
        } else if (s.IsClause(s.Peek(), clause::Ascending) ||
                   s.IsClause(s.Peek(), clause::Descending)) {
            if (order) s.Fail(at, "ASCENDING or DESCENDING given twice");
            order = true;
            descending = s.IsClause(s.Peek(), clause::Descending);
            s.Lex().Next();
        } else if (ReadWordedPart(s, row, scope)) {
        } else if (s.Peek().IsWord()) {
            s.Missing("TO, ON, ASCENDING, DESCENDING, a scope, FOR or WHILE");
        } else {
            s.ExpectEnd();
        }
    }
    if (!to) s.Missing("TO and the target file");
    if (!on) s.Missing("ON and the fields to sort by");
    s.Out().Op(op::FieldList, fields);
    s.Out().Text(directions);
    s.Out().Op(op::TextArg1);
    s.Append(ScopedCode(s, row, scope, 0, {}, kNoModifier, {}));
    s.Out().Op(op::SetMod1, descending ? 1 : 0);
    s.Out().Op(kSort);
    s.End();
}

// --- Keys and input --------------------------------------------------------------------

constexpr uint16_t kAccept = 139;
constexpr uint16_t kMessageLine = 20, kEmptyKeyboard = 34, kKeyboard = 36;
constexpr uint16_t kTypeFile = 76, kDir = 148;

// WAIT [prompt] [TO var], ACCEPT [prompt] TO var, INPUT [prompt] TO var: the
// prompt TEXT2 (modifier 2 bit 0x01), the variable a list of one, made when
// missing (bit 0x02),
// modifier 1 0 ACCEPT, 1 INPUT, 2 WAIT.
void CompileInput(Statement& s, uint16_t kind, bool needsTarget) {
    s.Begin();
    uint16_t mod2 = 0;
    if (!s.AtEnd() && !s.IsClause(s.Peek(), clause::To)) {
        s.Expression(ExprType::Character);
        s.Out().Op(op::TextArg2);
        mod2 |= 0x01;
    }
    if (s.AcceptClause(clause::To)) {
        s.Reference();
        s.Out().Op(op::VarListCreate, 1);
        mod2 |= 0x02;
    } else if (needsTarget) {
        s.Missing("TO and a variable");
    }
    s.ExpectEnd();
    s.Out().Op(op::SetMod2, mod2);
    s.Out().Op(op::SetMod1, kind);
    s.Out().Op(kAccept);
    s.End();
}
void CompileWait(Statement& s, R) {
    CompileInput(s, 2, false);
}
void CompileAccept(Statement& s, R) {
    CompileInput(s, 0, true);
}
void CompileInputStatement(Statement& s, R) {
    CompileInput(s, 1, true);
}

// KEYBOARD text: the text popped as Character.
void CompileKeyboard(Statement& s, R) {
    s.Begin();
    if (s.AtEnd()) s.Missing("the text to type");
    s.Expression(ExprType::Character);
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, kKeyboard);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// SET MESSAGE TO [text | row]: a text is shown on the message line, a number
// becomes its row (-1 the title, -2 the last row); nothing clears the message.
void CompileSetMessage(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    s.Begin();
    bool given = !s.AtEnd();
    if (given) s.Expression();
    s.ExpectEnd();
    s.Out().Op(op::SetMod2, given ? 1 : 0);
    s.Out().Op(op::SetMod1, kMessageLine);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// DIR [skeleton] [TO PRINT]: the skeleton on the stack, "*.*" when none is
// given; TO PRINT is modifier 1 bit 0x01.
void CompileDir(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    if (parts[0].given)
        s.Append(parts[0].words);
    else
        s.Out().Text("*.*");
    s.Out().Op(op::SetMod1, parts[1].given ? 1 : 0);
    s.Out().Op(kDir);
    s.End();
}

// --- The printer ---------------------------------------------------------------------------

constexpr uint16_t kEject = 142, kSetAlternate = 153;
constexpr uint16_t kCloseAlternate = 15, kPrinterDestination = 21;

// SET PRINTER TO [name]: the name (a port, GRAP, \\server\queue or a file)
// on the stack; none is the first port.
void CompileSetPrinter(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    if (!parts[0].given) s.Out().Text("");
    s.Append(parts[0].words);
    s.Out().Op(op::SetMod1, kPrinterDestination);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// SET DEVICE TO PRINTER | SCREEN: the device switch (SET option 31).
void CompileSetDevice(Statement& s, R) {
    Token word = s.Lex().Next();
    bool printer = word.IsWord() && SpellsKeyword(word.text, "PRINTER");
    if (!printer && !(word.IsWord() && SpellsKeyword(word.text, "SCREEN")))
        s.Fail(word.start, "expected PRINTER or SCREEN");
    s.ExpectEnd();
    s.Begin();
    s.Out().Op(op::SetMod1, printer ? 1 : 0);
    s.Out().Integer(int16_t(setopt::Device));
    s.Out().Op(op::SetSwitch);
    s.End();
}

// SET ALTERNATE TO [file [ADDITIVE]]: the file (".TXT") opened, ADDITIVE
// modifier 1 = 1; without a file the alternate file is closed.
void CompileSetAlternate(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    if (!parts[0].given) {
        if (parts[1].given) s.Fail(s.Peek().start, "ADDITIVE needs a file");
        s.Out().Op(op::SetMod1, kCloseAlternate);
        s.Out().Op(op::MultiPurpose);
    } else {
        s.Append(parts[0].words);
        s.Out().Op(op::FileTxt);
        s.Out().Op(op::SetMod1, parts[1].given ? 1 : 0);
        s.Out().Op(kSetAlternate);
    }
    s.End();
}

// --- Forms -----------------------------------------------------------------------------

constexpr uint16_t kLabelForm = 172;
constexpr uint16_t kFormToPrint = 0x01, kFormToFile = 0x20;

// The form a LABEL FORM names, as written (a word or a quoted text), with
// the extension when it has none.
std::string FormName(Statement& s, std::string_view extension) {
    if (s.AtEnd()) s.Missing("the name of the form");
    std::string_view text = s.source.text;
    size_t from = s.Peek().start, to = from;
    if (text[from] == '"' || text[from] == '\'') {
        to = text.find(text[from], from + 1);
        if (to == std::string_view::npos) s.Fail(from, "the name has no closing quote");
        s.Lex().Seek(to + 1);
        ++from;
    } else {
        while (to < text.size() && text[to] != ' ' && text[to] != '\t') ++to;
        s.Lex().Seek(to);
    }
    std::string name(text.substr(from, to - from));
    if (name.empty()) s.Fail(from, "expected the name of the form");
    if (name.find('.') == std::string::npos) name += extension;
    return name;
}

// The lines of a text, for the excerpts of diagnostics.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = std::min(text.find('\n', pos), text.size());
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// The label definition record (lang/form_records.h) of a form whose
// expressions all compile; nullopt after their diagnostics.
std::optional<std::vector<uint16_t>> LabelRecord(Statement& s, const LabelForm& form,
                                                 const std::string& path,
                                                 const std::vector<std::string>& lines) {
    using namespace label;
    std::vector<uint16_t> record(kHeaderWords, 0), pool;
    record[kHeight] = uint16_t(form.height);
    record[kWidth] = uint16_t(form.width);
    record[kMargin] = uint16_t(form.margin);
    record[kLinesBetween] = uint16_t(form.linesBetween);
    record[kSpacesBetween] = uint16_t(form.spacesBetween);
    record[kAcross] = uint16_t(form.across);
    record[kPool] = uint16_t(kHeaderWords * 2);
    bool ok = true;
    for (int i = 0; i < kMaxLines; ++i) {
        record[size_t(kLines + i)] = kNoLine;
        if (i >= form.height || form.lines[size_t(i)].empty()) continue;
        std::optional<std::vector<uint16_t>> block = s.compiler.FormExpression(
            path, lines, form.sourceLines[size_t(i)], form.lines[size_t(i)]);
        if (!block) {
            ok = false;
            continue;
        }
        record[size_t(kLines + i)] = uint16_t(pool.size() * 2);
        pool.insert(pool.end(), block->begin(), block->end());
    }
    if (!ok) return std::nullopt;
    record.insert(record.end(), pool.begin(), pool.end());
    record[kLength] = uint16_t(record.size());
    return record;
}

// The file of a form beside the source and its bytes; fails when it is not there.
std::string ReadFormFile(Statement& s, size_t at, const std::string& name, const char* what,
                         std::string& path) {
    const SourceFile* file = s.compiler.CurrentFile();
    // The source's directory, with its slash; empty for the current one.
    std::string dir = file ? file->path.substr(0, file->path.find_last_of('/') + 1) : "";
    std::string found = FindFileNoCase(dir.empty() ? "." : dir, name);
    if (found.empty()) s.Fail(at, fmt::format("the {} {} is not there", what, name));
    path = dir + found;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) s.Fail(at, fmt::format("{} cannot be read", path));
    return bytes;
}

[[noreturn]] void FormFailed(Statement& s, size_t at, const std::string& path, int line,
                             const std::string& error) {
    s.Fail(at,
           line ? fmt::format("{}:{}: {}", path, line, error) : fmt::format("{}: {}", path, error));
}

// The pool of a report record: NUL-ended texts and blocks, at byte offsets.
class RecordPool {
  public:
    uint16_t Text(const std::string& text) {
        if (text.empty()) return report::kNone;
        uint16_t at = uint16_t(words_.size() * 2);
        std::string bytes = text + '\0';
        if (bytes.size() % 2) bytes += '\0';
        for (size_t i = 0; i < bytes.size(); i += 2)
            words_.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        return at;
    }
    uint16_t Block(const std::vector<uint16_t>& block) {
        uint16_t at = uint16_t(words_.size() * 2);
        words_.insert(words_.end(), block.begin(), block.end());
        return at;
    }
    const std::vector<uint16_t>& Words() const { return words_; }

  private:
    std::vector<uint16_t> words_;
};

// The report definition record (lang/form_records.h) of a form whose
// expressions all compile; nullopt after their diagnostics.
std::optional<std::vector<uint16_t>> ReportRecord(Statement& s, const ReportForm& form,
                                                  const std::string& path,
                                                  const std::vector<std::string>& lines) {
    using namespace report;
    std::vector<uint16_t> record(kHeaderWords, 0);
    RecordPool pool;
    bool ok = true;
    auto block = [&](const std::string& text, int line) -> uint16_t {
        if (text.empty()) return kNone;
        std::optional<std::vector<uint16_t>> b = s.compiler.FormExpression(path, lines, line, text);
        if (!b) {
            ok = false;
            return kNone;
        }
        return pool.Block(*b);
    };
    for (int i = 0; i < kMaxHeadingLines; ++i)
        record[size_t(kHeadings + i)] =
            size_t(i) < form.headings.size() ? pool.Text(form.headings[size_t(i)]) : kNone;
    record[kGroup] = block(form.group, form.groupLine);
    record[kSubgroup] = block(form.subgroup, form.subgroupLine);
    record[kGroupHeading] = pool.Text(form.groupHeading);
    record[kSubgroupHeading] = pool.Text(form.subgroupHeading);
    record[kNewPage] = form.newPage;
    record[kPageWidth] = uint16_t(form.pageWidth);
    record[kLinesPerPage] = uint16_t(form.linesPerPage);
    record[kLeftMargin] = uint16_t(form.left);
    record[kRightMargin] = uint16_t(form.right);
    record[kColumns] = uint16_t(form.columns.size());
    record[kDoubleSpace] = form.doubleSpace ? kYes : 0;
    record[kSummary] = form.summary ? kYes : 0;
    record[kEjectBefore] = form.ejectBefore;
    record[kEjectAfter] = form.ejectAfter;
    record[kPlain] = form.plain;
    std::vector<uint16_t> columns;
    for (const ReportColumnForm& c : form.columns) {
        std::vector<uint16_t> entry(kColumnWords, 0);
        entry[kColWidth] = uint16_t(c.width);
        entry[kColDecimals] = uint16_t(c.decimals);
        entry[kColTotal] = c.total;
        entry[kColContents] = block(c.contents, c.line);
        for (int k = 0; k < kMaxHeadingLines; ++k)
            entry[size_t(kColHeadings + k)] =
                size_t(k) < c.headings.size() ? pool.Text(c.headings[size_t(k)]) : kNone;
        columns.insert(columns.end(), entry.begin(), entry.end());
    }
    if (!ok) return std::nullopt;
    record[kColumnTable] = uint16_t(kHeaderWords * 2);
    record[kPool] = uint16_t((kHeaderWords + columns.size()) * 2);
    record.insert(record.end(), columns.begin(), columns.end());
    record.insert(record.end(), pool.Words().begin(), pool.Words().end());
    record[kLength] = uint16_t(record.size());
    return record;
}

constexpr uint16_t kReportForm = 106;
constexpr uint16_t kReportPlain = 0x02, kReportHeading = 0x04, kReportNoEject = 0x08,
                   kReportSummary = 0x10;

// What the form statements share: the form, read and compiled into its
// record; the scope and the parts; the record's position, modifier 2 from
// the parts given (word, bit) and the op-code.
template <typename Form>
void CompileFormStatement(
    Statement& s, R row, const char* extension, const char* what,
    std::optional<Form> (*read)(std::string_view, std::string&, int*),
    bool (*binary)(std::string_view),
    std::optional<std::vector<uint16_t>> (*build)(Statement&, const Form&, const std::string&,
                                                  const std::vector<std::string>&),
    uint16_t opcode, std::initializer_list<std::pair<std::string_view, uint16_t>> bits) {
    size_t at = s.Peek().start;
    std::string name = FormName(s, extension), path;
    std::string bytes = ReadFormFile(s, at, name, what, path);
    std::string error;
    int line = 0;
    std::optional<Form> form = read(bytes, error, &line);
    if (!form) FormFailed(s, at, path, line, error);
    std::vector<std::string> lines = binary(bytes) ? std::vector<std::string>{} : TextLines(bytes);
    ParsedParts parts = ParseParts(s, row);
    std::optional<std::vector<uint16_t>> record = build(s, *form, path, lines);
    if (!record) throw StatementFailed{};
    std::vector<uint16_t> code = ScopedCode(s, row, parts, 0, {}, kNoModifier, {});
    uint16_t mod2 = 0;
    for (const auto& [word, bit] : bits)
        if (parts[size_t(PartOf(row, word))].given) mod2 |= bit;
    s.Begin();
    s.Append(code);
    auto& words = s.compiler.Code().Words();
    words.insert(words.end(), {op::PushInt, 0});
    size_t operand = words.size() - 1;
    s.Out().Op(op::SetMod2, mod2);
    s.Out().Op(opcode);
    s.End();
    s.compiler.AddFormRecord(operand, std::move(*record));
}

// REPORT FORM name [scope] [FOR c] [WHILE c] [TO PRINT] [TO FILE f] [HEADING
// text] [SUMMARY] [NOEJECT] [PLAIN]: velc reads NAME.FRM beside the source
// into a report definition record at the end of the code area; [the HEADING
// text], the record's word position, modifier 2 the variant bits.
void CompileReportForm(Statement& s, R row) {
    CompileFormStatement<ReportForm>(s, row, ".FRM", "report form", ReadReportForm,
                                     IsBinaryReportForm, ReportRecord, kReportForm,
                                     {{"TO PRINT", kFormToPrint},
                                      {"TO FILE", kFormToFile},
                                      {"HEADING", kReportHeading},
                                      {"SUMMARY", kReportSummary},
                                      {"NOEJECT", kReportNoEject},
                                      {"PLAIN", kReportPlain}});
}

constexpr uint16_t kLabelSample = 0x02;

// LABEL FORM name [scope] [FOR c] [WHILE c] [TO PRINT] [TO FILE f] [SAMPLE]:
// velc reads the form (NAME.LBL beside the source, binary or our text form)
// into a label definition record at the end of the code area; the statement
// pushes its word position. Modifier 2: 0x01 TO PRINT, 0x02 SAMPLE, 0x20 TO
// FILE (file name register 1, ".TXT").
void CompileLabelForm(Statement& s, R row) {
    CompileFormStatement<LabelForm>(
        s, row, ".LBL", "label form", ReadLabelForm, IsBinaryLabelForm, LabelRecord, kLabelForm,
        {{"TO PRINT", kFormToPrint}, {"TO FILE", kFormToFile}, {"SAMPLE", kLabelSample}});
}

// --- BROWSE ------------------------------------------------------------------------------

constexpr uint16_t kBrowse = 176;

// BROWSE [FIELDS a, b] [WIDTH n] [TITLE t] [FREEZE f] [NOEDIT | NOMODIFY] [NOAPPEND]
// [NODELETE]: the parts' code in the row's order, then the options in
// modifier 1: 0x40 WIDTH (n on the stack), 0x80 NOEDIT, 0x100 NOAPPEND, 0x200
// NODELETE, 0x400 TITLE (text argument 1), 0x800 FREEZE (text argument 2);
// the FIELDS list, or FIELDS 0.
void CompileBrowse(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    constexpr uint16_t kOptions[] = {0, 0x40, 0x400, 0x800, 0x80, 0x80, 0x100, 0x200};
    uint16_t options = 0;
    for (size_t i = 0; i < std::size(kOptions); ++i)
        if (parts[i].given) options |= kOptions[i];
    // Without FIELDS the list of an earlier statement is cleared.
    std::vector<uint16_t> code;
    if (!parts[0].given) code = {op::FieldList, 0};
    std::vector<uint16_t> rest = PartsCode(row, parts);
    code.insert(code.end(), rest.begin(), rest.end());
    code.insert(code.end(), {op::SetMod1, options, kBrowse});
    Emit(s, code);
}

// --- Text windows ------------------------------------------------------------------------

constexpr uint16_t kDefineWindow = 179, kActivateWindow = 180, kReleaseWindow = 181;
constexpr uint16_t kShowMainWindow = 24, kMoveWindow = 33, kShowWindow = 51;

// The name of a window: a bare word (upper-cased), a quoted text or a macro.
std::vector<uint16_t> WindowName(Statement& s) {
    if (s.AtEnd()) s.Missing("the name of the window");
    return OperandCode(s, Arg::Word);
}

// DEFINE WINDOW name FROM r1, c1 TO r2, c2 [TYPE n] [OPTIONS n | SHADOW]: the
// name TEXT1, the corners on the stack, the type modifier 1 (0: SET
// WINDOWTYPE's), the option bits modifier 2; SHADOW is option 0x100.
void CompileDefineWindow(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    std::vector<uint16_t> code = parts[0].words;
    code.push_back(op::TextArg1);
    for (size_t i : {1, 2}) code.insert(code.end(), parts[i].words.begin(), parts[i].words.end());
    if (parts[3].given) {
        code.insert(code.end(), parts[3].words.begin(), parts[3].words.end());
        code.push_back(op::Mod1FromStack);
    } else {
        code.insert(code.end(), {op::SetMod1, 0});
    }
    if (parts[4].given) {
        code.insert(code.end(), parts[4].words.begin(), parts[4].words.end());
        code.push_back(op::ModFromStack);
    } else {
        code.insert(code.end(), {op::SetMod2, uint16_t(parts[5].given ? 0x100 : 0)});
    }
    code.push_back(kDefineWindow);
    Emit(s, code);
}

// SELECT WINDOW name | n: a number is the slot (modifier 2 = 1), else the name.
void CompileSelectWindow(Statement& s, R) {
    std::vector<uint16_t> code;
    if (s.Peek().Is(TokenClass::Number) || s.Peek().Is(Operator, tok::LParen)) {
        code = OperandCode(s, Arg::Numeric);
        code.insert(code.end(), {op::SetMod2, 1});
    } else {
        code = WindowName(s);
        code.insert(code.end(), {op::TextArg1, op::SetMod2, 0});
    }
    s.ExpectEnd();
    code.push_back(kActivateWindow);
    Emit(s, code);
}

// RELEASE WINDOW[S] name [, name ...]: one statement per window.
void CompileReleaseWindow(Statement& s, R) {
    do {
        std::vector<uint16_t> code = WindowName(s);
        code.insert(code.end(), {op::TextArg1, kReleaseWindow});
        Emit(s, code);
    } while (s.Accept(Operator, tok::Comma));
    s.ExpectEnd();
}

// MOVE WINDOW name BY rows, columns [PIXELS] | FROM r1, c1 TO r2, c2 [PIXELS]:
// the name TEXT1, the values on the stack; modifier 2 bit 0x01 the second
// pair, 0x02 pixels.
void CompileMoveWindow(Statement& s, R) {
    std::vector<uint16_t> code = WindowName(s);
    code.push_back(op::TextArg1);
    uint16_t mod2 = 0;
    auto pair = [&] {
        std::vector<uint16_t> rc = OperandCode(s, Arg::RowColumn);
        code.insert(code.end(), rc.begin(), rc.end());
    };
    if (s.Peek().IsWord() && s.Peek().text == "BY") {
        s.Lex().Next();
        pair();
    } else if (s.Peek().IsWord() && s.Peek().text == "FROM") {
        s.Lex().Next();
        pair();
        s.ExpectClause(clause::To, "TO");
        pair();
        mod2 |= 0x01;
    } else {
        s.Missing("BY or FROM");
    }
    if (s.Peek().IsWord() && SpellsKeyword(s.Peek().text, "PIXELS")) {
        s.Lex().Next();
        mod2 |= 0x02;
    }
    s.ExpectEnd();
    code.insert(code.end(), {op::SetMod2, mod2, op::SetMod1, kMoveWindow, op::MultiPurpose});
    Emit(s, code);
}

// SHOW WINDOW name makes it the current console; HIDE WINDOW name hides it.
// SHOW WINDOW CONSOLE shows the main window in its normal state.
void ShowOrHideWindow(Statement& s, uint16_t command) {
    if (command == 1 && s.Peek().IsWord() && s.Peek().text == "CONSOLE") {
        s.Lex().Next();
        s.ExpectEnd();
        return Emit(s, {op::SetMod1, kShowMainWindow, op::MultiPurpose});
    }
    std::vector<uint16_t> code = WindowName(s);
    s.ExpectEnd();
    code.insert(code.end(), {op::SetMod2, command, op::SetMod1, kShowWindow, op::MultiPurpose});
    Emit(s, code);
}
void CompileShowWindow(Statement& s, R) {
    ShowOrHideWindow(s, 1);
}
void CompileHideWindow(Statement& s, R) {
    ShowOrHideWindow(s, 0);
}

// --- Pictures and charts ------------------------------------------------------------

constexpr uint16_t kChart = 183, kLoadPicture = 187, kChartArea = 28, kPictureSource = 32;
constexpr uint16_t kChartTitle = 0x1, kChartAxis = 0x2, kChartServer = 0x200;
constexpr uint16_t kAreaPixels = 0x1, kAreaClear = 0x10;

void Append(std::vector<uint16_t>& code, const std::vector<uint16_t>& more) {
    code.insert(code.end(), more.begin(), more.end());
}

// LOAD PICTURE file TO v: the file in file name register 1, v the target.
void CompileLoadPicture(Statement& s, R) {
    std::vector<uint16_t> code = OperandCode(s, Arg::FileName);
    code.push_back(op::FilePlain);
    s.ExpectClause(clause::To, "TO");
    Append(code, ReferenceCode(s));
    s.ExpectEnd();
    code.insert(code.end(), {op::Target, kLoadPicture});
    Emit(s, code);
}

// DRAW BARGRAPH | PIECHART values [, labels], DRAW GRAPHIC series, ...,
// labels, names, DRAW SCATTERPLOT arrays, DRAW CHART type arrays (the
// graphics server), each with [TITLE t] [AXIS t]; DRAW LINE y1, x1, y2, x2
// in pixels. The arrays go on the stack as references, their number into
// the count register, the drawing's word into modifier 2, the texts into
// text arguments 1 and 2 and what was given into modifier 1.
void CompileDraw(Statement& s, R) {
    struct Kind {
        std::string_view word;
        uint16_t number;
    };
    static constexpr Kind kKinds[] = {
        {"BARGRAPH", clause::BarGraph}, {"PIECHART", clause::PieChart},
        {"GRAPHIC", clause::Graphic},   {"SCATTERPLOT", clause::ScatterPlot},
        {"LINE", clause::DrawLine},     {"CHART", 0}};
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (AcceptWord(s, k.word)) {
            kind = &k;
            break;
        }
    if (!kind) s.Missing("BARGRAPH, PIECHART, GRAPHIC, SCATTERPLOT, LINE or CHART");
    std::vector<uint16_t> code;
    if (kind->number == clause::DrawLine) {
        Append(code, OperandCode(s, Arg::RowColumn));
        s.Expect(Operator, tok::Comma, ",");
        Append(code, OperandCode(s, Arg::RowColumn));
        s.ExpectEnd();
        code.insert(code.end(), {op::SetMod2, clause::DrawLine, kChart});
        return Emit(s, code);
    }
    uint16_t mod1 = 0;
    if (kind->number == 0) {
        Append(code, OperandCode(s, Arg::Numeric));
        code.push_back(op::RecordNumber);
        mod1 |= kChartServer;
    }
    uint16_t arrays = 0;
    do {
        Append(code, ReferenceCode(s));
        ++arrays;
    } while (s.Accept(Operator, tok::Comma));
    for (;;) {
        if (AcceptWord(s, "TITLE")) {
            Append(code, OperandCode(s, Arg::Text));
            code.push_back(op::TextArg1);
            mod1 |= kChartTitle;
        } else if (AcceptWord(s, "AXIS")) {
            Append(code, OperandCode(s, Arg::Text));
            code.push_back(op::TextArg2);
            mod1 |= kChartAxis;
        } else {
            break;
        }
    }
    s.ExpectEnd();
    code.insert(code.end(),
                {op::Count, arrays, op::SetMod2, kind->number, op::SetMod1, mod1, kChart});
    Emit(s, code);
}

// SET CHART TO top, left, bottom, right [PIXELS] (else character cells);
// SET CHART TO alone clears the chart area.
void CompileSetChart(Statement& s, R) {
    std::vector<uint16_t> code;
    uint16_t options = kAreaClear;
    if (!s.AtEnd()) {
        Append(code, OperandCode(s, Arg::RowColumn));
        s.Expect(Operator, tok::Comma, ",");
        Append(code, OperandCode(s, Arg::RowColumn));
        options = AcceptWord(s, "PIXELS") ? kAreaPixels : 0;
    }
    s.ExpectEnd();
    code.insert(code.end(), {op::SetMod2, options, op::SetMod1, kChartArea, op::MultiPurpose});
    Emit(s, code);
}

// SET PICTURE SOURCE TO [text]: "CLIPBOARD" or "application,topic,item";
// without a text the setting is cleared.
void CompileSetPictureSource(Statement& s, R) {
    std::vector<uint16_t> code;
    uint16_t given = 0;
    if (!s.AtEnd()) {
        code = OperandCode(s, Arg::Text);
        given = 1;
    }
    s.ExpectEnd();
    code.insert(code.end(), {op::SetMod2, given, op::SetMod1, kPictureSource, op::MultiPurpose});
    Emit(s, code);
}

// --- Menus, the caption, help and fonts ------------------------------------------------

constexpr uint16_t kDefinePad = 133, kDefineMenu = 144, kActivateMenu = 154, kHideMenu = 169,
                   kConsoleFont = 178;
constexpr uint16_t kMenuState = 26, kReleaseMenu = 29, kFontSlot = 30, kTitle = 35, kMenuTo = 37,
                   kHelp = 43, kAppendItem = 48, kDeleteItem = 49;

// DEFINE PAD prompt [ITEMS list]: the prompt (also the name) TEXT1, the item
// texts separated by ";" on the stack (empty: the pad is a command).
void CompileDefinePad(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    s.Append(parts[0].words);
    s.Out().Op(op::TextArg1);
    if (parts[1].given)
        s.Append(parts[1].words);
    else
        s.Out().Text("");
    s.Out().Op(kDefinePad);
    s.End();
}

// SET MENU TO [name]: activates a menu bar or pad (names are texts, exact in
// case); without a name the bar goes.
void CompileSetMenu(Statement& s, R) {
    std::vector<uint16_t> code;
    if (s.AtEnd()) {
        s.Begin();
        s.Out().Text(" ");
        s.Out().Op(op::TextArg1);
        s.Out().Op(kActivateMenu);
        return s.End();
    }
    code = OperandCode(s, Arg::Text);
    s.ExpectEnd();
    code.insert(code.end(), {op::TextArg1, kActivateMenu});
    Emit(s, code);
}

// ENABLE | DISABLE MENU pad [ITEM n] [MARK] [NOREDRAW] [FOR c | VALID c]:
// pad and item on the stack (modifier 2 their number), the flags modifier 3:
// 0x01 enable (or check with MARK 0x80), 0x10 no redraw, 0x20 an enable
// condition, 0x40 a guard; the condition in the FOR register.
void MenuState(Statement& s, R row, bool enable) {
    ParsedParts parts = ParseParts(s, row);
    uint16_t count = parts[1].given ? 2 : 1, flags = enable ? 0x01 : 0;
    if (parts[2].given) flags |= 0x80;
    if (parts[3].given) flags |= 0x10;
    if ((parts[4].given || parts[5].given) && !parts[1].given)
        s.Fail(s.commandAt, "FOR and VALID go with ITEM");
    if (parts[4].given) flags = 0x20;
    if (parts[5].given) flags = 0x40;
    std::vector<uint16_t> code = PartsCode(row, parts);
    code.insert(code.end(), {op::SetMod2, count, op::SetMod3, flags, op::SetMod1, kMenuState,
                             op::MultiPurpose});
    Emit(s, code);
}
void CompileEnableMenu(Statement& s, R row) {
    MenuState(s, row, true);
}
void CompileDisableMenu(Statement& s, R row) {
    MenuState(s, row, false);
}

// MENU TO var: the light bar over the pending prompts; the choice is stored.
void CompileMenuTo(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    s.Begin();
    s.Reference();
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, kMenuTo);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// SET FONT TO n selects the console font; SET FONT n TO face, size [, style]
// fills slot n (face TEXT1, size and style on the stack, the slot modifier 2).
void CompileSetFont(Statement& s, R) {
    if (s.AcceptClause(clause::To)) {
        std::vector<uint16_t> code = OperandCode(s, Arg::Numeric);
        s.ExpectEnd();
        code.insert(code.end(), {op::ModFromStack, kConsoleFont});
        return Emit(s, code);
    }
    std::vector<uint16_t> slot = OperandCode(s, Arg::Numeric);
    s.ExpectClause(clause::To, "TO");
    std::vector<uint16_t> code = OperandCode(s, Arg::Expression);
    code.push_back(op::TextArg1);
    s.Expect(Operator, tok::Comma, "a comma and the size");
    std::vector<uint16_t> size = OperandCode(s, Arg::Numeric);
    code.insert(code.end(), size.begin(), size.end());
    std::vector<uint16_t> style;
    if (s.Accept(Operator, tok::Comma)) style = OperandCode(s, Arg::Expression);
    s.ExpectEnd();
    s.Begin();
    s.Append(code);
    if (style.empty())
        s.Out().Text("");
    else
        s.Append(style);
    s.Append(slot);
    s.Out().Op(op::ModFromStack);
    s.Out().Op(op::SetMod1, kFontSlot);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// HELP [keyword] [FILE name]: the keyword TEXT1, the file the first file
// name (empty without FILE: the runtime's own help file); both are given
// every time, since the registers keep what an earlier statement left.
void CompileHelp(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    if (parts[0].given)
        s.Append(parts[0].words);
    else
        s.Out().Text("");
    s.Out().Op(op::TextArg1);
    if (parts[1].given) {
        s.Append(parts[1].words);
        s.Out().Op(op::FilePlain);
    } else {
        s.Out().Text("");
        s.Out().Op(op::FileRaw);
    }
    s.Out().Op(op::SetMod1, kHelp);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// DELETE MENU pad [ITEM n]: pad and item on the stack (item 0: the pad).
void CompileDeleteMenu(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    s.Begin();
    s.Append(parts[0].words);
    if (parts[1].given)
        s.Append(parts[1].words);
    else
        s.Out().Op(op::PushInt, 0);
    s.Out().Op(op::SetMod1, kDeleteItem);
    s.Out().Op(op::MultiPurpose);
    s.End();
}

// --- Banners and the mouse pointer ----------------------------------------------------

constexpr uint16_t kMouseCursor = 25, kBanners = 47;

// DEFINE BANNER text FROM r1, c1 TO r2, c2: the text and the corners on the
// stack, modifier 2 1. Corners given the other way round reverse the direction.
void CompileDefineBanner(Statement& s, R row) {
    ParsedParts parts = ParseParts(s, row);
    std::vector<uint16_t> code;
    for (size_t i : {0, 1, 2})
        code.insert(code.end(), parts[i].words.begin(), parts[i].words.end());
    code.insert(code.end(), {op::SetMod2, 1, op::SetMod1, kBanners, op::MultiPurpose});
    Emit(s, code);
}

// RELEASE BANNERS: modifier 2 -1 removes every banner.
void CompileReleaseBanners(Statement& s, R) {
    s.ExpectEnd();
    Emit(s, {op::SetMod2, uint16_t(-1), op::SetMod1, kBanners, op::MultiPurpose});
}

// SET POINTER TO n: the mouse-cursor shape, modifier 2 from the stack.
void CompileSetPointer(Statement& s, R) {
    s.ExpectClause(clause::To, "TO");
    if (s.AtEnd()) s.Missing("the shape number");
    std::vector<uint16_t> code = OperandCode(s, Arg::Numeric);
    s.ExpectEnd();
    code.insert(code.end(), {op::ModFromStack, op::SetMod1, kMouseCursor, op::MultiPurpose});
    Emit(s, code);
}

// --- The table ---------------------------------------------------------------------------

constexpr Part kMenuStateParts[] = {
    Positional(Arg::Numeric),
    Word("ITEM", Arg::Numeric),
    Word("MARK"),
    Word("NOREDRAW"),
    Word("FOR", Arg::Condition).Then({op::ForCondition}).Group(1),
    Word("VALID", Arg::Condition).Then({op::ForCondition}).Group(1)};

// One row per statement form; the longest words after the command choose the
// row. Parts are listed in the order their code is emitted (grammar.h).
// clang-format off
constexpr StatementRule kStatements[] = {
    // Output
    Row(cmd::Print, "", CompilePrint),
    Row(cmd::PrintSameLine, "", CompilePrintSameLine),
    Row(cmd::At, "", CompileAt),
    Row(cmd::Clear).Emits({op::ClearConsole}),

    // GET and READ
    Row(cmd::Read, "", CompileRead),
    Row(cmd::Clear, "GETS").Emits({op::ClearGets}),
    Row(cmd::Set, "CONFIRM", CompileSetConfirm),
    Row(cmd::Set, "FORMAT TO", CompileSetFormat),
    Row(cmd::Set, "DELIMITERS TO", CompileSetDelimiters),

    // Keys and input
    Row(cmd::Wait, "", CompileWait),
    Row(cmd::Accept, "", CompileAccept),
    Row(cmd::Input, "", CompileInputStatement),
    Row(cmd::Keyboard, "", CompileKeyboard),
    Row(cmd::Clear, "TYPEAHEAD").Mod1(kEmptyKeyboard).Emits({op::MultiPurpose}),
    Row(cmd::Set, "MESSAGE", CompileSetMessage),
    Row(cmd::Type).Takes({
        Positional(Arg::FileName).Then({op::FilePlain}),
        Word("TO PRINT").Mod1(4)}).Mod1(0).Emits({kTypeFile}),
    Row(cmd::Dir, "", CompileDir).Takes({
        Positional(Arg::FileName).Optional(),
        Word("TO PRINT").Mod1(1)}),

    // The printer and the alternate file
    Row(cmd::Eject).Emits({kEject}),
    Row(cmd::Set, "PRINTER TO", CompileSetPrinter).Takes({Positional(Arg::FileName).Optional()}),
    Row(cmd::Set, "DEVICE TO", CompileSetDevice),
    Row(cmd::Set, "ALTERNATE TO", CompileSetAlternate).Takes({
        Positional(Arg::FileName).Optional(),
        Word("ADDITIVE")}),
    Row(cmd::Close, "ALTERNATE").Mod1(kCloseAlternate).Emits({op::MultiPurpose}),
    Row(cmd::Report, "FORM", CompileReportForm).Takes({
        Word("TO PRINT"),
        Word("TO FILE", Arg::FileName).Then({op::FileTxt}),
        Word("HEADING", Arg::Expression),
        Word("SUMMARY"),
        Word("NOEJECT"),
        Word("PLAIN")})
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Label, "FORM", CompileLabelForm).Takes({
        Word("TO PRINT"),
        Word("TO FILE", Arg::FileName).Then({op::FileTxt}),
        Word("SAMPLE")})
        .Takes(kScope).Takes(kConditions),

    Row(cmd::Browse, "", CompileBrowse).Takes({
        Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::FieldList}),
        Word("WIDTH", Arg::Numeric),
        Word("TITLE", Arg::Expression).Then({op::TextArg1}),
        Word("FREEZE", Arg::Word).Then({op::TextArg2}),
        Word("NOEDIT").Group(1),
        Word("NOMODIFY").Group(1),
        Word("NOAPPEND"),
        Word("NODELETE")}),

    // Text windows
    Row(cmd::Define, "WINDOW", CompileDefineWindow).Takes({
        Positional(Arg::Word),
        Word("FROM", Arg::RowColumn).Required(),
        Word("TO", Arg::RowColumn).Required(),
        Word("TYPE", Arg::Numeric),
        Word("OPTIONS", Arg::Numeric).Group(1),
        Word("SHADOW").Group(1)}),
    Row(cmd::Select, "WINDOW", CompileSelectWindow),
    Row(cmd::Release, "WINDOW", CompileReleaseWindow),
    Row(cmd::Release, "WINDOWS", CompileReleaseWindow),
    Row(cmd::Move, "WINDOW", CompileMoveWindow),
    Row(cmd::Show, "WINDOW", CompileShowWindow),
    Row(cmd::Hide, "WINDOW", CompileHideWindow),
    Row(cmd::Clear, "MEMORY").Mod1(2).Emits({op::Clear}),

    // Menus, the caption, help and fonts
    Row(cmd::Define, "PAD", CompileDefinePad).Takes({
        Positional(Arg::Text),
        Word("ITEMS", Arg::Expression)}),
    Row(cmd::Define, "MENU").Takes({
        Positional(Arg::Text).Then({op::TextArg1}),
        Word("PADS", Arg::Blocks).Counted(Count::Inline).Then({op::BlockList}).Required()})
        .Emits({kDefineMenu}),
    Row(cmd::Set, "MENU TO", CompileSetMenu),
    Row(cmd::Hide, "MENU").Emits({kHideMenu}),
    Row(cmd::Release, "MENU").Takes({Positional(Arg::Text)}).Mod1(kReleaseMenu)
        .Emits({op::MultiPurpose}),
    Row(cmd::Release, "PAD").Takes({Positional(Arg::Text)}).Mod1(kReleaseMenu)
        .Emits({op::MultiPurpose}),
    Row(cmd::Enable, "MENU", CompileEnableMenu).Takes(kMenuStateParts),
    Row(cmd::Disable, "MENU", CompileDisableMenu).Takes(kMenuStateParts),
    Row(cmd::Append, "MENU").Takes({
        Positional(Arg::Numeric).Then({op::ModFromStack}),
        Word("PROMPT", Arg::Expression).Then({op::TextArg1}).Required()})
        .Mod1(kAppendItem).Emits({op::MultiPurpose}),
    Row(cmd::Delete, "MENU", CompileDeleteMenu).Takes({
        Positional(Arg::Numeric),
        Word("ITEM", Arg::Numeric)}),
    Row(cmd::Menu, "", CompileMenuTo),
    Row(cmd::Set, "TITLE TO").Takes({Positional(Arg::Expression).Then({op::TextArg1})})
        .Mod1(kTitle).Emits({op::MultiPurpose}),
    Row(cmd::Help, "", CompileHelp).Takes({
        Positional(Arg::Word).Optional(),
        Word("FILE", Arg::FileName)}),
    Row(cmd::Set, "FONT", CompileSetFont),
    // Banners and the mouse pointer
    Row(cmd::Define, "BANNER", CompileDefineBanner).Takes({
        Positional(Arg::Expression),
        Word("FROM", Arg::RowColumn).Required(),
        Word("TO", Arg::RowColumn).Required()}),
    Row(cmd::Release, "BANNERS", CompileReleaseBanners),
    Row(cmd::Set, "POINTER", CompileSetPointer),

    // Control structures
    Row(cmd::If, "", CompileIf),
    Row(cmd::ElseIf, "", CompileElseIf),
    Row(cmd::Else, "", CompileElse),
    Row(cmd::EndIf, "", CompileEndIf),
    Row(cmd::Do, "WHILE", CompileDoWhile),
    Row(cmd::EndDo, "", CompileEndDo),
    Row(cmd::Loop, "", CompileLoop),
    Row(cmd::Exit, "", CompileExit),
    Row(cmd::Do, "CASE", CompileDoCase),
    Row(cmd::Case, "", CompileCase).BeforeFirstCase(),
    Row(cmd::Otherwise, "", CompileOtherwise).BeforeFirstCase(),
    Row(cmd::EndCase, "", CompileEndCase).BeforeFirstCase(),
    Row(cmd::For, "", CompileFor),
    Row(cmd::Next, "", CompileNext),
    Row(cmd::Scan, "", CompileScan).Takes(kScope).Takes(kConditions),
    Row(cmd::EndScan, "", CompileEndScan),
    Row(cmd::End, "", CompileEnd).BeforeFirstCase(),
    Row(cmd::Note, "", IgnoreRest).BeforeFirstCase(),

    // Ends
    Row(cmd::Quit).Emits({op::Quit}),
    Row(cmd::Cancel).Emits({op::Cancel}),
    Row(cmd::Return, "", CompileReturn),

    // Procedures
    Row(cmd::Do, "", CompileDoProcedure),
    Row(cmd::Procedure, "", CompileProcedure),
    Row(cmd::Function, "", CompileFunction),
    Row(cmd::Parameters, "", CompileParameters),
    Row(cmd::On, "", CompileOn),
    Row(cmd::Retry).Emits({op::Retry}),

    // Memory variables
    Row(cmd::Store).Takes({
        Word("TO", Arg::References).Counted(Count::Mod1).Required(),
        Positional(Arg::Expression)}).Emits({op::Assign}),
    Row(cmd::Public).Takes({Positional(Arg::Names).Counted(Count::Int)}).Emits({op::Public}),
    Row(cmd::Private).Takes({Positional(Arg::Names).Counted(Count::Int)}).Emits({op::Private}),
    Row(cmd::Release).Takes({
        Positional(Arg::NamesOrMacros).Counted(Count::Int)}).Emits({op::ReleaseList}),
    Row(cmd::Release, "ALL").Takes({
        Word("LIKE", Arg::Skeleton).Mod1(2).Group(1),
        Word("EXCEPT", Arg::Skeleton).Mod1(3).Group(1)}).Mod1(1).Emits({op::ReleaseAll}),
    Row(cmd::Declare, "", CompileDeclare),
    Row(cmd::External, "", CompileExternal),
    Row(cmd::Inc).Takes({Positional(Arg::References).Counted(Count::Mod1)}).Emits({op::Inc}),
    Row(cmd::Dec).Takes({Positional(Arg::References).Counted(Count::Mod1)}).Emits({op::Dec}),
    Row(cmd::Save).Takes({
        Word("TO", Arg::FileName).Then({op::FileMem}).Required(),
        Word("ALL LIKE", Arg::Skeleton).Mod1(2).Group(1),
        Word("ALL EXCEPT", Arg::Skeleton).Mod1(3).Group(1)}).Mod1(0).Emits({op::SaveTo}),
    Row(cmd::Restore).Takes({
        Word("FROM", Arg::FileName).Then({op::FileMem}).Required(),
        Word("ADDITIVE").Mod1(1)}).Mod1(0).Emits({op::RestoreFrom}),
    Row(cmd::Display, "MEMORY").Takes({
        Word("TO PRINT").Mod1(16)}).Mod1(0).Emits({op::DisplayMemory}),
    Row(cmd::List, "MEMORY").Takes({
        Word("TO PRINT").Mod1(16)}).Mod1(0).Emits({op::DisplayMemory}),
    Row(cmd::Display, "STRUCTURE").Takes({
        Word("TO PRINT").Mod1(17)}).Mod1(1).Emits({kDisplayStructure}),
    Row(cmd::List, "STRUCTURE").Takes({
        Word("TO PRINT").Mod1(16)}).Mod1(0).Emits({kDisplayStructure}),

    // Files. RENAME and COPY FILE take the source into file name register 2.
    Row(cmd::Erase).Takes({Positional(Arg::FileName).Then({op::FilePlain})}).Emits({op::Erase}),
    Row(cmd::Delete, "FILE").Takes({
        Positional(Arg::FileName).Then({op::FilePlain})}).Emits({op::Erase}),
    Row(cmd::Rename).Takes({
        Positional(Arg::FileName).Then({op::FilePlain, op::FileCopy}),
        Word("TO", Arg::FileName).Then({op::FilePlain}).Required()}).Emits({op::Rename}),
    Row(cmd::Copy, "FILE").Takes({
        Positional(Arg::FileName).Then({op::FilePlain, op::FileCopy}),
        Word("TO", Arg::FileName).Then({op::FilePlain}).Required()}).Emits({op::CopyFile}),
    Row(cmd::ChDir).Takes({Positional(Arg::FileName)}).Emits({op::ChDir}),
    Row(cmd::Run, "", CompileRun),
    Row(cmd::WRun, "", CompileWindowsRun),
    // Data exchange with another program
    Row(cmd::Talk, "", CompileTalk),
    Row(cmd::Terminate).Emits({op::DdeClose}),
    Row(cmd::Execute).Takes({Positional(Arg::Expression)}).Emits({op::DdeExecute}),
    Row(cmd::ReadDde, "", CompileReadDde),
    Row(cmd::Load, "PICTURE", CompileLoadPicture),
    Row(cmd::Draw, "", CompileDraw),
    Row(cmd::Set, "CHART TO", CompileSetChart),
    Row(cmd::Set, "PICTURE SOURCE TO", CompileSetPictureSource),
    Row(cmd::Play).Takes({
        Positional(Arg::Expression).Mod1(1).Optional()}).Mod1(0).Emits({op::Play}),
    Row(cmd::Set, "DEFAULT TO", CompileSetDirectory).Takes({
        Positional(Arg::FileName).Optional()}),
    Row(cmd::Set, "PATH TO", CompileSetDirectory).Takes({
        Positional(Arg::FileName).Optional()}),

    // Work areas, navigation, filters, relations and indexes
    Row(cmd::Use, "", CompileUse),
    Row(cmd::Select, "", CompileSelect),
    Row(cmd::Go, "TOP").Mod1(1).Emits({kGo}),
    Row(cmd::Go, "BOTTOM").Mod1(2).Emits({kGo}),
    Row(cmd::Go).Takes({Positional(Arg::Numeric)}).Mod1(0).Emits({kGo}),
    Row(cmd::Skip, "", CompileSkip),
    Row(cmd::Close, "DATABASES").Emits({kCloseDatabases}),
    Row(cmd::Close, "ALL").Emits({kCloseDatabases}),
    Row(cmd::Close, "INDEX").Mod1(0).Emits({kCloseIndex}),
    Row(cmd::Clear, "ALL", CompileClearAll),
    Row(cmd::Seek).Takes({Positional(Arg::Expression)}).Emits({kSeek}),
    Row(cmd::Find, "", CompileFind),
    Row(cmd::Set, "FILTER", CompileSetFilter),
    Row(cmd::Set, "RELATION", CompileSetRelation),
    Row(cmd::Set, "INDEX", CompileSetIndex),
    Row(cmd::Set, "ORDER", CompileSetOrder),
    Row(cmd::Commit).Mod1(0).Emits({kFlushRecord}),
    Row(cmd::Unpend).Emits({kDropNew}),
    Row(cmd::Unlock).Mod1(0).Emits({kUnlock}),
    Row(cmd::Unlock, "ALL").Mod1(1).Emits({kUnlock}),
    Row(cmd::Index, "ON", CompileIndexOn),
    Row(cmd::Reindex).Emits({kReindex}),
    Row(cmd::Sort, "", CompileSort).Takes(kScope).Takes(kConditions),

    // Bulk statements. The scope parts and conditions come last, so that an
    // expression list or a file name before them is read first.
    Row(cmd::Replace, "", CompileReplace).Takes(kScope).Takes(kConditions),
    Row(cmd::Delete, "", CompileDelete)
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Recall, "", CompileRecall)
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Append, "BLANK").Emits({kAppend}),
    // The full-screen record editor.
    Row(cmd::Append, "", CompileAppendScreen).Takes({
        Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::SetMod3, 1, op::FieldList})}),
    Row(cmd::Edit, "", CompileEdit).Takes({
        Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::SetMod3, 1, op::FieldList})})
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Insert, "", CompileInsert).Takes({Word("BLANK"), Word("BEFORE")}),
    Row(cmd::Locate, "", CompileLocate).Takes(kScope).Takes(kConditions),
    Row(cmd::Continue).Emits({kContinue}),
    Row(cmd::Count, "", CompileCount).Takes({
        Word("TO", Arg::References).Counted(Count::Inline).Then({op::VarListCreate}).Required()})
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Sum, "", CompileSum).Takes(kStatisticsParts)
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Average, "", CompileAverage).Takes(kStatisticsParts)
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Calculate, "", CompileCalculate).Takes(kStatisticsParts)
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Calculate, "DEVIATION", CompileDeviation).Takes(kStatisticsParts)
        .Takes(kScope).Takes(kConditions),
    Row(cmd::List, "", CompileList)
        .Takes(kListParts).Takes(kScope).Takes(kConditions),
    Row(cmd::Display, "", CompileDisplay)
        .Takes(kListParts).Takes(kScope).Takes(kConditions),
    Row(cmd::Join, "WITH").Takes({
        Positional(Arg::Word).Then({op::TextArg1}),
        Word("TO", Arg::FileName).Then({op::FileDbf}).Required(),
        Word("FOR", Arg::Condition).Then({op::ForCondition}).Required(),
        Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::SetMod2, 1, op::FieldList})})
        .Emits({kJoin}),
    Row(cmd::Total, "ON", CompileTotal).Takes({
        Positional(Arg::Blocks).Counted(Count::Inline).Then({op::BlockList}),
        Word("TO", Arg::FileName).Then({op::FileDbf}).Required(),
        Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::SetMod2, 1, op::FieldList})})
        .Takes(kScope).Takes(kConditions),
    Row(cmd::Update, "", CompileUpdate).Takes({
        Word("ON", Arg::Word).Then({op::TextArg2}),
        Word("FROM", Arg::Word).Then({op::TextArg1}),
        Word("RANDOM").Mod1(1)}),
    Row(cmd::Pack).Emits({kPack}),
    Row(cmd::Zap).Emits({kZap}),
    Row(cmd::Copy, "STRUCTURE").Takes({
        Word("TO", Arg::FileName).Then({op::FileDbf}).Required(),
        Word("FIELDS", Arg::Names).Counted(Count::Inline).Then({op::SetMod2, 1, op::FieldList})})
        .Emits({kCopyStructure}),
    Row(cmd::Copy, "STRUCTURE EXTENDED").Takes({
        Word("TO", Arg::FileName).Then({op::FileDbf}).Required()}).Emits({kCopyStructureExtended}),
    // The structure file goes into file name register 2, the new table into 1.
    Row(cmd::Create).Takes({
        Word("FROM", Arg::FileName).Then({op::FileDbf, op::FileCopy}).Required(),
        Positional(Arg::FileName).Then({op::FileDbf})}).Emits({kCreateFrom}),
    // The routines read the file name and WITH themselves.
    Row(cmd::Copy, "TO", CompileCopyTo).Takes(kTransferParts).Takes(kScope).Takes(kConditions),
    Row(cmd::Append, "FROM", CompileAppendFrom)
        .Takes(kTransferParts).Takes(kScope).Takes(kConditions),
    Row(cmd::Merge, "", CompileMerge).Takes({
        Positional(Arg::FileName).Then({op::FileTxt}),
        Word("TO", Arg::Blocks).Counted(Count::Inline).Then({op::BlockList}).Required()})
        .Takes(kScope).Takes(kConditions),

    // SET
    Row(cmd::Set, "", CompileSet),
    Row(cmd::Set, "PROCEDURE", CompileSetProcedure),
    // The procedures stay in the overlay, so CLOSE PROCEDURE has nothing to do.
    Row(cmd::Close, "PROCEDURE"),
};
// clang-format on

// Each form once; a row with a routine has no code of its own to ignore.
constexpr bool WellFormed(std::span<const StatementRule> rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].routine && (rows[i].code.size || rows[i].mod1 != kNoModifier)) return false;
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].command == rows[j].command && rows[i].words == rows[j].words) return false;
    }
    return true;
}
static_assert(WellFormed(kStatements), "a statement row is listed twice or has unused code");

}  // namespace

std::span<const StatementRule> StatementRules() {
    return kStatements;
}

void CloseOpenStructures(Compiler& compiler, int line) {
    SourceStatement end{"", {{0, line}}};
    Statement s(compiler, end);
    try {
        while (!compiler.Structures().empty()) CloseInnermost(s);
    } catch (const StatementFailed&) {
        compiler.Structures().clear();
    }
}

void CompileResume(Statement& s) {
    s.Begin();
    s.Out().Op(op::Resume);
    s.ExpectEnd();
    s.End();
}

void CompileCallStatement(Statement& s) {
    s.commandAt = s.Peek().start;
    s.Begin();
    s.Expression();
    s.ExpectEnd();
    s.Out().Op(op::EvalDiscard);
    s.End();
}

void CompileAssignment(Statement& s) {
    s.commandAt = s.Peek().start;
    s.Begin();
    s.Reference();
    s.Expect(Relation, tok::Eq, "'='");
    s.Expression();
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, 1);
    s.Out().Op(op::Assign);
    s.End();
}

void CompileMacroStatement(Statement& s) {
    size_t at = s.Lex().Position();
    s.Lex().Next();  // "&"
    s.Lex().Next();
    const Token& after = s.Peek();
    // An element's subscripts in brackets reach here as one string token.
    bool assignment = after.Is(Relation, tok::Eq) || after.Is(Operator, tok::LParen) ||
                      (after.Is(TokenClass::String) && s.source.text[after.start] == '[');
    s.Lex().Seek(at);
    if (assignment) return CompileAssignment(s);
    // The value is dropped: the text is run for what it does (a call, say).
    s.commandAt = s.Peek().start;
    s.Begin();
    // &X.SUFFIX: the text that the pieces build.
    if (!s.Guard([&] { return s.Parser().ComposedNameText(false); })) {
        s.Lex().Next();
        s.Out().Variable(s.Name());
    }
    s.ExpectEnd();
    s.Out().Op(op::Macro);
    s.Out().Op(op::TextToOutput);
    s.End();
}

}  // namespace vel
