// Which built-in functions have a routine. The string, number, date and
// general families are complete; the functions of the other families that
// still have none are listed in the README, and this test keeps that list
// honest both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "exec/runtime.h"
#include "host/runtime_host.h"
#include "lang/function_table.h"

namespace vel {
namespace {

using Names = std::set<std::string, std::less<>>;

// The general functions, then the string, number and date families.
constexpr std::string_view kComplete =
    "EMPTY FILEEDIT FRONTWINDOW GETSELTEXT IEXPAND IIF IIFC IIFD IIFL IIFN ISSELTEXT STORETEXT "
    "TYPE "
    "ALLTRIM ASC AT BACKTOKEN CENTER CHR CTOA DESCEND DUPCHAR EXTRACT GETTOKEN HARDCR ISALPHA "
    "ISLOWER ISUPPER LEFT LEN LIKE LOWER LPAD LTOC LTRIM MEMOLINE MEMOTRAN MIDSTR MLCOUNT RANK "
    "RAT REPLICATE RIGHT RTJUST RTRIM SOUNDEX SPACE STRTRAN STUFF SUBSTR TRIM UPPER "
    "ABS ACOS ARCCOS ARCSIN ARCTAN ASIN ATAN BITAND BITNOT BITOR BITRESET CEILING COS DTOR EXP "
    "FLOOR FRAC INT LOG LOG10 LTON MAX MIN MOD NATE NRANGE NTOL PI RANDOM ROUND RTOD SETBIT SIGN "
    "SIN SQRT STR TAN TESTAND TESTOR TOINT TOMONEY TONAME TONUM TOSTRING VAL WORD "
    "CDOW CMONTH CTOD DATE DAY DAYS DAYTOSEC DMY DOW DTOC DTOK DTOS LONGYEAR MDY MONTH SAMEMONTH "
    "SAMEWEEK SECONDS TIME TIMETOSEC TODATE TSTRING WOY YEAR";

// The upper-case words of a text.
Names Words(std::string_view text) {
    Names words;
    std::string word;
    for (char c : std::string(text) + " ") {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9' && !word.empty())) {
            word += c;
        } else {
            if (word.size() > 1) words.insert(word);
            word.clear();
        }
    }
    return words;
}

// The names in the README's list of functions without a routine.
Names ReadmeList() {
    std::ifstream in(VEL_SOURCE_DIR "/README.md");
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const std::string open = "<!-- functions without a routine -->",
                      close = "<!-- end of the list -->";
    size_t from = text.find(open), to = text.find(close);
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    if (from == std::string::npos || to == std::string::npos || to < from) return {};
    // The names are the texts in backquotes.
    Names names;
    for (size_t at = text.find('`', from); at < to; at = text.find('`', at)) {
        size_t end = text.find('`', at + 1);
        names.insert(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

TEST(FunctionCoverage, TheReadmeListsExactlyTheFunctionsWithoutARoutine) {
    Runtime rt;
    RegisterSubsystems(rt);
    Names without;
    for (const FunctionName& n : FunctionNames())
        if (n.kind() == WordKind::Function &&
            !rt.builtins.Get(GetFunctionDescriptor(n.code()).emitted))
            without.insert(std::string(n.name));
    for (const std::string& name : Words(kComplete)) {
        ASSERT_NE(FindFunctionName(name), nullptr) << name;
        EXPECT_FALSE(without.contains(name)) << name << " has no routine";
    }
    Names listed = ReadmeList();
    for (const std::string& name : without)
        EXPECT_TRUE(listed.contains(name)) << name << " has no routine: list it in the README";
    for (const std::string& name : listed)
        EXPECT_TRUE(without.contains(name)) << name << " has a routine: strike it from the README";
}

}  // namespace
}  // namespace vel
