// velc forms of the memory-variable statements. The operands each statement
// leaves for its handler are listed in exec/memory_statements.h.
#include "compiler/memory_statements.h"

#include <string>

#include <fmt/format.h>

#include "lang/keywords.h"
#include "lang/opcodes.h"

namespace vel {
namespace {

using enum TokenClass;

// A word written without quotes (a file name or a name skeleton): the
// characters up to the next blank, as written. A quoted string is taken too.
std::string BareWord(Statement& s, std::string_view what) {
    const Token& t = s.Peek();
    if (t.Is(String)) return s.Lex().Next().text;
    if (t.IsEnd()) s.Missing(what);
    std::string_view text = s.source.text;
    size_t from = t.start, to = from;
    while (to < text.size() && text[to] != ' ' && text[to] != '\t' && text.substr(to, 2) != "&&")
        ++to;
    s.Lex().Seek(to);
    return std::string(text.substr(from, to - from));
}

// A file name: "(expression)", a macro (the variable's text, as for any text
// operand of a command), a quoted string or a bare word.
void FileName(Statement& s, uint16_t clauseOp) {
    if (s.Peek().Is(Macro))
        s.TextOperand();
    else if (s.Peek().Is(Operator, tok::LParen))
        s.Expression(ExprType::Character);
    else
        s.Out().Text(BareWord(s, "a file name"));
    s.Out().Op(clauseOp);
}

// LIKE / EXCEPT skeleton: pushes it and gives the mode (2 LIKE, 3 EXCEPT), or 0.
int Skeleton(Statement& s) {
    int mode = s.AcceptClause(clause::Like) ? 2 : s.AcceptClause(clause::Except) ? 3 : 0;
    if (mode) {
        std::string skeleton = BareWord(s, "a skeleton");
        for (char& c : skeleton) c = UpperCp1252(c);
        s.Out().Text(skeleton);
    }
    return mode;
}

// name, name, ... as references, then their number.
void NameList(Statement& s, bool subscripts, bool macros = false) {
    int n = 0;
    do {
        if (subscripts) {
            s.Reference();
        } else if (macros && s.Peek().Is(TokenClass::Macro)) {
            s.Lex().Next();  // &v: the variable that v's text names, by name
            s.Out().Variable(s.Name());
            s.Out().Op(op::NameToRef);
        } else {
            s.Out().Reference(s.Name());
        }
        ++n;
    } while (s.Accept(Operator, tok::Comma));
    if (!subscripts) s.Out().Integer(int16_t(n));
    if (subscripts) s.Out().Op(op::SetMod1, uint16_t(n));
}

void Declaration(Statement& s, uint16_t code) {
    if (s.IsClause(s.Peek(), clause::All))
        s.Fail(s.Peek().start, fmt::format("{} ALL is not supported yet",
                                           code == op::Public ? "PUBLIC" : "PRIVATE"));
    s.Begin();
    NameList(s, false);
    s.ExpectEnd();
    s.Out().Op(code);
    s.End();
}

void CompilePublic(Statement& s) {
    Declaration(s, op::Public);
}

void CompilePrivate(Statement& s) {
    Declaration(s, op::Private);
}

void CompileRelease(Statement& s) {
    s.Begin();
    if (s.AcceptClause(clause::All)) {
        int mode = Skeleton(s);
        s.Out().Op(op::SetMod1, uint16_t(mode ? mode : 1));
        s.Out().Op(op::ReleaseAll);
    } else {
        NameList(s, false, true);
        s.Out().Op(op::ReleaseList);
    }
    s.ExpectEnd();
    s.End();
}

void CompileDeclare(Statement& s) {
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

void Step(Statement& s, uint16_t code) {
    s.Begin();
    NameList(s, true);
    s.ExpectEnd();
    s.Out().Op(code);
    s.End();
}

void CompileInc(Statement& s) {
    Step(s, op::Inc);
}

void CompileDec(Statement& s) {
    Step(s, op::Dec);
}

void CompileSave(Statement& s) {
    s.ExpectClause(clause::To, "TO");
    s.Begin();
    FileName(s, op::FileMem);
    int mode = 0;
    if (s.AcceptClause(clause::All)) {
        mode = Skeleton(s);
        if (!mode) s.Missing("LIKE or EXCEPT");
    }
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, uint16_t(mode));
    s.Out().Op(op::SaveTo);
    s.End();
}

void CompileRestore(Statement& s) {
    s.ExpectClause(clause::From, "FROM");
    s.Begin();
    FileName(s, op::FileMem);
    bool additive = s.AcceptClause(clause::Additive);
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, additive ? 1 : 0);
    s.Out().Op(op::RestoreFrom);
    s.End();
}

// DISPLAY / LIST MEMORY [TO PRINT]; the other listings come with the tables.
void CompileListing(Statement& s) {
    if (!s.AcceptClause(clause::Memory))
        s.Fail(s.commandAt,
               fmt::format("{} of records is not supported yet",
                           s.source.text.substr(s.commandAt, 4) == "LIST" ? "LIST" : "DISPLAY"));
    s.Begin();
    bool print = s.AcceptClause(clause::To);
    if (print) s.ExpectClause(clause::Print, "PRINT");
    s.ExpectEnd();
    s.Out().Op(op::SetMod1, print ? 16 : 0);
    s.Out().Op(op::DisplayMemory);
    s.End();
}

struct RoutineEntry {
    uint16_t command;
    CompileRoutine routine;
};

constexpr RoutineEntry kRoutines[] = {
    {cmd::Public, CompilePublic},   {cmd::Private, CompilePrivate}, {cmd::Release, CompileRelease},
    {cmd::Declare, CompileDeclare}, {cmd::Inc, CompileInc},         {cmd::Dec, CompileDec},
    {cmd::Save, CompileSave},       {cmd::Restore, CompileRestore}, {cmd::Display, CompileListing},
    {cmd::List, CompileListing},
};

}  // namespace

CompileRoutine FindMemoryCompileRoutine(uint16_t command) {
    for (const RoutineEntry& e : kRoutines)
        if (e.command == command) return e.routine;
    return nullptr;
}

}  // namespace vel
