/*
 * Checks the table of built-in words and the descriptor rows that its function codes lead to. A
 * word is looked up by name or abbreviation and yields a kind and a code; for a function, the code
 * selects the row with its argument counts, result type and emitted code. The way back, from code
 * to name, is checked too, including codes with two names and codes with none. Codes are unique
 * only within a kind, so tests that go by code first filter for functions.
 */
#include "lang/function_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vel {
namespace {

// Looks up a word that the test expects to exist. A missing one is recorded as a failure and
// answered with an empty static entry, so the caller can go on reading name and code without a
// null check and the remaining cases still run.
const FunctionName& Named(std::string_view name) {
    const FunctionName* entry = FindFunctionName(name);
    EXPECT_NE(entry, nullptr) << name;
    static const FunctionName kNone{"", 0};
    return entry ? *entry : kNone;
}

TEST(FunctionTable, NamesAreSortedAndComplete) {
    auto names = FunctionNames();
    // Fatal, because front() and back() below need a table that is not empty.
    ASSERT_EQ(names.size(), size_t(kFunctionNameCount));
    EXPECT_EQ(names.front().name, "ABS");
    EXPECT_EQ(names.back().name, "YEAR");
    // The comparison is strict, so it rejects a duplicate name as well as a wrong order.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1].name, names[i].name) << "at " << i;
}

// The same code number recurs across kinds: 6 is both the operator IN and the function SUBSTR, and
// 1 is both TRUE and OR. A code means something only together with its kind.
TEST(FunctionTable, OtherWordKinds) {
    struct Case {
        std::string_view name;
        WordKind kind;
        uint16_t code;
    };
    const Case cases[] = {
        {"FALSE", WordKind::Logical, 0}, {"TRUE", WordKind::Logical, 1},
        {"AND", WordKind::LogicalOp, 0}, {"OR", WordKind::LogicalOp, 1},
        {"NOT", WordKind::LogicalOp, 2}, {"IN", WordKind::Operator, 6},
        {"NOTE", WordKind::Command, 49}, {"SUBSTR", WordKind::Function, 6},
    };
    for (const Case& c : cases) {
        const FunctionName& entry = Named(c.name);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.kind(), c.kind) << c.name;
        EXPECT_EQ(entry.code(), c.code) << c.name;
    }
}

// The only names that may share a code; ASC reaches code 90 through its descriptor only.
const std::map<uint16_t, std::set<std::string>> kSharedCodes = {
    {1, {"RTRIM", "TRIM"}},       {10, {"DTOK", "DTOS"}},          {39, {"DBF", "FILENAME"}},
    {43, {"MEM", "MEMORY"}},      {50, {"DUPCHAR", "REPLICATE"}},  {77, {"LOCK", "RLOCK"}},
    {83, {"ERRCODE", "ERROR"}},   {90, {"CTOA", "RANK"}},          {105, {"LASTREC", "RECCOUNT"}},
    {106, {"RECLEN", "RECSIZE"}}, {128, {"ARCSIN", "ASIN"}},       {129, {"ACOS", "ARCCOS"}},
    {130, {"ARCTAN", "ATAN"}},    {167, {"CURDIR", "CURRENTDIR"}}, {242, {"TOINT", "WORD"}},
};

// The list is checked both ways: the first loop finds sharing that is not listed, the second finds
// listed names that are missing or have another code.
TEST(FunctionTable, OnlyTheListedNamesShareACode) {
    std::map<uint16_t, std::set<std::string>> byCode;
    for (const FunctionName& entry : FunctionNames())
        if (entry.kind() == WordKind::Function)
            byCode[entry.code()].insert(std::string(entry.name));
    for (const auto& [code, names] : byCode) {
        auto shared = kSharedCodes.find(code);
        if (shared == kSharedCodes.end())
            EXPECT_EQ(names.size(), 1u) << "code " << code << " shared by " << *names.begin();
        else
            EXPECT_EQ(names, shared->second) << "code " << code;
    }
    for (const auto& [code, names] : kSharedCodes) {
        // Of two names, the code answers with the one that sorts first: code 1 gives RTRIM, not
        // TRIM.
        EXPECT_EQ(FunctionCodeName(code), *names.begin()) << code;  // set order is byte order
        for (const std::string& name : names) EXPECT_EQ(Named(name).code(), code) << name;
    }
}

// ASC keeps code 160 and thus a descriptor row of its own, but that row emits 90, the code of
// RANK. The step cannot be undone: a name looked up from the emitted 90 is CTOA, so ASC can be
// named only from 160.
TEST(FunctionTable, AscEmitsTheCodeOfRank) {
    EXPECT_EQ(Named("ASC").code(), 160);
    EXPECT_EQ(GetFunctionDescriptor(160).emitted, 90);
    EXPECT_EQ(GetFunctionDescriptor(Named("RANK").code()).emitted, 90);
    EXPECT_EQ(FunctionCodeName(160), "ASC");
    EXPECT_EQ(FunctionCodeName(90), "CTOA");
}

