// The code area as velc builds it, and the emitter that keeps constants in
// the pool and names in the symbol table.
//
// Every source statement becomes one or more code statements
//   [count] [LINE n] op-codes... [0xFFFE]
// and positions are word offsets from the start of the code area. Forward
// jumps are emitted as INT 0 and patched once their target is known.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compiler/overlay_writer.h"
#include "lang/expr_parser.h"

namespace vel {

// The procedures and functions the sources define, learnt before compiling:
// the kinds a name is defined with (bits 1 << kind) and, per kind, the
// number of its parameters (the inline list or its first PARAMETERS).
struct DefinedProcedure {
    unsigned kinds = 0;
    int parameters[2] = {-1, -1};
};
using DefinedNames = std::map<std::string, DefinedProcedure, std::less<>>;

// What the program being compiled knows of its names: the one place that
// decides whether `name(...)` is an array element, a call of one of the
// program's procedures, or a call of an unknown function.
class ProgramNames {
  public:
    virtual ~ProgramNames() = default;
    // Whether a DECLARE anywhere in the program (any file, before or after
    // the use) names this array; `name` cut to the significant length.
    virtual bool IsArray(std::string_view name) const = 0;
    // The kind a call of `name` uses when it is a procedure or function of
    // the program (a FUNCTION before a PROCEDURE of the name).
    virtual std::optional<uint16_t> UserFunctionKind(std::string_view name) = 0;
    virtual const DefinedNames& Defined() const = 0;
    // A warning at byte `where` of the statement being compiled.
    virtual void WarnInStatement(size_t where, std::string message) = 0;
    // An external routine an EXTERNAL of the program (any file) declares.
    virtual std::optional<Emitter::External> ExternalRoutine(std::string_view) const {
        return std::nullopt;
    }
};

// The diagnostic of a call of a name that is no function at all.
std::string UnknownFunction(std::string_view name);

class CodeBuffer {
  public:
    static constexpr size_t kMaxWords = 0xFFFF;  // positions are 16-bit words

    std::vector<uint16_t>& Words() { return words_; }
    const std::vector<uint16_t>& Words() const { return words_; }
    // The position the next statement will start at.
    uint16_t Here() const { return uint16_t(words_.size()); }
    bool Overflow() const { return words_.size() > kMaxWords; }

    // Opens a statement with its LINE; ends it with 0xFFFE and its count.
    void Begin(int line);
    void End();
    bool Open() const { return open_; }
    // Drops everything from `position` on (a statement that failed to compile).
    void Truncate(size_t position);

    // An INT placeholder for a jump target; returns the index of its operand.
    size_t Placeholder();
    void Patch(size_t operandIndex, uint16_t target);

    // The end-of-program statement.
    void Finish();

  private:
    std::vector<uint16_t> words_;
    size_t start_ = 0;
    bool open_ = false;
};

// velc's emitter: Character and Numeric constants in the pool (CHARCONST,
// NUMCONST), variables as symbol indexes (PUSHVAR, PUSHREF). An alias
// prefix that is a letter or a number 1..25 binds the symbol to that work
// area (A..Z are 0..25, n is n - 1); any other alias is kept as ALIAS->NAME
// for run-time resolution.
class PoolEmitter : public Emitter {
  public:
    PoolEmitter(std::vector<uint16_t>& out, ConstantPool& pool, SymbolTable& symbols,
                ProgramNames* program = nullptr)
        : Emitter(out), pool_(pool), symbols_(symbols), program_(program) {}
    void Number(double value) override;
    void Text(std::string_view text) override;
    void Variable(const VarName& name) override;
    void Reference(const VarName& name) override;
    uint16_t Symbol(const VarName& name);
    // A name of the program's procedures: FUNCTION kind before PROCEDURE;
    // any other name is an unknown function.
    std::optional<uint16_t> UserFunction(std::string_view name, size_t where) const override;
    bool DeclaredArray(std::string_view name) const override;
    std::optional<External> ExternalRoutine(std::string_view name) const override;
    // A call may not pass more arguments than the callee has parameters.
    void UserFunctionArguments(std::string_view name, int count, size_t where) const override;

  private:
    ConstantPool& pool_;
    SymbolTable& symbols_;
    ProgramNames* program_;
};

// The kind a call of `name` uses among the defined procedure names: a
// FUNCTION before a PROCEDURE of the same name.
std::optional<uint16_t> DefinedKind(const DefinedNames& names, std::string_view name);
// The parameter count of a defined procedure, or -1 when not known.
int ParameterCount(const DefinedNames& names, std::string_view name, uint16_t kind);
// A call whose argument count differs from the callee's parameters: more
// arguments are an error; fewer (the missing parameters are .F.), or any to
// a procedure without PARAMETERS (they are dropped), a warning.
struct ArgumentCheck {
    std::string message;  // empty when the count fits or is not known
    bool error = false;
};
ArgumentCheck CheckArgumentCount(const DefinedNames& names, std::string_view name, uint16_t kind,
                                 int given);

}  // namespace vel
