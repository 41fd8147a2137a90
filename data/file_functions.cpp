// The low-level file functions: files by number on the slots of the file
// slot table (FOPEN ... FSEEK, FERROR), whole files by name (FILESIZE,
// MEMOREAD, MEMOWRIT), and BSEARCH over a table.
//
// A file number is a slot that FOPEN or FCREATE opened (kSlotProgram): the
// slots of tables, indexes and memo files are no file numbers, so a program
// cannot close or write them under their work areas (error 38, as a closed
// slot). A failing system call is answered by the result (-1, false or a
// short count) and leaves its DOS error number for FERROR; only the
// arguments raise errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "data/file_slots.h"
#include "data/file_statements.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/collate.h"
#include "lang/expr_parser.h"
#include "platform/fs.h"

namespace vel::data {
namespace {

inline constexpr int kErrFileNumber = 38;
inline constexpr int kErrVariable = 93;
inline constexpr int kDosSeekError = 25;
inline constexpr int kLongestText = 2046;  // FREADSTR

// The DOS error number of the file layer's run-time error, for FERROR.
int16_t DosErrorOf(int error) {
    switch (error) {
        case kErrFileNotFound: return 2;
        case kErrTooManyFiles: return 4;
        case kErrAccessDenied:
        case kErrAlreadyOpen: return 5;
        case kErrSharing: return 32;
        case kErrSeek: return kDosSeekError;
        case kErrReadRetry: return 30;
        default: return 31;
    }
}

void NoteFailure(Runtime& rt) {
    if (rt.fileSlots) rt.status.fileError = DosErrorOf(rt.fileSlots->LastError());
}

// Whether the argument count says more than the required arguments were given.
bool Given(int count, int required) {
    return count > required;
}

// A file number: a slot of the table that the file functions opened.
int FileNumber(Runtime& rt, double n) {
    FileSlots* slots = rt.fileSlots;
    if (!slots || !(n >= 0 && n < slots->Count()) || !(slots->Flags(int(n)) & kSlotProgram))
        RaiseError(rt, kErrFileNumber);
    return int(n);
}

int PopFileNumber(Runtime& rt) {
    return FileNumber(rt, PopNumberAsDouble(rt));
}

// A count of bytes: negative ones are none.
size_t PopCount(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    return n > 0 ? size_t(std::min(n, 65535.0)) : 0;
}

// A memory variable of type Character that the routine fills, at least
// `needed` long; error 110 for a name of nothing, 93 for anything else.
Descriptor& TextToFill(Runtime& rt, size_t needed) {
    Value value;
    Descriptor* d = PopVariable(rt, value);
    if (!d || d->type != kCharacter || d->area != kMemVarArea || d->length < needed || !d->data)
        RaiseError(rt, kErrVariable);
    return *d;
}

// The low two bits of a mode the access, bit 2 a shared opening.
Access AccessOf(int mode) {
    switch (mode & 3) {
        case 0: return Access::Read;
        case 1: return Access::Write;
        default: return Access::ReadWrite;
    }
}

// A file of the program's own is buffered: lines and small pieces are read
// from memory, and writes go to the file a buffer at a time (100 MiB in
// pieces of 1 KiB took 2.4 times as long as dd without). A shared file is
// not: another station must see every write at once. The buffer is written
// when the file is closed or sought away from, before RUN starts a command
// and before a function reads the file by name.
uint16_t Buffering(Access access) {
    switch (access) {
        case Access::Read: return kReadBuffering;
        case Access::Write: return kWriteBuffering;
        default: return kReadBuffering | kWriteBuffering;
    }
}

void Buffer(FileSlots& slots, int slot, Access access, uint16_t flags) {
    if (!(flags & kSlotShared)) slots.SetBuffering(slot, Buffering(access));
}

}  // namespace

void FlushProgramFiles(Runtime& rt) {
    if (FileSlots* slots = rt.fileSlots)
        for (int slot = 0; slot < slots->Count(); ++slot)
            if (slots->Flags(slot) & kSlotProgram) slots->Flush(slot);
}

namespace {

std::string PoppedName(Runtime& rt) {
    return std::string(WithoutBlanks(PopCharacter(rt)));
}

void OpenFile(Runtime& rt, bool create) {
    int count = PopInteger(rt);
    int mode = Given(count, 1) ? int(PopNumberAsDouble(rt)) : 3;
    std::string name = PoppedName(rt);
    FileSlots* slots = rt.fileSlots;
    if (!slots) return PushInteger(rt, -1);
    if (create) mode &= ~4;
    Access access = AccessOf(mode);
    uint16_t flags = uint16_t(kSlotProgram | (mode & 4 ? kSlotShared : 0));
    int slot = create ? slots->Create(name, access, flags) : slots->Open(name, access, flags);
    if (slot < 0) {
        NoteFailure(rt);
        return PushInteger(rt, -1);
    }
    Buffer(*slots, slot, access, flags);
    PushInteger(rt, int16_t(slot));
}

void FnOpen(Runtime& rt) {
    OpenFile(rt, false);
}

void FnCreate(Runtime& rt) {
    OpenFile(rt, true);
}

void FnClose(Runtime& rt) {
    int slot = PopFileNumber(rt);
    bool closed = rt.fileSlots->Close(slot) == 0;
    if (!closed) NoteFailure(rt);
    PushLogical(rt, closed);
}

// FREAD(h, var, n): n bytes into the variable's text, which keeps its length.
void FnRead(Runtime& rt) {
    size_t n = PopCount(rt);
    Descriptor& d = TextToFill(rt, n);
    int slot = PopFileNumber(rt);
    int64_t got = rt.fileSlots->Read(slot, d.Text(), n);
    if (got < int64_t(n) && rt.fileSlots->LastError() != kErrEndOfFile) NoteFailure(rt);
    PushInteger(rt, int16_t(got));
}

void FnReadText(Runtime& rt) {
    size_t n = std::min(PopCount(rt), size_t(kLongestText));
    int slot = PopFileNumber(rt);
    char* out = TakeTemp(rt);
    int64_t got = rt.fileSlots->Read(slot, out, n);
    if (got < int64_t(n) && rt.fileSlots->LastError() != kErrEndOfFile) NoteFailure(rt);
    out[got] = 0;
    PushCharacter(rt, out);
}

void Write(Runtime& rt, int slot, const char* bytes, size_t n) {
    int64_t put = rt.fileSlots->Write(slot, bytes, n);
    if (put < int64_t(n)) NoteFailure(rt);
    PushInteger(rt, int16_t(put));
}

// FWRITE(h, var, n): n bytes of the text, at most its length. A Character
// value that is no variable is written as well.
void FnWrite(Runtime& rt) {
    size_t n = PopCount(rt);
    Value value;
    Descriptor* d = PopVariable(rt, value);
    const char* text = nullptr;
    size_t length = 0;
    if (d && d->type == kCharacter && d->area == kMemVarArea) {
        text = d->data ? d->Text() : "";
        length = d->length;
    } else {
        if (d) {
            if (d->type != kCharacter && d->type != kMemo) RaiseError(rt, kErrVariable);
            PushDescriptorValue(rt, d, nullptr, -1);
            value = rt.stack.Pop();
        }
        if (value.type != kCharacter && value.type != kMemo) RaiseError(rt, kErrVariable);
        text = value.text ? value.text : "";
        length = std::strlen(text);
    }
    int slot = PopFileNumber(rt);
    Write(rt, slot, text, std::min(n, length));
}

// FGETS(var, max, h): the next line into the variable, ended after it.
void FnGetLine(Runtime& rt) {
    int slot = PopFileNumber(rt);
    size_t maximum = PopCount(rt);
    Descriptor& d = TextToFill(rt, maximum);
    FileSlots& slots = *rt.fileSlots;
    if (!(slots.Flags(slot) & (kReadBuffering | kWriteBuffering | kSlotShared)))
        slots.SetBuffering(slot, kReadBuffering);
    static thread_local std::string line;
    if (!slots.ReadLine(slot, line, maximum, false)) line.clear();
    std::memcpy(d.Text(), line.data(), line.size());
    if (line.size() < d.length) d.Text()[line.size()] = 0;
    PushInteger(rt, int16_t(line.size()));
}

// FPUTS(text, h): the text and CR LF, in one write.
void FnPutLine(Runtime& rt) {
    int slot = PopFileNumber(rt);
    const char* text = PopCharacter(rt);
    char* out = TakeTemp(rt);
    size_t n = strnlen(text, kMaxText - 2);
    std::memcpy(out, text, n);
    out[n] = '\r';
    out[n + 1] = '\n';
    Write(rt, slot, out, n + 2);
}

// FSEEK(h, offset [, origin]): origin 1 (or none) from the start, any other
// from the current position. A place before the start or past the end of
// the file is refused (-1) and the position stays.
void FnSeek(Runtime& rt) {
    int count = PopInteger(rt);
    double origin = Given(count, 2) ? PopNumberAsDouble(rt) : 1;
    double offset = PopNumberAsDouble(rt);
    int slot = PopFileNumber(rt);
    FileSlots& slots = *rt.fileSlots;
    double to = origin == 1 ? offset : double(slots.Position(slot)) + offset;
    int64_t size = slots.Size(slot);
    if (!(to >= 0 && to <= double(size))) {
        rt.status.fileError = kDosSeekError;
        return PushNumeric(rt, -1);
    }
    int64_t at = slots.Seek(slot, int64_t(to), 0);
    if (at < 0) NoteFailure(rt);
    PushNumeric(rt, double(at));
}

void FnFileError(Runtime& rt) {
    PushInteger(rt, rt.status.fileError);
}

// --- Whole files by name ----------------------------------------------------------------

// MEMOREAD takes files shorter than this.
constexpr off_t kLongestMemoFile = 2047;

// The host path of a name argument, the program's pending writes made first:
// these functions read and write through the system's own calls.
std::string HostName(Runtime& rt) {
    FlushProgramFiles(rt);
    return platform::HostPath(WithoutBlanks(PopCharacter(rt)));
}

void NoteSystemFailure(Runtime& rt) {
    rt.status.fileError = int16_t(platform::DosErrorOfErrno(errno));
}

// Closes a descriptor when the routine leaves, raised errors included.
struct HeldDescriptor {
    int fd;
    ~HeldDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

void FnFileSize(Runtime& rt) {
    HeldDescriptor f{::open(HostName(rt).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
        NoteSystemFailure(rt);
        return PushNumeric(rt, -1);
    }
    PushNumeric(rt, double(st.st_size));
}

// MEMOREAD(name): the whole file; the empty text when it does not open.
void FnMemoRead(Runtime& rt) {
    HeldDescriptor f{::open(HostName(rt).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
        NoteSystemFailure(rt);
        return PushCharacter(rt, "");
    }
    if (st.st_size >= kLongestMemoFile) RaiseError(rt, 124);
    char* out = TakeTemp(rt);
    ssize_t n = ::read(f.fd, out, size_t(st.st_size));
    if (n != ssize_t(st.st_size)) {
        NoteSystemFailure(rt);
        RaiseError(rt, 43);
    }
    out[n] = 0;
    PushCharacter(rt, out);
}

// MEMOWRIT(name, text): false when the file cannot be made or a byte is not written.
void FnMemoWrite(Runtime& rt) {
    std::string text = PopCharacter(rt);
    HeldDescriptor f{::open(HostName(rt).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    bool written = f.fd >= 0 && ::write(f.fd, text.data(), text.size()) == ssize_t(text.size());
    if (!written) NoteSystemFailure(rt);
    PushLogical(rt, written);
}

// --- BSEARCH --------------------------------------------------------------------------

// BSEARCH(key, field [, area]): a record, in physical order, whose field
// begins with the key. A changed record is written before the probes; the
// record (or boundary) that was current is current again afterwards.
void FnBinarySearch(Runtime& rt) {
    int count = PopInteger(rt);
    if (count < 2) RaiseError(rt, 104);
    int area = rt.reg.statementArea;
    if (Given(count, 2)) {
        double n = PopNumberAsDouble(rt);
        if (n >= 1 && n <= 25) area = int(n) - 1;
    }
    std::string field(WithoutBlanks(PopCharacter(rt)));
    std::string key = PopCharacter(rt);
    Table& t = *AreasOf(rt).Open(rt, area).table;
    for (char& c : field) c = char(UpperAnsi(uint8_t(c)));
    Descriptor* f = t.FindField(field);
    if (!f) RaiseError(rt, 104);
    if (key.size() > f->length) return PushNumeric(rt, 0);
    if (int e = t.WriteBack()) RaiseError(rt, e);
    uint32_t was = t.Current();
    bool bof = t.Bof(), eof = t.Eof();
    uint32_t low = 1, high = t.RecordCount(), found = 0;
    while (low <= high && !found) {
        uint32_t mid = low + (high - low) / 2;
        if (int e = t.Read(mid)) RaiseError(rt, e);
        int c = CollateCompare(reinterpret_cast<const char*>(t.FieldBytes(*f)), key.c_str(),
                               int(key.size()), true);
        if (c == 0)
            found = mid;
        else if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    if (bof || eof || was < 1 || was > t.RecordCount())
        t.SetBoundary(bof, eof, was);
    else if (int e = t.Read(was))
        RaiseError(rt, e);
    PushNumeric(rt, found);
}

constexpr RoutineRow kRows[] = {
    {175, FnOpen},     {176, FnCreate},    {177, FnClose},        {178, FnRead},
    {179, FnReadText}, {180, FnWrite},     {181, FnGetLine},      {182, FnPutLine},
    {183, FnSeek},     {184, FnFileError}, {190, FnBinarySearch}, {172, FnFileSize},
    {185, FnMemoRead}, {186, FnMemoWrite},
};

}  // namespace

std::span<const RoutineRow> FileNumberRoutines() {
    return kRows;
}

}  // namespace vel::data
