// Character variables as binary buffers (GETINT ... PUTNUM) and the
// software interrupts SINT86 and NINT86. GETSTRUCT and PUTSTRUCT have no
// routine: they stay with the missing-function report.
//
// A buffer is the text of a Character memory variable, read and written in
// place as little-endian 16-bit, 32-bit and 64-bit elements; 32-bit values
// travel as Date values. Every access is checked against the variable's
// length before a byte moves: an element past the text is error 130 and
// leaves the text as it was.
//
// The interrupts are answered by a table of the DOS services (int 21h) that
// mean something here: date and time, the DOS version, free disk space, the
// current drive and directory. Any other service is an error naming it.
#include <sys/statvfs.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/routines.h"
#include "platform/system.h"

namespace vel {
namespace {

// --- Buffers ---------------------------------------------------------------------------------

// The buffer argument: a variable by reference (a name alone passes one),
// whose text is read, and for a memory variable written, in place. A
// Character value that is no variable can be read only.
struct Buffer {
    char* text;
    size_t size;
    bool writable;
};

Buffer PopBuffer(Runtime& rt, bool write) {
    Value v = rt.stack.Empty() ? Value{0, {}} : rt.stack.Pop();
    Descriptor* d = nullptr;
    switch (v.type) {
        case kVarIndexRef:
        case kVarNameRef: d = FindReference(rt, v, false); break;
        case kPointer: d = v.desc; break;
        case kCharacter:
            if (!write && v.text) return {const_cast<char*>(v.text), std::strlen(v.text), false};
            RaiseError(rt, 111);
        default: RaiseError(rt, 111);
    }
    for (int hops = 0; d && d->type == kPointer && hops <= rt.vars.Capacity(); ++hops)
        d = static_cast<Descriptor*>(d->data);
    if (!d) RaiseError(rt, 2);
    // A field's text is the record's: the record layer would not know of a
    // change made under it.
    if (d->type != kCharacter || !d->data || (write && d->area != kMemVarArea)) RaiseError(rt, 111);
    return {d->Text(), d->length, write};
}

// The byte offset of element n of size s; 6 below 1, 130 when it passes the text.
size_t ElementAt(Runtime& rt, const Buffer& b, double n, size_t size) {
    if (!(n >= 1)) RaiseError(rt, 6);
    if (n > double(b.size) || (size_t(n) - 1) * size + size > b.size) RaiseError(rt, 130);
    return (size_t(n) - 1) * size;
}

template <typename T>
T Read(const Buffer& b, size_t at) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, b.text + at, sizeof(T));
    uint64_t u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t(bytes[i]) << (8 * i);
    T v;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&v, &u, 8);
    } else {
        using U = std::make_unsigned_t<T>;
        v = T(U(u));
    }
    return v;
}

template <typename T>
void Write(const Buffer& b, size_t at, T v) {
    uint64_t u = 0;
    if constexpr (sizeof(T) == 8)
        std::memcpy(&u, &v, 8);
    else
        u = uint64_t(std::make_unsigned_t<T>(v));
    for (size_t i = 0; i < sizeof(T); ++i) b.text[at + i] = char(u >> (8 * i));
}

// A 32-bit value: a Date value carries it; a number is taken as well.
int32_t PopLong(Runtime& rt) {
    if (PeekType(rt) == kDate) return PopDate(rt);
    return NumberToInt<int32_t>(rt, PopNumberAsDouble(rt));
}

void FnGetInt(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    Buffer b = PopBuffer(rt, false);
    PushInteger(rt, Read<int16_t>(b, ElementAt(rt, b, n, 2)));
}

void FnGetLong(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    Buffer b = PopBuffer(rt, false);
    PushDate(rt, Read<int32_t>(b, ElementAt(rt, b, n, 4)));
}

void FnGetNum(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    Buffer b = PopBuffer(rt, false);
    PushNumeric(rt, Read<double>(b, ElementAt(rt, b, n, 8)));
}

void FnPutNum(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    double value = PopNumberAsDouble(rt);
    Buffer b = PopBuffer(rt, true);
    Write<double>(b, ElementAt(rt, b, n, 8), value);
    PushLogical(rt, 1);
}

