// The field editor of GET: one entry's edit buffer under its template, key
// by key. Numeric fields with a "." are entered calculator-style while the
// cursor stands on the point (decimal entry).
#include <algorithm>
#include <cctype>
#include <vector>

#include "screens/get_read.h"

namespace vel::screens {
namespace {

// Turns key codes into changes of one entry's edit buffer and decides when the field is left. The
// constructor merges the buffer with the template and places the cursor, Key handles one key at a
// time and answers Edited, Beep or Done, and Finish lays out a number once editing is over. They
// work on e_.buffer in place, with p_ as the cursor, o_ as the first character that shows and w_
// as the length the buffer is padded to.
constexpr int kInteger = 5, kLogical = 6, kNumeric = 8;

namespace k {
constexpr int CtrlE = 5, CtrlY = 25, CtrlDelete = 549, Left = 531, Backspace = 8, Delete = 538,
              CtrlQ = 17, Escape = 27, CtrlLeft = 542, CtrlRight = 544, F6 = 555, Right = 533,
              Insert = 537, Enter = 13;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

FieldEditor::FieldEditor(GetEntry& entry, bool& insert, bool confirm,
                         const PictureSettings& settings)
    : e_(entry), insert_(insert), confirm_(confirm), settings_(settings) {
    // A scrolling field is edited over its full length although only e_.width cells show; the
    // length then grows to whatever the template or the merged text needs.
    w_ = (e_.flags & getflag::Scrolling) ? e_.fieldWidth : e_.width;
    if (e_.hasTemplate) {
        e_.buffer = MergeTemplate(e_.buffer, e_.tmpl, int(e_.tmpl.size()), true, e_.type,
                                  e_.zeroBlank, settings_);
        w_ = std::max(w_, int(e_.tmpl.size()));
    }
    w_ = std::max(w_, int(e_.buffer.size()));
    e_.buffer.resize(size_t(w_), ' ');
    p_ = e_.hasTemplate ? StepDataPosition(e_.tmpl, -1, 1, Last()) : 0;
    // In "  0.00" the point is at index 3, so the cursor starts there and digits enter from the
    // right. insert_ is a reference, so switching it off reaches the caller, which passes it on to
    // the screen.
    size_t point = e_.buffer.find('.');
    if (e_.type == kNumeric && !(e_.flags & getflag::LiteralsNotStored) &&
        point != std::string::npos) {
        point_ = int(point);
        p_ = point_;
        insert_ = false;
        decimalEntry_ = true;
    }
}

bool FieldEditor::IsNumber() const {
    return (e_.type == kNumeric || e_.type == kInteger) && !(e_.flags & getflag::LiteralsNotStored);
}

bool FieldEditor::DataAt(int p) const {
    if (p < 0 || p > Last()) return false;
    return !e_.hasTemplate || IsEditPosition(e_.tmpl[size_t(p)]);
}

int FieldEditor::Step(int from, int direction) const {
    if (e_.hasTemplate) return StepDataPosition(e_.tmpl, from, direction, Last());
    return std::max(from + direction, 0);
}

// With w_ 30 and 10 cells showing, a cursor moving to 10 makes the offset 1; at the far end the
// offset stops at 20, so no cells past the buffer show.
void FieldEditor::Follow() {
    if (!(e_.flags & getflag::Scrolling) || e_.width <= 0) return;
    if (p_ < o_) o_ = p_;
    if (p_ >= o_ + e_.width) o_ = p_ - e_.width + 1;
    o_ = std::clamp(o_, 0, std::max(w_ - e_.width, 0));
}

// The field blanked and merged again: a number shows as blanks and '.00'.
void FieldEditor::BlankAndMerge() {
    std::string blanks(size_t(w_), ' ');
    // The zero-blank argument is point_ < 0 here, not the entry's own setting: a number with a
    // point keeps its decimals as zeros, one without a point becomes all blank.
    if (e_.hasTemplate)
        e_.buffer = MergeTemplate(blanks, e_.tmpl, int(e_.tmpl.size()), true, e_.type, point_ < 0,
                                  settings_);
    else
        e_.buffer = blanks;
    e_.buffer.resize(size_t(w_), ' ');
}

void FieldEditor::DeleteAt() {
    changed_ = true;
    std::string& b = e_.buffer;
    if (decimalEntry_ && p_ == point_) {
        // The last integer digit goes; the others move right.
        std::vector<int> digits;
        // "123.45" becomes " 12.45". Only data positions shift, so a comma in the template stays
        // where it is.
        for (int i = 0; i < point_; ++i)
            if (DataAt(i)) digits.push_back(i);
        for (size_t k = digits.size(); k-- > 1;) b[size_t(digits[k])] = b[size_t(digits[k - 1])];
        if (!digits.empty()) b[size_t(digits[0])] = ' ';
        return;
    }
    if (p_ > Last()) return;
    if (decimalEntry_) {
        b[size_t(p_)] = ' ';
        return;
    }
    // Later data characters close the gap around the literals: deleting at index 1 of "123-456"
    // under a template with a literal dash gives "134-56 ".
    std::vector<int> after;
    for (int i = p_; i <= Last(); ++i)
        if (DataAt(i)) after.push_back(i);
    for (size_t k = 0; k + 1 < after.size(); ++k) b[size_t(after[k])] = b[size_t(after[k + 1])];
    if (!after.empty()) b[size_t(after.back())] = ' ';
}

void FieldEditor::DecimalDigit(char c) {
    std::string& b = e_.buffer;
    std::vector<int> digits;
    for (int i = 0; i < point_; ++i)
        if (DataAt(i)) digits.push_back(i);
    if (digits.empty()) {
        p_ = point_ + 1;
        return;
    }
    // "  1.00" and the key 2 give " 12.00". Once no blank is left before the point, the cursor
    // moves on to the decimals.
    for (size_t k = 0; k + 1 < digits.size(); ++k) b[size_t(digits[k])] = b[size_t(digits[k + 1])];
    b[size_t(digits.back())] = c;
    changed_ = true;
    bool room =
        std::any_of(digits.begin(), digits.end(), [&](int i) { return b[size_t(i)] == ' '; });
    if (!room) p_ = point_ + 1;
}

FieldEditor::Outcome FieldEditor::Key(int code) {
    switch (code) {
        case k::CtrlE:
        case k::CtrlY:
        case k::CtrlDelete:
            changed_ = true;
            if (decimalEntry_) {
                BlankAndMerge();
                p_ = point_;
                firstKey_ = true;
                return Outcome::Edited;
            }
            for (int i = p_; i <= Last(); ++i)
                if (DataAt(i)) e_.buffer[size_t(i)] = ' ';
            return Outcome::Edited;
        case k::Left:
        case k::Backspace: {
            firstKey_ = false;
            Outcome out = Outcome::Edited;
            // On the point the cursor stays, so that Backspace takes the last integer digit there;
            // elsewhere it first steps left and then deletes at the new position.
            if (!(decimalEntry_ && p_ == point_)) {
                bool scrolling = e_.flags & getflag::Scrolling;
                if (scrolling && p_ == o_ && o_ == 0)
                    out = Outcome::Beep;
                else
                    p_ = std::min(Step(std::min(p_, w_), -1), Last());
                Follow();
            }
            if (code == k::Backspace) DeleteAt();
            return out;
        }
        case k::Delete:
            firstKey_ = false;
            DeleteAt();
            return Outcome::Edited;
        case k::CtrlQ:
        case k::Escape:
        case k::CtrlLeft:
        case k::CtrlRight:
        case k::F6: endKey_ = code; return Outcome::Done;
        case k::Right: {
            int next = Step(p_, 1);
            if (next > Last()) return Outcome::Beep;
            p_ = next;
            Follow();
            return Outcome::Edited;
        }
        case k::Insert:
            if (decimalEntry_) return Outcome::Beep;
            insert_ = !insert_;
            return Outcome::Edited;
        default: break;
    }
    // Keys such as Up or Tab are not editing keys: they end the field and are handed to the caller
    // as the end key.
    if (code < 32 || code > 255) {
        endKey_ = code;
        return Outcome::Done;
    }
    char c = char(code);
    // The first character typed replaces the old number, unless Left, Backspace or Delete came
    // before. The blanking does not set changed_, which lets EditField put the old text back if
    // nothing is accepted afterwards.
    if (firstKey_ && IsNumber()) BlankAndMerge();
    firstKey_ = false;
    const bool atPoint = decimalEntry_ && p_ == point_;
    if (e_.type == kNumeric && IsNumber()) {
        if ((c == '+' || c == '-') && e_.buffer.find_first_of("+-") != std::string::npos)
            return Outcome::Beep;
        // A typed point writes nothing; it moves the cursor from the point to the first decimal.
        if (c == '.') {
            if (point_ < 0 || p_ != point_) return Outcome::Beep;
            p_ = point_ + 1;
            return Outcome::Edited;
        }
    }
    if (atPoint) {
        if (!IsDigit(c) && c != '+' && c != '-') return Outcome::Beep;
        DecimalDigit(c);
        return Outcome::Edited;
    }
    if (p_ > Last()) return Outcome::Beep;
    if (e_.hasTemplate) {
        if (!AcceptsAtPosition(e_.tmpl, p_, c)) return Outcome::Beep;
    } else if (e_.type == kLogical) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
        if (std::string_view("TFYN").find(c) == std::string_view::npos) return Outcome::Beep;
    }
    std::string& b = e_.buffer;
    if (insert_) {
        std::vector<int> after;
        for (int i = p_; i <= Last(); ++i)
            if (DataAt(i)) after.push_back(i);
        for (size_t k = after.size(); k-- > 1;) b[size_t(after[k])] = b[size_t(after[k - 1])];
    }
    b[size_t(p_)] = c;
    changed_ = true;
    p_ = Step(p_, 1);
    // The value w_ marks a filled field; without confirm this ends the field as if Enter had been
    // pressed.
    if (p_ > Last()) p_ = w_;
    Follow();
    if (pastEnd() && !confirm_) {
        endKey_ = k::Enter;
        return Outcome::Done;
    }
    return Outcome::Edited;
}

void FieldEditor::Finish() {
    if (!IsNumber()) return;
    // The literals of the template (commas) are no part of the number.
    std::string text = e_.hasTemplate ? StripLiterals(e_.buffer, e_.tmpl) : e_.buffer;
    // Text that is no number stays as typed, so that the caller can refuse it and let the user go
    // on editing.
    if (!IsNumberText(text)) return;
    std::string number = ReformatNumber(text, e_.hasTemplate ? e_.tmpl : e_.buffer,
                                        e_.flags & getflag::LeftJustify, settings_);
    e_.buffer = e_.hasTemplate && !(e_.flags & getflag::LeftJustify)
                    ? MergeTemplate(number, e_.tmpl, int(e_.tmpl.size()), true, e_.type,
                                    e_.zeroBlank, settings_)
                    : number;
    e_.buffer.resize(size_t(w_), ' ');
}

}  // namespace vel::screens
