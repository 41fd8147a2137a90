// Run-time errors. RaiseError never returns. It records the error (number,
// ERR.DAT text, procedure and line) and throws RaisedError; the C++ frames
// between the fault and the recovery point of the top-level loop unwind
// first, and only there, at the statement boundary, is the error choice box
// shown or the ON ERROR handler run (ReportError). The answer, RESUME and
// RETRY unwind to the recovery point once more with a Recovery, which says
// how the interpreter's own call frames are left. Without a recovery point
// (no program running) the error is reported where it is raised.
//
// Rule for every statement handler, built-in function and engine routine:
// be exception safe. Whatever it holds (buffers, locks, pages, open files,
// registers it borrowed) belongs to an RAII owner or is reachable from the
// Runtime, because RaiseError and EvaluateBlock, and so any user function or
// condition, can throw out of any loop at any point. Nothing may rely on
// running code after a call that can raise, and no destructor may run user
// code or raise. The texts come from ERR.DAT (resources/err_dat.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/err_dat.h"

namespace vel {

struct Runtime;
struct SymbolEntry;
struct Descriptor;

// Thrown by RaiseError while a recovery point exists; rt.err holds the rest.
struct RaisedError {
    int number;
};

// What the recovery point does with the interpreter's call frames.
enum class RecoveryKind : uint8_t {
    Continue,        // nothing: the statement pointers are already set
    Resume,          // leave the block and the calls, go on after the statement
    Retry,           // the same, then run that statement again
    ReturnToMaster,  // RETURN TO MASTER out of a function
};

// Thrown to unwind to the recovery point.
struct Recovery {
    RecoveryKind kind = RecoveryKind::Continue;
};

// Thrown by EndRuntime to unwind to the start guard.
struct RuntimeEnd {
    int exitStatus;
};

// Ends the runtime through the host (orderly end, then the process status).
[[noreturn]] void EndRuntime(Runtime& rt, const char* reason, int exitStatus);

[[noreturn]] void RaiseError(Runtime& rt, int n);
[[noreturn]] void RaiseVariableError(Runtime& rt, const SymbolEntry* sym, const Descriptor* d,
                                     int location, int n);
[[noreturn]] void RaiseErrorWithText(Runtime& rt, std::string_view text, int n);
// Something this runtime does not provide yet: error 44, whose box says
// `text` instead of the number's own text (which speaks of a damaged program).
[[noreturn]] void RaiseMissing(Runtime& rt, std::string_view text);
// An op-code or action this runtime does not provide: error 44 with its name.
[[noreturn]] void RaiseNotAvailable(Runtime& rt, std::string_view what);

// The statements RESUME (op 166) and RETRY (op 174), also the box answers.
[[noreturn]] void ResumeAfterError(Runtime& rt);
[[noreturn]] void RetryAfterError(Runtime& rt);

// At the recovery point: shows the box of the error last raised or runs the
// ON ERROR handler, then unwinds with the Recovery the answer asks for (or
// ends the runtime).
[[noreturn]] void ReportError(Runtime& rt);
// At the recovery point: leaves the call frames as the Recovery says.
void Recover(Runtime& rt, RecoveryKind kind);

// Reads record n into rt.err.message; returns the severity or -1.
int LoadErrorText(Runtime& rt, int n);
// The file error box (suppressed while an ON ERROR handler is set).
void ShowFileError(Runtime& rt, int n, std::string_view fileName);

// Where ERR.DAT and config.dat are looked for: current directory, runtime
// directory, start directory, root. Set by the host at start-up.
void SetSystemFileDirectories(std::string runtimeDir, std::string startDir);
std::string FindSystemFile(std::string_view name);
// The same search, asking the user when the file is missing: Abort ends the
// runtime; Retry and Ignore act as for a run-time error while a program runs,
// and before that search again or give up (empty result).
std::string FindSystemFileOrAsk(Runtime& rt, std::string_view name);

// DOS extended error code -> run-time error number.
int DosErrorToRuntimeError(int dosError);

}  // namespace vel
