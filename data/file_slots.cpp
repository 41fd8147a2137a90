#include "data/file_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include "exec/errors.h"
#include "platform/fs.h"

namespace vel::data {

namespace {

// The pause between two attempts of a transfer: one tick of the DOS clock
// (1/18.2 s), the interval the attempts were spaced by on the original system.
constexpr auto kPauseUnit = std::chrono::milliseconds(55);
constexpr uint32_t kBufferStep = 512;

int OpenError(int err) {
    switch (platform::DosErrorOfErrno(err)) {
        case 2:
        case 3: return kErrFileNotFound;
        case 4: return kErrTooManyFiles;
        case 32:
        case 33: return kErrSharing;
        default: return kErrAccessDenied;
    }
}

// Errors an attempt later may not meet again.
bool Passing(int error) {
    return error == kErrSharing || error == kErrNetwork || error == kErrReadRetry;
}

int OpenFlags(Access access) {
    switch (access) {
        case Access::Read: return O_RDONLY;
        case Access::Write: return O_WRONLY;
        default: return O_RDWR;
    }
}

}  // namespace

int TransferError(int err) {
    return DosErrorToRuntimeError(platform::DosErrorOfErrno(err));
}

FileSlots::FileSlots(int count) : slots_(size_t(std::max(count, 1))) {}

FileSlots::~FileSlots() {
    for (int i = 0; i < Count(); ++i)
        if (slots_[size_t(i)].handle >= 0) Close(i);
}

FileSlots::Slot* FileSlots::Get(int slot) {
    if (slot < 0 || slot >= Count() || slots_[size_t(slot)].handle < 0) return nullptr;
    return &slots_[size_t(slot)];
}

const FileSlots::Slot* FileSlots::Get(int slot) const {
    return const_cast<FileSlots*>(this)->Get(slot);
}

int FileSlots::Fail(int error) {
    error_ = error;
    return error;
}

bool FileSlots::IsOpen(int slot) const {
    return Get(slot) != nullptr;
}

int FileSlots::Handle(int slot) const {
    const Slot* s = Get(slot);
    return s ? s->handle : -1;
}

const std::string& FileSlots::Name(int slot) const {
    static const std::string none;
    const Slot* s = Get(slot);
    return s ? s->name : none;
}

uint16_t FileSlots::Flags(int slot) const {
    const Slot* s = Get(slot);
    return s ? s->flags : 0;
}

int FileSlots::FindOpen(std::string_view name, bool writing) const {
    struct stat want;
    if (::stat(platform::HostPath(name).c_str(), &want) != 0) return -1;
    for (int i = 0; i < Count(); ++i) {
        const Slot& s = slots_[size_t(i)];
        struct stat st;
        if (s.handle >= 0 && (!writing || s.access != Access::Read) &&
            ::fstat(s.handle, &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino)
            return i;
    }
    return -1;
}

int FileSlots::Open(std::string_view name, Access access, uint16_t flags) {
    // Shared files of a network run are opened read-write so that the
    // station can write wherever it holds a lock.
    if (network_ && (flags & kSlotShared)) access = Access::ReadWrite;
    std::string path = platform::HostPath(name);
    // Without access times: on a file that is written all the time, every
    // read would otherwise write the inode again. Only the file's owner may
    // ask for that; others open it as usual.
    int fd = ::open(path.c_str(), OpenFlags(access) | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), OpenFlags(access) | O_CLOEXEC);
    if (fd < 0) {
        Fail(OpenError(errno));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(kErrAccessDenied);
        return -1;
    }
    auto free =
        std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.handle < 0; });
    if (free == slots_.end()) {
        ::close(fd);
        Fail(kErrTooManyFiles);
        return -1;
    }
    *free = Slot{};
    free->name = std::string(name);
    free->handle = fd;
    free->flags = uint16_t(flags & (kSlotShared | kSlotProgram));
    free->access = access;
    error_ = 0;
    return int(free - slots_.begin());
}

