#include "resources/rcdata.h"

#include <array>

namespace vel {
namespace {

struct ConfigRow {
    std::string_view keyword;
    uint16_t kind, minimum, maximum;
};

// Several keywords belong to the development environment's configuration:
// the runtime accepts them (their ranges are checked) and gives them no effect.
// clang-format off
constexpr ConfigRow kConfigRows[] = {
    {"PICTBUF",   8, 2000, 10000},
    {"FILES",     8, 10,   99},
    {"MEMVAR",    8, 32,   1000},
    {"MEMSIZE",   8, 400,  32000},
    {"CONFIRM",   8, 0,    1},
    {"DECIMALS",  8, 0,    7},
    {"MAXPROCS",  8, 0,    2800},
    {"MAXPROGS",  8, 0,    5000},
    {"NOMUSIC",   6, 0,    0},
    {"MAXCODE",   5, 10000, 52000},
    {"IBMFONT",   6, 0,    0},
    {"TABSIZE",   5, 1,    10},
    {"AUTOIND",   5, 0,    1},
    {"SHOWCODE",  5, 0,    1},
    {"DEBUGON",   5, 0,    1},
    {"PRINTERR",  5, 0,    1},
    {"DOCHAINS",  5, 0,    1},
    {"CAPTION",   5, 0,    255},
    {"ACTBDR",    5, 0,    255},
    {"INACTBD",   5, 0,    255},
    {"MENABLE",   5, 0,    255},
    {"MDISABL",   5, 0,    255},
    {"MHILITE",   5, 0,    255},
    {"ERASE",     5, 0,    255},
    {"GETCOLOR",  5, 0,    255},
    {"BORDER",    6, 0,    0},
    {"WTYPE",     5, 0,    255},
    {"NOCOLOR",   6, 0,    0},
    {"EDITOR",    9, 0,    39},
    {"NEWUSER",   6, 0,    0},
    {"CONSTANTS", 5, 0,    61440},
    {"WBEGIN",    7, 0,    0},
    // Ours: one line per library name a program calls, NAME=shared object.
    {"DLLMAP",    9, 0,    79},
    {"SOUNDFILE", 9, 0,    79},
    // Our own: the printer ports' and the page printer's destinations.
    {"LPT1",      9, 0,    79},
    {"LPT2",      9, 0,    79},
    {"LPT3",      9, 0,    79},
    {"PRINTPDF",  9, 0,    79},
    // Ours: one line per drive letter, LETTER=host directory.
    {"DRIVE",     9, 0,    79},
};
// clang-format on

constexpr size_t kConfigRowCount = std::size(kConfigRows);

constexpr void Put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v & 0xFF);
    at[1] = uint8_t(v >> 8);
}

// The records, then the end record (all zero).
constexpr auto BuildConfigDat() {
    std::array<uint8_t, (kConfigRowCount + 1) * kConfigRecordSize> image{};
    for (size_t i = 0; i < kConfigRowCount; ++i) {
        const ConfigRow& row = kConfigRows[i];
        uint8_t* rec = image.data() + i * kConfigRecordSize;
        for (size_t k = 0; k < kConfigKeywordWidth; ++k)
            rec[k] = k < row.keyword.size() ? uint8_t(row.keyword[k]) : ' ';
        if (row.keyword.size() == kConfigKeywordWidth - 1) rec[kConfigKeywordWidth - 1] = 0;
        Put16(rec + 10, row.kind);
        Put16(rec + 12, row.minimum);
        Put16(rec + 14, row.maximum);
    }
    return image;
}

constexpr auto kConfigDat = BuildConfigDat();

static_assert([] {
    for (const ConfigRow& row : kConfigRows)
        if (row.keyword.empty() || row.keyword.size() >= kConfigKeywordWidth) return false;
    return true;
}());

struct Resource {
    std::string_view name;
    std::span<const uint8_t> bytes;
};

constexpr Resource kResources[] = {
    {"CONFIGDAT", kConfigDat},
};

}  // namespace

std::span<const uint8_t> RcData(std::string_view name) {
    for (const Resource& r : kResources)
        if (r.name == name) return r.bytes;
    return {};
}

}  // namespace vel
