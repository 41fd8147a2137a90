// Macro texts compiled once: a loop that runs the same &text again reuses
// what the run-time compiler made of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// A small direct-mapped table keyed by the text and the program record the
// text was compiled for (its user functions decide what a call compiles to).
// Blocks are shared: a nested macro may evict the entry of the one running.
class MacroCache {
  public:
    using Block = std::shared_ptr<const std::vector<uint16_t>>;
    Block Find(std::string_view text, uint32_t program) const;
    void Put(std::string_view text, uint32_t program, Block block);

  private:
    static constexpr size_t kEntries = 64;
    static size_t Slot(std::string_view text, uint32_t program);
    struct Entry {
        uint32_t program = 0;
        std::string text;
        Block block;
    };
    Entry entries_[kEntries];
};

}  // namespace vel