int FileSlots::Create(std::string_view name, Access access, uint16_t flags) {
    // Without a slot to open it in, the file is not emptied either.
    if (std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.handle < 0; })) {
        Fail(kErrTooManyFiles);
        return -1;
    }
    std::string path = platform::HostPath(name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail(OpenError(errno));
        return -1;
    }
    ::close(fd);
    return Open(name, access, flags);
}

int FileSlots::Close(int slot) {
    Slot* s = Get(slot);
    if (!s) return Fail(kErrOtherDrive);
    int result = FlushSlot(*s);
    if (closing_) closing_(slot);
    if (::close(s->handle) != 0 && result == 0) result = Fail(TransferError(errno));
    *s = Slot{};
    return result;
}

int64_t FileSlots::ReadDirect(Slot& s, int64_t at, void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(s.handle, out + done, count - done, at + int64_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = TransferError(errno);
            // A sharing or network failure gets one more try before it counts.
            if (Passing(error)) {
                n = ::pread(s.handle, out + done, count - done, at + int64_t(done));
                if (n < 0) {
                    Fail(kErrReadRetry);
                    return int64_t(done);
                }
            } else {
                Fail(error);
                return int64_t(done);
            }
        }
        if (n == 0) {
            Fail(kErrEndOfFile);
            break;
        }
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t FileSlots::WriteDirect(Slot& s, int64_t at, const void* buffer, size_t count) {
    size_t done = 0;
    auto* in = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pwrite(s.handle, in + done, count - done, at + int64_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? TransferError(errno) : kErrOther;
            Fail(error == kErrOther ? kErrDiskFull : error);
            break;
        }
        done += size_t(n);
    }
    return int64_t(done);
}

int FileSlots::FlushSlot(Slot& s) {
    if (!s.buffer || (s.flags & kBufferClean) || s.valid == 0) {
        s.flags |= kBufferClean;
        return 0;
    }
    if (WriteDirect(s, s.bufferStart, s.buffer.get(), s.valid) != int64_t(s.valid)) return error_;
    s.flags |= kBufferClean;
    return 0;
}

int FileSlots::Flush(int slot) {
    Slot* s = Get(slot);
    if (!s) return Fail(kErrOtherDrive);
    return FlushSlot(*s);
}

int64_t FileSlots::Seek(int slot, int64_t offset, int origin) {
    Slot* s = Get(slot);
    if (!s) {
        Fail(kErrOtherDrive);
        return -1;
    }
    int64_t base = 0;
    if (origin == 1) {
        base = s->position;
    } else if (origin == 2) {
        if (s->buffer) {
            Fail(kErrSeek);
            return -1;
        }
        base = ::lseek(s->handle, 0, SEEK_END);
        if (base < 0) {
            Fail(kErrSeek);
            return -1;
        }
    }
    int64_t to = base + offset;
    if (to < 0 || to > int64_t(UINT32_MAX)) {
        Fail(kErrSeek);
        return -1;
    }
    // Leaving the buffer's range writes what is pending; the buffer is
    // refilled by the next read that needs it.
    if (s->buffer && (to < s->bufferStart || to > s->bufferStart + s->valid)) {
        if (FlushSlot(*s) != 0) return -1;
        s->bufferStart = to;
        s->valid = 0;
    }
    s->position = to;
    return to;
}

int64_t FileSlots::Position(int slot) const {
    const Slot* s = Get(slot);
    return s ? s->position : -1;
}

int64_t FileSlots::Size(int slot) {
    Slot* s = Get(slot);
    if (!s) {
        Fail(kErrOtherDrive);
        return -1;
    }
    // The end found by a seek, not by fstat: asking for the file's times
    // makes the system give its next write a fresh time of its own, and so
    // write the inode on every append.
    int64_t size = ::lseek(s->handle, 0, SEEK_END);
    if (size < 0) {
        Fail(TransferError(errno));
        return -1;
    }
    if (s->buffer && !(s->flags & kBufferClean)) size = std::max(size, s->bufferStart + s->valid);
    return size;
}

