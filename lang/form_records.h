// The label definition record that velc places into the code area for
// LABEL FORM, and that the runtime reads: 16-bit words, found at a word
// position of the code area (after the end-of-program statement, where no
// statement runs).
//
//   word 0       the record's length in words
//   word 1       label height: lines per label (1..16)
//   word 2       label width in characters
//   word 3       left margin in characters
//   word 4       empty lines between labels (vertically)
//   word 5       blanks between labels (horizontally)
//   word 6       labels across
//   words 7-22   per label line: the byte offset of its compiled expression
//                (a block, op 10) in the pool; kNoLabelLine for an empty line
//   word 23      byte offset of the pool from the record's start
//   words 24-    the pool
#pragma once

#include <cstdint>

namespace vel::label {

inline constexpr int kLength = 0, kHeight = 1, kWidth = 2, kMargin = 3, kLinesBetween = 4,
                     kSpacesBetween = 5, kAcross = 6, kLines = 7, kPool = 23, kHeaderWords = 24;
inline constexpr int kMaxLines = 16;
inline constexpr uint16_t kNoLine = 0xFFFF;
static_assert(kLines + kMaxLines == kPool);

}  // namespace vel::label
