// The file functions that work on a name through the system's own calls
// (FILE, FILESIZE, MEMOREAD, MEMOWRIT), and the default directory setting.
// A failing call leaves its DOS error number for FERROR.
#include <fcntl.h>
#include <sys/stat.h>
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

// MEMOREAD takes files shorter than this.
constexpr off_t kLongestMemoFile = 2047;

std::string HostName(Runtime& rt) {
    return platform::HostPath(WithoutBlanks(PopCharacter(rt)));
}

void NoteFailure(Runtime& rt) {
    rt.status.fileError = int16_t(platform::DosErrorOfErrno(errno));
}

// Closes a descriptor when the routine leaves, raised errors included.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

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

void FnFileSize(Runtime& rt) {
    OpenFile f{::open(HostName(rt).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
        NoteFailure(rt);
        return PushNumeric(rt, -1);
    }
    PushNumeric(rt, double(st.st_size));
}

// FILESEC(x): x itself.
void FnFileSec(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    PushValue(rt, v);
}

// MEMOREAD(name): the whole file; the empty text when it does not open.
void FnMemoRead(Runtime& rt) {
    OpenFile f{::open(HostName(rt).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
        NoteFailure(rt);
        return PushCharacter(rt, "");
    }
    if (st.st_size >= kLongestMemoFile) RaiseError(rt, 124);
    char* out = TakeTemp(rt);
    ssize_t n = ::read(f.fd, out, size_t(st.st_size));
    if (n != ssize_t(st.st_size)) {
        NoteFailure(rt);
        RaiseError(rt, 43);
    }
    out[n] = 0;
    PushCharacter(rt, out);
}

// MEMOWRIT(name, text): false when the file cannot be made or a byte is not written.
void FnMemoWrite(Runtime& rt) {
    std::string text = PopCharacter(rt);
    OpenFile f{::open(HostName(rt).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    bool written = f.fd >= 0 && ::write(f.fd, text.data(), text.size()) == ssize_t(text.size());
    if (!written) NoteFailure(rt);
    PushLogical(rt, written);
}

constexpr RoutineRow kRows[] = {
    {169, FnDefaultDrive}, {171, FnFile},     {172, FnFileSize},
    {173, FnFileSec},      {185, FnMemoRead}, {186, FnMemoWrite},
};

}  // namespace

std::span<const RoutineRow> FileRoutines() {
    return kRows;
}

}  // namespace vel