// Makes the buffer hold the byte at the position (pending bytes written
// first); false at the end of the file or on a failure (error_ says which).
bool FileSlots::FillBuffer(Slot& s) {
    int64_t at = s.position;
    if (at >= s.bufferStart && at < s.bufferStart + s.valid) return true;
    if (FlushSlot(s) != 0) return false;
    int64_t n = ReadDirect(s, at, s.buffer.get(), s.capacity);
    s.bufferStart = at;
    s.valid = uint32_t(n);
    s.flags |= kBufferClean;
    if (n == 0) return false;  // error_ set by the read
    error_ = 0;
    return true;
}

int64_t FileSlots::ReadBuffered(Slot& s, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        int64_t at = s.position;
        bool inside = at >= s.bufferStart && at < s.bufferStart + s.valid;
        if (!inside && count - done > s.capacity) {
            if (FlushSlot(s) != 0) return int64_t(done);
            int64_t n = ReadDirect(s, at, out + done, count - done);
            s.position += n;
            return int64_t(done) + n;
        }
        if (!FillBuffer(s)) return int64_t(done);
        size_t offset = size_t(s.position - s.bufferStart);
        size_t take = std::min(count - done, size_t(s.valid) - offset);
        std::memcpy(out + done, s.buffer.get() + offset, take);
        done += take;
        s.position += int64_t(take);
    }
    return int64_t(done);
}

int64_t FileSlots::WriteBuffered(Slot& s, const void* buffer, size_t count) {
    int64_t at = s.position;
    bool joins = at >= s.bufferStart && at <= s.bufferStart + s.valid &&
                 at + int64_t(count) <= s.bufferStart + s.capacity;
    if (!joins) {
        if (FlushSlot(s) != 0) return 0;
        s.bufferStart = at;
        s.valid = 0;
        if (count > s.capacity) {
            int64_t n = WriteDirect(s, at, buffer, count);
            s.position += n;
            return n;
        }
    }
    size_t offset = size_t(at - s.bufferStart);
    std::memcpy(s.buffer.get() + offset, buffer, count);
    s.valid = std::max(s.valid, uint32_t(offset + count));
    s.flags &= uint16_t(~kBufferClean);
    s.position += int64_t(count);
    return int64_t(count);
}

int64_t FileSlots::Read(int slot, void* buffer, size_t count) {
    Slot* s = Get(slot);
    if (!s) {
        Fail(kErrOtherDrive);
        return 0;
    }
    error_ = 0;
    int64_t n;
    if (s->buffer && (s->flags & (kReadBuffering | kWriteBuffering))) {
        n = ReadBuffered(*s, buffer, count);
    } else {
        n = ReadDirect(*s, s->position, buffer, count);
        s->position += n;
    }
    if (n < int64_t(count) && error_ == 0) Fail(kErrEndOfFile);
    return n;
}

int64_t FileSlots::Write(int slot, const void* buffer, size_t count) {
    Slot* s = Get(slot);
    if (!s) {
        Fail(kErrOtherDrive);
        return 0;
    }
    error_ = 0;
    if (s->buffer && (s->flags & kWriteBuffering)) return WriteBuffered(*s, buffer, count);
    // A read buffer over the range written no longer equals the file.
    if (s->buffer && s->position < s->bufferStart + s->valid &&
        s->position + int64_t(count) > s->bufferStart)
        s->valid = 0;
    int64_t n = WriteDirect(*s, s->position, buffer, count);
    s->position += n;
    return n;
}

int FileSlots::Attempts(int slot, int64_t offset, size_t count,
                        const std::function<int64_t()>& transfer) {
    int error = 0;
    for (int attempt = 0; attempt < std::max(Retries(), 1); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kPauseUnit);
        if (Seek(slot, offset, 0) != offset) return Fail(kErrSeek);
        if (transfer() == int64_t(count)) return error_ = 0;
        error = error_;
        if (!Passing(error)) break;
    }
    return Fail(error);
}

int FileSlots::ReadAt(int slot, int64_t offset, void* buffer, size_t count) {
    return Attempts(slot, offset, count, [&] { return Read(slot, buffer, count); });
}

int FileSlots::WriteAt(int slot, int64_t offset, const void* buffer, size_t count) {
    return Attempts(slot, offset, count, [&] { return Write(slot, buffer, count); });
}

