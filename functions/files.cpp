// The file functions that ask the system about a name (FILE, FILESEC) and
// the default directory setting. A failing call leaves its DOS error number
// for FERROR.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/routines.h"
#include "lang/function_table.h"
#include "platform/fs.h"

namespace vel {
namespace {

// FILE(name): whether the file opens for reading and writing. Not found is
// the plain false; any other refusal is shown with its DOS error number.
void FnFile(Runtime& rt) {
    std::string name = PopCharacter(rt);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    int fd = ::open(platform::HostPath(name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        PushLogical(rt, 1);
        return;
    }
    int dosError = platform::DosErrorOfErrno(errno);
    rt.status.fileError = int16_t(dosError);
    if (dosError != 2 && rt.host)
        rt.host->MessageBox(BoxKind::Error,
                            fmt::format("DOS fehler No. {} datei {}.", dosError, name));
    PushLogical(rt, 0);
}

// DFLTDRV(): the directory SET DEFAULT gave, as it is put in front of names.
void FnDefaultDrive(Runtime& rt) {
    char* out = TakeTemp(rt);
    size_t n = std::min(rt.defaultDirectory.size(), size_t(kMaxText));
    std::memcpy(out, rt.defaultDirectory.data(), n);
    out[n] = 0;
    PushCharacter(rt, out);
}

// FILESEC(x): x itself.
void FnFileSec(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    PushValue(rt, v);
}

constexpr RoutineRow kRows[] = {
    {169, FnDefaultDrive},
    {171, FnFile},
    {173, FnFileSec},
};

}  // namespace

std::span<const RoutineRow> FileRoutines() {
    return kRows;
}

}  // namespace vel
