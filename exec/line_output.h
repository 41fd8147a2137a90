// The line output of an expression list: one logical line from a list of
// items, each a value (a code block, or a field read directly) with a width
// and a start column, both optional. LIST and DISPLAY of records, op 69 and
// the detail lines of reports print through it, to every output destination
// that is switched on (Host::OutputText).
//
// - An item with a start column begins there when the output has not passed
//   it; one blank follows every item but the last.
// - Integer shows its digits, Logical ".T." / ".F.", Date the SET DATE form,
//   Numeric the free form of the width tracker (17 wide when unset),
//   Character as it is; with a width, trailing blanks are removed first.
// - A text longer than the item's width, and every Memo (its width, else SET
//   MEMOWIDTH; CR shows as a blank, LF is dropped), wraps: the first piece
//   on the line, the others on further lines at the item's column, at most
//   kMaxWrappedItems items per line (a further one is written whole).
// - A piece breaks before the last non-word character of its width when
//   the text goes on inside a word (word characters: A-Z, a-z, 0-9, "_");
//   a word longer than the width shows its first width characters and the
//   rest of the word is dropped. Blanks that would begin a piece are not
//   shown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct Runtime;
struct Descriptor;

inline constexpr int kNoWidth = -1;
// The item starts wherever the output stands.
inline constexpr int kNoColumn = -1;
// The item starts one blank after the columns the previous item took: its
// text before trailing blanks were removed, at most its width, or the whole
// width of a wrapped or Memo item. Aligns LIST's columns record by record.
inline constexpr int kAfterPrevious = -2;
inline constexpr int kMaxWrappedItems = 50;

struct OutputItem {
    const uint16_t* block = nullptr;  // evaluated for the value, or else
    Descriptor* field = nullptr;      // the field whose value is shown
    int width = kNoWidth;
    int column = kNoColumn;
    // A report's numeric column: numbers right-aligned in these decimals
    // and the item's width (stars when they do not fit).
    int numberDecimals = kNoWidth;
    // Receives the value when it is a Numeric or Integer one (a report's
    // totals add what the detail line showed).
    double* number = nullptr;
};

// Prints the items with the output at `column` of its line; returns the
// number of lines used (1 and one per further line of wrapped pieces).
// Whatever the blocks raise passes through.
int PrintItems(Runtime& rt, std::span<const OutputItem> items, int column);

bool IsWordCharacter(unsigned char c);

// A number right-aligned in width with that many decimals (stars when it
// does not fit): a report's column and its totals.
std::string ColumnNumber(Runtime& rt, double x, int width, int decimals);

// Splits a text into the pieces the wrapping method shows at `width`.
std::vector<std::string> WrapPieces(std::string_view text, int width);

}  // namespace vel
