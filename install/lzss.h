// Compressed distribution files.
//
//   Offset  Size  Content
//   0       8     signature "KVTLZSS1" (ASCII, no terminator)
//   8       13    name to install under: 8.3 name, NUL-terminated, NUL-padded
//   21      ...   LZSS stream
//
// The stream is a sequence of groups: one flag byte, then up to eight tokens,
// the flag bits taken from the least significant upwards. Bit 1: a literal
// byte. Bit 0: a match of two bytes b1 b2, window position b1 | (b2 >> 4) << 8
// and length (b2 & 0x0F) + 3. The window is a 4096-byte ring, all blanks at
// the start, written from position 4078 on; every output byte also goes into
// the ring, and a match copies byte by byte, so it may overlap its own output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vel::lzss {

inline constexpr std::string_view kSignature = "KVTLZSS1";
inline constexpr size_t kSignatureSize = 8;
inline constexpr size_t kNameFieldSize = 13;
inline constexpr size_t kHeaderSize = kSignatureSize + kNameFieldSize;
static_assert(kHeaderSize == 21);
static_assert(kSignature.size() == kSignatureSize);

inline constexpr size_t kWindowSize = 4096;
inline constexpr size_t kMinMatch = 3;
inline constexpr size_t kMaxMatch = 18;
inline constexpr size_t kStartPosition = kWindowSize - kMaxMatch;
static_assert(kStartPosition == 4078);
inline constexpr uint8_t kFill = ' ';

// Decodes until the input ends (also in the middle of a group or a match) or
// the sink refuses a byte. read() returns the next byte or -1 at the end;
// write(byte) returns false to stop. Returns false only when the sink stopped.
template <typename Read, typename Write>
bool Decode(Read&& read, Write&& write) {
    std::array<uint8_t, kWindowSize> ring;
    ring.fill(kFill);
    size_t r = kStartPosition;
    unsigned flags = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0xFF00) == 0) {
            int c = read();
            if (c < 0) return true;
            flags = 0xFF00u | unsigned(c);
        }
        if (flags & 1) {
            int c = read();
            if (c < 0) return true;
            ring[r] = uint8_t(c);
            r = (r + 1) & (kWindowSize - 1);
            if (!write(uint8_t(c))) return false;
        } else {
            int b1 = read();
            if (b1 < 0) return true;
            int b2 = read();
            if (b2 < 0) return true;
            size_t pos = size_t(b1) | (size_t(b2 >> 4) << 8);
            size_t count = size_t(b2 & 0x0F) + kMinMatch;
            for (size_t k = 0; k < count; ++k) {
                uint8_t c = ring[pos & (kWindowSize - 1)];
                ring[r] = c;
                r = (r + 1) & (kWindowSize - 1);
                if (!write(c)) return false;
                ++pos;
            }
        }
    }
}

}  // namespace vel::lzss
