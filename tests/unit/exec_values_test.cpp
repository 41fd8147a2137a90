// Values, the value stack, the text ring and the pop coercions.
#include <gtest/gtest.h>

#include <cstring>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

// Error 44 stands for the full stack as well as the empty one, so the number alone does not tell
// which limit was hit. The fill is exact: 950 bytes of numerics plus two integers make 958, and a
// third integer would need 962.
TEST(ValueStack, BudgetIsTheByteLayoutAndOverflowRaises44) {
    ExecFixture fx;
    // Numerics cost 10 bytes: 95 fit into 958, the 96th does not.
    for (int i = 0; i < 95; ++i) PushNumeric(fx.rt, i);
    EXPECT_EQ(fx.rt.stack.BytesUsed(), 950);
    EXPECT_EQ(ErrorOf(fx, [&] { PushNumeric(fx.rt, 1); }), 44);
    // The refused push must leave no trace: the depth stays at 95, and the 8 free bytes are still
    // there for the two integers below.
    EXPECT_EQ(fx.rt.stack.Depth(), 95);
    // Integers cost 4 bytes: two more fit, a third would pass the budget.
    PushInteger(fx.rt, 1);
    PushInteger(fx.rt, 2);
    EXPECT_EQ(ErrorOf(fx, [&] { PushInteger(fx.rt, 3); }), 44);
}

TEST(ValueStack, PopOfAnEmptyStackRaises44) {
    ExecFixture fx;
    EXPECT_EQ(ErrorOf(fx, [&] { PopNumber(fx.rt); }), 44);
    EXPECT_EQ(ErrorOf(fx, [&] { PopAsText(fx.rt); }), 44);
}

// Popping a number converts instead of insisting on a numeric type: a text is parsed, and a
// numeric popped as an integer is cut to 16 bits.
TEST(PopPrimitives, NumbersFromTextsAndIntegers) {
    ExecFixture fx;
    PushCharacter(fx.rt, "12.5");
    EXPECT_DOUBLE_EQ(PopNumberAsDouble(fx.rt), 12.5);
    // The text has to be a number to its end. The trailing letter raises 3 rather than yielding
    // 12.
    PushCharacter(fx.rt, "12a");
    EXPECT_EQ(ErrorOf(fx, [&] { PopNumber(fx.rt); }), 3);

    // Fractions are cut toward zero, so -1.9 gives -1 and not -2. Both ends of the 16-bit range
    // pass, while 32768 and -32769, one step beyond, raise 179 instead of wrapping. The marker
    // -100000 lies outside that range and so cannot be mistaken for a real result.
    struct Case {
        double in;
        int out;  // -100000: error 179
    } cases[] = {{1.9, 1},           {-1.9, -1},         {32767.0, 32767},   {-32768.0, -32768},
                 {40000.0, -100000}, {32768.0, -100000}, {-32769.0, -100000}};
    for (const Case& c : cases) {
        PushNumeric(fx.rt, c.in);
        if (c.out == -100000) {
            EXPECT_EQ(ErrorOf(fx, [&] { PopInteger(fx.rt); }), 179) << c.in;
        } else {
            EXPECT_EQ(PopInteger(fx.rt), c.out) << c.in;
        }
    }
}

// The typed pops do not convert as the number pops do, and each reports a wrong type with an error
// number of its own.
TEST(PopPrimitives, TypeChecks) {
    ExecFixture fx;
    PushInteger(fx.rt, 1);
    EXPECT_EQ(ErrorOf(fx, [&] { PopCharacter(fx.rt); }), 111);
    // A null text can be pushed; the error comes at the pop, and 75 keeps it apart from the wrong
    // type, 111.
    PushCharacter(fx.rt, nullptr);
    EXPECT_EQ(ErrorOf(fx, [&] { PopCharacter(fx.rt); }), 75);
    PushInteger(fx.rt, 1);
    EXPECT_EQ(ErrorOf(fx, [&] { PopDate(fx.rt); }), 4);
    PushInteger(fx.rt, 1);
    EXPECT_EQ(ErrorOf(fx, [&] { PopLogical(fx.rt); }), 5);
    PushMemo(fx.rt, "memo");
    EXPECT_STREQ(PopCharacter(fx.rt), "memo");  // Memo is accepted as Character
    // Area numbers count from one on the stack and from zero in the result, so 3 gives 2. Both 0
    // and 11 give 0 without an error, which means a result of 0 does not prove that area 1 was
    // asked for.
    PushInteger(fx.rt, 0);
    EXPECT_EQ(PopAreaNumber(fx.rt), 0);
    PushInteger(fx.rt, 11);
    EXPECT_EQ(PopAreaNumber(fx.rt), 0);
    PushInteger(fx.rt, 3);
    EXPECT_EQ(PopAreaNumber(fx.rt), 2);
}

