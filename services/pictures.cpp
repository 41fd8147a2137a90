/*
 * Loads picture files into picture objects, decodes them to pixels and shows them in the window or
 * on the printer page, and serves the clipboard and size functions. ReadPictureFile recognises the
 * format by its first words and records the dimensions; the pixels are decoded later, when
 * PicturePixels is asked for them. ShowPicture offers a picture to the printer page first and
 * draws in the window only if no page takes it. Helpers hand errors back as codes, which the
 * statements and show routines raise. The clipboard, the chart area and the source text are single
 * process-wide objects.
 */
#include "services/pictures.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "platform/frame.h"
#include "platform/fs.h"
#include "services/charts.h"
#include "stb_image.h"

namespace vel::services {

namespace {

constexpr int kErrShortRead = 43, kErrCannotDraw = 75, kErrOpen = 79, kErrTooLarge = 130,
              kErrType = 104, kErrArrayElement = 181, kErrNotPictureField = 110;
// Applies in both directions: longer text is cut when put on the clipboard and when fetched from
// it.
constexpr size_t kMaxClipText = 2046;

// Reads a little-endian word. Past the end it gives 0 instead of failing, so header fields can be
// probed before the length is checked, but a 0 may then mean a missing field.
uint16_t Word(std::span<const uint8_t> b, size_t at) {
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}
uint32_t Long(std::span<const uint8_t> b, size_t at) {
    return Word(b, at) | uint32_t(Word(b, at + 2)) << 16;
}

// --- Pixels of the bitmap kinds ------------------------------------------------

// The 16 colours of the VGA palette, for 4-bit bitmaps without a colour table.
uint32_t Vga(int n) {
    platform::Rgb c = platform::NibbleColour(n);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// A bitmap description (width 2, height 4, bytes per row 6, planes 8,
// bits per pixel 9; a width of 0 is the whole row) and its bits, rows from the top, the planes of
// each row one after the other.
std::shared_ptr<platform::Image> BitmapPixels(std::span<const uint8_t> d, int& error) {
    int height = Word(d, 4), stride = Word(d, 6);
    // A missing or zero plane count or depth is read as 1, which also keeps the division by bits
    // below from dividing by zero.
    int planes = std::max<int>(1, d.size() > 8 ? d[8] : 1);
    int bits = std::max<int>(1, d.size() > 9 ? d[9] : 1);
    // A bare bitmap from a memo block has no width word: its rows are full.
    int width = Word(d, 2) ? Word(d, 2) : stride * 8 / bits;
    std::span<const uint8_t> data = d.size() > size_t(kBitmapDescription)
                                        ? d.subspan(kBitmapDescription)
                                        : std::span<const uint8_t>{};
    // An empty bitmap is no error: the result is null with error untouched, which callers take as
    // nothing to draw.
    if (width <= 0 || height <= 0) return nullptr;
    // The pixel loop indexes without further checks and relies on both tests: all rows of all
    // planes are present, and a row has room for the width. A 1-bit row of 10 pixels needs a
    // stride of at least 2 bytes.
    if (size_t(stride) * planes * height > data.size() ||
        size_t(stride) * 8 < size_t(width) * bits) {
        error = kErrShortRead;
        return nullptr;
    }
    auto img = std::make_shared<platform::Image>();
    img->width = width;
    img->height = height;
    img->pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + size_t(y) * stride * planes;
        for (int x = 0; x < width; ++x) {
            uint32_t p = 0;
            if (bits == 1) {
                // Planes give the bits of a colour index, lowest plane first.
                int index = 0;
                // The leftmost pixel is the top bit of its byte: x = 10 is bit 5 of byte 1 in each
                // plane's row.
                for (int k = 0; k < planes; ++k)
                    index |= ((row[size_t(k) * stride + x / 8] >> (7 - x % 8)) & 1) << k;
                // A single plane is plain black and white; with more planes the low four bits of
                // the index choose the palette colour.
                p = planes == 1 ? (index ? 0xFFFFFF : 0) : Vga(index & 15);
            } else if (bits == 4) {
                // The left pixel of a pair is in the high half of the byte.
                p = Vga((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
            } else if (bits == 8) {
                // There is no colour table here, so the byte is used as a grey level.
                uint8_t v = row[x];
                p = uint32_t(v) << 16 | uint32_t(v) << 8 | v;
            } else if (bits == 24 || bits == 32) {
                // The bytes are in the order blue, green, red; the fourth byte of a 32-bit pixel
                // is ignored.
                const uint8_t* q = row + size_t(x) * (bits / 8);
                p = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            } else {
                error = kErrShortRead;
                return nullptr;
            }
            img->pixels[size_t(y) * width + x] = p;
        }
    }
    return img;
}

// Takes over the decoder's buffer and frees it after packing the pixels as 0xRRGGBB. The buffer
// must hold three bytes a pixel; null is passed through.
std::shared_ptr<platform::Image> Decoded(stbi_uc* rgb, int width, int height) {
    if (!rgb) return nullptr;
    auto img = std::make_shared<platform::Image>();
    img->width = width;
    img->height = height;
    img->pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < img->pixels.size(); ++i)
        img->pixels[i] =
            uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    stbi_image_free(rgb);
    return img;
}

std::shared_ptr<platform::Image> DecodeImage(std::span<const uint8_t> bytes, int& error) {
    int w = 0, h = 0, n = 0;
    // The final 3 makes the decoder deliver red, green and blue whatever the file holds, as
    // Decoded expects; transparency is lost.
    stbi_uc* rgb = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 3);
    if (!rgb) error = kErrShortRead;
    return Decoded(rgb, w, h);
}

// The first image of an icon file: a PNG as it is, or a device-independent
// bitmap of twice the icon's height (colours, then the AND mask) given a
// BMP file header of its colours only.
std::shared_ptr<platform::Image> IconPixels(std::span<const uint8_t> d, int& error) {
    // The 6-byte directory header and the first 16-byte entry make up the 22 bytes needed; the
    // word at 4 is the number of images.
    if (Word(d, 4) == 0 || d.size() < 22) {
        error = kErrShortRead;
        return nullptr;
    }
    uint32_t size = Long(d, 6 + 8), offset = Long(d, 6 + 12);
    // Subtracting keeps the test correct for huge values, where offset + size could wrap around in
    // 32 bits.
    if (offset >= d.size() || size > d.size() - offset) {
        error = kErrShortRead;
        return nullptr;
    }
    std::span<const uint8_t> image = d.subspan(offset, size);
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    if (image.size() >= 4 && std::equal(kPng, kPng + 4, image.begin()))
        return DecodeImage(image, error);
    uint32_t header = Long(image, 0);
    // The fields read below, up to offset 35, lie within a header of 40 bytes.
    if (header < 40 || header > image.size()) {
        error = kErrShortRead;
        return nullptr;
    }
    int bits = Word(image, 14);
    uint32_t used = Long(image, 32);
    // A count of 0 in the header stands for the full table, so a 4-bit icon has 16 entries; above
    // 8 bits no table is counted.
    uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    // Room for the file header that an icon's bitmap lacks; the fields not filled in below stay
    // zero.
    std::vector<uint8_t> bmp(14, 0);
    bmp.insert(bmp.end(), image.begin(), image.end());
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) bmp[at + k] = uint8_t(v >> (8 * k));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    // Where the pixels start: for a 4-bit icon with a 40-byte header and a full table, 14 + 40 +
    // 64 = 118.
    put32(10, 14 + header + 4 * colours);
    int32_t height = int32_t(Long(image, 8));
    // The stored height covers colours and mask, 64 for an icon 32 high. Halved, it makes the
    // decoder stop before the mask.
    put32(14 + 8, uint32_t(height / 2));
    put32(14 + 20, 0);  // the image size: stb works it out
    return DecodeImage(bmp, error);
}

// Plays the metafile on a white surface of the given size, without smoothing, and copies the
// result. If playing fails the result is null and no error code is set, so the picture is simply
// not drawn.
std::shared_ptr<platform::Image> MetafilePixels(std::span<const uint8_t> data, int width,
                                                int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    bool played = PlayMetafile(cr, data, width, height);
    cairo_destroy(cr);
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    std::shared_ptr<platform::Image> img;
    if (played) {
        img = std::make_shared<platform::Image>();
        img->width = width;
        img->height = height;
        img->pixels.resize(size_t(width) * height);
        const unsigned char* d = cairo_image_surface_get_data(surface);
        // Rows may be padded, so each one is addressed through the surface's own stride; the mask
        // below drops the unused top byte of its pixels.
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img->pixels[size_t(y) * width + x] =
                    reinterpret_cast<const uint32_t*>(d + size_t(y) * stride)[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(surface);
    return img;
}

// --- Showing ------------------------------------------------------------------

uintptr_t OwnerOf(const PictureObject* p) {
    // The object's address is its identity for the console, so a copy of a picture counts as
    // another owner.
    return reinterpret_cast<uintptr_t>(p);
}

// The picture on the printer page, stretched from the picture's pixels per
// inch to points.
bool ShowOnPage(Runtime& rt, const PictureObject& picture);

// --- The picture source ----------------------------------------------------------

std::string& Source() {
    static std::string source;
    return source;
}

// 165/32: with modifier 2 a text (at most 29 characters), else cleared.
int SetPictureSource(Runtime& rt) {
    // The text is on the stack only with modifier 2; without it nothing may be popped.
    if (rt.reg.mod2) {
        std::string text = PopCharacter(rt);
        if (text.size() > 29) text.resize(29);
        Source() = text;
    } else {
        Source().clear();
    }
    return kContinue;
}

// --- LOAD PICTURE ----------------------------------------------------------------

int ReadFileBytes(const std::string& dosName, std::vector<uint8_t>& bytes) {
    std::ifstream in(platform::HostPath(dosName), std::ios::binary);
    if (!in) return kErrOpen;
    // The length is taken from the end position, so a file that is too large is refused before
    // memory is reserved for it. An empty file passes here and is rejected by ReadPictureFile.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return kErrShortRead;
    if (size > std::streamoff(kMaxPictureBytes)) return kErrTooLarge;
    in.seekg(0);
    bytes.resize(size_t(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return kErrShortRead;
    return 0;
}

// 187: the file of file name register 1 into the target variable or field.
int LoadPicture(Runtime& rt) {
    Descriptor* d = rt.reg.target;
    // RaiseError is relied on not to return: d is dereferenced on the next line.
    if (!d) RaiseError(rt, 44);
    if (d->status & kStatusElement) RaiseError(rt, kErrArrayElement);
    std::vector<uint8_t> bytes;
    if (int e = ReadFileBytes(rt.reg.fileName1, bytes)) RaiseError(rt, e);
    // The frame is the chart area's size at the time of loading, or 0 by 0 while no area is set.
    const ChartArea& area = TheChartArea();
    PictureObject picture;
    if (int e = ReadPictureFile(bytes, area.set ? area.right - area.left : 0,
                                area.set ? area.bottom - area.top : 0, picture))
        RaiseError(rt, e);
    if (picture.empty()) RaiseError(rt, kErrCannotDraw);
    // A memory variable takes the picture over by move, whatever its present type; a field must
    // already be of picture type.
    if (d->area == kMemVarArea) {
        rt.vars.StorePicture(rt, d, std::move(picture));
        return kContinue;
    }
    if (d->type != kPicture) RaiseError(rt, kErrNotPictureField);
    Value v{kPicture, {}};
    // The value merely points at the local picture, which has to live until the store returns.
    v.object = &picture;
    StoreIntoDescriptor(rt, d, v);
    return kContinue;
}

// --- Functions ----------------------------------------------------------------

const PictureObject* PopPicture(Runtime& rt, bool& isPicture) {
    // The value is popped whatever its type. Null can mean another type or a picture without an
    // object; isPicture tells them apart.
    Value v = rt.stack.Pop();
    isPicture = v.type == kPicture;
    return isPicture ? static_cast<const PictureObject*>(v.object) : nullptr;
}

// 1 text, 2 picture: the format the clipboard holds of that type (1 text,
// 2 bitmap, 3 metafile), else 0.
int ClipboardAvailable(int type) {
    const Clipboard& c = TheClipboard();
    if (type == 1) return c.hasText ? 1 : 0;
    if (type == 2 && c.hasPicture) {
        uint16_t kind = PictureKind(c.picture);
        return kind == pict::KindMetafile || kind == pict::KindFixedMetafile ? 3 : 2;
    }
    return 0;
}

void FnIsClipboard(Runtime& rt) {
    int type = PopInteger(rt);
    PushLogical(rt, ClipboardAvailable(type) != 0);
}

// GETCLIPBOARD(variable, type, empty).
void FnGetClipboard(Runtime& rt) {
    // Arguments come off the stack in reverse order, the last one first.
    bool empty = PopLogical(rt) != 0;
    int type = PopInteger(rt);
    Value ref = rt.stack.Pop();
    Clipboard& c = TheClipboard();
    bool taken = false;
    if (type == 1 && c.hasText) {
        std::string text = c.text.substr(0, kMaxClipText);
        Value v{kCharacter, {}};
        // v.text points into the local string, so that must outlive the store.
        v.text = text.c_str();
        StoreIntoReference(rt, ref, v);
        taken = true;
    } else if (type == 2 && c.hasPicture) {
        // The frame words are set in a copy, so the picture on the clipboard keeps its own.
        PictureObject copy = c.picture;
        const ChartArea& area = TheChartArea();
        SetPictureWord(copy, pict::FrameWidth, uint16_t(area.set ? area.right - area.left : 0));
        SetPictureWord(copy, pict::FrameHeight, uint16_t(area.set ? area.bottom - area.top : 0));
        Value v{kPicture, {}};
        v.object = &copy;
        StoreIntoReference(rt, ref, v);
        taken = true;
    }
    // Emptying needs a successful fetch: asking for a type that is not there leaves the clipboard
    // as it was.
    if (taken && empty) c = Clipboard{};
    PushLogical(rt, taken);
}

// PUTCLIPBOARD(value): a picture as a picture, anything else as its text.
void FnPutClipboard(Runtime& rt) {
    Clipboard& c = TheClipboard();
    // The type is looked at before popping, because pictures and other values are popped by
    // different routines.
    if (rt.stack.PeekType() == kPicture) {
        bool isPicture;
        const PictureObject* p = PopPicture(rt, isPicture);
        // An empty picture is refused with false, and the earlier clipboard contents stay.
        if (!p || p->empty()) {
            PushLogical(rt, 0);
            return;
        }
        // Copied before the clipboard is cleared, which keeps the data should p refer to the
        // clipboard's own picture.
        PictureObject copy = *p;
        c = Clipboard{};
        c.hasPicture = true;
        c.picture = std::move(copy);
        PushLogical(rt, 1);
        return;
    }
    std::string text = PopAsText(rt);
    if (text.size() > kMaxClipText) text.resize(kMaxClipText);
    // The whole clipboard is replaced, so a picture put there earlier is dropped with the new
    // text.
    c = Clipboard{};
    c.hasText = true;
    c.text = text;
    // Text is also handed to the host; the picture branch above keeps its copy in this process.
    rt.host->ClipboardText(text);
    PushLogical(rt, 1);
}

// ISIZE(picture, which, cells).
void FnPictureSize(Runtime& rt) {
    bool cells = PopNumberAsDouble(rt) != 0;
    // Nonzero asks for the width, zero for the height.
    bool width = PopNumberAsDouble(rt) != 0;
    bool isPicture;
    const PictureObject* p = PopPicture(rt, isPicture);
    if (!isPicture) RaiseError(rt, kErrType);
    if (!p || p->empty()) {
        PushNumeric(rt, 0);
        return;
    }
    ConsoleService::PixelArea area = rt.console->Pixels();
    int size = PictureWord(*p, width ? pict::Width : pict::Height);
    // A metafile without extents takes a quarter of the window. (Only a
    // metafile: a small bitmap or icon keeps its own size.)
    uint16_t kind = PictureKind(*p);
    bool metafile = kind == pict::KindMetafile || kind == pict::KindFixedMetafile;
    // ReadPictureFile records 0 for a plain metafile, and anything below 20 is treated the same
    // way: a window 640 pixels wide gives 160.
    if (metafile && size < 20) size = (width ? area.width : area.height) / 4;
    if (cells) {
        // The cell is at least 1 to avoid dividing by zero, and a started cell counts in full: 100
        // pixels in cells of 8 give 13.
        int cell = std::max(1, width ? area.charWidth : area.lineHeight);
        size = size / cell + (size % cell ? 1 : 0);
    }
    PushNumeric(rt, size);
}

constexpr RoutineRow kPictureRoutines[] = {
    {279, FnIsClipboard}, {280, FnGetClipboard}, {281, FnPutClipboard}, {282, FnPictureSize}};

}  // namespace

// --- Reading picture files ---------------------------------------------------------

int ReadPictureFile(std::span<const uint8_t> bytes, int frameWidth, int frameHeight,
                    PictureObject& out) {
    if (bytes.size() > kMaxPictureBytes) return kErrTooLarge;
    if (bytes.size() < 4) return kErrShortRead;
    // The first words choose the kind. Unrecognised data is still stored, as KindOther, and fails
    // with kErrCannotDraw when its pixels are asked for.
    uint16_t first = Word(bytes, 0), second = Word(bytes, 2);
    uint16_t kind = pict::KindOther;
    int width = 0, height = 0, inch = 0, mapMode = 0;
    if (first == 0x4D42) {
        kind = pict::KindDib;
        uint32_t header = Long(bytes, 14);
        // The header must be present in full: one of 40 bytes needs a file of at least 54. The
        // short 12-byte form has 16-bit dimensions, the longer ones 32-bit.
        if (bytes.size() < 14 + size_t(header) || header < 12) return kErrShortRead;
        if (header == 12) {
            width = Word(bytes, 18);
            height = Word(bytes, 20);
        } else {
            width = int32_t(Long(bytes, 18));
            // A negative height marks rows stored from the top; the size recorded is its absolute
            // value.
            height = std::abs(int32_t(Long(bytes, 22)));
        }
    } else if (first == 0xCDD7) {
        kind = pict::KindFixedMetafile;
        if (bytes.size() < 22) return kErrShortRead;
        // The corners are signed: a left edge of -100 and a right edge of 500 give a width of 600.
        width = int16_t(Word(bytes, 10)) - int16_t(Word(bytes, 6));
        height = int16_t(Word(bytes, 12)) - int16_t(Word(bytes, 8));
        inch = Word(bytes, 14);
        mapMode = 8;
    } else if (first == 1) {
        // No size is taken from this kind, so Width and Height stay 0 and the space available
        // decides when it is drawn.
        kind = pict::KindMetafile;
        mapMode = 7;
    } else if (first == 258) {
        kind = pict::KindBitmap;
        if (bytes.size() < size_t(kBitmapDescription)) return kErrShortRead;
        width = Word(bytes, 2);
        height = Word(bytes, 4);
    } else if (first == 0 && second == 1) {
        kind = pict::KindIcon;
        if (bytes.size() < 22) return kErrShortRead;
        // The size bytes cannot hold 256, so 0 stands for it.
        width = bytes[6] ? bytes[6] : 256;
        height = bytes[7] ? bytes[7] : 256;
    }
    if (int e = MakePicture(kind, bytes, out)) return e;
    SetPictureWord(out, pict::InchUnits, uint16_t(inch));
    SetPictureWord(out, pict::MapMode, uint16_t(mapMode));
    // The words are 16 bits wide: a negative size, as from swapped metafile corners, becomes 0 and
    // a larger one 65535 instead of wrapping.
    SetPictureWord(out, pict::Width, uint16_t(std::clamp(width, 0, 0xFFFF)));
    SetPictureWord(out, pict::Height, uint16_t(std::clamp(height, 0, 0xFFFF)));
    SetPictureWord(out, pict::FrameWidth, uint16_t(std::max(frameWidth, 0)));
    SetPictureWord(out, pict::FrameHeight, uint16_t(std::max(frameHeight, 0)));
    return 0;
}

// Null with error 0 means there is nothing to draw; null with a code is a failure for the caller
// to raise. Width and height give the room available and matter for metafiles alone, as bitmaps
// and icons keep their own size.
std::shared_ptr<const platform::Image> PicturePixels(const PictureObject& p, int& error, int width,
                                                     int height) {
    error = 0;
    std::span<const uint8_t> data = PictureData(p);
    switch (PictureKind(p)) {
        case pict::KindInline:
        case pict::KindBitmap: return BitmapPixels(data, error);
        case pict::KindDib: {
            // Uncompressed bits must all be there: the decoder would make
            // up what is missing.
            uint32_t header = Long(data, 14), offset = Long(data, 10);
            // Compressed bitmaps and those with the short header skip this test, as their data
            // length does not follow from the dimensions here.
            if (header >= 40 && Long(data, 30) == 0) {
                int64_t w = int32_t(Long(data, 18)), h = std::abs(int32_t(Long(data, 22)));
                // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits fill 30 bytes and
                // take 32.
                int64_t row = (w * Word(data, 28) + 31) / 32 * 4;
                if (w <= 0 || int64_t(offset) + row * h > int64_t(data.size())) {
                    error = kErrShortRead;
                    return nullptr;
                }
            }
            return DecodeImage(data, error);
        }
        case pict::KindIcon: return IconPixels(data, error);
        case pict::KindMetafile:
        case pict::KindFixedMetafile: {
            if (PictureKind(p) == pict::KindFixedMetafile) {
                // Its own size, its aspect kept when the room is lower; a
                // frame height recorded scales it as the room to that frame.
                int64_t w = PictureWord(p, pict::Width), h = PictureWord(p, pict::Height);
                int64_t frame = PictureWord(p, pict::FrameHeight);
                int64_t inch = PictureWord(p, pict::InchUnits);
                // Converts metafile units to pixels at 96 an inch: 2880 units at 1440 an inch
                // become 192.
                if (inch > 0) w = w * 96 / inch, h = h * 96 / inch;
                // With 300 pixels of room and a recorded frame height of 600, both dimensions are
                // halved.
                if (frame > 0 && height > 0) w = w * height / frame, h = h * height / frame;
                // Fitting comes after the frame scaling and looks at height alone; a picture wider
                // than the room stays so.
                if (height > 0 && h > height) w = w * height / std::max<int64_t>(h, 1), h = height;
                // Never more pixels than a screen of the largest kind shows.
                constexpr int64_t kMost = 4096;
                // Each limit reduces the other side in proportion, so a very narrow picture can
                // end with a side of 0, which the test below catches.
                if (w > kMost) h = h * kMost / w, w = kMost;
                if (h > kMost) w = w * kMost / h, h = kMost;
                width = int(w), height = int(h);
            }
            // The room is zero or negative when the position lies at or beyond the edge of the
            // area.
            if (width <= 0 || height <= 0) return nullptr;
            return MetafilePixels(data, width, height);
        }
        case 6:
        case pict::KindOther: error = kErrCannotDraw; return nullptr;
        default: return nullptr;  // kinds above 7
    }
}

void ShowPicture(Runtime& rt, const PictureObject* picture) {
    if (!picture || picture->empty()) return;
    int error = 0;
    // True means the page has dealt with the picture, so it must not appear in the window as well.
    if (ShowOnPage(rt, *picture)) return;
    int y, x;
    ConsoleService::PixelArea area = rt.console->Pixels();
    if (!rt.console->TakePixelPosition(y, x)) {
        ScreenPosition at = rt.console->Cursor();
        y = at.row * area.lineHeight + 4;
        x = at.col * area.charWidth + 4;
    }
    std::shared_ptr<const platform::Image> img =
        PicturePixels(*picture, error, area.width - x, area.height - y);
    if (error) RaiseError(rt, error);
    if (!img) return;
    rt.console->DrawImage(10, y, x, std::move(img), OwnerOf(picture));
}

namespace {

bool ShowOnPage(Runtime& rt, const PictureObject& picture) {
    OutputHooks::Page page;
    OutputHooks& out = rt.host->Output();
    // False, for no page hook or no active page, sends the picture on to the window.
    if (!out.page || !out.page(rt, page)) return false;
    // Page positions are in points, 72 an inch. The room left is converted to 96 an inch for
    // decoding, so 540 points become 720 pixels.
    double x = page.col * page.charWidth, y = page.row * page.lineHeight;
    int error = 0;
    // Metafiles are played at the page's resolution in the room left.
    std::shared_ptr<const platform::Image> pixels = PicturePixels(
        picture, error, int((page.width - x) * 96 / 72), int((page.height - y) * 96 / 72));
    if (error) RaiseError(rt, error);
    // Still true: a picture with nothing to draw must not fall through to the window.
    if (!pixels) return true;
    const platform::Image& img = *pixels;
    // A recorded resolution of 0 would divide by zero below. An image 192 pixels wide at 96 an
    // inch comes out 144 points wide.
    int ppiX = std::max<int>(1, PictureWord(picture, pict::PpiX));
    int ppiY = std::max<int>(1, PictureWord(picture, pict::PpiY));
    DrawImageOnPage(static_cast<cairo_t*>(page.cairo), img, x, y, img.width * 72.0 / ppiX,
                    img.height * 72.0 / ppiY);
    return true;
}

}  // namespace

// Callers get a reference to the one clipboard and change it in place; it is created empty on
// first use.
Clipboard& TheClipboard() {
    static Clipboard clipboard;
    return clipboard;
}

// The edges count only while set is true; the users in this code take a frame of 0 otherwise.
ChartArea& TheChartArea() {
    static ChartArea area;
    return area;
}

// The reference stays valid for the whole run, but its text changes with the next
// SetPictureSource.
const std::string& PictureSource() {
    return Source();
}

void RegisterPictureStatements(Runtime& rt) {
    rt.statements.Register(187, LoadPicture);
    rt.statements.RegisterMultiPurpose(32, SetPictureSource);
    rt.builtins.Register(PictureRoutines());
}

// The table has static storage, so the returned span does not expire.
std::span<const RoutineRow> PictureRoutines() {
    return kPictureRoutines;
}

}  // namespace vel::services
