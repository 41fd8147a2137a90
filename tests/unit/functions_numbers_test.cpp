// The number formatter and the numeric functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lang/function_table.h"
#include "lang/numfmt.h"
#include "tests/unit/eval_support.h"

namespace vel::test {
namespace {

// Checks number formatting and parsing directly, then the numeric functions through evaluated
// expressions. The direct tests hand FormatNumber, FormatNumberJustified and TrimDecimals buffers
// filled with marker characters or sample texts and compare the bytes left behind. Two randomised
// tests take the C library as the reference, with fixed seeds so that a failure can be repeated.
// The function tests pass EvalCase rows to Check, which evaluates the expression in an EvalFixture
// and compares error, type and text. A fixture keeps its decimals setting and random generator
// between evaluations, so tests that depend on either create their own.
struct FormatCase {
    double x;
    int width, decimals;
    bool terminate;
    const char* text;
    int fitted;
};

TEST(NumberFormat, FormatNumber) {
    // With fixed decimals, a text longer than width + decimals + 1 becomes stars and gives 0. A
    // shorter one is cut to the width, or to one more when terminated. 12345.67 in 5,2 has 8
    // characters, just the limit, and is cut to "12345.", while 123456 in 3,0 has 6 against a
    // limit of 4. Decimals of -1 ask for the free format.
    const FormatCase cases[] = {
        {3.14159, 8, 2, true, "    3.14", 1},
        {2.5, 3, 0, true, "  2", 1},  // to nearest, ties to even as the C library does
        {-2.5, 6, 1, true, "  -2.5", 1},
        {123456, 3, 0, true, "***", 0},
        {1234, 3, 0, true, "1234", 1},  // one wider than the width passes
        {12345.67, 5, 2, true, "12345.", 1},
        {12345.67, 5, 2, false, "12345", 1},
        {1, 30, 10, true, "Zu lang", 1},
        {1, 30, 10, false, "Zu lang", 1},
        {1, 2, 38, true, "Zu ", 1},  // cut like any text: width + 1 when terminated
        {1, 2, 38, false, "Zu", 1},
        // Free format: trailing zeros go, SET DECIMALS - 1 decimals get a "0" back.
        {1.5, 10, -1, true, "      1.50", 1},
        {0.125, 10, -1, true, "     0.125", 1},
        {2, 5, -1, true, "    2", 1},
        {1.0 / 3, 17, -1, true, "       0.33333333", 1},
        {1234567.5, 8, -1, true, " 1.2e+06", 1},
        {1e20, 17, -1, true, " 1.0000000000e+20", 1},
        // Longer than 24 digits: exponent form even in a wide field.
        {1e30, 30, -1, true, " 1.00000000000000001988462e+30", 1},
        {-1.5e200, 10, -1, true, "**********", 0},
        {HUGE_VAL, 5, 0, true, "*****", 0},
        {-HUGE_VAL, 5, -1, true, "*****", 0},
    };
    for (const FormatCase& c : cases) {
        std::string out(64, '#');
        int fitted = FormatNumber(c.x, c.width, c.decimals, out.data(), c.terminate, 2);
        // Without a terminator the markers follow the text directly, so only as many characters as
        // the expected text has can be compared.
        std::string got =
            c.terminate ? std::string(out.c_str()) : out.substr(0, std::strlen(c.text));
        EXPECT_EQ(got, c.text) << c.x << " " << c.width << "," << c.decimals;
        EXPECT_EQ(fitted, c.fitted) << c.x << " " << c.width << "," << c.decimals;
        if (!c.terminate) {
            EXPECT_EQ(out[size_t(c.width)], '#') << "wrote past the width";
        }
    }
}

// Fixed decimals are formatted without the C library where they can be; the
// text must be the library's all the same: ties, values just beside them,
// negative zero, cents, wide and tiny numbers, the largest handled.
TEST(NumberFormat, FixedDecimalsAsTheCLibrary) {
    std::mt19937_64 random(20261225);
    std::vector<double> values = {0.0,   -0.0,     0.5,   1.5,    2.5,    -2.5,  0.125,
                                  0.375, 1.005,    2.675, -0.001, 1e-300, 0.045, 1125899906842623.0,
                                  1e15,  99999.995};
    for (int i = 0; i < 4000; ++i) {
        // The remainder is made signed before the subtraction, since an unsigned one would wrap
        // instead of going negative. The values are whole cents from -100 million to 100 million.
        values.push_back(double(int64_t(random() % 20000000001) - 10000000000) / 100);
        // Multiples of 1/64 are exact in binary, so real ties occur: 0.125 lies exactly between
        // 0.12 and 0.13 and must go to the even side.
        values.push_back(double(int64_t(random() % 4096) - 2048) / 64);  // exact halves and more
        // Keeping the top 53 bits gives a fraction in 0 to below 1 that a double holds exactly.
        // The next line scales it by a power of two from -40 to 39, so that tiny and large
        // magnitudes both occur.
        double m = double(random() >> 11) / double(1ull << 53);
        values.push_back(std::ldexp(m, int(random() % 80) - 40) * (random() % 2 ? 1 : -1));
    }
    for (double x : values) {
        for (int d : {0, 1, 2, 3, 5, 9, 15}) {
            for (int w : {0, 8, 20}) {
                char reference[400];
                std::snprintf(reference, sizeof reference, "%*.*f", w, d, x);
                int len = int(std::strlen(reference));
                // This restates the width rule from the library's text. At width 0 with no
                // decimals "5" has length 1 and passes, whereas "12" exceeds the limit of 1 and
                // turns into zero stars, an empty text.
                std::string expected = len > w + d + 1
                                           ? std::string(size_t(w), '*')
                                           : std::string(reference, size_t(std::min(len, w + 1)));
                std::string out(64, '#');
                FormatNumber(x, w, d, out.data(), true, 2);
                ASSERT_EQ(std::string(out.c_str()), expected) << x << " " << w << "," << d;
            }
        }
    }
}

// Numeric texts read short decimals without the C library; the value must be
// strtod's: cents, many digits, signs, exponents, negative zero.
TEST(NumberFormat, TextToNumberAsTheCLibrary) {
    std::mt19937_64 random(1225);
    std::vector<std::string> texts = {"  -12.25",
                                      "0.1",
                                      "-0.00",
                                      "+7.",
                                      ".5",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "9.007199254740993",
                                      "1e5",
                                      "2.5E-3",
                                      "  99999.99"};
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(random() % 10000000000000000ull);
        // The point may fall before the first digit or after the last, so texts such as ".5" and
        // "7." occur as well.
        size_t point = random() % (digits.size() + 1);
        std::string text =
            (random() % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = std::strtod(text.c_str(), nullptr);
        double got = TextToNumber(text.c_str());
        // The bytes are compared because == treats 0.0 and -0.0 as equal and would miss a lost
        // sign in "-0.00".
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
    }
}

TEST(NumberFormat, TrimDecimals) {
    struct Case {
        const char* in;
        int width, setting;
        const char* out;
        int decimals;
    };
    // clang-format off
    // clang-format off
    const Case cases[] = {
        {"  3.1000", 8, 2, "    3.10", 2},
        {"  3.1000", 8, 1, "     3.1", 1},
        {"  3.0000", 8, 1, "       3", 0},  // no "0" where the point went
        {"  3.1250", 8, 2, "   3.125", 3},
        {"12.50",    3, 2, ".50",      2},
        {"1200",     4, 2, "1200",     0},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string text = c.in;
        // The text is changed in place and the result is the number of decimals left. "3.1000"
        // shrinks to "3.1", gets one zero back at setting 2 because it is one decimal short, and
        // is moved right to fill 8 places. When the text is wider than the field its right end is
        // kept, so "12.50" in 3 places leaves ".50". Zeros are dropped only after a point, so
        // "1200" stays whole.
        EXPECT_EQ(TrimDecimals(text.data(), c.width, c.setting), c.decimals) << c.in;
        // The string object keeps its old length, so the comparison has to stop at the terminator
        // that was written.
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

TEST(NumberFormat, JustifiedWritesExactlyTheWidth) {
    std::string out(12, '#');
    EXPECT_EQ(FormatNumberJustified(3.14159, out.data(), 8, 2, 2), 1);
    EXPECT_EQ(out, "    3.14####");
    EXPECT_EQ(FormatNumberJustified(123456, out.data(), 3, 0, 2), 0);
    // The second call reuses the buffer. Just its first 3 bytes become stars and the rest of the
    // earlier text remains, which shows that neither a terminator nor padding is written past the
    // width.
    EXPECT_EQ(out, "*** 3.14####");
    std::string wide(50, '#');
    FormatNumberJustified(1, wide.data(), 50, 0, 2);
    EXPECT_EQ(wide, std::string(43, ' ') + "Zu lang");
}

// Result kinds: 'I' Integer, 'N' Numeric, 'L', 'C'; 'E' an error number in text.
struct EvalCase {
    const char* expr;
    char kind;
    const char* text;  // Numeric and Logical without leading blanks
};

// A text of blanks alone gives an empty result. Without that case substr would be called with npos
// and throw.
std::string Trimmed(const std::string& s) {
    size_t p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

void Check(EvalFixture& f, const EvalCase& c) {
    EvalOutcome r = f.Eval(c.expr);
    if (c.kind == 'E') {
        EXPECT_EQ(std::to_string(r.error), c.text) << c.expr;
        return;
    }
    // A failed ASSERT leaves this helper only, so the loop over a table still goes on to its
    // remaining rows.
    ASSERT_EQ(r.error, 0) << c.expr;
    char kind = r.type;
    // The outcome's type reads 'N' for both number types, and the value type tells Integer from
    // Numeric. A row thus fails if a function returns the right number in the wrong type.
    if (kind == 'N') kind = r.valueType == kInteger ? 'I' : 'N';
    EXPECT_EQ(kind, c.kind) << c.expr;
    // Character results are compared with their blanks, because the padding is part of what STR
    // and TOSTRING return.
    EXPECT_EQ(c.kind == 'C' ? r.text : Trimmed(r.text), c.text) << c.expr;
}

TEST(NumberFunctions, Table) {
    // MOD takes the sign of the divisor: -7 over 3 rounds down to -3, leaving -7 + 9 = 2. MAX and
    // MIN stay Integer for two Integers, but one Numeric argument makes the result Numeric even
    // when the Integer wins. SETBIT counts bits from 1, so bit 16 is the sign and gives -32768,
    // bit 17 changes nothing and bit 0 acts as bit 1. DTOR(180) falls slightly short of PI(), and
    // the row pins that value. TOMONEY drops the sign and names hundreds, tens and ones in that
    // order.
    const EvalCase cases[] = {
        // STR and VAL
        {"STR(3.7)", 'C', "               4"},
        {"STR(0, 8, 2)", 'C', "       0"},
        {"STR(123456, 3)", 'C', "***"},
        {"STR(1234, 3)", 'C', "1234"},
        {"STR(12345.67, 5, 2)", 'C', "12345."},
        {"STR(1, 30, 10)", 'C', "Zu lang"},
        {"STR(-2.5, 6, 1)", 'C', "  -2.5"},
        {"STR(5, 0)", 'C', "0"},
        {"STR(1.5, 8, -1)", 'C', "    1.50"},
        {"STR(1, 2, 3, 4)", 'E', "77"},
        {"VAL('  -12.5e2x')", 'N', "-1250"},
        {"VAL('.5')", 'N', "0.50"},
        {"VAL('1e')", 'N', "1"},
        {"VAL('abc')", 'N', "0"},
        {"VAL('0x10')", 'N', "0"},
        {"VAL('inf')", 'N', "0"},
        // Rounding and integer parts
        {"ROUND(2.345, 2)", 'N', "2.35"},
        {"ROUND(2.5, 0)", 'N', "2"},
        {"ROUND(1234.5678)", 'N', "1234.57"},
        {"ROUND(1234, -2)", 'N', "1200"},
        {"STR(ROUND(VAL('1e999'), 2), 5)", 'C', "*****"},
        {"INT(-3.7)", 'N', "-3"},
        {"INT(5)", 'N', "5"},
        {"INT(-0.5) + CEILING(-0.5) + ROUND(-0.001, 2)", 'N', "0"},
        {"FRAC(-3.75)", 'N', "-0.75"},
        {"FRAC(5)", 'N', "0"},
        {"FLOOR(-3.2)", 'N', "-4"},
        {"CEILING(3.2)", 'N', "4"},
        // Arithmetic
        {"ABS(-5)", 'N', "5"},
        {"SIGN(0)", 'I', "1"},
        {"SIGN(-0.1)", 'I', "-1"},
        {"MAX(3, 4)", 'I', "4"},
        {"MAX(3, 4.5)", 'N', "4.50"},
        {"MIN(3, 4.5)", 'N', "3"},
        {"MIN(-3, 4)", 'I', "-3"},
        {"MOD(7, 3)", 'N', "1"},
        {"MOD(-7, 3)", 'N', "2"},
        {"MOD(7, -3)", 'N', "-2"},
        {"MOD(-6, 3)", 'N', "0"},
        {"MOD(7.5, 2)", 'N', "1.50"},
        {"MOD(5, 0)", 'E', "180"},
        {"NRANGE(5, 1, 5)", 'L', ".T."},
        {"NRANGE(0, 1, 5)", 'L', ".F."},
        {"ABS(.T.)", 'E', "3"},
        {"ABS('12.5')", 'N', "12.50"},
        // Transcendental functions
        {"SQRT(16)", 'N', "4"},
        {"SQRT(-1)", 'E', "104"},
        {"LOG(0)", 'E', "104"},
        {"LOG(NATE())", 'N', "1"},
        {"LOG10(1000)", 'N', "3"},
        {"EXP(1000)", 'E', "104"},
        {"ASIN(2)", 'E', "104"},
        {"ARCCOS(1)", 'N', "0"},
        {"ATAN(1) * 4", 'N', "3.14159265"},
        {"COS(0) + SIN(0) + TAN(0)", 'N', "1"},
        {"PI()", 'N', "3.14159265"},
        {"NATE()", 'N', "2.71828183"},
        {"DTOR(180)", 'N', "3.14159208"},
        {"RTOD(1)", 'N', "57.2958"},
        // Bit functions
        {"BITAND(12, 10)", 'I', "8"},
        {"BITOR(12, 10)", 'I', "14"},
        {"BITNOT(0)", 'I', "-1"},
        {"TESTAND(12, 3)", 'L', ".F."},
        {"TESTOR(0, 1)", 'L', ".T."},
        {"SETBIT(0, 1)", 'I', "1"},
        {"SETBIT(0, 16)", 'I', "-32768"},
        {"SETBIT(5, 17)", 'I', "5"},
        {"SETBIT(0, 0)", 'I', "1"},
        {"BITRESET(7, 2)", 'I', "5"},
        {"BITAND(40000, 1)", 'E', "179"},
        // Conversions
        {"LTON(.T.)", 'N', "1"},
        {"LTON(.F.)", 'N', "0"},
        {"NTOL(0.5)", 'L', ".F."},
        {"NTOL(2)", 'L', ".T."},
        {"TONUM(5)", 'N', "5"},
        {"TONUM('5')", 'E', "99"},
        {"TOINT(3.9)", 'I', "3"},
        {"WORD(-3.9)", 'I', "-3"},
        {"TOINT(40000)", 'E', "179"},
        {"TOSTRING(1.5)", 'C', "             1.50"},
        {"TOSTRING(3)", 'C', "                3"},
        {"TOSTRING(.T.)", 'C', ".T."},
        {"TONAME('hANS-peter m\xFCller 2x')", 'C', "Hans-Peter M\xFCLler 2X"},
        // Amount in words
        {"TOMONEY(0)", 'C', "NULL AND NO/100 DOLLARS"},
        {"TOMONEY(231.5)", 'C', "ZWEI HUNDERT DREISIG EINS AND 50/100 DOLLARS"},
        {"TOMONEY(1005)", 'C', "EINS TAUSEND F\xDCNF AND NO/100 DOLLARS"},
        {"TOMONEY(12.05, 'UND ', ' EURO')", 'C', "ZW\xD6LF UND 05 EURO"},
        {"TOMONEY(2000017, 'X ')", 'C', "ZWEI MILLION SIEBZEHN AND NO/100 DOLLARS"},
        {"TOMONEY(-3.25)", 'C', "DREI AND 25/100 DOLLARS"},
        {"TOMONEY(1000000000000000)", 'E', "104"},
    };
    // One fixture serves the whole table, including rows that end in an error, so an error must
    // not disturb the expression evaluated next.
    EvalFixture f;
    for (const EvalCase& c : cases) Check(f, c);
}

TEST(NumberFunctions, SetDecimalsRulesRoundAndFreeFormat) {
    EvalFixture f;
    // With 4 decimals set, ROUND without a second argument rounds to 4 places. The free format
    // adds a zero only to a text that is one short, so the three decimals of 1.125 become 1.1250.
    f.rt.decimals = 4;
    Check(f, {"ROUND(1234.56789)", 'N', "1234.5679"});
    Check(f, {"STR(1.125, 8, -1)", 'C', "  1.1250"});
    Check(f, {"1 / 8", 'N', "0.1250"});
}

TEST(NumberFunctions, SetDecimalsStatementKeepsTheRange) {
    auto run = [](uint16_t places, ExecFixture& fx) {
        OverlayBuilder b;
        b.Statement(
            {op::PushInt, places, op::Mod1FromStack, op::PushInt, setopt::Decimals, op::SetSwitch});
        b.End();
        fx.Run(b);
    };
    // Separate fixtures keep the 5 out of the second run. The 2 expected there is the starting
    // value, which shows that the refused 16 was not stored.
    ExecFixture ok;
    run(5, ok);
    EXPECT_EQ(ok.rt.decimals, 5);
    ExecFixture bad;
    run(16, bad);
    EXPECT_EQ(bad.rt.err.lastError, 104);
    EXPECT_EQ(bad.rt.decimals, 2);
}

TEST(NumberFunctions, RandomRepeatsItsSequence) {
    EvalFixture f;
    // The order of these calls matters, since each one advances the generator. RANDOM(1) seeds it
    // anew and draws, giving 41 both times, and RANDOM(0) then draws the second number of that
    // sequence.
    Check(f, {"RANDOM()", 'I', "12495"});
    Check(f, {"RANDOM()", 'I', "28137"});
    Check(f, {"RANDOM(1)", 'I', "41"});
    Check(f, {"RANDOM(1)", 'I', "41"});
    Check(f, {"RANDOM(0)", 'I', "18467"});  // the generator goes on from seed 1
    EvalFixture restarted;
    Check(restarted, {"RANDOM()", 'I', "12495"});
    // The result of RANDOM(-1) is not fixed, so only the absence of an error and the range 0 to
    // 32767 can be tested.
    EvalOutcome timed = restarted.Eval("RANDOM(-1)");
    EXPECT_EQ(timed.error, 0);
    int v = std::stoi(Trimmed(timed.text));
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
}

TEST(NumberFunctions, DatesConvertByDayNumber) {
    EvalFixture f;
    PushDate(f.rt, 719178);
    CallBuiltin(f.rt, 161);  // TONUM
    // The type is asserted before Pop because the next line reads the num member, which holds the
    // result only if a Numeric was pushed. The day number 719178 would not fit into 16 bits,
    // whereas the 20000 used for TOINT does.
    ASSERT_EQ(f.rt.stack.PeekType(), kNumeric);
    EXPECT_EQ(f.rt.stack.Pop().num, 719178.0);
    PushDate(f.rt, 20000);
    CallBuiltin(f.rt, 242);  // TOINT
    ASSERT_EQ(f.rt.stack.PeekType(), kInteger);
    EXPECT_EQ(f.rt.stack.Pop().i, 20000);
}

}  // namespace
}  // namespace vel::test