void FnPutLong(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    int32_t value = PopLong(rt);
    Buffer b = PopBuffer(rt, true);
    Write<int32_t>(b, ElementAt(rt, b, n, 4), value);
    PushLogical(rt, 1);
}

// PUTINT(var, value, start [, end [, combine]]). With combine an element
// that is not 0 becomes value + 256 * its old low byte; the result says
// whether combining changed an element whose old value was 256 or more.
void FnPutInt(Runtime& rt) {
    int given = PopInteger(rt);
    if (given > 5) RaiseError(rt, 77);
    bool combine = given >= 5 && PopLogical(rt) != 0;
    double end = given >= 4 ? PopNumberAsDouble(rt) : 0;
    double start = PopNumberAsDouble(rt);
    if (given < 4) end = start;
    int16_t value = NumberToInt<int16_t>(rt, PopNumberAsDouble(rt));
    Buffer b = PopBuffer(rt, true);
    size_t first = ElementAt(rt, b, start, 2);
    bool lost = false;
    if (end >= start) {
        size_t last = ElementAt(rt, b, end, 2);  // checked before anything is written
        for (size_t at = first; at <= last; at += 2) {
            int16_t old = Read<int16_t>(b, at);
            if (combine && old != 0) {
                lost |= uint16_t(old) >= 256;
                Write<int16_t>(b, at, int16_t(uint16_t(value + 256 * (uint16_t(old) & 0xFF))));
            } else {
                Write<int16_t>(b, at, value);
            }
        }
    }
    PushLogical(rt, lost ? 1 : 0);
}

// --- Interrupts ---------------------------------------------------------------------------

struct RegisterBlock {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
};

uint8_t High(uint16_t r) {
    return uint8_t(r >> 8);
}
uint16_t Pair(unsigned high, unsigned low) {
    return uint16_t((high & 0xFF) << 8 | (low & 0xFF));
}

// The temporary buffer the text was copied into: SI, DX or BX holds its
// offset (the register `where` chose), DS and ES its segment.
inline constexpr uint16_t kBufferSegment = 0x1000, kBufferOffset = 0x0100;

struct Interrupt {
    RegisterBlock r;
    char* buffer;  // the text's temporary buffer
    size_t room;
};

tm LocalNow(long* hundredths = nullptr) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    if (hundredths) *hundredths = ts.tv_nsec / 10000000;
    return t;
}

void GetDate(Runtime&, Interrupt& i) {
    tm t = LocalNow();
    i.r.ax = Pair(High(i.r.ax), unsigned(t.tm_wday));
    i.r.cx = uint16_t(t.tm_year + 1900);
    i.r.dx = Pair(unsigned(t.tm_mon + 1), unsigned(t.tm_mday));
}

void GetTime(Runtime&, Interrupt& i) {
    long hundredths = 0;
    tm t = LocalNow(&hundredths);
    i.r.cx = Pair(unsigned(t.tm_hour), unsigned(t.tm_min));
    i.r.dx = Pair(unsigned(t.tm_sec), unsigned(hundredths));
}

void GetVersion(Runtime&, Interrupt& i) {
    i.r.ax = Pair(platform::kDosVersion % 100, platform::kDosVersion / 100);
    i.r.bx = 0;
    i.r.cx = 0;
}

// Drives are one: the current drive is C:.
void GetDrive(Runtime&, Interrupt& i) {
    i.r.ax = Pair(High(i.r.ax), 2);
}

// Free space of the current directory's file system, in DOS's 16-bit
// counts: 512-byte sectors, 64 to a cluster, counts at most 65535.
void GetDiskSpace(Runtime&, Interrupt& i) {
    struct statvfs fs {};
    if (::statvfs(".", &fs) != 0) {
        i.r.ax = 0xFFFF;  // an invalid drive
        return;
    }
    constexpr uint64_t kCluster = 512 * 64;
    auto clusters = [](uint64_t bytes) {
        return uint16_t(std::min<uint64_t>(bytes / kCluster, 0xFFFF));
    };
    i.r.ax = 64;
    i.r.bx = clusters(uint64_t(fs.f_bavail) * fs.f_frsize);
    i.r.cx = 512;
    i.r.dx = clusters(uint64_t(fs.f_blocks) * fs.f_frsize);
}

