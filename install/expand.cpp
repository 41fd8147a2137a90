/*
 * Reads the header of a compressed distribution file and expands its data into a target file.
 * ExpandFile owns both descriptors and one memory block, and lends half of the block each to
 * BlockReader and BlockWriter, through which lzss::Decode gets and delivers single bytes. The
 * reader signals its end with -1 and the writer a failure with false; their error fields, read
 * after decoding, hold the cause. ReadCompressedName looks at the header alone.
 */
#include "install/expand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "install/dos_error.h"
#include "install/file_copy.h"
#include "install/lzss.h"

namespace vel {

namespace {

constexpr size_t kBlockSize = 16384;
constexpr size_t kInputSize = 8192;
constexpr size_t kOutputSize = 8192;
static_assert(kInputSize + kOutputSize == kBlockSize);

// Reads exactly size bytes unless the file ends; returns the count or -1.
ssize_t ReadFully(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

struct BlockReader {
    int fd;
    uint8_t* buffer;
    size_t fill = 0, pos = 0;
    int error = 0;

    int operator()() {
        if (pos == fill) {
            ssize_t n;
            do n = ::read(fd, buffer, kInputSize);
            while (n < 0 && errno == EINTR);
            // End of file and a read error both give -1; error stays 0 for the former, which is
            // what tells them apart.
            if (n < 0) error = dos::FromErrno(errno);
            if (n <= 0) return -1;
            fill = size_t(n);
            pos = 0;
        }
        return buffer[pos++];
    }
};

struct BlockWriter {
    int fd;
    uint8_t* buffer;
    size_t fill = 0;
    int error = 0;

    bool Flush() {
        if (fill > 0) error = WriteAll(fd, buffer, fill);
        fill = 0;
        return error == 0;
    }
    bool operator()(uint8_t c) {
        buffer[fill++] = c;
        // The 8192nd byte triggers the write, so the buffer does not overflow and the next byte
        // finds fill at 0.
        return fill < kOutputSize || Flush();
    }
};

bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // The unsigned value matters where char is signed: bytes from 0x80 up would be negative and
    // fail the test against the blank. That test also shuts out NUL, for which strchr would find
    // the terminator.
    return u > ' ' && !std::strchr("\\/:*?\"<>|.", c) && u != 0x7F;
}

}  // namespace

bool IsValidStoredName(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    // A dot needs an extension, so "A." fails here. "A.B.C" gets the extension "B.C", three
    // characters long, and fails below on its second dot.
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (char c : base)
        if (!IsNameChar(c)) return false;
    for (char c : ext)
        if (!IsNameChar(c)) return false;
    return true;
}

CompressedName ReadCompressedName(const fs::path& path) {
    CompressedName result{0, path.filename().string()};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = dos::kCannotOpen;
        return result;
    }
    uint8_t header[lzss::kHeaderSize];
    ssize_t n = ReadFully(fd, header, sizeof header);
    ::close(fd);
    if (n < ssize_t(sizeof header)) {
        result.error = dos::kShortHeader;
        return result;
    }
    if (std::memcmp(header, lzss::kSignature.data(), lzss::kSignatureSize) != 0) {
        result.error = dos::kBadFormat;
        return result;
    }
    const char* field = reinterpret_cast<const char*>(header + lzss::kSignatureSize);
    std::string name(field, strnlen(field, lzss::kNameFieldSize));
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != name.npos) {
        result.error = dos::kBadFormat;
        return result;
    }
    result.name = std::move(name);
    return result;
}

int ExpandFile(const fs::path& source, const fs::path& target) {
    // The target is opened with O_TRUNC, which would empty the source if both were one file.
    if (IsSameFile(source, target)) return dos::kSameFile;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockSize]);
    if (!block) return dos::kOutOfMemory;

    // Source and header come before the target is created, so a missing or
    // foreign source leaves an existing target untouched.
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return dos::FromErrno(errno);
    struct stat st {};
    uint8_t header[lzss::kHeaderSize];
    if (::fstat(in, &st) != 0) {
        int err = dos::FromErrno(errno);
        ::close(in);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return dos::kAccessDenied;
    }
    ssize_t got = ReadFully(in, header, lzss::kSignatureSize);
    if (got < 0) {
        int err = dos::FromErrno(errno);
        ::close(in);
        return err;
    }
    if (size_t(got) < lzss::kSignatureSize ||
        std::memcmp(header, lzss::kSignature.data(), lzss::kSignatureSize) != 0 ||
        ReadFully(in, header + lzss::kSignatureSize, lzss::kNameFieldSize) !=
            ssize_t(lzss::kNameFieldSize)) {
        ::close(in);
        return dos::kBadFormat;
    }

    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        int err = dos::FromErrno(errno);
        ::close(in);
        return err;
    }
    // The header reads have moved the offset of in to the first byte after the header, where the
    // reader goes on.
    BlockReader reader{in, block.get()};
    BlockWriter writer{out, block.get() + kInputSize};
    lzss::Decode(reader, writer);
    int err = writer.error ? writer.error : reader.error;
    // Writes what is left in the buffer: of 20000 decoded bytes, two blocks of 8192 are already
    // out and 3616 remain.
    if (!err && !writer.Flush()) err = writer.error;
    if (!err) {
        // Times are set after the last write, which would change the modification time again.
        // fchmod is not subject to the umask that open applied to 0666, and the mask 0777 leaves
        // out set-ID and sticky bits.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0 || ::fchmod(out, st.st_mode & 0777) != 0)
            err = dos::FromErrno(errno);
    }
    ::close(in);
    if (::close(out) != 0 && !err) err = dos::FromErrno(errno);
    // An error after the target was opened removes it, even if it existed before, because O_TRUNC
    // has already emptied it.
    if (err) ::unlink(target.c_str());
    return err;
}

}  // namespace vel
