/*
 * Builds and reads picture blocks: a header of little-endian words followed by the data. Header
 * fields of an object go through PictureWord and SetPictureWord, which check the bounds, so a
 * short block ignores writes beyond its end. ReadStoredPicture copies a complete record or wraps a
 * bare bitmap through MakePicture. When either returns an error number, out is unchanged.
 */
#include "exec/picture_object.h"

#include <algorithm>

namespace vel {

uint16_t PictureWord(const PictureObject& p, int offset) {
    // Both bytes must lie inside: with a 32-byte header and no data, 30 is the last offset that
    // reads.
    if (offset < 0 || size_t(offset) + 2 > p.size()) return 0;
    return uint16_t(p[size_t(offset)] | p[size_t(offset) + 1] << 8);
}

void SetPictureWord(PictureObject& p, int offset, uint16_t v) {
    if (offset < 0 || size_t(offset) + 2 > p.size()) return;
    p[size_t(offset)] = uint8_t(v);
    p[size_t(offset) + 1] = uint8_t(v >> 8);
}

uint32_t PictureDataLength(const PictureObject& p) {
    return PictureWord(p, pict::DataLength) | uint32_t(PictureWord(p, pict::DataLength + 2)) << 16;
}

std::span<const uint8_t> PictureData(const PictureObject& p) {
    if (p.size() < size_t(kPictureHeader)) return {};
    // The stored length is capped by the bytes present: 500 claimed in a 132-byte object gives
    // 100.
    size_t n = std::min<size_t>(PictureDataLength(p), p.size() - kPictureHeader);
    return {p.data() + kPictureHeader, n};
}

int MakePicture(uint16_t kind, std::span<const uint8_t> data, PictureObject& out) {
    if (data.size() > kMaxPictureBytes) return 130;
    PictureObject p(kPictureHeader + data.size(), 0);
    std::copy(data.begin(), data.end(), p.begin() + kPictureHeader);
    SetPictureWord(p, pict::Size, kPictureHeader);
    SetPictureWord(p, pict::Kind, kind);
    SetPictureWord(p, pict::DataLength, uint16_t(data.size()));
    SetPictureWord(p, pict::DataLength + 2, uint16_t(data.size() >> 16));
    // The virtual display of 96 pixels per inch.
    SetPictureWord(p, pict::PpiX, 96);
    SetPictureWord(p, pict::PpiY, 96);
    // Swapped in last, so data may view out's old bytes while p is filled.
    out.swap(p);
    return 0;
}

int ReadStoredPicture(std::span<const uint8_t> record, PictureObject& out) {
    auto word = [&](size_t at) {
        return at + 2 <= record.size() ? uint16_t(record[at] | record[at + 1] << 8) : uint16_t(0);
    };
    if (record.size() < 4) return 43;
    if (word(2) != 0) {
        if (record.size() < size_t(kPictureHeader)) return 43;
        uint32_t n = word(4) | uint32_t(word(6)) << 16;
        if (n > kMaxPictureBytes) return 130;
        if (record.size() < kPictureHeader + size_t(n)) return 43;
        // Bytes after the stated length are dropped.
        out.assign(record.begin(), record.begin() + kPictureHeader + n);
        SetPictureWord(out, pict::Size, kPictureHeader);
        return 0;
    }
    // A bare bitmap: rows x bytes per row x planes of bits after its description.
    if (record.size() < size_t(kBitmapDescription)) return 43;
    // A plane byte of 0 counts as 1: 10 rows of 4 bytes give 40, so the record needs 56 bytes.
    size_t bits = size_t(word(4)) * word(6) * std::max<uint8_t>(1, record[8]);
    if (bits + kBitmapDescription > kMaxPictureBytes) return 130;
    if (record.size() < kBitmapDescription + bits) return 43;
    // The description stays in the data, ahead of the bits.
    if (int e = MakePicture(pict::KindBitmap, record.first(kBitmapDescription + bits), out))
        return e;
    // The kind word is the description's width word, so it is 0 here: the
    // width is what a row's bytes hold.
    SetPictureWord(out, pict::Width, uint16_t(word(6) * 8 / std::max<int>(1, record[9])));
    SetPictureWord(out, pict::Height, word(4));
    return 0;
}

}  // namespace vel
