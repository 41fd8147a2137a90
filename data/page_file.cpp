/*
 * Turns whole-page transfers into byte offsets on one slot of the file slot table. Open and Create
 * obtain a slot number, which Adopt wraps in an owning object only when it is valid, so a failed
 * open never leaves a destructor closing a slot that was not obtained.
 */
#include "data/page_file.h"

namespace vel::data {
namespace {

std::unique_ptr<SlotPageFile> Adopt(FileSlots& slots, int slot, int* error) {
    if (slot < 0) {
        *error = slots.LastError();
        return nullptr;
    }
    *error = 0;
    return std::make_unique<SlotPageFile>(slots, slot);
}

}  // namespace

std::unique_ptr<SlotPageFile> SlotPageFile::Open(FileSlots& slots, std::string_view name,
                                                 Access access, uint16_t flags, int* error) {
    return Adopt(slots, slots.Open(name, access, flags), error);
}

std::unique_ptr<SlotPageFile> SlotPageFile::Create(FileSlots& slots, std::string_view name,
                                                   int* error) {
    return Adopt(slots, slots.Create(name, Access::ReadWrite), error);
}

int SlotPageFile::ReadPage(uint32_t n, uint8_t* page) {
    // The page number is widened before multiplying: page 8388608 starts at byte 4294967296, which
    // 32-bit arithmetic would wrap to 0.
    return slots_.ReadAt(slot_, int64_t(n) * kPageSize, page, kPageSize);
}

int SlotPageFile::WritePage(uint32_t n, const uint8_t* page) {
    return slots_.WriteAt(slot_, int64_t(n) * kPageSize, page, kPageSize);
}

int SlotPageFile::WriteBytes(uint64_t offset, const uint8_t* data, size_t count) {
    return slots_.WriteAt(slot_, int64_t(offset), data, count);
}

}  // namespace vel::data
