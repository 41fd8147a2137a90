// Run-time errors. RaiseError never returns: it shows the error choice box
// (or runs the ON ERROR handler) and unwinds to the recovery point of the
// top-level loop with a Recovery exception, or ends the runtime. The texts
// come from ERR.DAT (resources/err_dat.h).
#pragma once

#include <string>
#include <string_view>

#include "resources/err_dat.h"

namespace vel {

struct Runtime;
struct SymbolEntry;
struct Descriptor;

// Thrown to unwind to the recovery point; the statement pointers are already set.
struct Recovery {};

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
// An op-code or action this runtime does not provide: error 44 with its name.
[[noreturn]] void RaiseNotAvailable(Runtime& rt, std::string_view what);

// The statements RESUME (op 166) and RETRY (op 174), also the box answers.
[[noreturn]] void ResumeAfterError(Runtime& rt);
[[noreturn]] void RetryAfterError(Runtime& rt);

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