// The right operand lies on top and comes off first, yet the pair is returned in the order of the
// pushes. A swap here would turn 7 - 2.5 into 2.5 - 7.
TEST(PopPrimitives, TwoOperandsComeInSourceOrder) {
    ExecFixture fx;
    PushInteger(fx.rt, 7);
    PushNumeric(fx.rt, 2.5);
    TwoNumbers n = PopTwoNumbers(fx.rt);
    // One Numeric operand is enough to clear the flag, although the other was pushed as an
    // Integer.
    EXPECT_FALSE(n.bothInteger);
    EXPECT_EQ(n.a, 7.0);
    EXPECT_EQ(n.b, 2.5);
    PushCharacter(fx.rt, "left");
    PushCharacter(fx.rt, "right");
    const char *a, *b;
    PopTwoCharacters(fx.rt, a, b);
    EXPECT_STREQ(a, "left");
    EXPECT_STREQ(b, "right");
}

// The month comes first in a date: 12/31 is one with a two-digit or a four-digit year, whereas
// 13/31/1999 has no valid month and counts as Numeric. A single letter such as y or F is Logical,
// in either case, but a longer word is Character.
TEST(TextClassification, Table) {
    ExecFixture fx;
    struct Case {
        const char* text;
        TextClass cls;
    } cases[] = {{"y", TextClass::Logical},          {"F", TextClass::Logical},
                 {"abc", TextClass::Character},      {"12.5", TextClass::Numeric},
                 {"12/31/1999", TextClass::Date},    {"12/31/99", TextClass::Date},
                 {"13/31/1999", TextClass::Numeric}, {"x1", TextClass::Character}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyText(fx.rt, c.text), c.cls) << c.text;
}

TEST(TextRing, NinthTemporaryReusesTheFirst) {
    ExecFixture fx;
    char* first = TakeTemp(fx.rt);
    // Nothing on the stack points into these buffers, so all eight are free for reuse and the
    // ninth request comes round to the first. A caller may therefore hold a temporary only until
    // eight more are taken.
    for (int i = 0; i < 7; ++i) TakeTemp(fx.rt);
    EXPECT_EQ(TakeTemp(fx.rt), first);
    // Once the ring is freed, a request raises 158 instead of handing out a stale pointer.
    fx.rt.ring.Free();
    EXPECT_EQ(ErrorOf(fx, [&] { TakeTemp(fx.rt); }), 158);
}

// A buffer that a stacked text points into is skipped; with all of them in use
// the expression is too deep (112) rather than silently overwritten.
TEST(TextRing, SkipsBuffersStillOnTheStack) {
    ExecFixture fx;
    char* first = TakeTemp(fx.rt);
    std::strcpy(first, "kept");
    // The pushed pointer aims one byte into the buffer, so the check for use has to cover the
    // buffer's whole range and not just compare its start.
    PushCharacter(fx.rt, first + 1);
    // These seven requests use up the other buffers. The one after them would be the turn of the
    // first buffer, which has to be passed over.
    for (int i = 0; i < 7; ++i) EXPECT_NE(TakeTemp(fx.rt), first);
    EXPECT_NE(TakeTemp(fx.rt), first);
    EXPECT_STREQ(fx.rt.stack.Top().text, "ept");
    // Now each of the seven other buffers is held by a stacked text as well, which leaves the next
    // request nothing to take.
    for (int i = 0; i < 7; ++i) PushCharacter(fx.rt, TakeTemp(fx.rt));
    EXPECT_EQ(ErrorOf(fx, [&] { TakeTemp(fx.rt); }), 112);
}

