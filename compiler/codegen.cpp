#include "compiler/codegen.h"

#include "exec/opcodes.h"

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

}  // namespace vel