bool FileSlots::ReadLine(int slot, std::string& line, size_t maximum, bool expandTabs,
                         bool lineFeedEnds) {
    line.clear();
    Slot* s = Get(slot);
    if (s && s->buffer && (s->flags & (kReadBuffering | kWriteBuffering)) && !expandTabs) {
        error_ = 0;
        return ReadLineBuffered(*s, line, maximum);
    }
    bool any = false;
    char c;
    for (;;) {
        // Plain characters are taken from a read buffer as a run.
        if (Slot* s = Get(slot); s && s->buffer && (s->flags & kReadBuffering)) {
            int64_t at = s->position;
            if (at >= s->bufferStart && at < s->bufferStart + s->valid) {
                const char* p =
                    reinterpret_cast<const char*>(s->buffer.get()) + (at - s->bufferStart);
                const char* end = reinterpret_cast<const char*>(s->buffer.get()) + s->valid;
                const char* q = p;
                while (q < end && *q != '\r' && *q != '\n' && *q != '\t' && *q != 0x1A) ++q;
                if (q > p) {
                    any = true;
                    size_t room = maximum > line.size() ? maximum - line.size() : 0;
                    line.append(p, std::min(size_t(q - p), room));
                    s->position += q - p;
                    continue;
                }
            }
        }
        if (Read(slot, &c, 1) != 1) break;
        if (c == '\n') {
            if (lineFeedEnds) return true;
            continue;
        }
        any = true;
        if (c == '\r') {
            // A line feed right after it ends this line too, so that it
            // starts no line of its own.
            if (Read(slot, &c, 1) == 1 && c != '\n') Seek(slot, -1, 1);
            error_ = 0;
            return true;
        }
        if (c == 0x1A) {
            // Stay on the 0x1A: every later read ends there as well.
            Seek(slot, -1, 1);
            Fail(kErrEndOfFile);
            return line.size() > 0;
        }
        if (c == '\t' && expandTabs) {
            size_t to = (line.size() / size_t(tabSize_) + 1) * size_t(tabSize_);
            while (line.size() < to && line.size() < maximum) line += ' ';
        } else if (line.size() < maximum) {
            line += c;
        }
    }
    // The last line of a file without terminator still counts.
    return any;
}

// The same line read from the buffer a run of bytes at a time (memchr for
// the CR, the LFs and Ctrl+Z) instead of a Read call per byte: the
// program's own text files are read a line per FGETS, so the scan is what
// a large file costs.
bool FileSlots::ReadLineBuffered(Slot& s, std::string& line, size_t maximum) {
    bool any = false;
    while (FillBuffer(s)) {
        any = true;
        const char* begin =
            reinterpret_cast<const char*>(s.buffer.get()) + (s.position - s.bufferStart);
        const char* end = reinterpret_cast<const char*>(s.buffer.get()) + s.valid;
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', size_t(end - begin)));
        const char* stop = cr ? cr : end;
        const char* eof = static_cast<const char*>(std::memchr(begin, 0x1A, size_t(stop - begin)));
        if (eof) stop = eof;
        // The piece up to the stop, without its LFs, as far as the maximum.
        for (const char* p = begin; p < stop;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p)));
            const char* to = lf ? lf : stop;
            if (line.size() < maximum)
                line.append(p, std::min(size_t(to - p), maximum - line.size()));
            p = lf ? lf + 1 : stop;
        }
        s.position += stop - begin;
        if (eof) {
            // Stay on the 0x1A: every later read ends there as well.
            Fail(kErrEndOfFile);
            return line.size() > 0;
        }
        if (cr) {
            s.position += 1;
            return true;
        }
    }
    // The last line of a file without terminator still counts.
    if (error_ == 0) Fail(kErrEndOfFile);
    return any;
}

void FileSlots::AllocateBuffer(Slot& s, uint32_t limit) {
    for (uint32_t size = std::min(bufferSize_, limit); size >= kBufferStep; size -= kBufferStep) {
        s.buffer.reset(new (std::nothrow) uint8_t[size]);
        if (s.buffer) {
            s.capacity = size;
            return;
        }
    }
}

