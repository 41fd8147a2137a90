// The picture language: templates and picture functions, laid over value
// texts for display (@ ... SAY ... PICTURE, TRANSFORM(), BROWSE columns) and
// for editing (the GET editor's buffer, the filter of typed characters and
// the cursor's steps between data positions).
//
// A picture is a template ('999,999.99') or "@", one function letter and
// optionally blanks and a template ('@R (999) 999-9999'). Template letters are
// upper case; a data position stands for one character of the value, every
// other character is a literal.
//
// Everything here works on texts and is free of run-time state: what the
// formatting reads of the settings comes in a PictureSettings.
#pragma once

#include <string>
#include <string_view>

namespace vel::screens {

// The settings the formatting reads.
struct PictureSettings {
    int decimals = 2;      // SET DECIMALS
    bool century = false;  // SET CENTURY
    bool american = true;  // the date mode is mm/dd/yy
};

enum class SignMode { None, Credit, Debit, Brackets, Angles, LeftJustify };

// The characters the GET editor's cursor stops on, and those the merge lays
// value characters into.
inline constexpr std::string_view kEditPositions = "$*YL#9X!A.";
inline constexpr std::string_view kMergePositions = "YL#X!A9.";

// '$' or '*' give themselves, '#' and '9' a blank, anything else none (0).
char FillCharacter(std::string_view tmpl);
// Only "$#*9X.," and at most one ".".
bool IsNumericTemplate(std::string_view tmpl);
// The characters after the "."; 0 without one.
int TemplateDecimals(std::string_view tmpl);
// As many "9" as the width with the "." width - decimals - 1 from the left,
// unless the decimals are 0 or the width.
std::string DefaultNumberTemplate(int width, int decimals);
// "99/99/99" American, "99-99-99" otherwise; four year digits with the century.
std::string DateTemplate(bool american, bool century);

// Lays a value text into a template. budget: the value characters that may
// be taken; literalsStored: a literal covers one value character; type: the
// value's type code (5 and 8 get the number rules); zeroBlank: a zero shows as
// blanks.
std::string MergeTemplate(std::string_view value, std::string_view tmpl, int budget,
                          bool literalsStored, int type, bool zeroBlank,
                          const PictureSettings& settings);

// A number laid into a template from the right in a sign mode. A number
// whose digits do not all fit shows "*" in every digit position; fits (when
// given) is set to whether it fitted.
std::string FormatNumberInTemplate(double x, std::string_view tmpl, SignMode mode,
                                   const PictureSettings& settings, bool* fits = nullptr);

// The display formatting of a value text of a type under a picture.
std::string FormatWithPicture(std::string_view value, std::string_view picture, int type,
                              const PictureSettings& settings);

// Whether c may be typed at position pos of the template; c may be changed
// (upper case). Outside the template nothing is accepted.
bool AcceptsAtPosition(std::string_view tmpl, int pos, char& c);
// The next data position from pos in direction +1 or -1; last is the last
// position allowed. Stepping left before position 0 searches to the right
// from there; stepping right past the end gives a position past the last.
int StepDataPosition(std::string_view tmpl, int pos, int direction, int last);
inline bool IsEditPosition(char c) {
    return c && kEditPositions.find(c) != std::string_view::npos;
}

// --- The end of editing ------------------------------------------------------

// Whether the text is blanks, then digits, signs and at most one ".", with no
// blank after the first digit or sign.
bool IsNumberText(std::string_view text);
// A number text formatted again to the template's length and decimals (left
// justified and padded with blanks when asked).
std::string ReformatNumber(std::string_view text, std::string_view tmpl, bool leftJustify,
                           const PictureSettings& settings);
// The characters at the data positions of the template, in order.
std::string StripLiterals(std::string_view text, std::string_view tmpl);
// Everything but digits, signs and "." removed, the rest right-aligned.
std::string CleanNumberText(std::string_view text);

}  // namespace vel::screens
