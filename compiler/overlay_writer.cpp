/*
 * Gathers the constants and symbols that code words refer to by number, then lays out the finished
 * overlay image in memory. The pool and the symbol table hand out a 16-bit offset or index on
 * first use and return the same one for a repeated entry. Interning a symbol also puts its names
 * into the pool, so BuildOverlay must run after the last entry is made: it takes the section
 * offsets from the final sizes.
 */
#include "compiler/overlay_writer.h"

#include <cstring>

#include "lang/overlay_format.h"

namespace vel {

namespace ov = overlay;

// Entries are only added at the end, so offsets handed out earlier stay valid as the pool grows.
uint16_t ConstantPool::Append(const void* data, size_t size) {
    size_t at = bytes_.size();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return uint16_t(at);  // Overflow() reports offsets that no longer fit
}

// Each distinct text is stored once with a closing zero byte: "AB" takes three bytes, and a second
// request for it adds none.
uint16_t ConstantPool::Text(std::string_view text) {
    if (auto it = texts_.find(text); it != texts_.end()) return it->second;
    uint16_t at = Append(text.data(), text.size());
    bytes_.push_back(0);
    texts_.emplace(std::string(text), at);
    return at;
}

uint16_t ConstantPool::Number(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // Looked up by bit pattern, not by value: 0.0 and -0.0 compare equal as doubles but get
    // separate entries.
    if (auto it = numbers_.find(bits); it != numbers_.end()) return it->second;
    uint8_t b[8];
    // Shifting writes the lowest byte first whatever the byte order of the machine running the
    // compiler.
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
    uint16_t at = Append(b, 8);
    numbers_.emplace(bits, at);
    return at;
}

uint16_t SymbolTable::Intern(std::string_view name, int16_t area, std::string_view qualified,
                             ConstantPool& pool) {
    // The zero bytes keep the fields apart: without them name "A" with area 11 and name "A1" with
    // area 1 would both give "A11".
    std::string key =
        std::string(name) + '\0' + std::to_string(area) + '\0' + std::string(qualified);
    if (auto it = index_.find(key); it != index_.end()) return it->second;
    SymbolRecord r{pool.Text(name)};
    r.area = area;
    if (!qualified.empty()) r.alias = pool.Text(qualified);
    uint16_t index = uint16_t(records_.size());
    records_.push_back(r);
    index_.emplace(std::move(key), index);
    return index;
}

// Sections follow one another without gaps: header, code, symbols, procedures, pool, externals.
// Code of 10 words takes 20 bytes, so the symbols start 20 bytes after the header.
std::vector<uint8_t> BuildOverlay(const std::vector<uint16_t>& code, const ConstantPool& pool,
                                  const SymbolTable& symbols,
                                  const std::vector<ProcedureRecord>& procedures,
                                  const std::vector<ExternalRecord>& externals) {
    const auto& syms = symbols.Records();
    const uint32_t codeOffset = ov::kHeaderSize;
    const uint32_t codeBytes = uint32_t(code.size() * 2);
    const uint32_t symOffset = codeOffset + codeBytes;
    const uint32_t procOffset = symOffset + uint32_t(syms.size()) * ov::kSymbolRecordSize;
    const uint32_t poolOffset = procOffset + uint32_t(procedures.size()) * ov::kProcedureRecordSize;
    const uint32_t poolEnd = poolOffset + uint32_t(pool.Bytes().size());

    // Zero-filled at full size, so bytes not set below, such as byte 3 of a symbol record, are 0,
    // and `h` stays valid throughout.
    std::vector<uint8_t> f(poolEnd + externals.size() * ov::kExternalRecordSize, 0);
    uint8_t* h = f.data();
    ov::Put16(h + ov::kOffMagic, ov::kMagic);
    ov::Put16(h + ov::kOffSymbolCount, uint16_t(syms.size()));
    ov::Put32(h + ov::kOffSymbols, symOffset);
    ov::Put32(h + ov::kOffPool, poolOffset);
    ov::Put32(h + ov::kOffPoolEnd, poolEnd);
    ov::Put32(h + ov::kOffCodeSize, codeBytes);
    ov::Put16(h + ov::kOffCode, uint16_t(codeOffset));
    ov::Put32(h + ov::kOffProcedures, procOffset);
    ov::Put16(h + ov::kOffProcedureCount, uint16_t(procedures.size()));
    ov::Put16(h + ov::kOffExternalCount, uint16_t(externals.size()));

    for (size_t i = 0; i < code.size(); ++i) ov::Put16(h + codeOffset + 2 * i, code[i]);
    for (size_t i = 0; i < syms.size(); ++i) {
        uint8_t* r = h + symOffset + i * ov::kSymbolRecordSize;
        ov::Put16(r, syms[i].name);
        r[2] = syms[i].flags;
        // The signed area keeps its bit pattern: -1 is stored as 0xFFFF.
        ov::Put16(r + 4, uint16_t(syms[i].area));
        ov::Put16(r + 6, syms[i].attribute);
        ov::Put16(r + 8, syms[i].alias);
    }
    for (size_t i = 0; i < procedures.size(); ++i) {
        uint8_t* r = h + procOffset + i * ov::kProcedureRecordSize;
        ov::Put16(r, procedures[i].name);
        ov::Put16(r + 2, procedures[i].entry);
        ov::Put16(r + 4, procedures[i].kind);
    }
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!pool.Bytes().empty())
        std::memcpy(h + poolOffset, pool.Bytes().data(), pool.Bytes().size());
    for (size_t i = 0; i < externals.size(); ++i) {
        // The externals have no offset field set in the header above; they start where the pool
        // ends.
        uint8_t* r = h + poolEnd + i * ov::kExternalRecordSize;
        ov::Put16(r, externals[i].name);
        ov::Put16(r + 2, externals[i].library);
        ov::Put16(r + 4, externals[i].callingKind);
        ov::Put16(r + 6, externals[i].resultKind);
    }
    return f;
}

}  // namespace vel
