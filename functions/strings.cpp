// The string functions. Each routine pops its arguments (the last first) and
// pushes one result; Character results are built in a text-ring buffer (a
// result built up from pieces holds at most kMaxResult characters, a converted
// copy keeps the whole value), or point into an argument's own text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/routines.h"
#include "lang/collate.h"
#include "lang/strings_util.h"

namespace vel {
namespace {

// --- Argument and result helpers -------------------------------------------

// A numeric argument as a count or position: truncated, kept far from overflow.
long PopCount(Runtime& rt) {
    return std::clamp(SaturateTo<long>(PopNumberAsDouble(rt)), -1000000000L, 1000000000L);
}

// The argument count of a function with optional arguments; more than max raise 77.
int PopArgCount(Runtime& rt, int max) {
    int n = PopInteger(rt);
    if (n > max) RaiseError(rt, 77);
    return n;
}

void PushEmpty(Runtime& rt) {
    PushCharacter(rt, "");
}

// Counts and positions are Integers while they fit 16 bits.
void PushCount(Runtime& rt, size_t n) {
    if (n <= 32767)
        PushInteger(rt, int16_t(n));
    else
        PushNumeric(rt, double(n));
}

// A ring buffer holding the first n bytes of text. A copy of a whole value
// keeps all of it (at most kMaxText characters); results that are built up
// are cut to kMaxResult by their routines.
char* CopyToTemp(Runtime& rt, const char* text, size_t n) {
    char* out = TakeTemp(rt);
    n = std::min(n, size_t(kMaxText));
    // The ring may hand back the buffer the text itself lies in.
    std::memmove(out, text, n);
    out[n] = 0;
    return out;
}

char* CopyToTemp(Runtime& rt, const char* text) {
    return CopyToTemp(rt, text, strnlen(text, kMaxText));
}

// --- Case, trimming, length ----------------------------------------------------

template <unsigned char (*Map)(unsigned char)>
void MapCase(Runtime& rt) {
    char* out = CopyToTemp(rt, PopCharacter(rt));
    for (char* p = out; *p; ++p) *p = char(Map(uint8_t(*p)));
    PushCharacter(rt, out);
}

void FnRtrim(Runtime& rt) {
    char* out = CopyToTemp(rt, PopCharacter(rt));
    TrimRight(out);
    PushCharacter(rt, out);
}

void FnLtrim(Runtime& rt) {
    const char* s = PopCharacter(rt);
    while (*s == ' ') ++s;
    PushCharacter(rt, s);
}

void FnAlltrim(Runtime& rt) {
    char* out = CopyToTemp(rt, PopCharacter(rt));
    TrimRight(out);
    TrimLeft(out);
    PushCharacter(rt, out);
}

void FnLen(Runtime& rt) {
    PushCount(rt, std::strlen(PopCharacter(rt)));
}

// --- Characters and codes ------------------------------------------------------

// The code modulo 256; the infinities (and NaN) have none and raise error 179.
void FnChr(Runtime& rt) {
    int n = NumberToInt<int>(rt, std::fmod(std::trunc(PopNumberAsDouble(rt)), 256.0));
    char* out = TakeTemp(rt);
    out[0] = char(uint8_t(n & 0xFF));
    out[1] = 0;
    PushCharacter(rt, out);
}

// The first character as a signed 8-bit code (RANK, CTOA and ASC).
void FnRank(Runtime& rt) {
    PushInteger(rt, int8_t(PopCharacter(rt)[0]));
}

void FnLtoc(Runtime& rt) {
    PushCharacter(rt, PopLogical(rt) ? "Y" : "N");
}

void FnSpace(Runtime& rt) {
    long n = PopCount(rt);
    if (n <= 0 || n >= kMaxText) return PushEmpty(rt);
    char* out = TakeTemp(rt);
    std::memset(out, ' ', size_t(n));
    out[n] = 0;
    PushCharacter(rt, out);
}

void FnDescend(Runtime& rt) {
    char* out = CopyToTemp(rt, PopCharacter(rt));
    // A byte 255 turns into the terminator.
    for (char* p = out; *p; ++p) *p = char(~uint8_t(*p));
    PushCharacter(rt, out);
}

template <bool (*Test)(unsigned char)>
void AsciiTest(Runtime& rt) {
    PushLogical(rt, Test(uint8_t(PopCharacter(rt)[0])) ? 1 : 0);
}
bool IsAsciiUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsAsciiLower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
bool IsAsciiAlpha(unsigned char c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}

// --- Substrings ----------------------------------------------------------------

void FnLeft(Runtime& rt) {
    long n = PopCount(rt);
    const char* s = PopCharacter(rt);
    if (n <= 0 || n >= kMaxText) return PushEmpty(rt);
    PushCharacter(rt, CopyToTemp(rt, s, strnlen(s, size_t(n))));
}

void FnRight(Runtime& rt) {
    long n = PopCount(rt);
    const char* s = PopCharacter(rt);
    size_t len = std::strlen(s);
    if (n <= 0) return PushEmpty(rt);
    PushCharacter(rt, size_t(n) >= len ? s : s + len - size_t(n));
}

void FnSubstr(Runtime& rt) {
    int argc = PopArgCount(rt, 3);
    long length = 0;  // 0 = not given
    if (argc == 3) {
        length = PopCount(rt);
        if (length < 0 || length > kMaxText) length = 0;
    }
    long offset = PopCount(rt) - 1;
    const char* s = PopCharacter(rt);
    size_t len = std::strlen(s);
    if (offset < 0 || size_t(offset) > len) RaiseError(rt, 6);
    const char* from = s + offset;
    size_t rest = len - size_t(offset);
    if (length == 0) return PushCharacter(rt, from);
    if (size_t(length) > rest) {
        if (rt.sets.Get(setopt::StrictSubstr)) RaiseError(rt, 6);
        length = long(rest);
    }
    // A full 2046-character piece still fits a ring buffer.
    char* out = TakeTemp(rt);
    std::memmove(out, from, size_t(length));
    out[length] = 0;
    PushCharacter(rt, out);
}

void FnStuff(Runtime& rt) {
    const char* insert = PopCharacter(rt);
    long length = PopCount(rt);
    long start = PopCount(rt);
    const char* s = PopCharacter(rt);
    size_t insertLen = std::strlen(insert);
    if (start < 1 || start > kMaxResult || insertLen >= size_t(kMaxText)) return PushEmpty(rt);
    size_t len = std::strlen(s);
    size_t head = std::min(size_t(start - 1), len);
    long tailAt = std::clamp(start - 1 + length, 0L, long(len));
    std::string r(s, head);
    r.append(insert, insertLen);
    r.append(s + tailAt);
    PushCharacter(rt, CopyToTemp(rt, r.c_str(), std::min(r.size(), size_t(kMaxResult))));
}

void FnMidstr(Runtime& rt) {
    long start = PopCount(rt);
    const char* s = PopCharacter(rt);
    std::string over = PopCharacter(rt);
    if (start < 1 || start > kMaxResult) return PushCharacter(rt, s);
    char* out = CopyToTemp(rt, s);
    // Overwriting stays within the text: its length never changes.
    size_t len = std::strlen(out), at = size_t(start - 1);
    for (size_t i = 0; over[i] && at + i < len; ++i) out[at + i] = over[i];
    PushCharacter(rt, out);
}

// --- Searching -------------------------------------------------------------------

void FnAt(Runtime& rt) {
    const char* s = PopCharacter(rt);
    const char* find = PopCharacter(rt);
    const char* hit = FindText(s, find);
    PushCount(rt, hit ? size_t(hit - s) + 1 : 0);
}

void FnRat(Runtime& rt) {
    const char* s = PopCharacter(rt);
    const char* find = PopCharacter(rt);
    const char* last = nullptr;
    size_t step = std::strlen(find);
    for (const char* hit = FindText(s, find); hit; hit = FindText(hit + step, find)) last = hit;
    PushCount(rt, last ? size_t(last - s) + 1 : 0);
}

// --- Padding and justifying --------------------------------------------------------

void FnLpad(Runtime& rt) {
    long width = std::min(PopCount(rt), long(kMaxResult));
    char fill = PopCharacter(rt)[0];
    char* out = CopyToTemp(rt, PopCharacter(rt));
    PadLeft(out, fill, int(width));
    PushCharacter(rt, out);
}

void FnRtjust(Runtime& rt) {
    long width = PopCount(rt);
    const char* s = PopCharacter(rt);
    if (width <= 1 || width >= kMaxText) return PushEmpty(rt);
    char* out = CopyToTemp(rt, s);
    RightJustify(out, int(width));
    PushCharacter(rt, out);
}

void FnCenter(Runtime& rt) {
    int argc = PopArgCount(rt, 5);
    if (argc == 3 || argc == 4) RaiseError(rt, 104);
    if (argc == 5) {
        long font = PopCount(rt), right = PopCount(rt), left = PopCount(rt), row = PopCount(rt);
        const char* s = PopCharacter(rt);
        rt.console->DrawCentered(s, int(row), int(left), int(right), int(font));
        return PushEmpty(rt);
    }
    long width = PopCount(rt);
    const char* s = PopCharacter(rt);
    if (width <= 0 || width >= kMaxText) return PushEmpty(rt);
    char* out = CopyToTemp(rt, s);
    CenterText(out, int(width));
    PushCharacter(rt, out);
}

void FnReplicate(Runtime& rt) {
    long n = PopCount(rt);
    std::string s = PopCharacter(rt);  // a copy: the result may take the ring buffer it lies in
    size_t len = s.size();
    if (len == 0 || n <= 0) return PushEmpty(rt);
    char* out = TakeTemp(rt);
    size_t used = 0;
    if (len == 1) {
        if (n >= kMaxText) return PushEmpty(rt);
        std::memset(out, s[0], size_t(n));
        used = size_t(n);
    } else {
        // Whole copies only, while the result stays below the bound.
        for (long k = 0; k < n && used + len < size_t(kMaxText); ++k, used += len)
            std::memcpy(out + used, s.data(), len);
    }
    out[used] = 0;
    PushCharacter(rt, out);
}

// --- Fields and replacing --------------------------------------------------------------

void FnExtract(Runtime& rt) {
    long n = PopCount(rt);
    const char* s = PopCharacter(rt);
    char delimiter = PopCharacter(rt)[0];
    if (n > kMaxText) n = 0;
    if (n <= 0 || !delimiter) return PushEmpty(rt);
    const char* field = s;
    for (long k = 1; k < n; ++k) {
        const char* d = std::strchr(field, delimiter);
        if (!d) return PushEmpty(rt);
        field = d + 1;
    }
    // Only a field followed by a delimiter counts.
    const char* end = std::strchr(field, delimiter);
    if (!end) return PushEmpty(rt);
    PushCharacter(rt, CopyToTemp(rt, field, size_t(end - field)));
}

// STRTRAN(s, find [, replacement [, first [, count]]]): first is the number
// of the first occurrence replaced (default 1); count limits the replacements
// (0 replaces exactly one, none or a negative count replaces all).
void FnStrtran(Runtime& rt) {
    int argc = PopArgCount(rt, 5);
    long limit = -1, first = 1;
    if (argc >= 5) limit = PopCount(rt);
    if (argc >= 4) first = std::max(PopCount(rt), 1L);
    const char* replacement = argc >= 3 ? PopCharacter(rt) : "";
    const char* find = PopCharacter(rt);
    const char* s = PopCharacter(rt);
    if (limit == 0) limit = 1;
    const char* hit = FindText(s, find);
    if (!hit) return PushCharacter(rt, s);
    size_t findLen = std::strlen(find), replLen = std::strlen(replacement);
    std::string r;
    const char* from = s;
    long seen = 0, done = 0;
    for (; hit && (limit < 0 || done < limit); hit = FindText(hit + findLen, find)) {
        if (++seen < first) continue;
        r.append(from, size_t(hit - from));
        r.append(replacement, replLen);
        from = hit + findLen;
        ++done;
        if (r.size() > size_t(kMaxResult)) break;
    }
    r.append(from);
    PushCharacter(rt, CopyToTemp(rt, r.c_str(), std::min(r.size(), size_t(kMaxResult))));
}

// --- SOUNDEX and LIKE ----------------------------------------------------------------------

char SoundexDigit(unsigned char c) {
    static constexpr const char* kGroups[] = {"BFPV", "CGJKQ", "DT", "L", "MN", "R", "XZ", "S"};
    for (int g = 0; g < 8; ++g)
        if (std::strchr(kGroups[g], c)) return char('1' + g);
    return 0;
}

void FnSoundex(Runtime& rt) {
    const char* s = PopCharacter(rt);
    char code[5] = "0000";
    if (!*s) return PushCharacter(rt, CopyToTemp(rt, code));
    unsigned char prev = UpperAnsi(uint8_t(s[0]));
    code[0] = char(prev);
    int digits = 0;
    for (const char* p = s + 1; *p && digits < 3; ++p) {
        unsigned char c = UpperAnsi(uint8_t(*p));
        if (c == prev) continue;
        if (c == ',' || c == '.') break;
        if (char d = SoundexDigit(c)) {
            code[1 + digits++] = d;
            prev = c;
        } else if (c >= 'A' && c <= 'Z') {
            prev = c;
        }
    }
    PushCharacter(rt, CopyToTemp(rt, code));
}

void FnLike(Runtime& rt) {
    const char* s = PopCharacter(rt);
    const char* pattern = PopCharacter(rt);
    PushLogical(rt, MatchWildcard(pattern, s) ? 1 : 0);
}

// --- Tokens ---------------------------------------------------------------------------

// A Character variable passed by reference, through reference parameters.
Descriptor* PopCharacterVariable(Runtime& rt) {
    uint16_t t = PeekType(rt);
    if (t != kVarIndexRef && t != kVarNameRef) RaiseError(rt, 111);
    Descriptor* d = PopVarRef(rt);
    for (int hops = 0; d && d->type == kPointer && hops < 64; ++hops)
        d = static_cast<Descriptor*>(d->data);
    if (!d || d->type != kCharacter || !d->data) RaiseError(rt, 111);
    return d;
}

template <int Direction>
void FnToken(Runtime& rt) {
    bool skipBlanks = PopLogical(rt) != 0;
    long start = PopCount(rt);
    Descriptor* token = PopCharacterVariable(rt);
    const char* delimiters = PopCharacter(rt);
    Descriptor* source = PopCharacterVariable(rt);
    if (start < (Direction > 0 ? 1 : 0) || start > source->length) RaiseError(rt, 6);
    // The token is written in place, within its declared length.
    std::string scanned(source->Text());
    int n = ScanToken(scanned.c_str(), delimiters, token->Text(), token->length, int(start),
                      skipBlanks, Direction);
    PushCount(rt, size_t(n));
}

// --- Memo lines ---------------------------------------------------------------------------

// A memo text, which may be null (a memo without contents has no lines).
const char* PopMemoText(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    if (v.type != kCharacter && v.type != kMemo) RaiseError(rt, 111);
    return v.text;
}

void FnMlcount(Runtime& rt) {
    long width = PopCount(rt);
    const char* s = PopMemoText(rt);
    size_t pos = 0, lines = 0;
    MemoLine line;
    while (NextMemoLine(s, pos, int(std::min(width, long(kMaxResult))), line)) ++lines;
    PushCount(rt, lines);
}

void FnMemoline(Runtime& rt) {
    long n = PopCount(rt);
    long width = std::min(PopCount(rt), long(kMaxResult));
    const char* s = PopMemoText(rt);
    size_t pos = 0;
    MemoLine line;
    for (long k = 1; NextMemoLine(s, pos, int(width), line); ++k) {
        if (k < n) continue;
        if (k > n) break;
        if (line.length == 0) return PushCharacter(rt, " ");
        return PushCharacter(rt, CopyToTemp(rt, s + line.start, line.length));
    }
    PushEmpty(rt);
}

// The memo text unchanged; a memo without contents gives the empty text.
void PushMemoText(Runtime& rt, const char* s) {
    PushCharacter(rt, s ? s : "");
}

void FnHardcr(Runtime& rt) {
    PushMemoText(rt, PopMemoText(rt));
}

void FnMemotran(Runtime& rt) {
    int argc = PopArgCount(rt, 3);
    Value ignored[2];
    if (argc > 1) PopValues(rt, argc - 1, ignored);
    PushMemoText(rt, PopMemoText(rt));
}

// clang-format off
constexpr RoutineRow kRows[] = {
    {0,  FnAlltrim},              {1,  FnRtrim},              {2,  FnLtrim},
    {3,  MapCase<UpperAnsi>},     {4,  MapCase<LowerAnsi>},   {5,  FnLen},
    {6,  FnSubstr},               {7,  FnLeft},               {8,  FnRight},
    {9,  FnMidstr},               {33, FnSpace},              {34, FnChr},
    {35, FnAt},                   {36, FnRat},                {37, FnStuff},
    {38, FnStrtran},              {40, FnCenter},             {41, FnLpad},
    {42, FnRtjust},               {44, AsciiTest<IsAsciiAlpha>}, {45, AsciiTest<IsAsciiLower>},
    {46, AsciiTest<IsAsciiUpper>}, {47, FnLike},              {48, FnSoundex},
    {49, FnDescend},              {50, FnReplicate},          {51, FnLtoc},
    {52, FnExtract},              {53, FnToken<1>},           {54, FnToken<-1>},
    {55, FnHardcr},               {56, FnMemoline},           {57, FnMemotran},
    {58, FnMlcount},              {90, FnRank},
};
// clang-format on

}  // namespace

std::span<const RoutineRow> StringRoutines() {
    return kRows;
}

}  // namespace vel
