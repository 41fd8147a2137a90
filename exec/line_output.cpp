/*
 * Prints an expression list in two passes. PrintItems first evaluates each item, turns its value
 * into text and writes that text, or just its first piece, on the opening line. Items with text
 * left over wait in a list of Wrapping objects, which the second pass empties piece by piece on
 * further lines. All output goes through one Writer, whose column count decides the padding, so
 * text written around it would misalign what follows.
 */
#include "exec/line_output.h"

#include <algorithm>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/numfmt.h"
#include "lang/set_switches.h"

namespace vel {
namespace {

// A wrapped text and how far it has been shown.
class Wrapping {
  public:
    // The width must be at least 1: Next computes width_ - 1 without a sign, so 0 would wrap
    // around. Both users check this first.
    Wrapping(std::string text, int width) : text_(std::move(text)), width_(size_t(width)) {}

    // Trailing blanks do not count as left, so they never cause an empty further line.
    bool Left() const { return text_.find_first_not_of(' ', at_) != std::string::npos; }

    // The view points into text_, so it must be copied before this object is moved or destroyed.
    std::string_view Next() {
        std::string_view rest(text_);
        rest.remove_prefix(std::min(at_, text_.size()));
        size_t lead = std::min(rest.find_first_not_of(' '), rest.size());
        rest.remove_prefix(lead);
        at_ += lead;
        if (rest.size() <= width_) {
            at_ = text_.size();
            return rest;
        }
        // The width ends exactly at a word's end, so the full width is shown. The character at the
        // break opens the next piece unless it is a blank.
        if (!IsWordCharacter(static_cast<unsigned char>(rest[width_]))) {
            at_ += width_;
            return rest.substr(0, width_);
        }
        // A break before position 0 would show nothing and never get on.
        for (size_t k = width_ - 1; k >= 1; --k) {
            // With width 7, "ab cd-efgh" would break inside "efgh"; the search back stops at "-",
            // giving "ab cd" and then "-efgh".
            if (!IsWordCharacter(static_cast<unsigned char>(rest[k]))) {
                at_ += k;
                return rest.substr(0, k);
            }
        }
        // With width 5, "abcdefgh ij" shows "abcde", skips "fgh" and goes on with "ij".
        size_t end = width_;
        while (end < rest.size() && IsWordCharacter(static_cast<unsigned char>(rest[end]))) ++end;
        at_ += end;
        return rest.substr(0, width_);
    }

    int column = 0;

  private:
    std::string text_;
    size_t width_;
    size_t at_ = 0;
};

// The output position as the routine has moved it. Text is gathered and
// handed on in one piece before the next value is evaluated (whatever the
// evaluation prints comes after it, as it would have) and at each line end.
class Writer {
  public:
    Writer(Runtime& rt, int column) : rt_(rt), column_(column) {}
    void Write(std::string_view text) {
        pending_ += text;
        column_ += int(text.size());
    }
    // Only moves forward; when the output is already past the column, nothing is written.
    void PadTo(int column) {
        if (column > column_) Write(std::string(size_t(column - column_), ' '));
    }
    void NewLine() {
        pending_ += "\r\n";
        Flush();
        column_ = 0;
    }
    void Flush() {
        if (pending_.empty()) return;
        rt_.host->OutputText(pending_);
        pending_.clear();
    }
    int Column() const { return column_; }

  private:
    Runtime& rt_;
    int column_;
    std::string pending_;
};

Value ValueOf(Runtime& rt, const OutputItem& item) {
    if (item.block) return EvaluateBlock(rt, item.block, true);
    if (!item.field) RaiseError(rt, 44);
    // A number shows in the width of its own field.
    rt.reg.widthTracker = 0;
    rt.reg.decimalsTracker = -1;
    PushDescriptorValue(rt, item.field, nullptr);
    return rt.stack.Pop();
}

// CR LF becomes one blank, while a lone LF joins its neighbours: "a\nb" gives "ab". Null counts as
// empty text.
std::string MemoLine(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n') continue;
        out += *p == '\r' ? ' ' : *p;
    }
    return out;
}

}  // namespace

