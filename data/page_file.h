// Files read and written in whole 512-byte pages (index files), so that the
// index layer never sees offsets or handles. The page file is all the index
// needs of a file; its implementation sits on a slot of the file slot table.
//
// Every operation returns 0 or a run-time error number of the file layer:
// 39 when the file ends inside a page that is read, 83 when the position
// cannot be reached, otherwise the translated system error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "data/file_slots.h"

namespace vel::data {

inline constexpr int kPageSize = 512;

class PageFile {
  public:
    virtual ~PageFile() = default;
    // Reads page n (offset n * 512) whole.
    virtual int ReadPage(uint32_t n, uint8_t* page) = 0;
    // Writes page n whole; the page just behind the end of the file appends.
    virtual int WritePage(uint32_t n, const uint8_t* page) = 0;
    // Writes part of a page (the header's change counter).
    virtual int WriteBytes(uint64_t offset, const uint8_t* data, size_t count) = 0;
    // The file's size in bytes, or -1.
    virtual int64_t Size() = 0;
};

// A page file on a slot of the file slot table (transfers retried as the
// slot table does); the slot is closed with it.
class SlotPageFile final : public PageFile {
  public:
    SlotPageFile(FileSlots& slots, int slot) : slots_(slots), slot_(slot) {}
    // Null with *error set when the file cannot be opened or created.
    static std::unique_ptr<SlotPageFile> Open(FileSlots& slots, std::string_view name,
                                              Access access, uint16_t flags, int* error);
    static std::unique_ptr<SlotPageFile> Create(FileSlots& slots, std::string_view name,
                                                int* error);
    ~SlotPageFile() override { slots_.Close(slot_); }
    SlotPageFile(const SlotPageFile&) = delete;
    SlotPageFile& operator=(const SlotPageFile&) = delete;

    int Slot() const { return slot_; }
    int ReadPage(uint32_t n, uint8_t* page) override;
    int WritePage(uint32_t n, const uint8_t* page) override;
    int WriteBytes(uint64_t offset, const uint8_t* data, size_t count) override;
    int64_t Size() override { return slots_.Size(slot_); }

  private:
    FileSlots& slots_;
    int slot_;
};

}  // namespace vel::data
