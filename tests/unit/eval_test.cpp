/*
 * Checks through one reused fixture that Eval gives type and text for valid expressions and a
 * nonzero error for bad ones.
 */
#include <gtest/gtest.h>

#include "tests/unit/eval_support.h"

namespace vel::test {

TEST(EvalSupport, ValuesAndErrors) {
    EvalFixture f;
    EvalOutcome a = f.Eval("1 + 2");
    EXPECT_EQ(a.error, 0);
    EXPECT_EQ(a.type, 'N');
    // Numeric text keeps its leading blanks.
    EXPECT_EQ(a.text, "                3");
    EvalOutcome c = f.Eval("\"ab\" + \"c\"");
    EXPECT_EQ(c.text, "abc") << c.type << " " << c.error;
    EXPECT_NE(f.Eval("1 +").error, 0);
    EXPECT_NE(f.Eval("1 + .T.").error, 0);
}

}  // namespace vel::test
