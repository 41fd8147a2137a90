/*
 * Compiles an expression text, evaluates the block on the fixture's runtime and returns either its
 * value as text or an error number. The constructor first runs an empty program; each Eval then
 * reuses that runtime.
 */
#include "tests/unit/eval_support.h"

#include "exec/value.h"
#include "lang/expr_parser.h"

namespace vel::test {

EvalFixture::EvalFixture() {
    OverlayBuilder empty;
    empty.Statement({op::Line, 0});
    empty.End();
    Run(empty);
}

EvalOutcome EvalFixture::Eval(std::string_view text) {
    EvalOutcome out;
    BlockResult compiled = CompileBlock(text);
    if (compiled.error) {
        out.error = compiled.error;
        return out;
    }
    // A number left by an earlier Eval would otherwise be reported for this one.
    rt.err.lastError = 0;
    rt.stack.Reset();
    try {
        Value v = EvaluateBlock(rt, compiled.block.data(), true);
        out.valueType = v.type;
        switch (v.type) {
            case kInteger:
            case kNumeric: out.type = 'N'; break;
            case kLogical: out.type = 'L'; break;
            case kDate: out.type = 'D'; break;
            case kCharacter: out.type = 'C'; break;
            default: out.type = '?'; break;
        }
        PushValue(rt, v);
        out.text = PopAsText(rt);
    } catch (const RuntimeEnd&) {
        // A throw that left no number gives -1, so error is still nonzero.
        out.error = rt.err.lastError ? rt.err.lastError : -1;
    } catch (const Recovery&) {
        out.error = rt.err.lastError ? rt.err.lastError : -1;
    }
    rt.stack.Reset();
    return out;
}

}  // namespace vel::test
