/*
 * Turns a run-time error into a message, an answer and a way to go on. The raising functions put
 * the error's text and place into rt.err and throw while a recovery point exists; ReportError then
 * runs the handler or shows the box, and its outcome leaves as a second throw, whose kind Recover
 * applies to the call frames and statement pointers. A detail text has to be set before
 * LoadErrorText runs, which uses it once and clears it. The system file search supplies the path
 * of ERR.DAT.
 */
#include "exec/errors.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "exec/procedures.h"
#include "exec/runtime.h"
#include "platform/fs.h"

// Texts shown to the user are code page 1252 bytes.
namespace vel {
namespace {

// Directories of the system files, set once at start-up.
struct SystemDirs {
    std::string runtimeDir, startDir;
};
SystemDirs& Dirs() {
    static SystemDirs dirs;
    return dirs;
}

// An entry alone is not enough: without a loaded program there is no handler code to run, and the
// box is shown instead.
bool HandlerActive(const Runtime& rt) {
    return rt.err.onErrorEntry != 0 && rt.program;
}

}  // namespace

void SetSystemFileDirectories(std::string runtimeDir, std::string startDir) {
    Dirs() = {std::move(runtimeDir), std::move(startDir)};
}

std::string FindSystemFile(std::string_view name) {
    namespace fs = std::filesystem;
    // With an error code, is_regular_file reports a path it cannot query as false instead of
    // throwing, so the search goes on to the next candidate.
    std::error_code ec;
    // The directories may come with or without their trailing separator.
    auto in = [&](const std::string& dir) -> std::string {
        // An unset directory gives an empty candidate, which the loop skips; this test also keeps
        // back() off an empty string.
        if (dir.empty()) return {};
        return dir.back() == '/' ? dir + std::string(name) : dir + '/' + std::string(name);
    };
    const std::string candidates[] = {std::string(name), in(Dirs().runtimeDir), in(Dirs().startDir),
                                      in("/")};
    // DOS names: any case of the file's name will do.
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        std::string host = platform::HostPath(c);
        if (fs::is_regular_file(host, ec)) return host;
    }
    return {};
}

// While a program runs, Retry and Ignore leave by throwing; without one, Retry goes round the loop
// and Ignore returns an empty path. Any other answer ends the runtime.
std::string FindSystemFileOrAsk(Runtime& rt, std::string_view name) {
    for (;;) {
        std::string path = FindSystemFile(name);
        if (!path.empty()) return path;
        // The literal is split after \xF6 because the following c is a hex digit and would be read
        // as part of the escape.
        int answer = rt.host->MessageBox(BoxKind::TitledChoice,
                                         "Was m\xF6"
                                         "chten Sie durchf\xFChren?",
                                         fmt::format("Systemdatei {} nicht vorhanden....", name));
        if (answer == kAnswerRetry && rt.program) RetryAfterError(rt);
        if (answer == kAnswerIgnore) {
            if (rt.program) ResumeAfterError(rt);
            return {};
        }
        if (answer != kAnswerRetry) EndRuntime(rt, "Abgebrochen!!", 1);
    }
}

int LoadErrorText(Runtime& rt, int n) {
    ErrorState& e = rt.err;
    std::string text;
    int severity = -1;
    std::string path = n >= 1 && n <= kMaxErrorNumber ? FindSystemFile("ERR.DAT") : "";
    std::ifstream in;
    if (!path.empty()) in.open(path, std::ios::binary);
    char record[kErrDatRecord];
    // Record n starts n whole records after kErrDatFirst. A failed open, seek or read takes the
    // else branch, as does an n out of range, whose path stays empty.
    if (in && in.seekg(kErrDatFirst + kErrDatRecord * n) && in.read(record, kErrDatRecord)) {
        int len = 60;
        while (len > 0 && (record[len - 1] == ' ' || record[len - 1] == 0)) --len;
        text.assign(record, size_t(len));
        severity = static_cast<unsigned char>(record[61]);
        unsigned char s = static_cast<unsigned char>(severity);
        // The byte may be a digit character or a raw 1: '0' (48) is not fatal, '1' (49) is, and
        // values from 128 up are not.
        e.fatal = (s > '0' && s < 128) || s == 1;
        // With text T and detail D the message is "D." when only the detail counts, otherwise
        // "T.", a line break and D.
        if (e.hasDetail && e.detailOnly)
            e.message = e.detail + ".";
        else
            e.message = e.hasDetail ? fmt::format("{}.\n{}", text, e.detail) : text + ".";
    } else {
        e.fatal = false;
        e.message = fmt::format(
            "ERR.DAT kann nicht ge\xF6"
            "ffnet werden - Fehler {}",
            n);
        // Keep the detail: without the file it is the only hint at the cause.
        if (e.hasDetail) e.message += "\n" + e.detail;
        severity = -1;
    }
    // The detail belongs to this one error; left set, it would be appended to the next message as
    // well.
    e.hasDetail = false;
    e.detailOnly = false;
    return severity;
}

void ResumeAfterError(Runtime&) {
    throw Recovery{RecoveryKind::Resume};
}
void RetryAfterError(Runtime&) {
    throw Recovery{RecoveryKind::Retry};
}

