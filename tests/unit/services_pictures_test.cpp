// Picture files and stored pictures read into picture objects, and picture
// cells on the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/picture_object.h"
#include "platform/frame.h"
#include "platform/tty_encoder.h"
#include "services/pictures.h"

namespace vel {
namespace {

using Bytes = std::vector<uint8_t>;

// Each word is stored low byte first, and a negative one as two's complement: -5 becomes FB FF.
// The size is a minimum, reached by padding with zeros; a longer list is never cut.
Bytes Words(std::initializer_list<int> words, size_t size) {
    Bytes b;
    for (int w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    b.resize(std::max(size, b.size()), 0);
    return b;
}

TEST(PictureFiles, TheFirstWordsDecideTheKind) {
    // BMP: width at byte 18, height at 22 of a 40-byte information header.
    Bytes bmp = Words({0x4D42, 0, 0, 0, 0, 0, 0, 40, 0, 7, 0, -5, -1}, 80);
    // The BMP's height is the 32-bit number -5, made of the words -5 and -1, and is expected as 5,
    // without its sign. The placeable metafile's size comes from its corners: 110 - 10 = 100 wide,
    // 70 - 20 = 50 high.
    struct Case {
        const char* what;
        Bytes file;
        int error, kind, width, height, mapMode;
    } cases[] = {
        {"BMP image", bmp, 0, 2, 7, 5, 0},
        {"placeable metafile", Words({0xCDD7, 0x9AC6, 0, 10, 20, 110, 70, 1440}, 40), 0, 4, 100, 50,
         8},
        {"plain metafile", Words({1, 9, 0x300}, 40), 0, 3, 0, 0, 7},
        {"bitmap dump", Words({258, 33, 12, 6, 0x0101}, 100), 0, 1, 33, 12, 0},
        {"icon", Bytes{0, 0, 1, 0, 1, 0, 32, 16, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 5,
         32, 16, 0},
        {"anything else", Words({0x1234, 5}, 10), 0, 7, 0, 0, 0},
        {"too short", Bytes{0x42, 0x4D}, 43, 0, 0, 0, 0},
        {"beyond 64000 bytes", Words({0x4D42}, 64001), 130, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PictureObject p;
        EXPECT_EQ(services::ReadPictureFile(c.file, 640, 300, p), c.error) << c.what;
        // After an error only the code counts, so those rows leave the other columns at 0.
        if (c.error) continue;
        EXPECT_EQ(PictureKind(p), c.kind) << c.what;
        EXPECT_EQ(PictureWord(p, pict::Width), c.width) << c.what;
        EXPECT_EQ(PictureWord(p, pict::Height), c.height) << c.what;
        EXPECT_EQ(PictureWord(p, pict::MapMode), c.mapMode) << c.what;
        EXPECT_EQ(PictureWord(p, pict::FrameWidth), 640) << c.what;
        // The whole file is kept as data, its header included.
        EXPECT_EQ(PictureDataLength(p), c.file.size()) << c.what;
    }
}

TEST(StoredPictures, RecordsAndBareBitmaps) {
    // A 32-byte header: its size, the kind 2, then the data length 4 as two words, low word first.
    // With the four data bytes the object is 36 bytes long.
    Bytes record = Words({32, 2, 4, 0}, 32);
    record.insert(record.end(), {1, 2, 3, 4});
    Bytes bare = Words({0, 0, 3, 4, 0x0101}, 16);  // 3 rows of 4 bytes, 1 bit a pixel
    bare.resize(16 + 12, 0xFF);
    // For a bare bitmap the width follows from the row: 4 bytes of 8 pixels make 32. Its 28 bytes,
    // header and rows, go behind a new 32-byte header. The length 0xFA01 is 64001, and its error
    // 130 comes before the one for the absent data.
    struct Case {
        const char* what;
        Bytes record;
        int error, kind, width, height;
        size_t size;
    } cases[] = {
        {"picture record", record, 0, 2, 0, 0, 36},
        {"record cut short", Bytes(record.begin(), record.end() - 1), 43, 0, 0, 0, 0},
        {"bare bitmap", bare, 0, 1, 32, 3, 32 + 28},
        {"bare bitmap cut short", Bytes(bare.begin(), bare.end() - 1), 43, 0, 0, 0, 0},
        {"data beyond 64000 bytes", Words({32, 2, 0xFA01, 0}, 32), 130, 0, 0, 0, 0},
        {"no header", Bytes{1, 2}, 43, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PictureObject p;
        EXPECT_EQ(ReadStoredPicture(c.record, p), c.error) << c.what;
        if (c.error) continue;
        EXPECT_EQ(PictureKind(p), c.kind) << c.what;
        EXPECT_EQ(PictureWord(p, pict::Width), c.width) << c.what;
        EXPECT_EQ(PictureWord(p, pict::Height), c.height) << c.what;
        EXPECT_EQ(p.size(), c.size) << c.what;
    }
}

TEST(PictureCells, HalfBlocksInTheColoursOfBothHalves) {
    platform::Frame f;
    f.Resize(2, 4);
    auto img = std::make_shared<platform::Image>();
    img->width = 8;
    img->height = 16;
    img->pixels.assign(8 * 16, 0xFF0000);
    // The first 8 rows stay red and the last 8 turn blue, one colour for each half of the cell.
    std::fill(img->pixels.begin() + 8 * 8, img->pixels.end(), 0x0000FF);
    platform::Canvas canvas(f, 0, 0, platform::CellRect{0, 0, 2, 4});
    canvas.Clear(0xF0);
    // The position is in pixels: with cells of 8 by 16, (8, 16) is column 1, row 1.
    canvas.Picture(8, 16, img);  // cell (1, 1)
    platform::TerminalTraits traits;
    traits.colours = platform::ColourMode::TrueColour;
    platform::AnsiEncoder encoder(traits);
    std::string out = encoder.Encode(f, platform::CellRect{0, 0, 2, 4});
    // The terminal counts from 1, hence 2;2. The upper half block shows red as foreground and
    // leaves blue as background below.
    EXPECT_NE(out.find("\x1b[2;2H\x1b[0;38;2;255;0;0;48;2;0;0;255m\u2580"), std::string::npos);
    // Unchanged, nothing is sent again; text written over the cell covers it.
    EXPECT_EQ(encoder.Encode(f, platform::CellRect{0, 0, 2, 4}).find("\u2580"), std::string::npos);
    canvas.Put(1, 1, 'x', 0xF0);
    // Image 0 marks a cell without a picture.
    EXPECT_EQ(f.At(1, 1).image, 0);
}

}  // namespace
}  // namespace vel
