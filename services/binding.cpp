/*
 * Binds an overlay by copying the runtime's program file and writing the overlay's file name over
 * the marker inside the copy. BindOverlay() asks for the file and hands it to BindOverlayFile(),
 * which confirms overwriting, checks the overlay, locates the runtime through FindRuntimeFile()
 * and streams it through CopyPatched(). The checks on the overlay come before the target is
 * opened, since opening truncates it. A failed step shows its error and ends the binding with
 * false.
 */
#include "services/binding.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/loader.h"
#include "exec/runtime.h"
#include "lang/overlay_format.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace vel::services {

namespace {

constexpr size_t kBlock = 16384;
constexpr const char* kRuntimeName = "velrun";
constexpr const char* kNetworkRuntimeName = "velnrun";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int ErrnoError() {
    return DosErrorToRuntimeError(platform::DosErrorOfErrno(errno));
}

// The first 16-bit word decides: 0 bindable, else the error number.
int CheckOverlay(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return ErrnoError();
    unsigned char word[2];
    if (std::fread(word, 1, 2, f.get()) != 2) return std::ferror(f.get()) ? ErrnoError() : 135;
    // The word is stored low byte first, so the bytes 0x34 0x12 read as 0x1234 on a host of either
    // byte order. A file shorter than two bytes gives 135, the same as an unknown word.
    uint16_t magic = uint16_t(word[0] | word[1] << 8);
    if (magic == overlay::kMagic) return 0;
    return magic == overlay::kMagicAlt ? 136 : 135;
}

// Copies the runtime, writing the bound name over the first marker. The last
// marker-length − 1 bytes of each block are held back, so a marker across
// two blocks is found too.
bool CopyPatched(Runtime& rt, std::FILE* in, std::FILE* out, std::vector<char>& buffer,
                 const std::string& boundName, long total) {
    const std::string marker = UnboundMarker();
    std::string pending;
    bool patched = false;
    long copied = 0;
    for (;;) {
        size_t got = std::fread(buffer.data(), 1, kBlock, in);
        if (got == 0) break;
        pending.append(buffer.data(), got);
        if (!patched) {
            if (size_t at = pending.find(marker); at != std::string::npos) {
                // The marker is overwritten in place and never resized, so everything behind it
                // keeps its file offset. Zeroing it first leaves a shorter name followed by NULs
                // instead of marker remains.
                std::fill_n(pending.begin() + long(at), marker.size(), '\0');
                std::copy(boundName.begin(), boundName.end(), pending.begin() + long(at));
                patched = true;
            }
        }
        // With a 10-byte marker 9 bytes stay behind, one too few to be a whole marker, and are
        // searched again with the next block. Once patched nothing is held back, as only the first
        // marker is replaced.
        size_t keep = patched ? 0 : std::min(pending.size(), marker.size() - 1);
        size_t n = pending.size() - keep;
        if (std::fwrite(pending.data(), 1, n, out) != n) return false;
        pending.erase(0, n);
        copied += long(got);
        rt.host->ShowProgress({}, copied, total);
    }
    return std::fwrite(pending.data(), 1, pending.size(), out) == pending.size();
}

}  // namespace

std::string FindRuntimeFile(bool network) {
    std::string found = FindSystemFile(network ? kNetworkRuntimeName : kRuntimeName);
    // A program that already carries a bound name has lost its marker, so it can't serve as the
    // source of another copy. An empty result means that no runtime was found.
    if (!found.empty() || network || !BoundOverlayName().empty()) return found;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

bool BindOverlayFile(Runtime& rt, const std::string& overlay, bool network) {
    std::vector<char> buffer;
    try {
        buffer.resize(kBlock + 1);
    } catch (const std::bad_alloc&) {
        rt.host->MessageBox(BoxKind::Error, fmt::format("{}\n ", RuntimeString(1)));
        return false;
    }

    // The field holds the name and its NUL.
    const std::filesystem::path overlayPath = platform::HostPath(overlay);
    // For "dir/app.ext" the stored name is "app.ext", without its directory, and the target is
    // "dir/app".
    const std::string boundName = overlayPath.filename().string();
    const std::string target = (overlayPath.parent_path() / overlayPath.stem()).string();

    std::error_code ec;
    if (std::filesystem::exists(target, ec) &&
        rt.host->MessageBox(BoxKind::Confirm, fmt::format("Datei {} bereits vorhanden.\nM\xF6"
                                                          "chten Sie fortfahren?",
                                                          target)) == 0)
        return false;

    if (int error = CheckOverlay(overlayPath.string()); error != 0) {
        ShowFileError(rt, error, overlay);
        return false;
    }
    if (boundName.size() > size_t(kBoundNameSize)) {
        ShowFileError(rt, 124, overlay);
        return false;
    }

    File out(std::fopen(target.c_str(), "wb"));
    if (!out) {
        ShowFileError(rt, ErrnoError(), target);
        return false;
    }
    const std::string runtimeFile = FindRuntimeFile(network);
    File in(runtimeFile.empty() ? nullptr : std::fopen(runtimeFile.c_str(), "rb"));
    if (!in) {
        // With no path found fopen() was never tried and errno says nothing about it, so DOS error
        // 2, file not found, stands in.
        ShowFileError(rt, runtimeFile.empty() ? DosErrorToRuntimeError(2) : ErrnoError(),
                      network ? kNetworkRuntimeName : kRuntimeName);
        return false;
    }
    const long total = long(std::filesystem::file_size(runtimeFile, ec));

    rt.host->ShowProgress(fmt::format("{} wird gebunden", overlay), 0, std::max(total, 1L));
    bool written = CopyPatched(rt, in.get(), out.get(), buffer, boundName, total);
    // fflush() stands left of the && so that it runs even after a failed copy. Write errors that
    // stdio has buffered show up here; the closer ignores the result of fclose().
    written = std::fflush(out.get()) == 0 && written;
    rt.host->ShowProgress({}, 0, 0);
    if (!written) {
        ShowFileError(rt, ErrnoError(), overlay);
        return false;
    }

    // Executable as the runtime is.
    struct stat st {};
    // A runtime with mode 0644 gives a copy with 0744; if stat() fails, 0755 is used.
    mode_t mode = ::stat(runtimeFile.c_str(), &st) == 0 ? st.st_mode & 07777 : 0755;
    ::fchmod(fileno(out.get()), mode | S_IXUSR);
    return true;
}

bool BindOverlay(Runtime& rt, const OverlayChooser& choose) {
    const bool network = !FindSystemFile(kNetworkRuntimeName).empty();
    std::string name;
    int answer = choose(name, kBindCaption, network ? 0x06 : 0);
    if (answer == 0 || name.empty()) return false;
    // Taking 1 off restores the dialog result before bit 4 is tested: answer 5 gives 4 and means
    // ticked, while answer 4 gives 3 and does not. The bit is ignored when the box was not
    // offered.
    return BindOverlayFile(rt, name, network && ((answer - 1) & 4) != 0);
}

}  // namespace vel::services
