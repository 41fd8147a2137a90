/*
 * Turns the bytes of an overlay file into a text listing. Read checks the header and the areas it
 * points to, then fills an Image with the pool, the code as 16-bit words and the symbol names. The
 * section functions append to one output string from that Image, and those that list table records
 * go back to the file bytes for them. ListCode walks the statements by their count words and
 * gathers the positions of report and label records, which it lists after the end of the program.
 * Statements and Instruction call each other to show nested statements.
 */
#include "compiler/disasm.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "compiler/source.h"
#include "lang/daynum.h"
#include "lang/form_records.h"
#include "lang/function_table.h"
#include "lang/opcodes.h"
#include "lang/overlay_format.h"

namespace vel {
namespace {

namespace ov = overlay;

struct Header {
    uint16_t magic, symbolCount, procCount, extCount;
    uint32_t symbols, pool, poolEnd, codeSize, procedures;
    int32_t code;
};

// The pool and code are copies cut out of the file. symbolNames is indexed by symbol number, the
// same number that PushVar and PushRef carry as their operand.
struct Image {
    Header h;
    std::vector<uint8_t> pool;
    std::vector<uint16_t> code;
    std::vector<std::string> symbolNames;
};

// Escaping works on the UTF-8 bytes. The unsigned cast keeps bytes from 128 up out of the control
// range, so accented letters pass unchanged while a tab becomes \x09.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : Cp1252ToUtf8(text)) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 32)
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out + "\"";
}

// An offset outside the pool gives "?". strnlen stops at the pool's end, so a text without a
// closing NUL is cut there instead of being read past it.
std::string PoolText(const Image& m, uint16_t off) {
    if (off >= m.pool.size()) return "?";
    const char* p = reinterpret_cast<const char*>(m.pool.data()) + off;
    return std::string(p, strnlen(p, m.pool.size() - off));
}

bool PoolNumber(const Image& m, uint16_t off, double& v) {
    // All eight bytes must lie in the pool: with 20 bytes, offset 12 still works and 13 fails. The
    // copy by memcpy is needed because the offset may not be aligned for a double.
    if (size_t(off) + 8 > m.pool.size()) return false;
    std::memcpy(&v, m.pool.data() + off, 8);
    return true;
}

std::string DateText(int32_t day) {
    // Day 0 stands for an empty date and must not reach the calendar conversion.
    if (day == 0) return "blank";
    CalendarDate d = DateFromDayNumber(day);
    return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

// Fills m from the file, or returns false with error set. The failing returns use the comma
// operator: the message is assigned first, then false is the value returned.
bool Read(const std::vector<uint8_t>& f, Image& m, std::string& error) {
    if (f.size() < size_t(ov::kHeaderSize)) return error = "shorter than an overlay header", false;
    const uint8_t* p = f.data();
    Header& h = m.h;
    h.magic = ov::Get16(p + ov::kOffMagic);
    if (h.magic != ov::kMagic && h.magic != ov::kMagicAlt)
        return error = "not an overlay file (wrong magic)", false;
    h.symbolCount = ov::Get16(p + ov::kOffSymbolCount);
    h.symbols = ov::Get32(p + ov::kOffSymbols);
    h.pool = ov::Get32(p + ov::kOffPool);
    h.poolEnd = ov::Get32(p + ov::kOffPoolEnd);
    h.codeSize = ov::Get32(p + ov::kOffCodeSize);
    // The offset is a signed 16-bit value, so 0x8000 and above turn negative here and are refused
    // by the area check below.
    h.code = int16_t(ov::Get16(p + ov::kOffCode));
    h.procedures = ov::Get32(p + ov::kOffProcedures);
    h.procCount = ov::Get16(p + ov::kOffProcedureCount);
    h.extCount = ov::Get16(p + ov::kOffExternalCount);
    // Compares with the space left after off rather than adding off and n, which could overflow.
    // The first test keeps the subtraction from wrapping. In a file of 100 bytes, offset 90 with
    // 10 bytes fits and with 11 does not.
    auto fits = [&](uint64_t off, uint64_t n) { return off <= f.size() && n <= f.size() - off; };
    // The size is the difference of the low 16 bits, modulo 65536. A pool from 0xFFF0 to 0x10010
    // gives 0x0010 - 0xFFF0 = 0x20, that is 32 bytes.
    uint32_t poolSize = uint16_t(uint16_t(h.poolEnd) - uint16_t(h.pool));
    if (h.code < 0 || !fits(uint32_t(h.code), h.codeSize) || !fits(h.pool, poolSize) ||
        !fits(h.symbols, uint64_t(h.symbolCount) * ov::kSymbolRecordSize) ||
        !fits(h.procedures, uint64_t(h.procCount) * ov::kProcedureRecordSize))
        return error = "an area lies outside the file", false;
    m.pool.assign(p + h.pool, p + h.pool + poolSize);
    // An odd last byte is dropped: a code size of 5 gives two words.
    for (uint32_t i = 0; i + 1 < h.codeSize; i += 2) m.code.push_back(ov::Get16(p + h.code + i));
    // Needs m.pool filled first, as PoolText reads from it. A bad name offset still adds an entry
    // ("?"), which keeps the index equal to the symbol number.
    for (int i = 0; i < h.symbolCount; ++i)
        m.symbolNames.push_back(PoolText(m, ov::Get16(p + h.symbols + i * ov::kSymbolRecordSize)));
    return true;
}

// --- Sections -------------------------------------------------------------------

void ListHeader(const Image& m, std::string& out) {
    const Header& h = m.h;
    out += fmt::format("header\n  magic       0x{:04X}\n", h.magic);
    out += fmt::format("  code        offset {}, {} bytes ({} words)\n", h.code, h.codeSize,
                       h.codeSize / 2);
    out += fmt::format("  symbols     offset {}, {} records\n", h.symbols, h.symbolCount);
    out += fmt::format("  procedures  offset {}, {} records\n", h.procedures, h.procCount);
    out +=
        fmt::format("  pool        offset {} to {} ({} bytes)\n", h.pool, h.poolEnd, m.pool.size());
    // The external records have no offset field of their own; they start where the pool ends.
    out += fmt::format("  externals   offset {}, {} records\n", h.poolEnd, h.extCount);
}

// Operand words of an op-code for a linear scan: an embedded statement
// counts its length word only, so that its op-codes are scanned too.
size_t ScanOperandWords(const std::vector<uint16_t>& c, uint16_t code, size_t i, size_t end) {
    std::optional<OpInfo> info = FindOpInfo(code);
    // An unknown op-code counts as having no operands, so the scan goes on with the next word.
    if (!info) return 0;
    switch (info->operand) {
        case Operand::Word:
        case Operand::Embedded: return 1;
        case Operand::Long: return 2;
        case Operand::Double: return 4;
        case Operand::Text: {
            // Text is packed two bytes to a word and ends in the first word that holds a zero
            // byte. "ABC" fills one whole word and half of the next, so n is 1 and the result 2.
            size_t n = 0;
            while (i + n < end && (c[i + n] & 0xFF) && (c[i + n] >> 8)) ++n;
            return n + 1;
        }
        default: return 0;
    }
}

// Pool entries by how the code and the tables use them.
void ListPool(const Image& m, const std::vector<uint8_t>& f, std::string& out) {
    // The map sorts the entries by offset and keeps one kind for each. Names are assigned, while
    // constants use emplace, so an offset already known as a name stays a name.
    std::map<uint16_t, char> kinds;  // 'N' name, 'C' character, 'D' double
    for (int i = 0; i < m.h.symbolCount; ++i) {
        const uint8_t* r = f.data() + m.h.symbols + i * ov::kSymbolRecordSize;
        kinds[ov::Get16(r)] = 'N';
        if (ov::Get16(r + 8) != ov::kNoAlias) kinds[ov::Get16(r + 8)] = 'N';
    }
    for (int i = 0; i < m.h.procCount; ++i)
        kinds[ov::Get16(f.data() + m.h.procedures + i * ov::kProcedureRecordSize)] = 'N';
    // Operands of CHARCONST and NUMCONST, found by walking the op-codes.
    for (size_t pos = 0; pos + 1 < m.code.size() && m.code[pos] >= 2;) {
        // The loop condition stops at a count below 2, as a count of 0 would never move pos. A
        // count that reaches past the code is cut to the code's end.
        size_t end = std::min(pos + m.code[pos], m.code.size());
        for (size_t i = pos + 1; i < end;) {
            uint16_t code = m.code[i++];
            // After the increment above, i is at the operand. It has to be read here, before the
            // scan skips over it.
            if (i < end && code == op::PushCharConst) kinds.emplace(m.code[i], 'C');
            if (i < end && code == op::PushNumConst) kinds.emplace(m.code[i], 'D');
            i += ScanOperandWords(m.code, code, i, end);
        }
        pos = end;
    }
    out += "pool\n";
    for (auto [off, kind] : kinds) {
        double v;
        if (kind == 'D' && PoolNumber(m, off, v))
            out += fmt::format("  {:5}  number     {}\n", off, v);
        else
            out += fmt::format("  {:5}  {:9}  {}\n", off, kind == 'N' ? "name" : "character",
                               Quoted(PoolText(m, off)));
    }
}

void ListSymbols(const Image& m, const std::vector<uint8_t>& f, std::string& out) {
    out += "symbols\n";
    for (int i = 0; i < m.h.symbolCount; ++i) {
        const uint8_t* r = f.data() + m.h.symbols + i * ov::kSymbolRecordSize;
        // The area is signed: 0xFFFF is shown as -1.
        int16_t area = int16_t(ov::Get16(r + 4));
        uint16_t alias = ov::Get16(r + 8);
        out += fmt::format("  {:5}  {:<10}  area {:3}  flags 0x{:02X}  attribute {}", i,
                           m.symbolNames[size_t(i)], area, r[2], ov::Get16(r + 6));
        if (alias != ov::kNoAlias) out += fmt::format("  alias {}", PoolText(m, alias));
        out += '\n';
    }
}

// Reads the records without bounds checks, relying on Read having checked the whole table against
// the file size.
void ListProcedures(const Image& m, const std::vector<uint8_t>& f, std::string& out) {
    out += "procedures\n";
    for (int i = 0; i < m.h.procCount; ++i) {
        const uint8_t* r = f.data() + m.h.procedures + i * ov::kProcedureRecordSize;
        out += fmt::format("  {:<10}  entry {:5}  kind {}\n", PoolText(m, ov::Get16(r)),
                           ov::Get16(r + 2), ov::Get16(r + 4));
    }
}

// External routine records, each with the number calls address it by.
void ListExternals(const Image& m, const std::vector<uint8_t>& f, std::string& out) {
    if (m.h.extCount == 0) return;
    out += "externals\n";
    for (int i = 0; i < m.h.extCount; ++i) {
        // Read does not check this area, so each record is tested against the file size before it
        // is used. A table that runs out still lists the records that fit.
        size_t at = size_t(m.h.poolEnd) + size_t(i) * ov::kExternalRecordSize;
        if (at + ov::kExternalRecordSize > f.size()) {
            out += "  (the records pass the end of the file)\n";
            return;
        }
        const uint8_t* r = f.data() + at;
        // Calls address external routines from 16384 up, so the third record (i = 2) is shown as
        // 16386.
        out += fmt::format("  {:5}  {} in {}  calling kind {}  result kind {}\n", 16384 + i,
                           PoolText(m, ov::Get16(r)), PoolText(m, ov::Get16(r + 2)),
                           ov::Get16(r + 4), ov::Get16(r + 6));
    }
}

// --- Code -------------------------------------------------------------------------

std::string WordOperand(const Image& m, uint16_t code, uint16_t w) {
    switch (code) {
        case op::PushVar:
        case op::PushRef:
            return w < m.symbolNames.size() ? fmt::format("{} ({})", w, m.symbolNames[w])
                                            : fmt::format("{} (?)", w);
        case op::PushCharConst: return fmt::format("{} {}", w, Quoted(PoolText(m, w)));
        case op::PushNumConst: {
            double v;
            return PoolNumber(m, w, v) ? fmt::format("{} ({})", w, v) : fmt::format("{} (?)", w);
        }
        case op::CallFunction: {
            // The range is tested before the lookup, so a code outside the table does not reach
            // FunctionCodeName.
            std::string_view name = w < kFunctionCodeCount ? FunctionCodeName(w) : "";
            return fmt::format("{} ({})", w, name.empty() ? "?" : name);
        }
        // These operands are signed, so 0xFFFF is listed as -1.
        case op::PushInt:
        case op::SetMod1:
        case op::SetMod2:
        case op::SetMod3: return fmt::format("{}", int16_t(w));
        case op::PushMarker: return marker::MarkerText(w);
        default: return fmt::format("{}", w);
    }
}

// Declared ahead because Instruction needs it for embedded statements, and it calls Instruction in
// turn.
std::string Statements(const Image& m, size_t from, size_t to);

// One op-code and its operands at code[i]; advances i.
std::string Instruction(const Image& m, size_t& i, size_t end) {
    const auto& c = m.code;
    // The op-code is consumed before anything else, so a caller's loop moves on even for an
    // unknown code. After "<cut>" or "<bad>" the remaining words are left for the caller, which
    // lists them as op-codes.
    uint16_t code = c[i++];
    if (code == kEndStatement) return "END";
    if (IsStatementOp(code)) return std::string(StatementName(code));
    std::optional<OpInfo> info = FindOpInfo(code);
    if (!info) return fmt::format("?{}", code);
    std::string s(info->name);
    auto need = [&](size_t n) { return i + n <= end; };
    switch (info->operand) {
        case Operand::None: break;
        case Operand::Word:
            if (!need(1)) return s + " <cut>";
            s += " " + WordOperand(m, code, c[i++]);
            break;
        case Operand::Long: {
            if (!need(2)) return s + " <cut>";
            // The low word comes first: the words 1 and 2 make 0x00020001, or 131073.
            int32_t v = int32_t(uint32_t(c[i]) | (uint32_t(c[i + 1]) << 16));
            i += 2;
            s += fmt::format(" {} ({})", v, code == op::PushDate ? DateText(v) : "");
            break;
        }
        case Operand::Double: {
            if (!need(4)) return s + " <cut>";
            uint8_t b[8];
            // Splits each word into its low byte, then its high byte, to rebuild the eight bytes
            // of the double.
            for (int k = 0; k < 4; ++k)
                b[2 * k] = uint8_t(c[i + k]), b[2 * k + 1] = uint8_t(c[i + k] >> 8);
            double v;
            std::memcpy(&v, b, 8);
            i += 4;
            s += fmt::format(" {}", v);
            break;
        }
        case Operand::Text: {
            std::string text;
            bool nul = false;
            // The word holding the NUL is consumed whole, and a byte after the NUL in it is
            // ignored. If the statement ends before a NUL, the text up to there is shown.
            while (i < end && !nul) {
                for (uint8_t byte : {uint8_t(c[i]), uint8_t(c[i] >> 8)}) {
                    if (byte == 0) nul = true;
                    if (!nul) text += char(byte);
                }
                ++i;
            }
            s += " " + Quoted(text);
            break;
        }
        case Operand::Embedded: {
            // The length counts its own word, and one spare word follows the statement. With i =
            // 10 and a length of 5, the statement takes words 10 to 14 and the spare is 15, so end
            // must be at least 16.
            if (!need(1) || c[i] < 2 || i + c[i] + 1 > end) return s + " <bad>";
            size_t len = c[i];
            s += " { " + Statements(m, i, i + len) + " }";
            i += len + 1;  // the embedded statement and the spare word
            break;
        }
    }
    return s;
}

// The op-codes of one statement's words [from, to), count word included.
std::string Statements(const Image& m, size_t from, size_t to) {
    std::string s = fmt::format("[{}]", m.code[from]);
    for (size_t i = from + 1; i < to;) s += "  " + Instruction(m, i, to);
    return s;
}

constexpr uint16_t kLabelFormOp = 172, kReportFormOp = 106;

// The NUL-ended text at a byte offset of a record's pool.
std::string PoolText(const std::vector<uint16_t>& c, size_t at, uint16_t offset, size_t end) {
    if (offset == report::kNone) return "-";
    std::string text;
    // Counts bytes from the start of the record, low half of a word first. A pool at byte 100 and
    // an offset of 7 give byte 107, the high half of word 53. Reaching the record's end without a
    // NUL gives "<bad>".
    for (size_t byte = size_t(c[at + report::kPool]) + offset; byte / 2 + at < end; ++byte) {
        char ch = char(byte % 2 ? c[at + byte / 2] >> 8 : c[at + byte / 2] & 0xFF);
        if (!ch) return Quoted(text);
        text += ch;
    }
    return "<bad>";
}

// The report definition records the statements name, with their numbers,
// texts and the code of their expressions.
void ListReportRecords(const Image& m, const std::vector<size_t>& records, std::string& out) {
    using namespace report;
    const auto& c = m.code;
    for (size_t at : records) {
        // The order of the tests matters: the length word is read only once a whole header is
        // known to fit in the code. A bad record is reported and the next one is still listed.
        if (at + kHeaderWords > c.size() || c[at + kLength] < kHeaderWords ||
            at + c[at + kLength] > c.size()) {
            out += fmt::format("  {:6}  REPORT FORM record: <bad>\n", at);
            continue;
        }
        size_t end = at + c[at + kLength];
        // Expressions are found by byte offset in the record's pool, halved to reach a word. One
        // op-code with its operands is decoded there, bounded by the record's end.
        auto block = [&](uint16_t offset) {
            if (offset == kNone) return std::string("-");
            size_t i = at + (size_t(c[at + kPool]) + offset) / 2;
            return i < end ? Instruction(m, i, end) : std::string("<bad>");
        };
        // DOUBLE and SUMMARY show Y only for kYes, while the other flags show Y for any non-zero
        // word.
        out += fmt::format(
            "  {:6}  REPORT FORM record ({} words): WIDTH {}  LINES {}  LEFT {}  RIGHT {}  "
            "COLUMNS {}  DOUBLE {}  SUMMARY {}  NEWPAGE {}  EJECTBEFORE {}  EJECTAFTER {}  "
            "PLAIN {}\n",
            at, c[at + kLength], c[at + kPageWidth], c[at + kLinesPerPage], c[at + kLeftMargin],
            c[at + kRightMargin], c[at + kColumns], c[at + kDoubleSpace] == kYes ? "Y" : "N",
            c[at + kSummary] == kYes ? "Y" : "N", c[at + kNewPage] ? "Y" : "N",
            c[at + kEjectBefore] ? "Y" : "N", c[at + kEjectAfter] ? "Y" : "N",
            c[at + kPlain] ? "Y" : "N");
        for (int k = 0; k < kMaxHeadingLines; ++k)
            if (c[at + size_t(kHeadings + k)] != kNone)
                out += fmt::format("          HEADING{}  {}\n", k + 1,
                                   PoolText(c, at, c[at + size_t(kHeadings + k)], end));
        out += fmt::format("          GROUP  {}  {}\n", PoolText(c, at, c[at + kGroupHeading], end),
                           block(c[at + kGroup]));
        out +=
            fmt::format("          SUBGROUP  {}  {}\n",
                        PoolText(c, at, c[at + kSubgroupHeading], end), block(c[at + kSubgroup]));
        // Unlike the texts and expressions, the column table is placed by a byte offset from the
        // record's start, not from its pool.
        size_t table = at + c[at + kColumnTable] / 2;
        for (int i = 0; i < c[at + kColumns]; ++i) {
            size_t e = table + size_t(i * kColumnWords);
            // The column count may promise more than the record holds, so listing stops at the
            // first column that does not fit whole.
            if (e + kColumnWords > end) break;
            std::string headings;
            for (int k = 0; k < kMaxHeadingLines; ++k)
                if (c[e + size_t(kColHeadings + k)] != kNone)
                    headings += " " + PoolText(c, at, c[e + size_t(kColHeadings + k)], end);
            out += fmt::format("          COLUMN{}  WIDTH {}  DECIMALS {}  TOTAL {} {}  {}\n",
                               i + 1, c[e + kColWidth], c[e + kColDecimals],
                               c[e + kColTotal] ? "Y" : "N", headings, block(c[e + kColContents]));
        }
    }
}

// The label definition records the statements name (INT position, MOD2 m,
// LABEL FORM), each with its numbers and its lines' expressions.
void ListLabelRecords(const Image& m, const std::vector<size_t>& records, std::string& out) {
    using namespace label;
    const auto& c = m.code;
    for (size_t at : records) {
        if (at + kHeaderWords > c.size() || c[at + kLength] < kHeaderWords ||
            at + c[at + kLength] > c.size()) {
            out += fmt::format("  {:6}  LABEL FORM record: <bad>\n", at);
            continue;
        }
        size_t end = at + c[at + kLength];
        out += fmt::format(
            "  {:6}  LABEL FORM record ({} words): HEIGHT {}  WIDTH {}  MARGIN {}  LINES {}  "
            "SPACES {}  ACROSS {}\n",
            at, c[at + kLength], c[at + kHeight], c[at + kWidth], c[at + kMargin],
            c[at + kLinesBetween], c[at + kSpacesBetween], c[at + kAcross]);
        // HEIGHT may exceed the number of line slots, so both limits apply. Unused slots are
        // skipped without renumbering the lines after them.
        for (int k = 0; k < kMaxLines && k < c[at + kHeight]; ++k) {
            uint16_t offset = c[at + size_t(kLines + k)];
            if (offset == kNoLine) continue;
            size_t i = at + (size_t(c[at + kPool]) + offset) / 2;
            if (i >= end) {
                out += fmt::format("          LINE{} <bad>\n", k + 1);
                continue;
            }
            out += fmt::format("          LINE{}  {}\n", k + 1, Instruction(m, i, end));
        }
    }
}

void ListCode(const Image& m, std::string& out) {
    out += "code\n";
    const auto& c = m.code;
    // Word positions of the records, taken from the statements as they pass. In the shortest
    // match, 7 words at position 20, INT is at 21, its operand at 22, SetMod2 at 23 and the form
    // op-code at 25; the operand at 22 is what gets stored.
    std::vector<size_t> labels, reports;
    for (size_t pos = 0; pos < c.size();) {
        uint16_t count = c[pos];
        if (count == 2 && pos + 1 < c.size() && c[pos + 1] == kEndProgram) {
            out += fmt::format("  {:6}  [2]  END OF PROGRAM\n", pos);
            pos += 2;
            // Several statements may name the same record, and it should be listed once. unique
            // drops only neighbouring duplicates, so the sort has to come first.
            std::sort(labels.begin(), labels.end());
            labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
            std::sort(reports.begin(), reports.end());
            reports.erase(std::unique(reports.begin(), reports.end()), reports.end());
            ListReportRecords(m, reports, out);
            ListLabelRecords(m, labels, out);
            // Becomes the distance from pos to the end of the furthest record. With pos 100 and
            // records of 40 words at 100 and 30 words at 140, it is 70, and the data left over
            // starts at 170.
            size_t records = 0;
            for (const auto* list : {&labels, &reports})
                for (size_t at : *list)
                    if (at < c.size()) records = std::max(records, at + c[at] - pos);
            if (pos + records < c.size())
                out += fmt::format("  {:6}  ({} words of data)\n", pos + records,
                                   c.size() - pos - records);
            break;
        }
        // INT position  MOD2 m  LABEL FORM  (0xFFFE) at the statement's end.
        if (count >= 7 && pos + count <= c.size() &&
            (c[pos + count - 2] == kLabelFormOp || c[pos + count - 2] == kReportFormOp) &&
            c[pos + count - 4] == op::SetMod2 && c[pos + count - 6] == op::PushInt)
            (c[pos + count - 2] == kLabelFormOp ? labels : reports).push_back(c[pos + count - 5]);
        // Such a count gives no usable next position, and 0 would repeat the same one forever, so
        // the listing of the code ends here.
        if (count < 2 || pos + count > c.size()) {
            out += fmt::format("  {:6}  bad statement length {}\n", pos, count);
            break;
        }
        out += fmt::format("  {:6}  {}\n", pos, Statements(m, pos, pos + count));
        pos += count;
    }
}

}  // namespace

// Read must come first, because the table listings index the image by offsets it has checked. When
// it fails, out is left as it was; otherwise the text is appended. Damage inside the code is
// marked in the listing and still returns true.
bool ListOverlay(const std::vector<uint8_t>& image, std::string& out, std::string& error) {
    Image m;
    if (!Read(image, m, error)) return false;
    ListHeader(m, out);
    ListPool(m, image, out);
    ListSymbols(m, image, out);
    ListProcedures(m, image, out);
    ListExternals(m, image, out);
    ListCode(m, out);
    return true;
}

}  // namespace vel
