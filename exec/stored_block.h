// Code blocks kept beyond the statement that pushed them.
//
// A block pushed by op 10 points into the code area of the loaded overlay
// file (or into a macro's compiled text) and names its variables, texts and
// numbers by symbol index and pool offset: it is valid while that statement
// runs and that program stays loaded. What keeps a block longer (an
// Expression variable; a filter, relation, index key or LOCATE condition)
// holds a StoredBlock instead: its own copy in the self-contained form the
// run-time compiler produces, names, texts and numbers inline, so that it
// still runs after DO of another overlay file. Names are looked up when the
// block runs, as in any run-time block. Copies of a StoredBlock share its
// words: a copy held while the block runs keeps them alive when the code it
// runs stores a new block over the one it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

struct Runtime;
struct Value;

class StoredBlock {
  public:
    StoredBlock() = default;
    // Copies the block at `block` (its op 10) from the running program:
    // error 44 for a malformed block or one that jumps (its targets lie in
    // the code area).
    StoredBlock(Runtime& rt, const uint16_t* block);
    // Keeps a block the run-time compiler made (CompileOrRaise).
    explicit StoredBlock(std::vector<uint16_t> compiled);

    bool Empty() const { return !words_; }
    // The copy, op 10 first, as EvaluateBlock takes it; stable while this
    // object or a copy of it lives.
    const uint16_t* Block() const { return words_ ? words_->data() : nullptr; }
    // EvaluateBlock on the copy.
    Value Evaluate(Runtime& rt) const;

  private:
    std::shared_ptr<const std::vector<uint16_t>> words_;
};

}  // namespace vel
