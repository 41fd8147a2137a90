// velc: compiles xBase sources into one overlay file.
//
// The first file's top-level code is the main program; every further file
// named on the command line has its top-level code follow it in the same
// code area. A file found by following the program (compiler/follow.h) holds
// procedures only: its top-level code is the procedure named after it. Each file starts with a
// name statement (LINE 0, the file's name, PROCNAME) so that run-time error
// messages name the file the failing line belongs to. Control structures
// must close in the file that opens them.
//
// A statement that fails to compile is reported and its code dropped; the
// structure stack keeps what it opened so that one error does not cascade
// into "ENDIF without IF" and the like. Any error means no overlay.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/diagnostics.h"
#include "compiler/externals.h"
#include "compiler/overlay_writer.h"
#include "compiler/source.h"
#include "lang/expr_parser.h"

namespace vel {

enum class StructureKind : uint8_t { If, While, Case, For, Scan };

// An open control structure and the jumps that wait for its positions.
struct Structure {
    StructureKind kind;
    SourcePos opened;
    std::vector<size_t> exits;           // jump operands to patch with the end position
    std::vector<size_t> loops;           // LOOP jump operands waiting for the loop target
    std::optional<size_t> pendingFalse;  // the last condition's jump operand
    uint16_t top = 0;                    // the loop's test statement (SCAN: the SCAN)
    uint16_t body = 0;                   // SCAN: the first statement of the body
    bool sawElse = false;                // ELSE, or OTHERWISE
    bool sawCase = false;                // a CASE or OTHERWISE in a DO CASE
    VarName var;                         // FOR: the loop variable
    std::vector<uint16_t> step;          // FOR: the step's code; empty for 1
    ExprType stepType = ExprType::Numeric;
};

class Compiler : public ProgramNames {
  public:
    explicit Compiler(Diagnostics& diags) : diags_(diags) {}

    // Learns every file's PROCEDURE and FUNCTION names first, so that calls
    // may come before the definitions, then compiles the files in order.
    void CompileFiles(const std::vector<SourceFile>& files);
    // One file; its own definitions are learnt first.
    void CompileFile(const SourceFile& file);
    void Declare(const SourceFile& file);
    // The overlay image: valid only when no diagnostics were reported.
    std::vector<uint8_t> Finish();

    CodeBuffer& Code() { return code_; }
    ConstantPool& Pool() { return pool_; }
    SymbolTable& Symbols() { return symbols_; }
    std::vector<Structure>& Structures() { return structures_; }
    // Diagnostics: a message quotes the source in 1252 or UTF-8 (TokenText);
    // it is reported in UTF-8.
    void Report(SourcePos pos, std::string message);
    void Warn(SourcePos pos, std::string message);
    // Whether the string literals of the file being compiled hold CP437 bytes.
    bool OemTexts() const { return file_ && IsDosCodePage(file_->codePage); }

    // --- Procedures and arrays (what `name(...)` is)
    const DefinedNames& Defined() const override { return defined_; }
    // The kind a call of `name` in an expression uses, when it names a
    // procedure or function of the program; nullopt makes the call an
    // unknown function.
    std::optional<uint16_t> UserFunctionKind(std::string_view name) override;
    bool IsArray(std::string_view name) const override;
    std::optional<Emitter::External> ExternalRoutine(std::string_view name) const override;
    // The program's declaration of an external routine of that name (upper case), or null.
    const ExternalDeclaration* DeclaredExternal(std::string_view name) const;
    void WarnInStatement(size_t where, std::string message) override;
    // Ends the body being compiled and opens the procedure `name`.
    void BeginProcedure(const std::string& name, uint16_t kind, SourcePos pos, int line);
    bool InFunction() const { return body_ == Body::Function; }
    // Whether the other files of the program are compiled in (velc follows
    // DO and SET PROCEDURE to them), or DO may run another overlay file.
    void SetFollowing(bool on) { following_ = on; }
    bool Following() const { return following_; }
    // A structure still open at the end of a procedure or file: an error, or
    // when lenient a warning, and it is closed there (old programs rely on it).
    void SetLenient(bool on) { lenient_ = on; }

    // --- Forms (LABEL FORM)
    const SourceFile* CurrentFile() const { return file_; }
    // A form record for the end of the code area, whose word position the
    // INT at `operandIndex` receives.
    void AddFormRecord(size_t operandIndex, std::vector<uint16_t> words);
    // The block (op 10) of an expression of a form file; its diagnostics
    // name the form file and its line. nullopt when it does not compile.
    std::optional<std::vector<uint16_t>> FormExpression(const std::string& formPath,
                                                        const std::vector<std::string>& formLines,
                                                        int line, const std::string& text);

