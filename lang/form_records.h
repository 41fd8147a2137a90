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

// The report definition record of REPORT FORM: 16-bit words from the word
// position of the code area; texts are byte offsets of NUL-ended texts in the
// pool, expressions byte offsets of blocks (op 10) in it, kNone when absent.
//
//   word 0       the record's length in words
//   words 1-4    page heading lines 1 to 4 (texts)
//   word 5, 6    group and subgroup expressions
//   word 7, 9    group and subgroup heading texts
//   word 11      a new page when the group changes (non-zero)
//   words 12-16  page width, lines per page, left margin, right margin, columns
//   word 17, 18  double spacing, summary only: "Y" (0x59) for yes
//   word 20, 21  page eject before and after printing (non-zero)
//   word 22      plain: no page number and date, headings on the first page only
//   word 23, 24  byte offsets of the column table and of the pool from the record's start
//
// A column entry is 10 words: width, decimals (of a numeric column), -, total
// (non-zero), -, contents (expression), heading lines 1 to 4 (texts).
namespace vel::report {

inline constexpr int kLength = 0, kHeadings = 1, kGroup = 5, kSubgroup = 6, kGroupHeading = 7,
                     kSubgroupHeading = 9, kNewPage = 11, kPageWidth = 12, kLinesPerPage = 13,
                     kLeftMargin = 14, kRightMargin = 15, kColumns = 16, kDoubleSpace = 17,
                     kSummary = 18, kEjectBefore = 20, kEjectAfter = 21, kPlain = 22,
                     kColumnTable = 23, kPool = 24, kHeaderWords = 25;
inline constexpr int kColumnWords = 10, kColWidth = 0, kColDecimals = 1, kColTotal = 3,
                     kColContents = 5, kColHeadings = 6;
inline constexpr int kMaxHeadingLines = 4, kMaxColumns = 24, kMaxTotals = 10;
inline constexpr uint16_t kNone = 0xFFFF, kYes = 0x59;

}  // namespace vel::report
