// The layout of ERR.DAT, the file of run-time error texts.
//
// Record n (1..182) starts at byte 36 + 62 * n:
//   Offset Width Field
//   0      60    message text, blank-padded
//   60     1     not read
//   61     1     severity: above '0', or the byte 1, makes the error fatal
#pragma once

namespace vel {

inline constexpr int kErrDatFirst = 36;
inline constexpr int kErrDatRecord = 62;
inline constexpr int kMaxErrorNumber = 182;

}  // namespace vel
