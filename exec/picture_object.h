// The picture object behind every Picture value: a 32-byte header followed
// by the picture data, kept as one byte block. The same bytes are what a
// picture field's memo block holds.
//
//   Offset Width Field
//   0      2     size of the header: 32
//   2      2     kind (below)
//   4      4     data length: bytes after the header
//   8      2     pixels per inch x of the display the picture was made on
//   10     2     pixels per inch y
//   12     4     data pointer (meaningless here: the data follows)
//   16     2     handle (meaningless here)
//   18     2     reserved
//   20     2     inch units of a placeable metafile
//   22     2     mapping mode of a kind-3 metafile
//   24     2     width (pixels, or metafile extents)
//   26     2     height
//   28     2     frame width: the chart area's width when made, 0 when none
//   30     2     frame height
//
// Kinds: 0 bitmap held inline, 1 device-dependent bitmap (16-byte
// description, then the bits), 2 BMP file image ("BM"), 3 metafile played
// with its mapping mode, 4 metafile with fixed extents, 5 icon, 7 any other
// format (kept, never drawn). The data is at most 64000 bytes.
//
// A memory variable of type Picture owns its object (Descriptor::handle);
// a field's object lives in the memo cache with the record. A stacked
// Picture value (Value::object) points at one of them and lives as long.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vel {

using PictureObject = std::vector<uint8_t>;

inline constexpr int kPictureHeader = 32;
inline constexpr int kBitmapDescription = 16;
inline constexpr uint32_t kMaxPictureBytes = 64000;

namespace pict {
inline constexpr int Size = 0, Kind = 2, DataLength = 4, PpiX = 8, PpiY = 10, InchUnits = 20,
                     MapMode = 22, Width = 24, Height = 26, FrameWidth = 28, FrameHeight = 30;
inline constexpr uint16_t KindInline = 0, KindBitmap = 1, KindDib = 2, KindMetafile = 3,
                          KindFixedMetafile = 4, KindIcon = 5, KindOther = 7;
}  // namespace pict

// Little-endian fields of the header (0 beyond the end).
uint16_t PictureWord(const PictureObject& p, int offset);
void SetPictureWord(PictureObject& p, int offset, uint16_t v);
uint32_t PictureDataLength(const PictureObject& p);
inline uint16_t PictureKind(const PictureObject& p) {
    return PictureWord(p, pict::Kind);
}
// The data after the header (empty when short).
std::span<const uint8_t> PictureData(const PictureObject& p);

// A new object of a kind around its data; 130 when the data is too long.
int MakePicture(uint16_t kind, std::span<const uint8_t> data, PictureObject& out);

// A stored picture record as a picture: a record whose kind is not 0 is
// taken as it is (its data as long as the header says: 43 when the record
// is shorter); a bare bitmap (16-byte description, then the bits) becomes
// a kind-1 picture with the description's height; its width word is the
// kind word, 0, so the width is the bits a row holds. 130 when the
// data exceeds 64000 bytes. 0, or the error number.
int ReadStoredPicture(std::span<const uint8_t> record, PictureObject& out);

}  // namespace vel
