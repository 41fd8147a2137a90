// The runtime's RCDATA resources by name: byte images built into velrun, as
// they would sit in a resource section. Dialogs and other resources arrive
// with their subsystems.
//
// "CONFIGDAT", the keyword table of config.dat: 16-byte records in order,
// ended by a record whose first byte is 0.
//   Offset Width Field
//   0      10    keyword, upper case, blank-padded (NUL in the last byte when it has 9 letters)
//   10     2     kind: 5 unsigned with range, 6 flag, 7 32-bit number, 8 signed with range,
//                9 text (little-endian, as every 16-bit field here)
//   12     2     minimum (kinds 5 and 8)
//   14     2     maximum (kinds 5 and 8); maximum length (kind 9)
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vel {

inline constexpr int kConfigRecordSize = 16;
inline constexpr int kConfigKeywordWidth = 10;

// The resource's bytes; empty when the runtime has no resource of that name.
std::span<const uint8_t> RcData(std::string_view name);

}  // namespace vel
