/*
 * Turns statements into 16-bit code words and resolves the names they use. CodeBuffer frames a
 * statement: Begin reserves its count and writes the line, the operations follow, and End closes
 * it and fills in the count, while Truncate discards one that failed; Finish comes last.
 * PoolEmitter writes operations that carry pool or symbol indexes instead of values, and asks the
 * optional ProgramNames about calls. Argument counts are judged from the table of defined names
 * alone.
 */
#include "compiler/codegen.h"

#include <fmt/format.h>

#include "lang/overlay_format.h"

#include "lang/opcodes.h"

namespace vel {

void CodeBuffer::Begin(int line) {
    start_ = words_.size();
    open_ = true;
    words_.push_back(0);  // the count, set by End
    words_.push_back(op::Line);
    words_.push_back(uint16_t(line > 0xFFFF ? 0xFFFF : line));
}

void CodeBuffer::End() {
    words_.push_back(kEndStatement);
    // The count covers itself and the end mark: a statement with only its LINE holds count, LINE,
    // number and mark, so 4.
    words_[start_] = uint16_t(words_.size() - start_);
    open_ = false;
}

void CodeBuffer::Truncate(size_t position) {
    if (position < words_.size()) words_.resize(position);
    open_ = false;
}

size_t CodeBuffer::Placeholder() {
    words_.push_back(op::PushInt);
    words_.push_back(0);
    // An index stays valid when the vector reallocates, which a pointer to the word would not.
    return words_.size() - 1;
}

void CodeBuffer::Patch(size_t operandIndex, uint16_t target) {
    // A statement that failed may have been dropped after its jump was recorded.
    if (operandIndex < words_.size()) words_[operandIndex] = target;
}

void CodeBuffer::Finish() {
    words_.push_back(2);
    words_.push_back(kEndProgram);
}

void PoolEmitter::Number(double value) {
    Op(op::PushNumConst, pool_.Number(value));
}

void PoolEmitter::Text(std::string_view text) {
    Op(op::PushCharConst, pool_.Text(text));
}

uint16_t PoolEmitter::Symbol(const VarName& name) {
    if (name.alias.empty()) return symbols_.Intern(name.name, -1, {}, pool_);
    // A negative result means the alias stands for no fixed work area, so the symbol is interned
    // with its qualified text instead.
    int16_t area = AliasArea(name.alias);
    if (area >= 0) return symbols_.Intern(name.name, area, {}, pool_);
    return symbols_.Intern(name.name, -1, name.Qualified(), pool_);
}

void PoolEmitter::Variable(const VarName& name) {
    Op(op::PushVar, Symbol(name));
}

void PoolEmitter::Reference(const VarName& name) {
    Op(op::PushRef, Symbol(name));
}

std::optional<uint16_t> DefinedKind(const DefinedNames& names, std::string_view name) {
    auto it = names.find(name);
    if (it == names.end() || !it->second.kinds) return std::nullopt;
    return (it->second.kinds & (1u << overlay::kKindFunction)) ? overlay::kKindFunction
                                                               : overlay::kKindProcedure;
}

int ParameterCount(const DefinedNames& names, std::string_view name, uint16_t kind) {
    auto it = names.find(name);
    // Kinds above 1 have no slot in the two-element parameters array.
    return it == names.end() || kind > 1 ? -1 : it->second.parameters[kind];
}

ArgumentCheck CheckArgumentCount(const DefinedNames& names, std::string_view name, uint16_t kind,
                                 int given) {
    int want = ParameterCount(names, name, kind);
    if (want < 0 || want == given) return {};
    std::string message =
        fmt::format("{} takes {} parameter{}, {} given", name, want, want == 1 ? "" : "s", given);
    // This test has to come before the last return: with 0 wanted and 3 given the call only warns,
    // while 2 wanted and 3 given is an error.
    if (want == 0) return {message + "; the arguments are dropped", false};
    if (given < want) return {message + "; the missing ones are .F.", false};
    return {message, true};
}

std::string UnknownFunction(std::string_view name) {
    return fmt::format("unknown function {}", name);
}

std::optional<uint16_t> PoolEmitter::UserFunction(std::string_view name, size_t where) const {
    // Without a program an empty result is the answer for any name; with one, a name it does not
    // define ends in the exception.
    if (!program_) return std::nullopt;
    if (std::optional<uint16_t> kind = program_->UserFunctionKind(name)) return kind;
    throw CompileError{133, where, UnknownFunction(name)};
}

std::optional<Emitter::External> PoolEmitter::ExternalRoutine(std::string_view name) const {
    return program_ ? program_->ExternalRoutine(name) : std::nullopt;
}

bool PoolEmitter::DeclaredArray(std::string_view name) const {
    return program_ && program_->IsArray(name);
}

void PoolEmitter::UserFunctionArguments(std::string_view name, int count, size_t where) const {
    if (!program_) return;
    const DefinedNames& defined = program_->Defined();
    std::optional<uint16_t> kind = DefinedKind(defined, name);
    if (!kind) return;
    ArgumentCheck check = CheckArgumentCount(defined, name, *kind, count);
    if (check.error) throw CompileError{109, where, check.message};
    if (!check.message.empty()) program_->WarnInStatement(where, check.message);
}

}  // namespace vel
