// The program record: one loaded overlay file, owned by the loader and
// rebuilt at every load.
//
// Invariants: the pool buffer holds poolSize bytes plus a terminating NUL, so
// every pool text is NUL-terminated; the code area holds codeWords words
// (an odd byte count is padded with a zero byte) followed by two zero words,
// so the two words of any statement start inside the area can be read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

struct Descriptor;
struct StatementCache;

struct SymbolEntry {
    const char* name = nullptr;   // into the pool
    const char* alias = nullptr;  // alias-qualified name, or null
    uint8_t flags = 0;            // bit 7: area resolved at run time
    Descriptor* desc = nullptr;   // the binding: valid only while generation is current
    uint32_t generation = 0;      // the name scope's generation when desc was bound
    uint32_t serial = 0;          // desc->serial when bound
    int16_t area = -1;
    uint16_t attribute = 0;
};

struct ProcedureEntry {
    const char* name;
    uint16_t entry;  // word position of the first statement, 0 = none
    uint16_t kind;
};

struct ExternalRoutine {
    const char* name;
    const char* dll;
    uint16_t callingKind;
    uint16_t arguments;
};

// A name a call looked up, as it was written, and the entry it found: calls
// by a constant name find the same entry every time.
struct ProcedureLookup {
    static constexpr size_t kLongest = 15;
    char name[kLongest];
    uint8_t size = 0;  // 0: empty
    uint16_t kind = 0;
    uint16_t entry = 0;
};

struct Program {
    std::string fileName;
    std::vector<char> pool;  // poolSize + 1 bytes
    uint32_t poolSize = 0;
    std::vector<uint16_t> code;  // codeWords + 2 (padding)
    uint32_t codeSize = 0;       // bytes, from the header
    uint32_t codeWords = 0;
    std::vector<SymbolEntry> symbols;  // symbolCount + 1 (zeroed spare)
    int symbolCount = 0;
    int variableMark = 0;
    std::vector<ProcedureEntry> procedures;
    std::array<ProcedureLookup, 32> procedureLookups{};  // by a hash of the name
    uint32_t serial = 0;                                 // which load of the run made this record
    // Statements translated for the hot loop, built as they are first run.
    std::unique_ptr<StatementCache> cache;

    Program();
    ~Program();

    const uint16_t* CodeBase() const { return code.data(); }
    const uint16_t* CodeEnd() const { return code.data() + codeWords; }
    bool InCode(const uint16_t* p) const { return p >= CodeBase() && p < CodeEnd(); }
    // A pool text at offset, or null when the offset lies outside the pool.
    const char* PoolText(uint16_t offset) const {
        return offset < poolSize ? pool.data() + offset : nullptr;
    }
};

}  // namespace vel
