// The memo contents of a work area's current record: one cache entry per
// memo or picture field, and the two memo bits of the work area's
// buffer-state flags.
//
// States of an entry:
// - empty: nothing loaded; the field's digits in the record buffer are the
//   truth;
// - loaded: the contents of the field's block, unchanged;
// - changed: contents stored since; they reach the memo file at record
//   write-back (text) or at once (pictures), and until then the digits
//   still name the old block.
// The work area's bit kMemoLoaded is set while any entry is loaded or
// changed, kMemoChanged while any entry is changed (a picture only after
// its immediate write failed). Leaving the record frees unchanged entries;
// write-back writes the changed ones, then frees them all. A failed write
// keeps the contents changed, so nothing is lost and the write-back can be
// tried again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/memo_file.h"

namespace vel {
struct Runtime;
}

namespace vel::data {

// Buffer-state flags of a work area that this layer sets.
inline constexpr uint8_t kRecordChanged = 0x02;
inline constexpr uint8_t kMemoChanged = 0x40;
inline constexpr uint8_t kMemoLoaded = 0x80;

// A memo or picture field of the table: where its 10 digits are in the
// record buffer (fixed while the table is open).
struct MemoFieldPlace {
    char* digits = nullptr;
    bool picture = false;
};

class MemoCache {
  public:
    // memo: the table's memo file entry, or -1 when the table has none.
    // state: the work area's buffer-state flags.
    MemoCache(MemoFiles& files, int memo, std::vector<MemoFieldPlace> fields, uint8_t& state);

    // The text of memo field i, loaded on first use; the std::string keeps
    // a NUL behind it for the value stack. Without memo file: empty.
    int LoadText(int i, const std::string*& text);
    // Replaces the field's contents with these bytes (the memo editor's
    // buffer), to be written at write-back; no bytes make an empty memo (the
    // field's digits blank). 3 without memo file.
    int StoreText(int i, std::string_view bytes);
    // A character value: stored with its terminating zero.
    int StoreCharacter(int i, std::string_view text);
    // The raw picture record of picture field i. 44 without memo file.
    int LoadPicture(int i, const std::vector<uint8_t>*& record);
    // Keeps the picture record and writes it to the memo file at once; the
    // field's digits then name its block (record changed). 44 without memo
    // file.
    int StorePicture(int i, std::vector<uint8_t> record);
    // Record write-back, before the record itself is written: every changed
    // text goes to the memo file, then all contents are dropped and the
    // memo bits cleared (record changed is set when anything was written).
    // The first error stops and is returned; what was not written stays
    // changed.
    int WriteChanged();
    // Leaving the record: frees what is loaded but unchanged.
    void Leave();
    // Frees field i's contents when they are loaded and unchanged.
    void Release(int i);
    // A cancelled append or a closed table: frees everything, changed or not.
    void Discard();

    bool Loaded(int i) const { return entries_.at(size_t(i)).state != State::Empty; }
    bool Changed(int i) const { return entries_.at(size_t(i)).state == State::Changed; }

    // The same operations for the statements, raising their errors.
    const std::string& Text(Runtime& rt, int i);
    void Store(Runtime& rt, int i, std::string_view text);
    void WriteBack(Runtime& rt);

  private:
    enum class State : uint8_t { Empty, Loaded, Changed };
    struct Entry {
        MemoFieldPlace place;
        State state = State::Empty;
        std::string text;
        std::vector<uint8_t> picture;
    };

    Entry* Field(int i, bool picture);
    void UpdateBits();

    MemoFiles& files_;
    int memo_;
    std::vector<Entry> entries_;
    uint8_t& state_;
};

}  // namespace vel::data
