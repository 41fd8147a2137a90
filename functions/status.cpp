// The status functions that need no table: the error state, the running
// procedure, the network's counters and texts, the printer's page and
// position, and the functions that do nothing (COMPILE, EXECUTE).
//
// The station's texts are set at start-up when a network is found
// (platform/lock.h); SLOCK takes a semaphore file in the shared directory.
// The printer's counters are kept here; the printer channel (through the
// host's output hooks) moves them and answers PRNTSTAT.
#include <algorithm>
#include <cerrno>
#include <string>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "functions/routines.h"
#include "lang/set_switches.h"
#include "platform/fs.h"

namespace vel {
namespace {

// What a parallel port without a printer answers: the time-out bit.
constexpr int16_t kNoPrinterAnswer = 0x01;

OutputHooks& NoOutput() {
    static OutputHooks none;
    return none;
}

// Get and set: the old value; a given value (the argument count says so) replaces it.
void GetAndSet(Runtime& rt, int16_t& counter) {
    int16_t old = counter;
    if (PopInteger(rt) > 0) counter = PopInteger(rt);
    PushInteger(rt, old);
}

void FnRetryCount(Runtime& rt) {
    GetAndSet(rt, rt.status.retryCount);
}
void FnTimeout(Runtime& rt) {
    GetAndSet(rt, rt.status.lockWaitCount);
}
void FnWaitCount(Runtime& rt) {
    GetAndSet(rt, rt.status.pauseUnit);
}
void FnUserStatus(Runtime& rt) {
    GetAndSet(rt, rt.status.userStatus);
}

// PAGELTH takes only a non-zero length, PROW and PCOL only a position above 0.
void GetAndSetIf(Runtime& rt, int16_t& counter, bool (*takes)(int16_t)) {
    int16_t old = counter;
    if (PopInteger(rt) > 0) {
        int16_t n = PopInteger(rt);
        if (takes(n)) counter = n;
    }
    PushInteger(rt, old);
}

void FnPageLength(Runtime& rt) {
    GetAndSetIf(rt, rt.status.pageLength, [](int16_t n) { return n != 0; });
}
void FnPrinterRow(Runtime& rt) {
    GetAndSetIf(rt, rt.status.printerRow, [](int16_t n) { return n > 0; });
}
void FnPrinterColumn(Runtime& rt) {
    GetAndSetIf(rt, rt.status.printerColumn, [](int16_t n) { return n > 0; });
}

// PAGENO(n): the page number, then n added to it.
void FnPageNumber(Runtime& rt) {
    int16_t n = PopInteger(rt);
    int16_t old = rt.status.pageNumber;
    rt.status.pageNumber = NumberToInt<int16_t>(rt, double(old) + n);
    PushInteger(rt, old);
}

// SETPRC(row, col): the printer moves as for @ row, col SAY on the printer;
// without a printer channel only the position is set.
void FnSetPrinterPosition(Runtime& rt) {
    int16_t col = PopInteger(rt), row = PopInteger(rt);
    OutputHooks& out = rt.host ? rt.host->Output() : NoOutput();
    if (out.printerPosition) {
        out.printerPosition(rt, std::max<int>(row, 0), std::max<int>(col, 0));
    } else {
        rt.status.printerRow = row;
        rt.status.printerColumn = col;
    }
    PushLogical(rt, 1);
}

void FnPrinterFlag(Runtime& rt) {
    PushLogical(rt, rt.sets.Get(setopt::Device) != 0);
}

// PRNTSTAT(port): the channel answers (the page printer 0 for its setup,
// a port its status byte, -1 for a port outside 1..3).
void FnPrinterStatus(Runtime& rt) {
    double d = PopNumberAsDouble(rt);
    int port = d >= 1 && d <= 3 ? int(d) : 0;
    OutputHooks& out = rt.host ? rt.host->Output() : NoOutput();
    int status = out.printerStatus ? out.printerStatus(rt, port) : port ? kNoPrinterAnswer : -1;
    if (status < 0) RaiseError(rt, 34);
    PushInteger(rt, int16_t(status));
}

void FnNetName(Runtime& rt) {
    PushTextCopy(rt, rt.status.userName);
}

// USERNAME([text]): a given text is cut to 10 characters.
void FnUserName(Runtime& rt) {
    std::string old = rt.status.userName;
    if (PopInteger(rt) > 0) rt.status.userName = std::string(PopAsText(rt)).substr(0, 10);
    PushTextCopy(rt, old);
}

// STATION([text]): a given text's first two characters stand instead.
void FnStation(Runtime& rt) {
    std::string old = rt.status.station;
    if (PopInteger(rt) > 0) rt.status.station = std::string(PopAsText(rt)).substr(0, 2);
    PushTextCopy(rt, old);
}

// SLOCK(name): a semaphore needs a network; the lock-wait count is how long
// it waits for another station to give the name back.
void FnSemaphoreLock(Runtime& rt) {
    std::string name = PopAsText(rt);
    bool taken = rt.network.number != 0 &&
                 rt.semaphores.Take(rt.network.shareDirectory, name, rt.status.lockWaitCount + 1,
                                    rt.status.pauseUnit);
    PushLogical(rt, taken);
}

void FnErrorNumber(Runtime& rt) {
    PushInteger(rt, int16_t(rt.err.lastError));
}

void FnProcedureName(Runtime& rt) {
    PushTextCopy(rt, rt.procedureName);
}

void FnProcedureLine(Runtime& rt) {
    PushInteger(rt, int16_t(rt.reg.line));
}

// DOSERROR(): the last failing system call's error as DOS numbers it.
void FnDosError(Runtime& rt) {
    PushInteger(rt, int16_t(errno ? platform::DosErrorOfErrno(errno) : 0));
}

// SHOWERROR(text1, text2): the error choice box; 1 Abort, 2 Retry, 3 Ignore.
void FnShowError(Runtime& rt) {
    std::string second = PopAsText(rt);
    std::string first = PopAsText(rt);
    PushInteger(rt, int16_t(rt.host->MessageBox(BoxKind::ErrorChoice, first + "\n" + second)));
}

// COMPILE(text), EXECUTE(text): the text is dropped, nothing runs.
void FnNothing(Runtime& rt) {
    PopAsText(rt);
    PushLogical(rt, 0);
}

constexpr RoutineRow kRows[] = {
    {79, FnSemaphoreLock},
    {82, FnNetName},
    {83, FnErrorNumber},
    {84, FnProcedureName},
    {85, FnProcedureName},
    {86, FnProcedureLine},
    {87, FnDosError},
    {88, FnShowError},
    {89, FnNothing},
    {91, FnNothing},
    {92, FnStation},
    {93, FnUserName},
    {94, FnUserStatus},
    {95, FnTimeout},
    {96, FnWaitCount},
    {97, FnRetryCount},
    {98, FnPrinterColumn},
    {99, FnPrinterRow},
    {100, FnSetPrinterPosition},
    {101, FnPageNumber},
    {102, FnPageLength},
    {103, FnPrinterFlag},
    {104, FnPrinterStatus},
};

}  // namespace

std::span<const RoutineRow> StatusRoutines() {
    return kRows;
}

}  // namespace vel