// The current directory at DS:SI, as DOS gives it: without drive and leading
// backslash, backslashes between the names, at most 64 bytes.
void GetDirectory(Runtime& rt, Interrupt& i) {
    if (i.r.si != kBufferOffset || i.r.ds != kBufferSegment)
        RaiseErrorWithText(rt, "Interrupt 21h, Funktion 47h: Puffer nicht in DS:SI", 104);
    std::string dir;
    platform::CurrentDirectory(dir);
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    size_t start = dir.find_first_not_of('/');
    dir = start == dir.npos ? std::string() : dir.substr(start);
    std::replace(dir.begin(), dir.end(), '/', '\\');
    size_t n = std::min({dir.size(), size_t(63), i.room - 1});
    std::memcpy(i.buffer, dir.data(), n);
    i.buffer[n] = 0;
    i.r.ax = 0x0100;  // the system leaves this value in AX
}

struct DosService {
    uint8_t function;  // AH
    void (*routine)(Runtime&, Interrupt&);
};

constexpr DosService kDosServices[] = {
    {0x19, GetDrive},   {0x2A, GetDate},      {0x2C, GetTime},
    {0x30, GetVersion}, {0x36, GetDiskSpace}, {0x47, GetDirectory},
};

void Execute(Runtime& rt, int number, Interrupt& i) {
    if (number == 0x21)
        for (const DosService& s : kDosServices)
            if (s.function == High(i.r.ax)) return s.routine(rt, i);
    RaiseErrorWithText(
        rt,
        number == 0x21
            ? fmt::format("Interrupt 21h, Funktion {:02X}h nicht verf\xFCgbar", High(i.r.ax))
            : fmt::format("Interrupt {:02X}h nicht verf\xFCgbar", number & 0xFF),
        104);
}

// SINT86 / NINT86 (intno [, ax [, bx [, cx [, text [, where [, dx]]]]]]):
// true when the interrupt was made, with AX after it.
bool Interrupt86(Runtime& rt, char*& buffer, uint16_t& ax) {
    int given = PopInteger(rt);
    if (given <= 0) RaiseError(rt, 104);
    if (given > 7) RaiseError(rt, 77);
    long args[7] = {};
    const char* text = nullptr;
    for (int k = given - 1; k >= 0; --k) {
        if (k == 4)
            text = PopCharacter(rt);
        else
            args[k] = long(NumberToInt<int32_t>(rt, PopNumberAsDouble(rt)));
    }
    buffer = nullptr;
    if (!text) return false;
    buffer = TakeTemp(rt);
    size_t n = std::min(std::strlen(text), size_t(kMaxText));
    std::memmove(buffer, text, n);
    buffer[n] = 0;
    Interrupt i{{}, buffer, size_t(kRingBufferSize)};
    i.r.ax = uint16_t(args[1]);
    i.r.bx = uint16_t(args[2]);
    i.r.cx = uint16_t(args[3]);
    i.r.dx = uint16_t(args[6]);
    i.r.ds = i.r.es = kBufferSegment;
    switch (args[5]) {
        case 1: i.r.si = kBufferOffset; break;
        case 2: i.r.dx = kBufferOffset; break;
        case 3: i.r.bx = kBufferOffset; break;
        default: return false;
    }
    Execute(rt, int(args[0]), i);
    ax = i.r.ax;
    return true;
}

void FnSint86(Runtime& rt) {
    char* buffer;
    uint16_t ax;
    Interrupt86(rt, buffer, ax);
    PushCharacter(rt, buffer ? buffer : "");
}

void FnNint86(Runtime& rt) {
    char* buffer;
    uint16_t ax;
    if (!Interrupt86(rt, buffer, ax)) return PushInteger(rt, -1);
    PushNumeric(rt, ax);
}

constexpr RoutineRow kRows[] = {
    {247, FnGetInt},  {248, FnGetLong}, {249, FnGetNum}, {251, FnPutInt},
    {252, FnPutLong}, {253, FnPutNum},  {256, FnSint86}, {257, FnNint86},
};

}  // namespace

std::span<const RoutineRow> BufferRoutines() {
    return kRows;
}

}  // namespace vel