void Recover(Runtime& rt, RecoveryKind kind) {
    Registers& r = rt.reg;
    rt.err.inHandler = false;  // whatever ran the handler has unwound
    switch (kind) {
        case RecoveryKind::Continue: break;
        // After the failing statement, or after the call of the innermost procedure.
        case RecoveryKind::Resume:
            LeaveBlock(rt);
            UnwindCalls(rt);
            break;
        // The failing statement again, or the call of the innermost procedure.
        case RecoveryKind::Retry:
            LeaveBlock(rt);
            UnwindCalls(rt);
            // Pointing next back at current makes the interpreter fetch that statement again; this
            // is all that separates Retry from Resume.
            r.next = r.current;
            break;
        case RecoveryKind::ReturnToMaster:
            PopFrame(rt, 16);
            r.savedCurrent = r.savedNext = nullptr;
            break;
    }
}

void EndRuntime(Runtime& rt, const char* reason, int exitStatus) {
    // Nothing recovers any more: an error while ending is reported where it happens.
    rt.err.recoveryPoints = 0;
    rt.host->EndRuntime(reason, exitStatus);
    throw RuntimeEnd{exitStatus};  // a host always unwinds; this keeps the promise
}

void RaiseError(Runtime& rt, int n) {
    ErrorState& e = rt.err;
    LoadErrorText(rt, n);
    // Number, procedure and line are stored before the throw, because ReportError reads them only
    // after the frames have unwound.
    e.lastError = n;
    e.raisedProcedure = rt.procedureName;
    e.raisedLine = rt.reg.line;
    if (e.recoveryPoints > 0) throw RaisedError{n};
    ReportError(rt);
}

void ReportError(Runtime& rt) {
    ErrorState& e = rt.err;
    // An error raised while the handler is running goes to the box, so the handler is not started
    // again from within itself.
    if (HandlerActive(rt) && !e.inHandler) {
        RunErrorHandler(rt);
        // A handler that simply returns counts as RESUME: execution goes on after the failing
        // statement.
        ResumeAfterError(rt);
    }
    std::string line = fmt::format("Programm-{}, Zeile {}.", e.raisedProcedure, e.raisedLine);
    if (e.fatal) line += "..Schwerwiegend...";
    int answer = rt.host->MessageBox(BoxKind::ErrorChoice, e.message + "\n" + line);
    // A fatal error always ends the run, and a batch job must see it failed.
    if (e.fatal) EndRuntime(rt, nullptr, 1);
    // The cases need no break, since each calls a function that never returns.
    switch (answer) {
        case kAnswerRetry: RetryAfterError(rt);
        case kAnswerIgnore: ResumeAfterError(rt);
        default: EndRuntime(rt, "Abgebrochen!!", 1);
    }
}

void RaiseVariableError(Runtime& rt, const SymbolEntry* sym, const Descriptor* d, int location,
                        int n) {
    // The detail is built only when the box will show it, not when the handler is about to run. A
    // symbol BETRAG in area 2 without a descriptor, at location 7, gives "Var:BETRAG:, bereich 2,
    // proc 7."
    if (!HandlerActive(rt) || rt.err.inHandler) {
        ErrorState& e = rt.err;
        if (sym && d)
            e.detail = fmt::format("Var:{}:, bereich {}, type {}, proc {}.", d->Name(), sym->area,
                                   d->type, location);
        else if (sym)
            e.detail = fmt::format("Var:{}:, bereich {}, proc {}.", sym->name ? sym->name : "",
                                   sym->area, location);
        else if (d)
            e.detail = fmt::format("Var:{}:, type {}, proc {}.", d->Name(), d->type, location);
        else
            e.detail = fmt::format("Unbekannte Variable in Proz. {}.", location);
        e.hasDetail = true;
        e.detailOnly = false;
    }
    RaiseError(rt, n);
}

namespace {

[[noreturn]] void RaiseWithDetail(Runtime& rt, std::string_view text, bool only, int n) {
    // The text is copied because callers may pass a view of a temporary string, which the
    // unwinding destroys before the message is shown.
    rt.err.detail = std::string(text);
    rt.err.hasDetail = true;
    rt.err.detailOnly = only;
    RaiseError(rt, n);
}

}  // namespace

void RaiseErrorWithText(Runtime& rt, std::string_view text, int n) {
    RaiseWithDetail(rt, text, false, n);
}

void RaiseMissing(Runtime& rt, std::string_view text) {
    RaiseWithDetail(rt, text, true, 44);
}

void RaiseNotAvailable(Runtime& rt, std::string_view what) {
    RaiseMissing(rt, fmt::format("Nicht verf\xFCgbar in dieser Version: {}", what));
}

// Unlike the raising functions this returns to its caller and leaves lastError alone, but loading
// the text does overwrite the message and the fatal flag in rt.err.
void ShowFileError(Runtime& rt, int n, std::string_view fileName) {
    if (HandlerActive(rt)) return;
    LoadErrorText(rt, n);
    rt.host->MessageBox(BoxKind::FileError, fmt::format("{} \nDatei {}", rt.err.message, fileName));
}

int DosErrorToRuntimeError(int dosError) {
    switch (dosError) {
        case 2:
        case 3:
        case 15: return 79;
        case 4: return 38;
        case 5: return 10;
        case 6: return 160;
        case 25: return 83;
        case 32:
        case 33:
        case 65: return 29;
        default:
            // 65 lies between the two ranges and has its own case above, so 64 and 66 give 98
            // while 65 gives 29; 34 and 72 fall outside and give 101.
            if ((dosError >= 35 && dosError <= 64) || (dosError >= 66 && dosError <= 71)) return 98;
            return 101;
    }
}

}  // namespace vel
