// .NDX indexes: any bytes as an index file, opened as a work area opens it;
// the tree is walked both ways, searched for the keys it holds and for keys
// it does not, then changed by inserts, a replace and deletes, which split
// and unlink pages, and walked again.
#include <memory>
#include <string>
#include <vector>

#include "data/file_slots.h"
#include "data/ndx.h"
#include "data/page_file.h"
#include "fuzz/harness.h"

using namespace vel;
using fuzz::Raising;

namespace {

// Enough steps to pass every key of the seed indexes and to leave the tree.
constexpr int kSteps = 200;
constexpr int kInserts = 40;

void Walk(data::NdxIndex& index, std::vector<std::string>* keys) {
    int status = index.First();
    for (int i = 0; i < kSteps && status == 0; ++i) {
        if (keys && keys->size() < 8) keys->push_back(index.Key());
        index.Ordinal();
        status = index.Next();
    }
    status = index.Last();
    for (int i = 0; i < kSteps && status == 0; ++i) status = index.Previous();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("T.NDX", std::string_view(reinterpret_cast<const char*>(data), size));
    Runtime rt;
    data::FileSlots slots(4);
    int error = 0;
    std::unique_ptr<data::SlotPageFile> file =
        data::SlotPageFile::Open(slots, "T.NDX", data::Access::ReadWrite, 0, &error);
    if (!file) return 0;
    std::unique_ptr<data::NdxIndex> index;
    Raising(rt, [&] { index = std::make_unique<data::NdxIndex>(rt, std::move(file)); });
    if (!index) return 0;
    std::vector<std::string> keys;
    Raising(rt, [&] { Walk(*index, &keys); });
    // The keys found, a shorter one, and keys no entry has.
    keys.push_back(std::string(size_t(index->KeyLength()), '~'));
    keys.push_back("");
    if (!keys.empty() && keys.front().size() > 1) keys.push_back(keys.front().substr(0, 1));
    for (const std::string& k : keys) {
        Raising(rt, [&] {
            uint32_t next = 0;
            index->Seek(k, &next);
            index->PositionOnRecord(k, 1);
        });
    }
    if (index->KeyType() == data::NdxKeyType::Numeric) Raising(rt, [&] { index->UseDateKeys(); });
    // Changes: enough inserts to split a page of the seed layouts, keys in
    // the file's own key length.
    const size_t length = size_t(index->KeyLength());
    auto keyOf = [&](int i) {
        if (index->KeyType() == data::NdxKeyType::Numeric) return data::NumericKey(double(i % 7));
        return data::CharacterKey(std::string(1, char('A' + i % 26)) + std::to_string(i),
                                  int(length));
    };
    for (int i = 0; i < kInserts; ++i)
        Raising(rt, [&] { index->Insert(keyOf(i), uint32_t(i + 1)); });
    Raising(rt, [&] { index->Replace(keyOf(3), keyOf(30), 4); });
    for (int i = 0; i < kInserts; i += 2)
        Raising(rt, [&] { index->Delete(keyOf(i), uint32_t(i + 1)); });
    Raising(rt, [&] { Walk(*index, nullptr); });
    return 0;
}
