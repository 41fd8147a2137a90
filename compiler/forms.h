// Report and label forms as velc reads them: the binary .FRM and .LBL files
// of dBase III-style designers, and our own text forms (compiler/FORMS.md).
//
// Binary .FRM (1990 bytes, numbers 16-bit little-endian): 02h 00h; the end
// of the used expression area; 55 expression lengths; 55 expression offsets
// (into the area); the 1440-byte area of NUL-ended texts at 224; at 1664, 25
// column entries of 12 bytes (width, 3 unused, total "Y"/"N", decimals,
// contents expression number, heading expression number); at 1964 the
// report's 24 bytes (page heading, group, subgroup, group heading and
// subgroup heading expression numbers, page width, lines per page, left and
// right margin, column count, double spacing "Y"/"N", summary "Y"/"N", new
// page per group "Y"/"N", option bits 0x01 eject before, 0x02 eject after,
// 0x04 plain); 02h 00h. Headings are texts whose lines ";" separates; an
// expression number of 55 or above is none.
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

inline constexpr size_t kFrmSize = 1990;

struct ReportColumnForm {
    std::string contents;               // an expression
    std::vector<std::string> headings;  // up to 4 lines
    int width = 10, decimals = 0;
    bool total = false;
    int line = 0;  // of the contents in a text form
    bool operator==(const ReportColumnForm& o) const {
        return contents == o.contents && headings == o.headings && width == o.width &&
               decimals == o.decimals && total == o.total;
    }
};

struct ReportForm {
    std::vector<std::string> headings;  // the page heading's lines, up to 4
    std::string group, subgroup, groupHeading, subgroupHeading;
    int groupLine = 0, subgroupLine = 0;
    int pageWidth = 80, linesPerPage = 58, left = 8, right = 0;
    bool doubleSpace = false, summary = false, newPage = false, ejectBefore = true,
         ejectAfter = false, plain = false;
    std::vector<ReportColumnForm> columns;
    bool operator==(const ReportForm& o) const {
        return headings == o.headings && group == o.group && subgroup == o.subgroup &&
               groupHeading == o.groupHeading && subgroupHeading == o.subgroupHeading &&
               pageWidth == o.pageWidth && linesPerPage == o.linesPerPage && left == o.left &&
               right == o.right && doubleSpace == o.doubleSpace && summary == o.summary &&
               newPage == o.newPage && ejectBefore == o.ejectBefore && ejectAfter == o.ejectAfter &&
               plain == o.plain && columns == o.columns;
    }
};

bool IsBinaryReportForm(std::string_view bytes);
std::optional<ReportForm> ReadReportForm(std::string_view bytes, std::string& error, int* line);
std::string ReportFormText(const ReportForm& form);

// Reads either form; nullopt with the reason (and the text form's line in
// *line) when the file is no label form or a value is out of its range.
std::optional<LabelForm> ReadLabelForm(std::string_view bytes, std::string& error, int* line);
// The binary form is recognised by its size and signatures.
bool IsBinaryLabelForm(std::string_view bytes);
// The text form of a label form.
std::string LabelFormText(const LabelForm& form);

}  // namespace vel
