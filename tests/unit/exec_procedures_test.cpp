// Procedure frames and parameters at the op-code level: binding through a
// descriptor (op 513), values with their type, binding faults, and the
// variables a return releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/exec_support.h"

namespace vel {
namespace {

using test::ExecFixture;
using test::OverlayBuilder;

// x = 5; the procedure at P binds x through a descriptor and by value, assigns
// 9 to the reference and returns; the main level then shows x.
TEST(Parameters, ByDescriptorAndByValue) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t x = b.Symbol("X"), r = b.Symbol("R"), v = b.Symbol("V"), c = b.Symbol("C");
    uint16_t name = b.Text("P");
    b.Statement({op::PushRef, x, op::PushInt, 5, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushRef, x, op::ByReference, op::PushNumConst, b.Number(2.5),
                 op::PushCharConst, b.Text("abc"), op::PushCharConst, name, op::SetMod3, 0,
                 op::FindProc, op::Do});
    b.Statement({op::PushVar, x, op::Say});
    b.Statement({op::Quit});
    uint16_t entry = b.Statement({op::PushRef, c, op::Parameters});
    b.Statement({op::PushRef, v, op::Parameters});
    b.Statement({op::PushRef, r, op::Parameters});
    b.Statement({op::PushRef, r, op::PushInt, 9, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushVar, v, op::Say});
    b.Statement({op::PushVar, c, op::Say});
    b.Statement({op::Return});
    b.Procedure("P", entry, 0);
    b.End();
    EXPECT_EQ(fx.Run(b), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"8:2.50", "9:abc", "5:9"}));
    // The parameters were released on return; the caller's x stays.
    EXPECT_EQ(FindByName(fx.rt, "R"), nullptr);
    EXPECT_EQ(FindByName(fx.rt, "V"), nullptr);
    ASSERT_NE(FindByName(fx.rt, "X"), nullptr);
}

// References by name (a macro's "@a") bind like references by symbol, also
// when the callee's parameters carry the caller's names swapped: a = 1, b = 2,
// DO P WITH @b, @a where P has PARAMETERS a, b and assigns a = 10, b = 20.
TEST(Parameters, ByNameToTheCallersVariables) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t a = b.Symbol("A"), bb = b.Symbol("B");
    b.Statement({op::PushRef, a, op::PushInt, 1, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushRef, bb, op::PushInt, 2, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushCharConst, b.Text("b"), op::NameToRef, op::PushCharConst, b.Text("A"),
                 op::NameToRef, op::PushCharConst, b.Text("P"), op::SetMod3, 0, op::FindProc,
                 op::Do});
    b.Statement({op::PushVar, a, op::Say});
    b.Statement({op::PushVar, bb, op::Say});
    b.Statement({op::Quit});
    uint16_t entry = b.Statement({op::PushRef, bb, op::Parameters});
    b.Statement({op::PushRef, a, op::Parameters});
    b.Statement({op::PushRef, a, op::PushInt, 10, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushRef, bb, op::PushInt, 20, op::SetMod1, 1, op::Assign});
    b.Statement({op::Return});
    b.Procedure("P", entry, 0);
    b.End();
    EXPECT_EQ(fx.Run(b), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:20", "5:10"}));
}

// PARAMETERS: the parameter must be a symbol reference (139); an argument of
// another type than a value or a reference is error 76.
TEST(Parameters, BindingFaults) {
    struct Case {
        std::vector<uint16_t> ops;
        int error;
        std::string detail;
    } cases[] = {
        {{op::PushInt, 1, op::PushInt, 2, op::Parameters}, 139, ""},
        {{op::PushMarker, 1, op::PushRef, 0, op::Parameters},
         76,
         "Unbekannte Variable in Proz. 20."},
        {{op::PushRef, 1, op::PushRef, 0, op::Parameters}, 2, "Var:NIRGENDS:"},
    };
    for (const Case& c : cases) {
        ExecFixture fx;
        OverlayBuilder b;
        b.Symbol("P");
        b.Symbol("NIRGENDS");
        b.Statement(c.ops);
        b.End();
        EXPECT_NE(fx.Run(b), 0);
        EXPECT_EQ(fx.rt.err.lastError, c.error);
        ASSERT_EQ(fx.host.boxes.size(), 1u);
        EXPECT_NE(fx.host.boxes[0].find(c.detail), std::string::npos) << fx.host.boxes[0];
    }
}

// An error inside a code block inside a procedure or function: Ignore goes on
// after the statement that called the innermost procedure (or the statement
// whose expression called the function); Retry runs that statement again.
TEST(Recovery, BlockErrorsInsideCalls) {
    struct Case {
        bool function;
        std::vector<int> answers;
        std::vector<std::string> said;
    } cases[] = {
        {false, {kAnswerIgnore}, {"5:1", "5:7"}},
        {false, {kAnswerRetry, kAnswerIgnore}, {"5:1", "5:1", "5:7"}},
        {true, {kAnswerIgnore}, {"5:1", "5:7"}},
        {true, {kAnswerRetry, kAnswerIgnore}, {"5:1", "5:1", "5:7"}},
    };
    for (const Case& c : cases) {
        ExecFixture fx;
        fx.host.answers = {c.answers.begin(), c.answers.end()};
        OverlayBuilder b;
        uint16_t e = b.Symbol("E");
        uint16_t kind = c.function ? 1 : 0;
        std::vector<uint16_t> find = {op::PushCharConst, b.Text("P"), op::SetMod3, kind,
                                      op::FindProc};
        if (c.function) {
            find.insert(find.end(), {op::CallUserFunction, op::Say});
        } else {
            find.push_back(op::Do);
        }
        b.Statement(find);
        b.Statement({op::PushInt, 7, op::Say});
        b.Statement({op::Quit});
        uint16_t entry = b.Statement({op::PushInt, 1, op::Say});
        b.Statement({op::PushRef, e, op::PushBlock, 7, op::PushInt, 1, op::PushInt, 0, op::Div,
                     kEndStatement, 0, op::SetMod1, 1, op::Assign});
        b.Statement({op::PushVar, e, op::Say});  // runs the block: 1 / 0
        b.Statement({op::PushInt, 2, op::Say});
        b.Statement({op::PushInt, 3, op::Return});
        b.Procedure("P", entry, kind);
        b.End();
        EXPECT_EQ(fx.Run(b), 0);
        EXPECT_EQ(fx.output, c.said) << c.function << " " << c.answers.size();
        EXPECT_EQ(fx.host.boxes.size(), c.answers.size());
        EXPECT_EQ(fx.rt.callDepth, 0);
    }
}

// ON KEY F1..F10 and ON ESCAPE store the popped entry value (the console runs
// them); without a procedure the binding is removed.
TEST(Bindings, KeysAndEscapeAreStored) {
    ExecFixture fx;
    OverlayBuilder b;
    auto bind = [&](uint16_t slot, uint16_t entry) {
        b.Statement({op::PushInt, entry, op::SetMod1, slot, op::SetMod2, 1, op::MultiPurpose});
    };
    bind(0, 7);
    bind(9, 8);
    bind(11, 9);
    bind(3, 5);
    b.Statement({op::SetMod1, 3, op::SetMod2, 0, op::MultiPurpose});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.rt.keyProcedures[0], 7);
    EXPECT_EQ(fx.rt.keyProcedures[9], 8);
    EXPECT_EQ(fx.rt.keyProcedures[11], 9);
    EXPECT_EQ(fx.rt.keyProcedures[3], 0);
    EXPECT_TRUE(fx.host.boxes.empty());
}

}  // namespace
}  // namespace vel
