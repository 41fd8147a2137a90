// The numeric functions: conversion between text and number, rounding and
// integer parts, arithmetic, transcendental functions, the random generator,
// the bit functions and the amount in words.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "functions/routines.h"
#include "lang/numfmt.h"
#include "resources/string_table.h"

namespace vel {
namespace {

// Errors raised here besides those of the pops.
constexpr int kTooManyArguments = 77;
constexpr int kOutOfRange = 104;  // math domain, amounts too large for words
constexpr int kDivisionByZero = 180;
constexpr int kNotANumber = 99;  // TONUM, TOINT: neither Integer, Numeric nor Date

constexpr double kE = 2.718281828459045;
constexpr double kPi = 3.141592653589793;
constexpr double kDegree = 57.29579;  // the runtime's factor, not 180 / pi

// The argument count of a function with optional arguments.
int PopArgCount(Runtime& rt, int most) {
    int n = PopInteger(rt);
    if (n > most) RaiseError(rt, kTooManyArguments);
    return n;
}

// A Character result in a temporary buffer, cut to the longest text.
void PushText(Runtime& rt, std::string_view text) {
    char* buffer = TakeTemp(rt);
    size_t n = text.size() < size_t(kMaxText) ? text.size() : size_t(kMaxText);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    PushCharacter(rt, buffer);
}

// A Numeric result; a negative zero (INT(-0.5), MOD(-6, 3)) would show as "-0".
void PushNumber(Runtime& rt, double x) {
    PushNumeric(rt, x + 0.0);
}

// --- Conversion between text and number ---------------------------------------------

void Str(Runtime& rt) {
    int count = PopArgCount(rt, 3);
    int decimals = count >= 3 ? PopInteger(rt) : 0;
    int width = count >= 2 ? PopInteger(rt) : 16;
    double x = PopNumberAsDouble(rt);
    // Outside 1..2045 there is no room for width blanks: zero's single "0" then.
    if (width < 1 || width > kMaxText - 1) {
        PushText(rt, "0");
        return;
    }
    char* buffer = TakeTemp(rt);
    std::memset(buffer, ' ', size_t(width));
    buffer[width] = 0;
    if (x == 0)
        buffer[width - 1] = '0';
    else
        FormatNumber(x, width, decimals, buffer, true, rt.decimals);
    PushCharacter(rt, buffer);
}

void Val(Runtime& rt) {
    PushNumber(rt, TextToNumber(PopCharacter(rt)));
}

void Round(Runtime& rt) {
    int count = PopArgCount(rt, 2);
    int n = count >= 2 ? PopInteger(rt) : rt.decimals;
    PushNumber(rt, RoundDecimal(PopNumberAsDouble(rt), n));
}

// --- Integer parts and arithmetic ----------------------------------------------------

void Int(Runtime& rt) {
    Number x = PopNumber(rt);
    PushNumber(rt, x.isInteger ? double(x.i) : std::trunc(x.d));
}

void Frac(Runtime& rt) {
    Number x = PopNumber(rt);
    PushNumber(rt, x.isInteger ? 0.0 : x.d - std::trunc(x.d));
}

void Floor(Runtime& rt) {
    PushNumber(rt, std::floor(PopNumberAsDouble(rt)));
}

void Ceiling(Runtime& rt) {
    PushNumber(rt, std::ceil(PopNumberAsDouble(rt)));
}

void Abs(Runtime& rt) {
    double x = PopNumberAsDouble(rt);
    PushNumber(rt, x < 0 ? x * -1 : x);
}

void Sign(Runtime& rt) {
    PushInteger(rt, PopNumberAsDouble(rt) >= 0 ? 1 : -1);
}

void Min(Runtime& rt) {
    TwoNumbers n = PopTwoNumbers(rt);
    if (n.bothInteger)
        PushInteger(rt, n.ia < n.ib ? n.ia : n.ib);
    else
        PushNumber(rt, n.a < n.b ? n.a : n.b);
}

void Max(Runtime& rt) {
    TwoNumbers n = PopTwoNumbers(rt);
    if (n.bothInteger)
        PushInteger(rt, n.ia > n.ib ? n.ia : n.ib);
    else
        PushNumber(rt, n.a > n.b ? n.a : n.b);
}

// The remainder takes the sign of the divisor. An exact multiple gives 0
// whatever the signs: MOD(-6, 3) is 0, not 3.
void Mod(Runtime& rt) {
    TwoNumbers n = PopTwoNumbers(rt);
    if (n.b == 0) RaiseError(rt, kDivisionByZero);
    double r;
    // Whole numbers below 2^53 take the integer remainder, which is fmod's
    // exact result (a zero keeping the dividend's sign) many times faster.
    constexpr double kExactWhole = 9007199254740992.0;
    if (std::fabs(n.a) < kExactWhole && std::fabs(n.b) < kExactWhole &&
        double(int64_t(n.a)) == n.a && double(int64_t(n.b)) == n.b) {
        r = double(int64_t(n.a) % int64_t(n.b));
        if (r == 0) r = std::copysign(0.0, n.a);
    } else {
        r = std::fmod(n.a, n.b);
    }
    if (r != 0 && (n.a < 0) != (n.b < 0)) r += n.b;
    PushNumber(rt, r);
}

void NRange(Runtime& rt) {
    double high = PopNumberAsDouble(rt);
    double low = PopNumberAsDouble(rt);
    double x = PopNumberAsDouble(rt);
    PushLogical(rt, low <= x && x <= high);
}

// --- Transcendental functions --------------------------------------------------------

// A result that is not a number (SQRT(-1), ASIN(2)) or infinite (LOG(0),
// EXP(1000)) is raised as an argument outside the function's range.
template <double (*F)(double)>
void Math(Runtime& rt) {
    double y = F(PopNumberAsDouble(rt));
    if (!std::isfinite(y)) RaiseError(rt, kOutOfRange);
    PushNumber(rt, y);
}

void Pi(Runtime& rt) {
    PushNumber(rt, kPi);
}

void Nate(Runtime& rt) {
    PushNumber(rt, kE);
}

void Dtor(Runtime& rt) {
    PushNumber(rt, PopNumberAsDouble(rt) / kDegree);
}

void Rtod(Runtime& rt) {
    PushNumber(rt, RoundDecimal(PopNumberAsDouble(rt) * kDegree, 4));
}

// --- The random generator ------------------------------------------------------------

// Minutes + seconds + hundredths of the local time.
int TimeSeed() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return local.tm_min + local.tm_sec + int(hundredths);
}

void Random(Runtime& rt) {
    int count = PopArgCount(rt, 1);
    if (count == 0) {
        rt.randomSeed = uint16_t(rt.randomSeed * 25173u + 13849u);
        rt.randomState = rt.randomSeed;
    } else {
        int n = PopInteger(rt);
        if (n > 0)
            rt.randomState = uint32_t(n);
        else if (n < 0)
            rt.randomState = uint32_t(TimeSeed() * 100);
    }
    rt.randomState = rt.randomState * 214013u + 2531011u;
    PushInteger(rt, int16_t((rt.randomState >> 16) & 0x7FFF));
}

// --- Bit functions -------------------------------------------------------------------

void BitAnd(Runtime& rt) {
    int16_t b = PopInteger(rt);
    PushInteger(rt, int16_t(PopInteger(rt) & b));
}

void BitOr(Runtime& rt) {
    int16_t b = PopInteger(rt);
    PushInteger(rt, int16_t(PopInteger(rt) | b));
}

void BitNot(Runtime& rt) {
    PushInteger(rt, int16_t(~PopInteger(rt)));
}

void TestAnd(Runtime& rt) {
    int16_t b = PopInteger(rt);
    PushLogical(rt, (PopInteger(rt) & b) != 0);
}

void TestOr(Runtime& rt) {
    int16_t b = PopInteger(rt);
    PushLogical(rt, (PopInteger(rt) | b) != 0);
}

// Bit k - 1 of a 16-bit word; k <= 0 counts as 1, k above 16 selects nothing.
uint16_t BitMask(int k) {
    if (k < 1) k = 1;
    return k > 16 ? 0 : uint16_t(1u << (k - 1));
}

void SetBit(Runtime& rt) {
    uint16_t mask = BitMask(PopInteger(rt));
    PushInteger(rt, int16_t(uint16_t(PopInteger(rt)) | mask));
}

void BitReset(Runtime& rt) {
    uint16_t mask = BitMask(PopInteger(rt));
    PushInteger(rt, int16_t(uint16_t(PopInteger(rt)) & uint16_t(~mask)));
}

// --- Logical, number and type conversions --------------------------------------------

void Lton(Runtime& rt) {
    PushNumber(rt, PopLogical(rt));
}

void Ntol(Runtime& rt) {
    PushLogical(rt, PopInteger(rt) != 0);
}

// Integer, Numeric or Date (its day number) as a double; error 99 otherwise.
double PopConvertible(Runtime& rt) {
    uint16_t type = PeekType(rt);
    if (type == kDate) return PopDate(rt);
    if (type != kInteger && type != kNumeric) RaiseError(rt, kNotANumber);
    return PopNumberAsDouble(rt);
}

void ToNum(Runtime& rt) {
    PushNumber(rt, PopConvertible(rt));
}

// Cut toward zero; beyond 16 bits error 179, as every Integer pop.
void ToInt(Runtime& rt) {
    PushNumber(rt, PopConvertible(rt));
    PushInteger(rt, PopInteger(rt));
}

// As PopAsText shows the value, in the output width 17. A failing pop
// abandons the statement, whose start resets the tracker anyway.
void ToString(Runtime& rt) {
    int16_t width = rt.reg.widthTracker;
    rt.reg.widthTracker = 17;
    std::string text = PopAsText(rt);
    rt.reg.widthTracker = width;
    PushText(rt, text);
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Each run of ASCII letters starts upper case and goes on in lower case;
// every other byte (128-255 included) ends a run.
void ToName(Runtime& rt) {
    const char* s = PopCharacter(rt);
    char* out = TakeTemp(rt);
    size_t n = 0;
    bool inWord = false;
    for (; s[n] && n < size_t(kMaxText); ++n) {
        char c = s[n];
        if (!IsAsciiLetter(c)) {
            inWord = false;
        } else if (inWord) {
            if (c <= 'Z') c = char(c + ('a' - 'A'));
        } else {
            if (c >= 'a') c = char(c - ('a' - 'A'));
            inWord = true;
        }
        out[n] = c;
    }
    out[n] = 0;
    PushCharacter(rt, out);
}

// --- Amount in words -----------------------------------------------------------------

namespace words {
constexpr int kOne = 79;        // 79..97: 1..19
constexpr int kTwenty = 98;     // 98..105: 20, 30, .. 90
constexpr int kThousand = 106;  // 106..109: the levels above the units
constexpr int kHundred = 129;
constexpr int kZero = 130;
constexpr int kLevels = 5;  // units, thousands, millions, milliards, trillions
}  // namespace words

// The words of 1..999 followed by the word of its level.
void GroupWords(std::string& out, int group, int level) {
    using namespace words;
    if (group == 0) return;
    if (group >= 100) {
        out += RuntimeString(kOne + group / 100 - 1);
        out += RuntimeString(kHundred);
    }
    int rest = group % 100;
    if (rest >= 20) {
        out += RuntimeString(kTwenty + rest / 10 - 2);
        rest %= 10;
    }
    if (rest > 0) out += RuntimeString(kOne + rest - 1);
    if (level > 0) out += RuntimeString(kThousand + level - 1);
}

// The higher groups first: the value is divided by 1000 for each level.
void AmountWords(std::string& out, double value, int level) {
    double higher = std::trunc(value / 1000);
    if (higher >= 1) AmountWords(out, higher, level + 1);
    GroupWords(out, SaturateTo<int>(value - higher * 1000), level);
}

// Negative amounts are written as their magnitude; amounts from 10^15 on
// have no level word and raise error 104.
void ToMoney(Runtime& rt) {
    int count = PopArgCount(rt, 3);
    std::string connector = "AND ", suffix = "/100 DOLLARS";
    if (count >= 3) {
        suffix = PopCharacter(rt);
        connector = PopCharacter(rt);
    } else if (count == 2) {
        PopCharacter(rt);
    }
    double x = std::fabs(PopNumberAsDouble(rt));
    if (!(x < std::pow(1000.0, words::kLevels))) RaiseError(rt, kOutOfRange);
    double whole = std::trunc(x);
    double cents = (x - whole) * 100;
    std::string text;
    if (whole == 0)
        text = RuntimeString(words::kZero);
    else
        AmountWords(text, whole, 0);
    text += connector;
    if (cents == 0) {
        text += "NO";
    } else {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%02.0f", cents);
        text += digits;
    }
    text += suffix;
    PushText(rt, text);
}

// --- The table -----------------------------------------------------------------------

constexpr RoutineRow kRows[] = {
    {125, Math<[](double x) { return std::sin(x); }>},
    {126, Math<[](double x) { return std::cos(x); }>},
    {127, Math<[](double x) { return std::tan(x); }>},
    {128, Math<[](double x) { return std::asin(x); }>},
    {129, Math<[](double x) { return std::acos(x); }>},
    {130, Math<[](double x) { return std::atan(x); }>},
    {131, Pi},
    {132, Dtor},
    {133, Rtod},
    {134, Math<[](double x) { return std::exp(x); }>},
    {135, Math<[](double x) { return std::log(x); }>},
    {136, Math<[](double x) { return std::log10(x); }>},
    {137, Math<[](double x) { return std::sqrt(x); }>},
    {138, Abs},
    {139, Sign},
    {140, Int},
    {141, Frac},
    {142, Floor},
    {143, Ceiling},
    {144, Round},
    {145, Mod},
    {146, Max},
    {147, Min},
    {148, NRange},
    {149, Random},
    {150, Nate},
    {151, BitAnd},
    {152, BitOr},
    {153, BitNot},
    {154, SetBit},
    {155, BitReset},
    {156, TestAnd},
    {157, TestOr},
    {158, Val},
    {159, Str},
    {161, ToNum},
    {162, ToString},
    {163, ToMoney},
    {164, ToName},
    {165, Lton},
    {166, Ntol},
    {242, ToInt},
};

}  // namespace

std::span<const RoutineRow> NumberRoutines() {
    return kRows;
}

}  // namespace vel