int FileSlots::SetBuffering(int slot, uint16_t flags) {
    Slot* s = Get(slot);
    if (!s) return Fail(kErrOtherDrive);
    if (int error = FlushSlot(*s)) return error;
    uint16_t wanted = flags & (kReadBuffering | kWriteBuffering);
    s->flags = uint16_t((s->flags & ~(kReadBuffering | kWriteBuffering)) | wanted);
    if (!wanted) {
        s->buffer.reset();
        s->capacity = s->valid = 0;
        return 0;
    }
    if (!s->buffer) {
        // A read buffer is no larger than the file; a write buffer grows the
        // file, so only the configured size limits it.
        uint32_t limit = bufferSize_;
        if (!(wanted & kWriteBuffering)) {
            int64_t size = Size(slot);
            limit = uint32_t(std::clamp<int64_t>(size, 0, bufferSize_));
        }
        AllocateBuffer(*s, limit);
        s->bufferStart = s->position;
        s->valid = 0;
        s->flags |= kBufferClean;
    }
    // Too small a file or no memory: the slot stays unbuffered.
    if (!s->buffer) s->flags &= uint16_t(~(kReadBuffering | kWriteBuffering));
    return 0;
}

int DeleteFile(std::string_view name) {
    std::string path = platform::HostPath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return kErrFileNotFound;
    return ::unlink(path.c_str()) == 0 ? 0 : kErrFileNotFound;
}

int RenameFile(std::string_view from, std::string_view to) {
    std::string source = platform::HostPath(from);
    std::string target = platform::HostPath(to);
    struct stat st;
    // DOS renames never replace a file.
    if (::stat(target.c_str(), &st) == 0) return kErrAccessDenied;
    if (::stat(source.c_str(), &st) != 0) return kErrFileNotFound;
    // Atomically, so that a file made in the meantime is not replaced either;
    // file systems without that flag get the check above alone.
    int done = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (done != 0 && errno == EINVAL) done = ::rename(source.c_str(), target.c_str());
    if (done == 0) return 0;
    if (errno == EEXIST) return kErrAccessDenied;
    if (errno == EXDEV) return kErrOtherDrive;
    if (errno == EACCES || errno == EPERM) return kErrAccessDenied;
    return kErrFileNotFound;
}

int ReplaceFile(std::string_view from, std::string_view to) {
    std::string source = platform::HostPath(from);
    std::string target = platform::HostPath(to);
    if (::rename(source.c_str(), target.c_str()) == 0) return 0;
    if (errno == EXDEV) return kErrOtherDrive;
    if (errno == EACCES || errno == EPERM || errno == EISDIR) return kErrAccessDenied;
    return kErrFileNotFound;
}

namespace {

// Closes a slot when the copy leaves, however it leaves.
struct SlotCloser {
    FileSlots& slots;
    int slot;
    ~SlotCloser() {
        if (slot >= 0) slots.Close(slot);
    }
};

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

int CopyFile(FileSlots& slots, std::string_view from, std::string_view to) {
    int in = slots.Open(from, Access::Read);
    if (in < 0) return slots.LastError();
    SlotCloser source{slots, in};
    // Creating the target would empty the source.
    if (SameFile(platform::HostPath(from), platform::HostPath(to))) return kErrAccessDenied;
    int out = slots.Create(to, Access::Write);
    if (out < 0) return slots.LastError();
    int error = 0;
    {
        SlotCloser target{slots, out};
        slots.SetBuffering(out, kWriteBuffering);
        std::vector<uint8_t> chunk(kDefaultBufferSize);
        for (;;) {
            int64_t n = slots.Read(in, chunk.data(), chunk.size());
            if (n < int64_t(chunk.size()) && slots.LastError() != kErrEndOfFile) {
                error = slots.LastError();
                break;
            }
            if (n > 0 && slots.Write(out, chunk.data(), size_t(n)) != n) {
                error = slots.LastError();
                break;
            }
            if (n < int64_t(chunk.size())) break;
        }
        target.slot = -1;
        int closed = slots.Close(out);
        if (error == 0) error = closed;
    }
    if (error != 0) DeleteFile(to);
    return error;
}

}  // namespace vel::data