std::string ColumnNumber(Runtime& rt, double x, int width, int decimals) {
    std::string out(size_t(width) + 2, ' ');
    FormatNumberJustified(x, out.data(), width, decimals, rt.decimals);
    out.resize(size_t(width));
    return out;
}

bool IsWordCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<std::string> WrapPieces(std::string_view text, int width) {
    std::vector<std::string> pieces;
    if (width < 1) return {std::string(text)};
    Wrapping w{std::string(text), width};
    // The first piece is taken unconditionally, so an empty text still yields one empty piece.
    do {
        pieces.emplace_back(w.Next());
    } while (w.Left());
    return pieces;
}

int PrintItems(Runtime& rt, std::span<const OutputItem> items, int column) {
    Writer out(rt, column);
    std::vector<Wrapping> wrapped;
    int previousEnd = column - 1;  // where the previous item's columns end
    int pictureRows = 0;           // the greatest height of a picture drawn, in rows
    for (size_t k = 0; k < items.size(); ++k) {
        const OutputItem& item = items[k];
        int start = item.column == kAfterPrevious ? previousEnd + 1 : item.column;
        if (start >= 0) out.PadTo(start);
        // An item pushed right by earlier output keeps its real start, so its further pieces line
        // up under the first one.
        start = std::max(start, out.Column());
        out.Flush();
        Value v = ValueOf(rt, item);
        if (item.number && (v.type == kNumeric || v.type == kInteger))
            *item.number = v.type == kNumeric ? v.num : double(v.i);
        int width = item.width;
        std::string text;
        bool wraps = false;
        switch (v.type) {
            case kMemo:
                if (width < 1) width = rt.sets.Get(setopt::MemoWidth);
                text = MemoLine(v.text);
                wraps = width >= 1;
                break;
            case kPicture:
                // Drawn at the output position; the line grows to its height.
                pictureRows = std::max(pictureRows, rt.console->ShowPicture(v.object));
                break;
            case kInteger:
                if (item.numberDecimals >= 0 && width >= 1) {
                    text = ColumnNumber(rt, v.i, width, item.numberDecimals);
                    break;
                }
                text = std::to_string(v.i);
                break;
            case kNumeric:
                if (item.numberDecimals >= 0 && width >= 1) {
                    text = ColumnNumber(rt, v.num, width, item.numberDecimals);
                    break;
                }
                PushValue(rt, v);
                text = PopAsText(rt);
                break;
            case kLogical: text = v.i ? ".T." : ".F."; break;
            default: PushValue(rt, v); text = PopAsText(rt);
        }
        // Measured before trimming, so a 10-wide field holding "abc" still takes 10 columns and
        // the next kAfterPrevious item starts at the same place in every record.
        int extent = int(text.size());
        if (width >= 1) {
            if (v.type == kCharacter) text.erase(text.find_last_not_of(' ') + 1);
            wraps = wraps || int(text.size()) > width;
            extent = wraps ? width : std::min(extent, width);
        }
        if (wraps && wrapped.size() < size_t(kMaxWrappedItems)) {
            Wrapping w{std::move(text), width};
            w.column = start;
            out.Write(w.Next());
            // Only items with text left take one of the places; moving w is fine here because
            // Write has already copied the piece.
            if (w.Left()) wrapped.push_back(std::move(w));
        } else {
            out.Write(text);
        }
        previousEnd = start + extent;
        if (k + 1 < items.size()) out.Write(" ");
    }
    int lines = 1;
    for (;;) {
        auto left = [](const Wrapping& w) { return w.Left(); };
        if (std::none_of(wrapped.begin(), wrapped.end(), left)) break;
        out.NewLine();
        ++lines;
        for (Wrapping& w : wrapped) {
            if (!w.Left()) continue;
            out.PadTo(w.column);
            out.Write(w.Next());
        }
    }
    // A picture 5 rows high beside 2 lines of text adds 3 line ends, and 5 is returned.
    for (; lines < pictureRows; ++lines) out.NewLine();
    out.Flush();
    return lines;
}

}  // namespace vel
