// .DBT memo files: any bytes as a memo file, opened as a table opens it;
// the texts and picture records of the first blocks are loaded, then
// contents are stored in place and appended (a text that grows, one that
// shrinks, a picture record) and loaded back.
#include <cstdio>
#include <string>
#include <vector>

#include "data/file_slots.h"
#include "data/memo_file.h"
#include "fuzz/harness.h"

using namespace vel;

namespace {

// Enough to pass the blocks of the seed files and the end of the file.
constexpr int kBlocks = 12;

// A record's memo field naming `block`.
void FieldOf(long block, char (&field)[data::kMemoFieldWidth + 1]) {
    std::snprintf(field, sizeof field, "%10ld", block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("T.DBT", std::string_view(reinterpret_cast<const char*>(data), size));
    data::FileSlots slots(4);
    data::MemoFiles memos(slots);
    int error = 0;
    int memo = memos.Open("T.DBT", false, error);
    if (memo < 0) return 0;
    char field[data::kMemoFieldWidth + 1];
    std::string text;
    std::vector<uint8_t> record;
    for (long block = -1; block <= kBlocks; ++block) {
        FieldOf(block, field);
        memos.LoadText(memo, field, text);
        memos.LoadPicture(memo, field, record);
    }
    // A damaged field text reads as no contents or as error 97.
    memos.LoadText(memo, "  12x45   ", text);
    memos.LoadText(memo, "9999999999", text);
    // Stores over block 1 (grown past its blocks, then shrunk) and a new one.
    const std::string big(1500, 'x'), small = "kurz";
    FieldOf(1, field);
    memos.WriteContents(memo, field, reinterpret_cast<const uint8_t*>(big.data()), big.size(),
                        true);
    memos.WriteContents(memo, field, reinterpret_cast<const uint8_t*>(small.data()), small.size(),
                        true);
    memos.LoadText(memo, field, text);
    std::vector<uint8_t> picture(data::kPictureHeaderSize + data::kBitmapDescriptionSize, 0);
    picture[4] = uint8_t(data::kBitmapDescriptionSize);
    FieldOf(0, field);
    memos.WriteContents(memo, field, picture.data(), picture.size(), false);
    memos.LoadPicture(memo, field, record);
    memos.Close(memo);
    return 0;
}