TEST(PopAsText, FormatsEveryShowableType) {
    ExecFixture fx;
    PushInteger(fx.rt, 42);
    EXPECT_STREQ(PopAsText(fx.rt), "               42");
    PushLogical(fx.rt, 1);
    EXPECT_STREQ(PopAsText(fx.rt), ".T.");
    PushNumeric(fx.rt, 3.5);
    EXPECT_STREQ(PopAsText(fx.rt), "             3.50");  // free decimals, SET DECIMALS 2
    // The value is beyond the 16-bit integers, so it is pushed as a Numeric. Being whole, it is
    // shown without decimals, unlike 3.5 above.
    PushNumeric(fx.rt, 40000);
    EXPECT_STREQ(PopAsText(fx.rt), "            40000");
    PushDate(fx.rt, 719178);
    EXPECT_STREQ(PopAsText(fx.rt), "01/01/70");
    // Day number 0 is the empty date: it keeps the slashes and leaves the digits blank.
    PushDate(fx.rt, 0);
    EXPECT_STREQ(PopAsText(fx.rt), "  /  /  ");
    PushVarIndexRef(fx.rt, 0);
    EXPECT_EQ(ErrorOf(fx, [&] { PopAsText(fx.rt); }), 76);
}

TEST(PopValues, RejectsCodesOutsideTheValueRange) {
    ExecFixture fx;
    PushInteger(fx.rt, 1);
    PushCharacter(fx.rt, "x");
    Value out[2];
    PopValues(fx.rt, 2, out);
    EXPECT_EQ(out[0].type, kInteger);  // deepest first
    EXPECT_EQ(out[1].type, kCharacter);
    // The push takes the unknown type code 2 without complaint. It is the pop that raises 44 and
    // writes the code to the console.
    Value bad{2, {}};
    PushValue(fx.rt, bad);
    EXPECT_EQ(ErrorOf(fx, [&] { PopValues(fx.rt, 1, out); }), 44);
    EXPECT_NE(fx.host.console.find("\nGetop error 2."), std::string::npos);
}

// Unknown codes do not raise errors here. Names fall back to "Not Init", and both letter lookups
// answer -1, which callers must test before using the result as a letter or a type.
TEST(TypeTables, NamesAndLetters) {
    EXPECT_EQ(TypeName(kInteger), "Integer");
    EXPECT_EQ(TypeName(200), "Not Init");
    EXPECT_EQ(TypeName(kNotInit), "Not Init");
    EXPECT_EQ(TypeLetter(kInteger), 'N');
    EXPECT_EQ(TypeLetter(kPicture), 'P');
    EXPECT_EQ(TypeLetter(kArray), -1);
    EXPECT_EQ(TypeOfLetter('M'), kMemo);
    EXPECT_EQ(TypeOfLetter('X'), -1);
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

// The byte offsets are checked one by one because a round trip alone would still pass if writer
// and reader shared the same wrong layout.
TEST(DescriptorRecord, PackedLayoutRoundTrips) {
    Descriptor d{};
    std::memcpy(d.name, "KUNDE", 6);
    d.type = kNumeric;
    // The two bytes differ, so a swapped byte order would show up in rec[12] and rec[13].
    d.length = 0x1234;
    d.decimals = 3;
    d.storage = 3 | kFlagPublic;
    d.area = kMemVarArea;
    d.owner = -1;
    d.value.num = 2.5;
    int dummy;
    d.data = &dummy;  // pointers are not written
    uint8_t rec[kRecordSize];
    WriteRecord(d, rec);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec)), "KUNDE");
    EXPECT_EQ(rec[11], kNumeric);
    EXPECT_EQ(rec[12], 0x34);
    EXPECT_EQ(rec[13], 0x12);
    EXPECT_EQ(rec[14], 3);
    EXPECT_EQ(rec[15], 7);
    EXPECT_EQ(rec[17], 12);
    // These 16 bytes stay zero although d.data is set, so no address of this process gets into the
    // record.
    for (int i = 18; i < 34; ++i) EXPECT_EQ(rec[i], 0) << i;
    EXPECT_EQ(rec[34], 0xFF);
    EXPECT_EQ(rec[35], 0xFF);
    EXPECT_EQ(rec[43], 0x40);  // 2.5 = 0x4004000000000000, little-endian
    Descriptor back;
    ReadRecord(rec, back);
    EXPECT_EQ(back.Name(), "KUNDE");
    EXPECT_EQ(back.length, 0x1234);
    EXPECT_EQ(back.owner, -1);
    EXPECT_EQ(back.value.num, 2.5);
    // The pointer comes back null; whoever reads a record has to attach its data anew.
    EXPECT_EQ(back.data, nullptr);
}

}  // namespace
}  // namespace vel::test