  private:
    enum class Body : uint8_t { TopLevel, Procedure, Function };

    void NameStatement(const std::string& name);
    void CompileStatement(const SourceStatement& s);
    void EndBody();
    void CloseStructures();
    void CloseFile();
    void PatchTopLevelJump();

    Diagnostics& diags_;
    const SourceFile* file_ = nullptr;
    CodeBuffer code_;
    ConstantPool pool_;
    SymbolTable symbols_;
    std::vector<Structure> structures_;
    DefinedNames defined_;
    std::set<std::string, std::less<>> arrays_;   // every DECLAREd name, cut
    std::vector<ExternalDeclaration> externals_;  // in declaration order: record i
    std::vector<ProcedureRecord> procedures_;
    Body body_ = Body::TopLevel;
    const SourceStatement* statement_ = nullptr;  // the one being compiled
    bool following_ = false;
    bool mainProcedure_ = false;  // the main program is also a procedure (DO MAIN)
    bool lenient_ = false;
    int lastLine_ = 0;
    // One record for all the statements that name the same form.
    struct FormRecord {
        std::vector<size_t> operands;
        std::vector<uint16_t> words;
    };
    std::vector<FormRecord> forms_;
    // The jump from the end of a file's top-level code over its procedures,
    // to the next file's top-level code (or the end of the program).
    std::optional<size_t> topLevelJump_;
};

const char* StructureOpener(StructureKind kind);
const char* StructureCloser(StructureKind kind);

// Thrown by Statement::Fail once the diagnostic is reported: ends the statement.
struct StatementFailed {};

// One source statement being compiled: its tokens, its expression parser and
// the helpers that the command routines share.
class Statement {
  public:
    Statement(Compiler& compiler, const SourceStatement& source);

    Compiler& compiler;
    const SourceStatement& source;

    // --- Tokens
    Lexer& Lex() { return lex_; }
    const Token& Peek() { return lex_.Peek(); }
    bool Accept(TokenClass cls, int value);
    void Expect(TokenClass cls, int value, std::string_view what);
    [[noreturn]] void Missing(std::string_view what);
    // A clause word (any word token whose text is the clause or abbreviates it).
    bool IsClause(const Token& t, uint16_t clause) const;
    bool AcceptClause(uint16_t clause);
    void ExpectClause(uint16_t clause, std::string_view word);
    bool AtEnd() { return Peek().IsEnd(); }
    void ExpectEnd();

    // --- Expressions
    ExprResult Expression(ExprType expected = ExprType::Unknown);
    // An expression compiled aside, to be placed later (or more than once).
    ExprResult Fragment(std::vector<uint16_t>& into, ExprType expected = ExprType::Unknown);
    VarName Reference();
    VarName Name();
    ExprResult TextOperand();
    PoolEmitter& Out() { return out_; }
    ExprParser& Parser() { return parser_; }

    // --- Code
    void Begin() { compiler.Code().Begin(source.Line()); }
    void End() { compiler.Code().End(); }
    uint16_t Here() const { return compiler.Code().Here(); }
    size_t Placeholder() { return compiler.Code().Placeholder(); }
    void Append(const std::vector<uint16_t>& words);
    // Whole jump statements: to a known target, or to one patched later.
    void JumpTo(uint16_t target);
    size_t JumpForward();

    // --- Errors
    [[noreturn]] void Fail(size_t offset, std::string message);
    [[noreturn]] void Fail(const CompileError& e);
    SourcePos PositionOf(size_t offset) const { return source.PositionOf(offset); }

    // Runs a parser call; its CompileError becomes this statement's diagnostic.
    template <typename F>
    auto Guard(F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (const CompileError& e) {
            Fail(e);
        }
    }

    size_t commandAt = 0;  // where the command word starts

  private:
    std::string TokenText(size_t offset) const;

    Lexer lex_;
    PoolEmitter out_;
    ExprParser parser_;
};

// Assignment: `name = expression`.
void CompileAssignment(Statement& s);
// A statement that begins with "&": `&name = expression` assigns to the
// variable the text names; `&name` alone runs the text as an expression.
void CompileMacroStatement(Statement& s);
// A user function called as a statement: `name(args)`, its value discarded.
void CompileCallStatement(Statement& s);
// Closes the open structures as END would, with statements of `line`.
void CloseOpenStructures(Compiler& compiler, int line);
// RESUME: continue after the statement that failed.
void CompileResume(Statement& s);

// Significant characters of variable names in velc (descriptors hold 10).
inline constexpr size_t kVelcNameLimit = 10;

}  // namespace vel
