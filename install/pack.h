// The packer: writes compressed distribution files (format in lzss.h).
//
// The encoder finds, for every position, the longest match in the window with
// hash chains (the blank-filled start of the window included), then chooses
// literals and matches by a shortest-path pass over the whole input: a literal
// costs 9 bits, a match 17, so the result is the smallest stream these matches
// allow. The whole input is held in memory (about 9 bytes per input byte).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

namespace fs = std::filesystem;

// The LZSS stream alone.
std::vector<uint8_t> CompressStream(std::span<const uint8_t> input);

// Decodes a stream held in memory (the expander's decoder).
std::vector<uint8_t> DecompressStream(std::span<const uint8_t> stream);

// Header and stream; name must satisfy IsValidStoredName.
std::vector<uint8_t> BuildCompressedFile(std::string_view name, std::span<const uint8_t> input);

// The distribution name: the last character replaced by '_' (PROG.EXE -> PROG.EX_).
std::string DefaultPackedName(std::string_view fileName);

struct PackResult {
    int error = 0;  // 0 or a DOS error; 6000 when output and input are one file
    uint64_t inputSize = 0;
    uint64_t outputSize = 0;
};

// Packs a file; the output gets the input's modification time and permission
// bits, so the installed file carries them on. A failed output is deleted.
PackResult PackFile(const fs::path& input, const fs::path& output, std::string_view name);

}  // namespace vel
