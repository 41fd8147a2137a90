/*
 * Turns a value text or a number into its displayed form under a picture, and gives an editor its
 * character filter, cursor steps and final clean-up. FormatWithPicture is the entry for display:
 * it reads the function letter, settles on a template, and hands over to one of two layout
 * engines. FormatNumberInTemplate lays digits from the right and adds the sign marks, while
 * MergeTemplate lays characters from the left. A number under a plain template passes through
 * both, first the one and then the other. Both take digits from NumberText and turn a number that
 * does not fit into stars.
 */
#include "screens/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "lang/numfmt.h"

namespace vel::screens {
namespace {

constexpr int kInteger = 5, kLogical = 6, kNumeric = 8;
// The point belongs to this set because the formatted number contains it, so it counts towards the
// width; a comma does not.
constexpr std::string_view kDigitPositions = "9#.X$*";
// The same six characters as kDigitPositions. Whatever is not listed is copied as a literal and
// uses up no character of the number.
constexpr std::string_view kLaidFromRight = "#9X$*.";

bool IsNumberType(int type) {
    return type == kInteger || type == kNumeric;
}

// A NUL is never a member, so a template byte of 0 counts as a literal.
bool In(std::string_view set, char c) {
    return c && set.find(c) != std::string_view::npos;
}

// The cast is needed because toupper is undefined for negative values, which a plain char above
// 127 can have.
char Upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number in w characters with d decimals; false (and w stars) when it does
// not fit. A negative zero shows as zero.
bool NumberText(double x, int w, int d, std::string& out) {
    // Negative zero compares equal to 0, so this assignment drops its sign.
    if (x == 0) x = 0;
    std::string buffer(size_t(std::max(w, 0)) + 48, '\0');
    int fits = FormatNumber(x, w, d, buffer.data(), true, d);
    out.assign(buffer.c_str());
    // A text longer than w is refused whatever FormatNumber reported, because callers index the
    // result by template position.
    if (int(out.size()) > w) fits = 0;
    if (!fits) out.assign(size_t(std::max(w, 0)), '*');
    return fits != 0;
}

// The template with "*" in every digit position: a number that did not fit.
std::string Stars(std::string_view tmpl) {
    // Commas and other literals stay, but the point turns into a star too: "999,999.99" gives
    // "***,******".
    std::string out(tmpl);
    for (char& c : out)
        if (In(kDigitPositions, c)) c = '*';
    return out;
}

// The text after the picture function letter and its blanks.
std::string_view AfterFunction(std::string_view picture) {
    std::string_view rest = picture.substr(std::min<size_t>(2, picture.size()));
    size_t start = rest.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : rest.substr(start);
}

// Step 3b of the merge: the number the value text holds, formatted again
// into the digit positions of a numeric template. False when it does not fit.
bool RenumberValue(std::string_view value, std::string_view tmpl, bool zeroBlank, char sign,
                   std::string& out) {
    // Literals take no part in the width. "999,999.99" has one, so the number is formatted in 9
    // characters with 2 decimals, and 1234.5 becomes "  1234.50"; MergeTemplate puts the comma
    // back.
    int literals = int(
        std::count_if(tmpl.begin(), tmpl.end(), [](char c) { return !In(kDigitPositions, c); }));
    int decimals = TemplateDecimals(tmpl);
    int width = int(tmpl.size()) - literals;
    std::string kept;
    for (char c : value)
        if (IsDigit(c) || c == '+' || c == '-' || c == '.') kept.push_back(c);
    // A value of blanks and points only is taken as zero without being parsed.
    double x = value.find_first_not_of(" .") == std::string_view::npos ? 0 : TextToNumber(kept);
    if (!NumberText(x, width, decimals, out)) return false;
    if (x == 0 && zeroBlank) {
        // A zero under Z is blanks only, decimals included.
        out.assign(out.size(), ' ');
        return true;
    }
    if (x == 0 && decimals > 0) {
        // A zero loses the digit before its point: "  0.00" becomes "   .00".
        size_t point = out.find('.');
        if (point != std::string::npos && point > 0 && out[point - 1] == '0') out[point - 1] = ' ';
    }
    // The sign written once: the formatting has already put a minus in.
    if (sign && out.find('-') == std::string::npos) {
        // The sign takes the blank just before the first character, so "+5" under "999" gives "
        // +5". With no blank in front it is left out, since the width must not grow.
        size_t first = out.find_first_not_of(' ');
        if (first != std::string::npos && first > 0) out[first - 1] = sign;
    }
    return true;
}

// Logical values show as their letter under "L" and "Y" positions.
std::string_view LogicalLetter(std::string_view value) {
    // Finds the letter inside a longer text, so ".T." gives "T"; a text with none of these letters
    // comes back whole.
    size_t at = value.find_first_of("TFtfYNyn");
    return at == std::string_view::npos ? value : value.substr(at, 1);
}

// A sign that a comma turned fill has parted from the digits moves up to them.
void SignNextToDigits(std::string& text, char fill) {
    // For example -123 under "999,999" first comes out as "  - 123", the blank before the 1 being
    // the former comma, and ends as "   -123". The length stays the same. Anything but fill
    // between sign and digit leaves the text alone.
    size_t sign = text.find_first_of("+-");
    if (sign == std::string::npos) return;
    size_t digit = text.find_first_of("0123456789", sign);
    if (digit == std::string::npos || digit == sign + 1) return;
    for (size_t i = sign + 1; i < digit; ++i)
        if (text[i] != fill) return;
    text[digit - 1] = text[sign];
    text[sign] = fill;
}

}  // namespace

char FillCharacter(std::string_view tmpl) {
    if (tmpl.empty()) return 0;
    char first = tmpl[0];
    if (first == '$' || first == '*') return first;
    if (first == '#' || first == '9') return ' ';
    return 0;
}

bool IsNumericTemplate(std::string_view tmpl) {
    if (tmpl.empty()) return false;
    if (std::count(tmpl.begin(), tmpl.end(), '.') > 1) return false;
    return std::all_of(tmpl.begin(), tmpl.end(), [](char c) { return In("$#*9X.,", c); });
}

int TemplateDecimals(std::string_view tmpl) {
    size_t point = tmpl.find('.');
    return point == std::string_view::npos ? 0 : int(tmpl.size() - point - 1);
}

std::string DefaultNumberTemplate(int width, int decimals) {
    std::string out(size_t(std::max(width, 0)), '9');
    // Width 10 with 2 decimals puts the point at index 7: "9999999.99". More decimals than the
    // width make the index negative, and the template stays all nines.
    int point = width - decimals - 1;
    if (decimals != 0 && decimals != width && point >= 0 && point < width) out[size_t(point)] = '.';
    return out;
}

std::string DateTemplate(bool american, bool century) {
    std::string out = american ? "99/99/99" : "99-99-99";
    if (century) out += "99";
    return out;
}

// Walks the template with t and the laid text with v, stopping when the template, the budget or
// the text runs out. The result is cut after the last position filled, so "ab" under "XXXX" gives
// "ab" without padding.
std::string MergeTemplate(std::string_view value, std::string_view tmpl, int budget,
                          bool literalsStored, int type, bool zeroBlank,
                          const PictureSettings& settings) {
    (void)settings;
    std::string out(tmpl.size(), ' ');
    const char fill = FillCharacter(tmpl);
    const bool number = IsNumberType(type);
    const bool numeric = IsNumericTemplate(tmpl);
    std::string laid(value);
    bool literalsTake = literalsStored;
    if (number) {
        size_t first = value.find_first_not_of(' ');
        char sign = first != std::string_view::npos && (value[first] == '+' || value[first] == '-')
                        ? value[first]
                        : 0;
        if (numeric) {
            if (!RenumberValue(value, tmpl, zeroBlank, sign, laid)) return Stars(tmpl);
            // The renumbered text has one character per digit position and none for the commas. If
            // a comma took a character here, a digit would be lost.
            if (tmpl.find(',') != std::string_view::npos) literalsTake = false;
        } else if (laid.size() > tmpl.size()) {
            // A numeric value under a template with other literals is not renumbered but lined up
            // with the template's right end: surplus characters go from the left, and a short text
            // gets blanks there.
            laid.erase(0, laid.size() - tmpl.size());
        } else {
            laid.insert(0, tmpl.size() - laid.size(), ' ');
        }
    } else if (type == kLogical) {
        size_t first = tmpl.find_first_of(kMergePositions);
        // Without this the first position would take the first character of ".T.", the point,
        // instead of the letter.
        if (first != std::string_view::npos && In("LY", tmpl[first])) laid = LogicalLetter(value);
    }
    size_t v = 0, end = 0;
    int taken = 0;
    bool digitSeen = false;
    for (size_t t = 0; t < tmpl.size() && taken < budget && v < laid.size(); ++t) {
        char c = tmpl[t], ch = laid[v];
        if (In(kMergePositions, c)) {
            if (c == '!' || c == 'L' || c == 'Y') ch = Upper(ch);
            out[t] = ch;
            digitSeen |= ch != ' ' && ch != '+' && ch != '-';
            ++v, ++taken;
        } else if (fill && c == fill) {
            // A template opening with "$" or "*" shows that character for leading blanks: 5 under
            // "**9.99" is "  5.00" and shows as "**5.00".
            if (ch == ' ') {
                out[t] = fill;
            } else {
                out[t] = ch;
                digitSeen = true;
            }
            ++v, ++taken;
        } else {
            // A comma before the first digit would stand alone, so it shows as the fill. Without a
            // fill character, as in a template opening with "X", it stays a comma.
            out[t] = c == ',' && !digitSeen && fill ? fill : c;
            // With stored literals the value character under the literal is skipped: "5551234"
            // under "999-9999" gives "555-234". With "@R" nothing is skipped and it gives
            // "555-1234".
            if (literalsTake) ++v, ++taken;
        }
        end = t + 1;
    }
    out.resize(end);
    if (number && fill) SignNextToDigits(out, fill);
    return out;
}

std::string FormatNumberInTemplate(double x, std::string_view tmpl, SignMode mode,
                                   const PictureSettings& settings, bool* fits) {
    (void)settings;
    const int width = int(tmpl.size());
    bool negative = false;
    // These modes mark a negative number by text around or after it, so the digits are laid
    // without a minus.
    if ((mode == SignMode::Debit || mode == SignMode::Brackets || mode == SignMode::Angles) &&
        x < 0) {
        negative = true;
        x = -x;
    }
    std::string number;
    // The number is formatted as wide as the whole template, commas included. Whether it still
    // fits once the literals have taken their columns shows only after the loop.
    bool fitted = NumberText(x, width, TemplateDecimals(tmpl), number);
    std::string out(tmpl.size(), ' ');
    const char fill = FillCharacter(tmpl) ? FillCharacter(tmpl) : ' ';
    int n = int(number.size()) - 1;
    bool digit = false;
    int t = width - 1;
    for (; t >= 0 && n >= 0; --t) {
        char c = tmpl[size_t(t)];
        if (!In(kLaidFromRight, c)) {
            out[size_t(t)] = c;
            continue;
        }
        char ch = number[size_t(n)];
        // Ends at the first character of the number, or at the blank or sign before its digits.
        // Positions further left, literals included, stay blank, so 1234.5 under "999,999.99"
        // gives "  1,234.50".
        if (n == 0 || (digit && (ch == ' ' || ch == '+' || ch == '-'))) {
            out[size_t(t)] = ch;
            --n;
            break;
        }
        digit |= IsDigit(ch) || ch == '*';
        out[size_t(t)] = ch;
        --n;
    }
    // Digits or a sign left over had no position: the number does not fit.
    for (; n >= 0; --n)
        if (number[size_t(n)] != ' ') fitted = false;
    if (!fitted) {
        out = Stars(tmpl);
    } else {
        // A comma with no digit to its left is the fill.
        for (char& c : out) {
            // A comma can be laid just before the loop meets the sign: -123 under "999,999" gives
            // "  -,123" here. The comma becomes a blank, and then the sign moves up to the digits.
            if (IsDigit(c)) break;
            if (c == ',') c = fill;
        }
        SignNextToDigits(out, fill);
    }
    if (fits) *fits = fitted;
    switch (mode) {
        case SignMode::Debit:
            if (negative) out += " DB";
            break;
        case SignMode::Credit:
            // Zero counts as a credit. A negative number gets no mark and keeps its minus, because
            // x was not negated in this mode.
            if (!(x < 0)) out += " CR";
            break;
        case SignMode::Brackets:
            if (negative) out = "(" + out + ")";
            break;
        case SignMode::Angles:
            if (negative) out = "<" + out + ">";
            break;
        case SignMode::LeftJustify: {
            // The leading blanks move to the end, so the length does not change.
            size_t first = out.find_first_not_of(' ');
            out = first == std::string::npos ? std::string(out.size(), ' ')
                                             : out.substr(first) + std::string(first, ' ');
            break;
        }
        case SignMode::None: break;
    }
    return out;
}

std::string FormatWithPicture(std::string_view value, std::string_view picture, int type,
                              const PictureSettings& settings) {
    const bool number = IsNumberType(type);
    if (picture.empty()) return std::string(value);
    if (picture[0] != '@') {
        std::string text(value);
        if (number) {
            bool fits = true;
            text = FormatNumberInTemplate(TextToNumber(value), picture, SignMode::None, settings,
                                          &fits);
            // Stars must not reach the merge, which would drop them and read a number from what is
            // left.
            if (!fits) return text;
        }
        // The text now has the template's length with its literals in place, so each literal
        // covers one character. This second pass puts "$" or "*" into leading blanks.
        return MergeTemplate(text, picture, int(picture.size()), true, type, false, settings);
    }
    const char f = picture.size() > 1 ? Upper(picture[1]) : 0;
    std::string_view after = AfterFunction(picture);
    std::string tmpl(after);
    std::string text(value);
    bool literalsStored = true, zeroBlank = false;
    auto numberTemplate = [&] {
        // Without a template the number keeps the width of its value text, with SET DECIMALS
        // decimals.
        if (tmpl.empty()) tmpl = DefaultNumberTemplate(int(value.size()), settings.decimals);
    };
    // The sign functions return this result directly, without the merge, so leading blanks stay
    // blank even under "$" or "*".
    auto signed_ = [&](SignMode mode) {
        numberTemplate();
        return FormatNumberInTemplate(TextToNumber(value), tmpl, mode, settings);
    };
    switch (f) {
        case 'B': return signed_(SignMode::LeftJustify);
        case 'C': return signed_(SignMode::Credit);
        case 'X':
            if (number) return signed_(SignMode::Debit);
            if (tmpl.empty()) tmpl.assign(value.size(), 'X');
            break;
        case '(': return signed_(SignMode::Brackets);
        case '<': return signed_(SignMode::Angles);
        case 'S': {
            // Without a count the value shows whole.
            if (after.empty()) return text;
            long n = std::strtol(std::string(after).c_str(), nullptr, 10);
            // The count is held between 0 and the text's length; "@S5" shows the first five
            // characters, and a count that is no number shows nothing.
            return text.substr(0, size_t(std::clamp<long>(n, 0, long(text.size()))));
        }
        case 'N': numberTemplate(); break;
        case 'Z':
            numberTemplate();
            zeroBlank = true;
            break;
        case '!':
            // The whole text is raised before the merge, because a template given after "@!" may
            // hold positions that do not change case.
            for (char& c : text) c = Upper(c);
            if (tmpl.empty()) tmpl.assign(value.size(), '!');
            break;
        // A template written after "@A" is replaced, unlike with the other letters that fill in a
        // default.
        case 'A': tmpl.assign(value.size(), 'A'); break;
        case '#':
        case '9':
        case 'L':
        case 'Y':
            if (tmpl.empty()) tmpl.assign(value.size(), f);
            break;
        case 'D':
        // The function letter alone decides the order and separator here; settings.american is not
        // consulted.
        case 'E': tmpl = DateTemplate(f == 'D', settings.century); break;
        case 'R': literalsStored = false; break;
        default: return text;  // no template for other letters
    }
    if (tmpl.empty()) return text;
    return MergeTemplate(text, tmpl, int(tmpl.size()), literalsStored, type, zeroBlank, settings);
}

bool AcceptsAtPosition(std::string_view tmpl, int pos, char& c) {
    if (pos < 0 || size_t(pos) >= tmpl.size()) return false;
    char t = Upper(tmpl[size_t(pos)]);
    // A character equal to the one in the template is accepted, which is how a literal or the
    // point can be typed at its own place.
    if (c == t) return true;
    switch (t) {
        case '!': c = Upper(c); return true;
        case '$':
        case '*':
        case 'X': return true;
        case '#':
        case '9': return IsDigit(c) || c == '+' || c == '-' || c == '.';
        // The bound of 128 keeps out accented letters that isalpha may accept in some locales.
        case 'A': return std::isalpha(static_cast<unsigned char>(c)) && uint8_t(c) < 128;
        case 'L':
        // The character is raised to upper case even when it is then refused.
        case 'Y': c = Upper(c); return In("TFYN", c);
        default: return false;
    }
}

// In "99/99/99" a step right from 1 skips the slash and gives 3. The direction must not be 0, or a
// start on a literal would loop for ever.
int StepDataPosition(std::string_view tmpl, int pos, int direction, int last) {
    auto data = [&](int p) {
        return p >= 0 && size_t(p) < tmpl.size() && IsEditPosition(tmpl[size_t(p)]);
    };
    int p = pos;
    for (;;) {
        p += direction;
        if (p < 0) {
            // Past the left edge: the first data position.
            for (p = 0; p <= last && size_t(p) < tmpl.size() && !data(p); ++p) {
            }
            return p;
        }
        if (p > last || size_t(p) >= tmpl.size() || data(p)) return p;
    }
}

bool IsNumberText(std::string_view text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    // Trailing blanks are cut off first, so only a blank between the characters makes the text
    // fail.
    size_t end = text.find_last_not_of(' ') + 1;
    int points = 0;
    bool any = false;
    for (; i < end; ++i) {
        char c = text[i];
        if (c == '.') {
            if (++points > 1) return false;
        } else if (IsDigit(c)) {
            any = true;
        } else if (c != '+' && c != '-') {
            return false;
        }
    }
    // A lone point passes, signs alone do not. The place of a sign is not checked, so "5-3"
    // passes.
    return any || points == 1;
}

std::string ReformatNumber(std::string_view text, std::string_view tmpl, bool leftJustify,
                           const PictureSettings& settings) {
    (void)settings;
    std::string out;
    // The result has no commas but is as wide as the template with them: "1,234.5" under
    // "999,999.99" gives "   1234.50". The return value is not needed, since a number that does
    // not fit already leaves stars in out.
    NumberText(TextToNumber(CleanNumberText(text)), int(tmpl.size()), TemplateDecimals(tmpl), out);
    if (leftJustify) {
        size_t first = out.find_first_not_of(' ');
        if (first != std::string::npos) out = out.substr(first) + std::string(first, ' ');
    }
    return out;
}

std::string StripLiterals(std::string_view text, std::string_view tmpl) {
    std::string out;
    // "(555) 123" under "(999) 999" gives "555123". The point is an edit position and is kept,
    // while a comma is dropped.
    for (size_t i = 0; i < text.size() && i < tmpl.size(); ++i)
        if (IsEditPosition(tmpl[i])) out.push_back(text[i]);
    return out;
}

std::string CleanNumberText(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (IsDigit(c) || c == '+' || c == '-' || c == '.') kept.push_back(c);
    // The length is kept: "1,234.50" becomes " 1234.50". At most every character is kept, so the
    // subtraction cannot go below zero.
    return std::string(text.size() - kept.size(), ' ') + kept;
}

}  // namespace vel::screens
