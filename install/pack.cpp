/*
 * Builds compressed distribution files in the format that lzss.h describes, and can decode such a
 * stream again. Compression takes two passes: one finds the longest earlier match for every input
 * position, the other picks, from the end backwards, the cheapest mix of literals and matches. The
 * chosen tokens are then written in groups of eight behind a flag byte. Packing a file reads the
 * whole input into memory, puts the header before the stream and gives the output the input's
 * times and permission bits.
 */
#include "install/pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "install/dos_error.h"
#include "install/file_copy.h"
#include "install/lzss.h"

namespace vel {

namespace {

constexpr size_t kHashBits = 15;
constexpr size_t kHashSize = size_t(1) << kHashBits;
// Candidates tried per position; the window is small, so this finds nearly
// every longest match while bounding the work on repetitive input.
constexpr int kMaxChain = 512;
// One flag bit plus eight bits for the byte; a match below costs one flag bit plus sixteen.
constexpr uint32_t kLiteralCost = 9;
constexpr uint32_t kMatchCost = 17;

// Needs three readable bytes at p. Different triples can share a value, since the mask drops the
// upper bits of the first byte: ABC and !BC both give 3075. This does no harm, because candidates
// are compared byte by byte.
size_t Hash3(const uint8_t* p) {
    return ((size_t(p[0]) << 10) ^ (size_t(p[1]) << 5) ^ p[2]) & (kHashSize - 1);
}

struct Match {
    uint16_t length = 0;  // 0: no match of at least kMinMatch
    uint16_t source = 0;  // window position the match copies from
};

// Longest match for every input position. The input sits behind one window of
// blanks, so virtual index v = kWindowSize + i; the decoder holds the byte of
// virtual index v at ring position (v - kMaxMatch) mod kWindowSize.
std::vector<Match> FindMatches(std::span<const uint8_t> input) {
    const size_t n = input.size();
    std::vector<uint8_t> s(lzss::kWindowSize + n, lzss::kFill);
    std::copy(input.begin(), input.end(), s.begin() + lzss::kWindowSize);
    // head holds the newest index for each hash and prev links an index to the one before it with
    // the same hash; -1 ends a chain.
    std::vector<int32_t> head(kHashSize, -1);
    std::vector<int32_t> prev(lzss::kWindowSize, -1);
    auto insert = [&](size_t v) {
        // The last two positions have no full triple to hash and are left out.
        if (v + 2 >= s.size()) return;
        size_t h = Hash3(&s[v]);
        // prev has one slot per window position, so an index overwrites the one exactly 4096
        // before it, which is out of reach from then on.
        prev[v & (lzss::kWindowSize - 1)] = head[h];
        head[h] = int32_t(v);
    };
    // Puts the blanks into the chains too, so input that starts with spaces can match the
    // decoder's prefilled window.
    for (size_t v = 0; v < lzss::kWindowSize; ++v) insert(v);

    std::vector<Match> matches(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t v = lzss::kWindowSize + i;
        // Near the end a match may cover only the bytes that remain; with fewer than three left no
        // search is made.
        const size_t limit = std::min(lzss::kMaxMatch, n - i);
        if (limit >= lzss::kMinMatch) {
            size_t bestLen = 0, bestFrom = 0;
            int32_t c = head[Hash3(&s[v])];
            // Distances up to a full window are valid: the oldest byte is still
            // in the ring when the decoder reads it.
            for (int chain = 0; c >= 0 && v - size_t(c) <= lzss::kWindowSize && chain < kMaxChain;
                 ++chain) {
                const uint8_t* from = &s[size_t(c)];
                const uint8_t* here = &s[v];
                // Only a candidate that also matches at the current best length can beat it.
                if (bestLen > 0 && from[bestLen] != here[bestLen]) {
                    c = prev[size_t(c) & (lzss::kWindowSize - 1)];
                    continue;
                }
                size_t len = 0;
                while (len < limit && from[len] == here[len]) ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestFrom = size_t(c);
                    if (len == limit) break;
                }
                c = prev[size_t(c) & (lzss::kWindowSize - 1)];
            }
            // Converts the index to a ring position: the first input byte has index 4096, and 4096
            // - 18 gives 4078, where the decoder starts writing.
            if (bestLen >= lzss::kMinMatch)
                matches[i] = {uint16_t(bestLen),
                              uint16_t((bestFrom - lzss::kMaxMatch) & (lzss::kWindowSize - 1))};
        }
        // Must follow the search. Earlier, the position would find itself as a candidate and
        // overwrite the link of the one exactly a full window back.
        insert(v);
    }
    return matches;
}

}  // namespace

