/*
 * Converts text between single-byte code pages and Unicode, both ways. Outward, ToUtf8 takes each
 * byte through ToUnicode, which looks it up in the tables below, and AppendUtf8 encodes the
 * result. Inward, Utf8ToAnsi decodes one character at a time with DecodeUtf8 and finds its byte
 * with AnsiByte; OemByte is the CP437 counterpart. The inward searches scan the same tables the
 * outward lookups index, so a changed entry changes both directions. Nothing here keeps state
 * between calls.
 */
#include "platform/codepage.h"

namespace vel::platform {
namespace {

// Glyphs of the control bytes 0x01..0x1F.
constexpr char16_t kControlGlyphs[32] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
// Kept apart because 0x7F lies outside both the control table and the high-half tables.
constexpr char16_t kDeleteGlyph = u'\u2302';

// CP1252 bytes 0x80..0x9F; 0 marks the five undefined ones.
constexpr char16_t kAnsiHigh[32] = {
    u'\u20AC', 0,         u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0,         u'\u017D', 0,
    0,         u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0,         u'\u017E', u'\u0178',
};

// CP437 bytes 0x80..0xFF.
constexpr char16_t kOemHigh[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// CP850 bytes 0x80..0xFF.
constexpr char16_t kOem850High[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00F8', u'\u00A3', u'\u00D8', u'\u00D7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u00AE', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u00C0',
    u'\u00A9', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u00A2', u'\u00A5', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u00E3', u'\u00C3',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4',
    u'\u00F0', u'\u00D0', u'\u00CA', u'\u00CB', u'\u00C8', u'\u0131', u'\u00CD', u'\u00CE',
    u'\u00CF', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u00A6', u'\u00CC', u'\u2580',
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u00D2', u'\u00F5', u'\u00D5', u'\u00B5', u'\u00FE',
    u'\u00DE', u'\u00DA', u'\u00DB', u'\u00D9', u'\u00FD', u'\u00DD', u'\u00AF', u'\u00B4',
    u'\u00AD', u'\u00B1', u'\u2017', u'\u00BE', u'\u00B6', u'\u00A7', u'\u00F7', u'\u00B8',
    u'\u00B0', u'\u00A8', u'\u00B7', u'\u00B9', u'\u00B3', u'\u00B2', u'\u25A0', u'\u00A0',
};

// CP860 bytes 0x80..0xFF.
constexpr char16_t kOem860High[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E3', u'\u00E0', u'\u00C1', u'\u00E7',
    u'\u00EA', u'\u00CA', u'\u00E8', u'\u00CD', u'\u00D4', u'\u00EC', u'\u00C3', u'\u00C2',
    u'\u00C9', u'\u00C0', u'\u00C8', u'\u00F4', u'\u00F5', u'\u00F2', u'\u00DA', u'\u00F9',
    u'\u00CC', u'\u00D5', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00D9', u'\u20A7', u'\u00D3',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u00D2', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

}  // namespace

// Bytes below 0x80 give the same result in every code page, so cp matters only from 0x80 up.
// Control bytes become visible glyphs, not control characters: 0x0A gives U+25D9, and 0x00 gives a
// space.
char32_t ToUnicode(uint8_t byte, CodePage cp) {
    if (byte < 0x20) return kControlGlyphs[byte];
    if (byte == 0x7F) return kDeleteGlyph;
    if (byte < 0x80) return byte;
    if (cp == CodePage::Oem437) return kOemHigh[byte - 0x80];
    if (cp == CodePage::Oem850) return kOem850High[byte - 0x80];
    if (cp == CodePage::Oem860) return kOem860High[byte - 0x80];
    // Any code page other than the three OEM ones is read as CP1252 from here on. An undefined
    // byte becomes the replacement character: 0x81 finds 0 at index 1 and gives U+FFFD.
    if (byte < 0xA0) return kAnsiHigh[byte - 0x80] ? kAnsiHigh[byte - 0x80] : U'\uFFFD';
    return byte;  // 0xA0..0xFF are Latin-1
}

// Appends to out without clearing it. The value is encoded as given, with no check for surrogates
// or for values above U+10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC gives 0xE2, 0x82, 0xAC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// With keepControls, bytes below 0x20 pass through, so line ends and tabs still work as such;
// otherwise they turn into glyphs. 0x7F becomes its glyph either way.
std::string ToUtf8(std::string_view bytes, CodePage cp, bool keepControls) {
    std::string out;
    // A lower bound only: each input byte gives at least one output byte, and up to three with
    // these tables.
    out.reserve(bytes.size());
    for (char b : bytes) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there, pass
        // as controls and be copied unconverted.
        if (keepControls && uint8_t(b) < 0x20)
            out += b;
        else
            AppendUtf8(out, ToUnicode(uint8_t(b), cp));
    }
    return out;
}

// Returns the CP1252 byte, or -1 when there is none. U+20AC is found at k = 0 and gives 0x80.
// U+0080..U+009F are not in the table and give -1, as do the glyphs ToUnicode shows for control
// bytes, so those do not convert back.
int AnsiByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int k = 0; k < 32; ++k)
        if (kAnsiHigh[k] && kAnsiHigh[k] == c) return 0x80 + k;
    return -1;
}

// Searches CP437 only, so a character found just in CP850 or CP860 gives -1. U+00E4 is found at k
// = 4 and gives 0x84.
int OemByte(char32_t c) {
    if (c < 0x80) return int(c);
    for (int k = 0; k < 128; ++k)
        if (kOemHigh[k] == c) return 0x80 + k;
    return -1;
}

// Decodes the character starting at s[i] into c and returns its length in bytes, or 0 when the
// sequence is malformed or cut short. i must be less than s.size(). After a 0, c may be untouched
// or hold a partial value, so it must not be used.
int DecodeUtf8(std::string_view s, size_t i, char32_t& c) {
    uint8_t lead = uint8_t(s[i]);
    int len = lead < 0x80         ? 1
              : (lead >> 5) == 6  ? 2
              : (lead >> 4) == 14 ? 3
              : (lead >> 3) == 30 ? 4
                                  : 0;
    if (len == 0 || i + size_t(len) > s.size()) return 0;
    // The mask strips the length marker from the lead byte: 0x1F, 0x0F and 0x07 for lengths 2, 3
    // and 4. Length 1 is kept whole, as 0x3F would cut bit 6 and turn 'A' (0x41) into 1.
    c = len == 1 ? lead : lead & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        uint8_t b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Smallest value allowed for each length, indexed by len. It rejects overlong forms: 0xC0 0x80
    // decodes to 0, below 0x80, and is refused.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

// All or nothing: one malformed sequence or one character without a CP1252 byte gives nullopt.
// Empty input gives an empty string, which is not a failure.
std::optional<std::string> Utf8ToAnsi(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        int len = DecodeUtf8(s, i, c);
        int byte = len ? AnsiByte(c) : -1;
        // Must come before i advances: a failed decode has len 0, and the loop would never move
        // on.
        if (byte < 0) return std::nullopt;
        out += char(byte);
        i += size_t(len);
    }
    return out;
}

}  // namespace vel::platform
