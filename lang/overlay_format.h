// The overlay file (.VLO): what the loader reads and velc writes.
//
// All integers little-endian. Every area is found through an offset from the
// start of the 32-byte header.
//
//   Offset Width  Field
//   0      16     magic: 0xFC18 or 0xF830 (both read alike)
//   2      16     not read (velc writes 0)
//   4      16     number of symbol records
//   6      32     offset of the symbol records
//   10     32     offset P of the constant pool
//   14     32     offset Q: end of the pool and offset of the external routine records
//   18     32     size of the code area in bytes
//   22     16     offset of the code area (signed: the code starts in the first 32767 bytes)
//   24     32     offset of the procedure records
//   28     16     number of procedure records
//   30     16     number of external routine records
//
// The pool is (low word of Q) - (low word of P) + 1 bytes long; everything in
// it is addressed by a 16-bit offset from P.
//
// Symbol record (10 bytes):  name (pool offset) | flags (8) | unused (8) |
//                            area (16, signed, -1 = resolve at run time) |
//                            attribute (16) | alias-qualified name (pool offset or 0xFFFF)
// Procedure record (6 bytes): name (pool offset) | entry (word position, 0 = none) | kind
// External routine record (8 bytes): name | DLL name (pool offsets) | calling kind |
//                            argument description
#pragma once

#include <cstdint>

namespace vel::overlay {

inline constexpr uint16_t kMagic = 0xFC18;
inline constexpr uint16_t kMagicAlt = 0xF830;

inline constexpr int kHeaderSize = 32;
inline constexpr int kSymbolRecordSize = 10;
inline constexpr int kProcedureRecordSize = 6;
inline constexpr int kExternalRecordSize = 8;

// Byte offsets of the header fields.
inline constexpr int kOffMagic = 0, kOffSymbolCount = 4, kOffSymbols = 6, kOffPool = 10,
                     kOffPoolEnd = 14, kOffCodeSize = 18, kOffCode = 22, kOffProcedures = 24,
                     kOffProcedureCount = 28, kOffExternalCount = 30;

// Procedure kinds: a name may occur once per kind.
inline constexpr uint16_t kKindProcedure = 0;
inline constexpr uint16_t kKindFunction = 1;

inline constexpr uint16_t kNoAlias = 0xFFFF;

// Little-endian readers and writers for the byte images above.
inline uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) | (uint32_t(Get16(p + 2)) << 16);
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
}

}  // namespace vel::overlay