// Returns the bare token stream without the file header; empty input gives an empty stream.
std::vector<uint8_t> CompressStream(std::span<const uint8_t> input) {
    const size_t n = input.size();
    const std::vector<Match> matches = FindMatches(input);

    // cost[i]: fewest bits to code input[i..]; take[i]: 0 literal, else match length.
    std::vector<uint32_t> cost(n + 1, 0);
    std::vector<uint8_t> take(n, 0);
    // Runs backwards because the cost at i needs the costs of all later positions. A match of
    // three costs 17 bits against 27 for three literals.
    for (size_t i = n; i-- > 0;) {
        uint32_t best = kLiteralCost + cost[i + 1];
        uint8_t choice = 0;
        // Shorter lengths are tried too, since any prefix of a match is also a match and may let a
        // better one start sooner.
        for (size_t len = lzss::kMinMatch; len <= matches[i].length; ++len) {
            uint32_t c = kMatchCost + cost[i + len];
            // On equal cost the later, longer choice wins, which gives fewer tokens.
            if (c <= best) {
                best = c;
                choice = uint8_t(len);
            }
        }
        cost[i] = best;
        take[i] = choice;
    }

    std::vector<uint8_t> out;
    // Enough for the worst case, literals only: 16 bytes need 16 plus 2 flag bytes, and 19 are
    // reserved.
    out.reserve(n + n / 8 + 1);
    size_t flagAt = 0;
    // Starting at 8 makes the first token open a group.
    int bit = 8;
    for (size_t i = 0; i < n;) {
        if (bit == 8) {
            flagAt = out.size();
            out.push_back(0);
            bit = 0;
        }
        if (take[i] == 0) {
            out[flagAt] |= uint8_t(1u << bit);
            out.push_back(input[i]);
            ++i;
        } else {
            const unsigned pos = matches[i].source;
            out.push_back(uint8_t(pos & 0xFF));
            // The upper four position bits share a byte with the length less 3: position 4078
            // (0xFEE) with length 5 becomes EE F2. The longest match, 18, gives 15 and just fits.
            out.push_back(uint8_t(((pos >> 8) << 4) | (take[i] - lzss::kMinMatch)));
            i += take[i];
        }
        ++bit;
    }
    return out;
}

// Expects the stream without its header. The sink accepts every byte, so decoding ends only with
// the input, and a stream that was cut short yields what was decoded up to there.
std::vector<uint8_t> DecompressStream(std::span<const uint8_t> stream) {
    std::vector<uint8_t> out;
    size_t pos = 0;
    lzss::Decode([&]() { return pos < stream.size() ? int(stream[pos++]) : -1; },
                 [&](uint8_t c) {
                     out.push_back(c);
                     return true;
                 });
    return out;
}

std::vector<uint8_t> BuildCompressedFile(std::string_view name, std::span<const uint8_t> input) {
    std::vector<uint8_t> file(lzss::kHeaderSize, 0);
    std::copy(lzss::kSignature.begin(), lzss::kSignature.end(), file.begin());
    // Copies at most 12 characters of the name, so the last byte of the 13-byte field stays zero
    // and ends the string.
    std::copy_n(name.begin(), std::min(name.size(), lzss::kNameFieldSize - 1),
                file.begin() + lzss::kSignatureSize);
    std::vector<uint8_t> stream = CompressStream(input);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// Replaces the last character: PROG.EXE becomes PROG.EX_ and README becomes READM_; an empty name
// stays empty.
std::string DefaultPackedName(std::string_view fileName) {
    std::string out(fileName);
    if (!out.empty()) out.back() = '_';
    return out;
}

// Reads and compresses everything before the output is opened, so an unreadable input leaves an
// existing output as it was. Once the output is open, any failure deletes it.
PackResult PackFile(const fs::path& input, const fs::path& output, std::string_view name) {
    PackResult result;
    if (IsSameFile(input, output)) {
        result.error = dos::kSameFile;
        return result;
    }
    int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        result.error = dos::FromErrno(errno);
        return result;
    }
    struct stat st {};
    std::vector<uint8_t> data;
    if (::fstat(in, &st) != 0) {
        result.error = dos::FromErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.error = dos::kAccessDenied;
    } else {
        uint8_t buffer[65536];
        for (;;) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result.error = dos::FromErrno(errno);
            // Ends the loop both at end of file and after an error, which the line above has
            // already recorded.
            if (n <= 0) break;
            data.insert(data.end(), buffer, buffer + n);
        }
    }
    ::close(in);
    if (result.error) return result;

    std::vector<uint8_t> file = BuildCompressedFile(name, data);
    result.inputSize = data.size();
    result.outputSize = file.size();
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        result.error = dos::FromErrno(errno);
        return result;
    }
    result.error = WriteAll(out, file.data(), file.size());
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Times and permissions follow the write, which would otherwise change the modification time,
    // and are skipped if it failed.
    if (!result.error && (::futimens(out, times) != 0 || ::fchmod(out, st.st_mode & 0777) != 0))
        result.error = dos::FromErrno(errno);
    // The descriptor is closed in every case, but a close error is recorded only when no earlier
    // error would be hidden by it.
    if (::close(out) != 0 && !result.error) result.error = dos::FromErrno(errno);
    if (result.error) ::unlink(output.c_str());
    return result;
}

}  // namespace vel
