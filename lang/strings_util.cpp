/*
 * Edits, searches and splits NUL-terminated text in place or through positions, without allocating
 * memory. Padding and justifying measure the text first and move it before blanks are written over
 * its old place. The token and memo line scanners keep no state: the caller hands the position
 * from one call to the next.
 */
#include "lang/strings_util.h"

#include <algorithm>
#include <cstring>

#include "lang/collate.h"

namespace vel {

void TrimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = 0;
}

void TrimLeft(char* text) {
    size_t skip = 0;
    while (text[skip] == ' ') ++skip;
    // The ranges overlap, hence memmove; the + 1 takes the NUL along.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void PadLeft(char* text, char fill, int width) {
    size_t n = std::strlen(text);
    // A negative width must be caught before the cast, which would turn it into a huge size.
    if (width <= 0 || n >= size_t(width)) return;
    size_t pad = size_t(width) - n;
    std::memmove(text + pad, text, n + 1);
    std::memset(text, fill, pad);
}

void PadRight(char* text, int width) {
    size_t n = std::strlen(text);
    if (width <= 0 || n >= size_t(width)) return;
    std::memset(text + n, ' ', size_t(width) - n);
    text[width] = 0;
}

void RightJustify(char* text, int width) {
    if (width < 0) width = 0;
    TrimRight(text);
    TrimLeft(text);
    if (std::strlen(text) > size_t(width)) text[width] = 0;
    PadLeft(text, ' ', width);
}

void CenterText(char* text, int width) {
    if (width < 0) width = 0;
    size_t n = std::strlen(text);
    if (n >= size_t(width)) {
        text[width] = 0;
        return;
    }
    // An odd blank goes to the right: "ab" in width 7 gets 2 blanks before and 3 after.
    size_t left = (size_t(width) - n) / 2;
    std::memmove(text + left, text, n);
    std::memset(text, ' ', left);
    std::memset(text + left + n, ' ', size_t(width) - n - left);
    text[width] = 0;
}

const char* FindText(const char* haystack, const char* needle) {
    if (!*needle) return nullptr;
    return std::strstr(haystack, needle);
}

const char* FindTextNoCase(const char* haystack, const char* needle, size_t length) {
    size_t m = std::strlen(needle);
    if (m == 0) return nullptr;
    size_t n = strnlen(haystack, length);
    // Written as a sum because n - m would wrap around when the needle is longer than the text.
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && UpperAnsi(uint8_t(haystack[i + k])) == UpperAnsi(uint8_t(needle[k]))) ++k;
        if (k == m) return haystack + i;
    }
    return nullptr;
}

bool MatchWildcard(const char* pattern, const char* text) {
    const char* p = pattern;
    const char* t = text;
    for (;;) {
        if (!*p) return !*t;
        if (!*t) return false;
        if (*p == '*') {
            if (!p[1]) return true;
            unsigned char c = uint8_t(p[1]);
            // A capital is preferred even behind a small letter: "*b" on "abB" jumps to the B and
            // matches.
            const char* hit = std::strchr(t, UpperAnsi(c));
            if (!hit) hit = std::strchr(t, LowerAnsi(c));
            if (!hit) return false;
            t = hit + 1;
            p += 2;
        } else if (*p == '?' || *p == *t) {
            ++p;
            ++t;
        } else {
            return false;
        }
    }
}

// With "ab,cd" and a comma, start 1 gives "ab" and 3, start 3 gives "cd" and 6, and start 6 gives
// 0. Backwards, 0 can come together with the last token. The token buffer needs tokenCapacity + 1
// bytes.
int ScanToken(const char* source, const char* delimiters, char* token, int tokenCapacity, int start,
              bool skipBlanks, int direction) {
    const int c = int(std::strlen(source));
    // strchr also finds the terminating NUL, so the end of the source is excluded first.
    auto isDelimiter = [&](int p) { return source[p] && std::strchr(delimiters, source[p]); };
    auto inside = [&](int p) { return p >= 0 && p < c; };
    if (direction < 0 && start == 0) start = c;
    token[0] = 0;
    int p = start - 1;
    if (!inside(p)) return 0;
    if (start == 1 && isDelimiter(0)) return direction > 0 ? 2 : 0;
    if (skipBlanks)
        while (inside(p) && p > 0 && (source[p] == ' ' || source[p] == '\t')) p += direction;
    // Steps over one delimiter only, so "a,,b" yields an empty token in the middle.
    if (inside(p) && isDelimiter(p)) p += direction;
    int n = 0;
    while (inside(p) && !isDelimiter(p) && n < tokenCapacity) {
        token[n++] = source[p];
        p += direction;
    }
    token[n] = 0;
    // A backward scan collected the characters last to first.
    if (direction < 0) std::reverse(token, token + n);
    if (inside(p) || (p == c && n > 0)) return p + 1;
    return 0;
}

// With width 4, "abc\r\nde" gives "abc" and "de"; with width 3 an empty line comes between them.
bool NextMemoLine(const char* text, size_t& pos, int width, MemoLine& line) {
    if (!text || !text[pos] || width < 1) return false;
    line.start = pos;
    size_t n = 0;
    while (text[pos] && text[pos] != '\r' && n < size_t(width)) ++pos, ++n;
    line.length = n;
    // A line broken at the width leaves a following CR to the next line.
    if (n < size_t(width) && text[pos] == '\r') {
        ++pos;
        if (text[pos] == '\n') ++pos;
    }
    return true;
}

}  // namespace vel
