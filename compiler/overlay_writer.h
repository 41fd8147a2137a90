// The parts of an overlay file that velc builds, and the file image itself.
//
// velc lays the file out as
//   header (32 bytes) | code area | symbol records | procedure records |
//   constant pool | external routine records
// so the code starts right after the header, and Q (the end of the pool)
// is the offset of the external routine records. The loader reads one byte
// past the pool; that byte is the first external record or lies past the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Constants addressed by 16-bit offsets; equal constants are stored once.
class ConstantPool {
  public:
    static constexpr size_t kMaxSize = 0xFFFF;

    uint16_t Text(std::string_view text);  // NUL-terminated (names too)
    uint16_t Number(double value);         // 8-byte IEEE double
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    bool Overflow() const { return bytes_.size() > kMaxSize; }

  private:
    uint16_t Append(const void* data, size_t size);
    std::vector<uint8_t> bytes_;
    std::map<std::string, uint16_t, std::less<>> texts_;
    std::map<uint64_t, uint16_t> numbers_;
};

struct SymbolRecord {
    uint16_t name;      // pool offset
    uint8_t flags = 0;  // carried along by the loader
    int16_t area = -1;  // bound work area, -1 = found at run time
    uint16_t attribute = 0;
    uint16_t alias = 0xFFFF;  // pool offset of ALIAS->NAME, or 0xFFFF
};

// One record per distinct name, bound area and alias.
class SymbolTable {
  public:
    uint16_t Intern(std::string_view name, int16_t area, std::string_view qualified,
                    ConstantPool& pool);
    const std::vector<SymbolRecord>& Records() const { return records_; }
    bool Overflow() const { return records_.size() > 0xFFFF; }

  private:
    std::vector<SymbolRecord> records_;
    std::map<std::string, uint16_t, std::less<>> index_;
};

struct ProcedureRecord {
    uint16_t name;  // pool offset
    uint16_t entry;
    uint16_t kind;
};

// An external routine record: the routine's and the library's names (pool
// offsets), the calling kind and the result kind.
struct ExternalRecord {
    uint16_t name;
    uint16_t library;
    uint16_t callingKind;
    uint16_t resultKind;
};

// The file image of a finished overlay.
std::vector<uint8_t> BuildOverlay(const std::vector<uint16_t>& code, const ConstantPool& pool,
                                  const SymbolTable& symbols,
                                  const std::vector<ProcedureRecord>& procedures,
                                  const std::vector<ExternalRecord>& externals = {});

}  // namespace vel
