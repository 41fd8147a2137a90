#include "data/file_statements.h"

#include <cerrno>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "data/file_slots.h"
#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/opcodes.h"
#include "platform/fs.h"
#include "platform/system.h"

namespace vel::data {
namespace {

inline constexpr int kErrFileOpen = 87;
inline constexpr int kErrKindOfFile = 52;

// A name the system cannot be given is answered as DOS answers it: path not found.
void CheckName(Runtime& rt, const std::string& name) {
    if (!platform::ValidDosName(name)) RaiseError(rt, kErrFileNotFound);
}

int OpenSlot(const Runtime& rt, const std::string& name) {
    return rt.fileSlots ? rt.fileSlots->FindOpen(name) : -1;
}

// A file the runtime holds open is neither erased nor renamed: its slot would
// go on writing into a file that is gone, or under another name.
void CheckNotOpen(Runtime& rt, const std::string& name) {
    if (OpenSlot(rt, name) >= 0) RaiseError(rt, kErrFileOpen);
}

int Erase(Runtime& rt) {
    const std::string& name = rt.reg.fileName1;
    CheckName(rt, name);
    CheckNotOpen(rt, name);
    if (int error = DeleteFile(name)) RaiseError(rt, error);
    return kContinue;
}

// File name register 2 is renamed to register 1.
int Rename(Runtime& rt) {
    const std::string &from = rt.reg.fileName2, &to = rt.reg.fileName1;
    CheckName(rt, from);
    CheckName(rt, to);
    CheckNotOpen(rt, from);
    if (int error = RenameFile(from, to)) RaiseError(rt, error);
    return kContinue;
}

// File name register 2 is copied to register 1. A source the runtime may
// be writing to is refused: its file need not hold what the runtime holds
// (a table's record count is written when it closes). An open target would
// be emptied under its slot. A target that is the source itself is the
// copy's own error (10).
int CopyFileStatement(Runtime& rt) {
    const std::string &from = rt.reg.fileName2, &to = rt.reg.fileName1;
    CheckName(rt, from);
    CheckName(rt, to);
    if (rt.fileSlots && rt.fileSlots->FindOpen(from, true) >= 0) RaiseError(rt, kErrFileOpen);
    int target = OpenSlot(rt, to);
    if (target >= 0 && target != OpenSlot(rt, from)) RaiseError(rt, kErrFileOpen);
    std::optional<FileSlots> own;
    FileSlots* slots = rt.fileSlots;
    if (!slots) slots = &own.emplace(2);
    if (int error = CopyFile(*slots, from, to)) RaiseError(rt, error);
    return kContinue;
}

std::string CheckedDirectory(Runtime& rt, std::string_view text) {
    std::string dir = DirectoryPrefix(text);
    if (!dir.empty()) CheckName(rt, dir);
    return dir;
}

// SET DEFAULT TO: the directory of every kind of file.
int SetDefault(Runtime& rt) {
    rt.defaultDirectory = CheckedDirectory(rt, rt.reg.text1);
    rt.kindDirectories.fill(std::nullopt);
    return kContinue;
}

// The text argument becomes the current directory; without one the
// directory the run began in is current again. A drive alone names its
// current directory, which is the current one: all drives are one here.
void ChangeDirectory(Runtime& rt, std::string_view text) {
    std::string dir = std::string(WithoutBlanks(text));
    std::string path;
    if (dir.empty()) {
        path = rt.startDirectory;
    } else {
        CheckName(rt, dir);
        path = platform::HostPath(dir);
    }
    if (path.empty()) return;
    if (!platform::SetCurrentDirectory(path))
        RaiseError(rt, DosErrorToRuntimeError(platform::DosErrorOfErrno(errno)));
}

// Modifier 1 = n (0..8): the directory of kind n; -1: the current directory.
int KindDirectory(Runtime& rt) {
    int kind = rt.reg.mod1;
    if (kind == -1) {
        ChangeDirectory(rt, rt.reg.text1);
        return kContinue;
    }
    if (kind < 0 || kind >= kFileKinds) RaiseError(rt, kErrKindOfFile);
    rt.kindDirectories[size_t(kind)] = CheckedDirectory(rt, rt.reg.text1);
    return kContinue;
}

// CHDIR: a drive prefix names the drive to make current and what follows it
// the directory. A drive of config.dat's DRIVE lines is its directory; any
// other drive is the one there is. Failures are not reported.
int ChDir(Runtime& rt) {
    std::string path = PopCharacter(rt);
    if (path.size() > 2 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
    if (path.size() < 2 || !platform::ValidDosName(path)) return kContinue;
    // A drive alone is a directory only when it is one of the configuration's.
    if (std::string host = platform::HostPath(path); !host.empty())
        platform::SetCurrentDirectory(host);
    return kContinue;
}

// --- RUN ----------------------------------------------------------------------------

// What the shell's exit status says of a start that failed, as the program
// start numbers it (2 not found, 5 not runnable); 32 for a program that ran.
int StartResult(int status) {
    switch (status) {
        case -1: return platform::DosErrorOfErrno(errno);
        case 126: return 5;
        case 127: return 2;
        default: return 32;
    }
}

// RUN / ! (modifier 1 = 0: the text; else the program in file name register
// 1 with the text as its arguments): the command line goes to the shell as
// written, DOS commands included; the run waits for it. A start that fails
// is reported in boxes, never raised.
int RunProgram(Runtime& rt) {
    std::string text = PopCharacter(rt);
    std::string line = rt.reg.mod1 != 0 ? rt.reg.fileName1 + " " + text : text;
    line.erase(0, line.find_first_not_of(' '));
    if (line.empty()) return kContinue;
    FlushProgramFiles(rt);
    int result = StartResult(rt.host ? rt.host->RunCommand(line) : platform::RunShellCommand(line));
    if (result >= 32 || !rt.host) return kContinue;
    std::string shown(WithoutBlanks(line));
    rt.host->MessageBox(BoxKind::Error,
                        fmt::format("Could not run '{}', error {} \n ", shown, result));
    if (result == 0)
        rt.host->MessageBox(BoxKind::FileError, fmt::format("{} - {}", rt.reg.fileName1, text));
    return kContinue;
}

constexpr StatementRow kRows[] = {
    {op::Erase, Erase},
    {op::Rename, Rename},
    {op::CopyFile, CopyFileStatement},
    {op::SetDefault, SetDefault},
    {op::KindDirectory, KindDirectory},
    {op::ChDir, ChDir},
    {op::RunProgram, RunProgram},
};

}  // namespace

std::string DirectoryPrefix(std::string_view text) {
    std::string dir = std::string(WithoutBlanks(text));
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
    return dir;
}

void RegisterFileStatements(StatementTable& table) {
    table.Register(kRows);
}

}  // namespace vel::data