// The optional count comes on top of the required one: SUBSTR with 2 and 1 takes two or three
// arguments, and IIF with 3 and 0 takes exactly three.
TEST(FunctionTable, DescriptorsMatchTheLists) {
    struct Case {
        std::string_view name;
        int required, optional;
        ResultType result;
    };
    const Case cases[] = {
        {"SUBSTR", 2, 1, ResultType::Character},
        {"IIF", 3, 0, ResultType::Any},
        {"DLLSTRING", 2, 20, ResultType::Character},
        {"RELOCK", 0, 10, ResultType::Logical},
        {"RRECTANGLE", 6, 2, ResultType::Logical},
        {"MAKERECTANGLE", 4, 0, ResultType::Date},
        {"DATE", 0, 0, ResultType::Date},
        {"STR", 1, 2, ResultType::Character},
        {"ROUND", 1, 1, ResultType::Numeric},
        {"RANDOM", 0, 1, ResultType::Numeric},
        {"MEMOEDIT", 1, 5, ResultType::Character},
        {"GETSTRUCT", 3, 0, ResultType::Any},
        {"RECCOUNT", 0, 1, ResultType::Numeric},
        {"ASC", 1, 0, ResultType::Numeric},
        {"TRANSFORM", 2, 0, ResultType::Character},
        {"DBFMENU", 0, 3, ResultType::Character},
    };
    for (const Case& c : cases) {
        const FunctionDescriptor& row = GetFunctionDescriptor(Named(c.name).code());
        EXPECT_EQ(row.required, c.required) << c.name;
        EXPECT_EQ(row.optional, c.optional) << c.name;
        EXPECT_EQ(row.result, c.result) << c.name;
    }
}

TEST(FunctionTable, EveryCodeHasItsRow) {
    std::set<uint16_t> reached;
    for (const FunctionName& entry : FunctionNames())
        if (entry.kind() == WordKind::Function) {
            // Checked before the code is used, since a row is fetched by this number in the loop
            // below.
            ASSERT_LT(entry.code(), kFunctionCodeCount) << entry.name;
            reached.insert(entry.code());
        }
    EXPECT_EQ(reached.size(), 279u);  // 294 function names, 15 of them a second name
    // Walks the whole code range rather than the names, so that codes without a function are
    // covered as well.
    for (uint16_t code = 0; code < kFunctionCodeCount; ++code) {
        const FunctionDescriptor& row = GetFunctionDescriptor(code);
        // 160 is ASC, the one code in this range whose row emits a different one.
        if (code != 160) {
            EXPECT_EQ(row.emitted, code);
        }
        if (reached.count(code)) {
            // Compares codes and not names, because a shared code gives back just one of its two
            // names.
            EXPECT_EQ(Named(FunctionCodeName(code)).code(), code);
        } else {
            // A free code: FunctionCodeName must not answer with a word of another kind.
            EXPECT_EQ(FunctionCodeName(code), "") << code;
            // A free code has an empty row: no arguments and no particular result type.
            EXPECT_EQ(row.required + row.optional, 0) << code;
            EXPECT_EQ(row.result, ResultType::Any) << code;
        }
    }
    // OR and IN sort before the functions with their code numbers.
    EXPECT_EQ(FunctionCodeName(1), "RTRIM");
    EXPECT_EQ(FunctionCodeName(6), "SUBSTR");
    EXPECT_EQ(GetFunctionDescriptor(kDescriptorRowCount - 1).emitted, 299);
    EXPECT_EQ(FunctionCodeName(kDescriptorRowCount - 1), "");
}

// An exact match wins; otherwise a word of at least four letters matches a name that starts with
// it, so SUBS finds SUBSTR but SUB finds nothing. When several names fit, the first in sort order
// is taken: MEMO gives MEMOEDIT, ahead of MEMOLINE and MEMORY. Case does not matter, and a word
// longer than the name, such as ISCOLORS, never matches.
TEST(FunctionTable, LookupAndAbbreviations) {
    struct Case {
        std::string_view word;
        std::string_view found;  // empty: no entry
    };
    const Case cases[] = {
        {"DAYS", "DAYS"},  // exact beats DAYTOSEC
        {"DAY", "DAY"},
        {"AT", "AT"},
        {"PI", "PI"},
        {"days", "DAYS"},
        {"SubStr", "SUBSTR"},
        {"ISCO", "ISCOLOR"},
        {"TIMET", "TIMETOSEC"},
        {"SUBS", "SUBSTR"},
        {"MEMO", "MEMOEDIT"},
        {"RECC", "RECCOUNT"},
        {"LOG1", "LOG10"},
        {"YEAR", "YEAR"},
        {"ABS", "ABS"},
        {"POINTINRECT", "POINTINRECTANGLE"},
        {"NOTE", "NOTE"},
        {"SUB", ""},
        {"ISC", ""},
        {"ISCOLORS", ""},
        {"SUBSTRING", ""},
        {"ZZZZ", ""},
        {"", ""},
        {"POINTINRECTANGLEX", ""},
        {"A", ""},
    };
    for (const Case& c : cases) {
        const FunctionName* entry = FindFunctionName(c.word);
        // A null entry is turned into the empty text, so one comparison serves both the found and
        // the unknown words.
        EXPECT_EQ(entry ? entry->name : "", c.found) << "word \"" << c.word << '"';
    }
}

}  // namespace
}  // namespace vel
