// Label forms as velc reads them: the binary .LBL files of dBase III-style
// label designers, and our own text form (compiler/FORMS.md).
//
// Binary .LBL (1034 bytes, numbers 16-bit little-endian):
//
//   offset  width  meaning
//   0       1      signature 02h
//   1       60     remarks, padded with blanks
//   61      2      label height in lines (1..16)
//   63      2      label width in characters
//   65      2      left margin
//   67      2      empty lines between labels (vertically)
//   69      2      blanks between labels (horizontally)
//   71      2      labels across
//   73      960    16 label lines of 60 characters each: expressions,
//                  padded with blanks
//   1033    1      signature 02h
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

inline constexpr size_t kLblSize = 1034, kLblLineWidth = 60, kLblRemarksWidth = 60;

struct LabelForm {
    std::string remarks;
    int height = 5, width = 35, margin = 0, linesBetween = 1, spacesBetween = 0, across = 1;
    // The expressions of the lines (height of them); an empty one prints nothing.
    std::vector<std::string> lines;
    // For the text form: the line of the file each expression is on (0 in a binary form).
    std::vector<int> sourceLines;
    bool operator==(const LabelForm& o) const {
        return remarks == o.remarks && height == o.height && width == o.width &&
               margin == o.margin && linesBetween == o.linesBetween &&
               spacesBetween == o.spacesBetween && across == o.across && lines == o.lines;
    }
};

// Reads either form; nullopt with the reason (and the text form's line in
// *line) when the file is no label form or a value is out of its range.
std::optional<LabelForm> ReadLabelForm(std::string_view bytes, std::string& error, int* line);
// The binary form is recognised by its size and signatures.
bool IsBinaryLabelForm(std::string_view bytes);
// The text form of a label form.
std::string LabelFormText(const LabelForm& form);

}  // namespace vel
