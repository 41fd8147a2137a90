/*
 * Holds memo and picture contents in memory between the record buffer and the memo file. A load
 * finds its block through the digits in the record buffer and then serves later calls from the
 * entry; a store replaces the entry. Text waits for WriteChanged, while a picture is written at
 * once, and either write can put a new block number into the digits. The entry states decide what
 * is read, written or freed, and UpdateBits mirrors them in the work area's flags.
 */
#include "data/memo_cache.h"

#include <new>
#include <utility>

#include "exec/errors.h"

namespace vel::data {

// Only a reference to the flags is kept, so they must outlive the cache. The order of the fields
// fixes the index i that the other methods take.
MemoCache::MemoCache(MemoFiles& files, int memo, std::vector<MemoFieldPlace> fields, uint8_t& state)
    : files_(files), memo_(memo), state_(state) {
    entries_.reserve(fields.size());
    for (const MemoFieldPlace& place : fields) entries_.push_back(Entry{place});
}

// Null for an index out of range and also for a field of the other kind, so a text call cannot
// reach a picture entry.
MemoCache::Entry* MemoCache::Field(int i, bool picture) {
    if (i < 0 || size_t(i) >= entries_.size() || entries_[size_t(i)].place.picture != picture)
        return nullptr;
    return &entries_[size_t(i)];
}

void MemoCache::UpdateBits() {
    bool loaded = false, changed = false;
    for (const Entry& e : entries_) {
        loaded |= e.state != State::Empty;
        changed |= e.state == State::Changed;
    }
    // Replaces just the two memo bits: 0x42 with one entry loaded and none changed becomes 0x82,
    // so record changed survives.
    state_ = uint8_t((state_ & ~(kMemoLoaded | kMemoChanged)) | (loaded ? kMemoLoaded : 0) |
                     (changed ? kMemoChanged : 0));
}

int MemoCache::LoadText(int i, const std::string*& text) {
    Entry* e = Field(i, false);
    if (!e) return kErrNotAvailable;
    // Without a memo file the entry stays empty and its empty text is handed out. A failed load
    // also leaves it empty, so the next call reads again.
    if (e->state == State::Empty && memo_ >= 0) {
        if (int error = files_.LoadText(memo_, e->place.digits, e->text)) return error;
        e->state = State::Loaded;
        UpdateBits();
    }
    text = &e->text;
    return 0;
}

int MemoCache::StoreText(int i, std::string_view bytes) {
    Entry* e = Field(i, false);
    if (!e) return kErrNotAvailable;
    if (memo_ < 0) return kErrNoMemoFile;
    try {
        e->text.assign(bytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    e->state = State::Changed;
    state_ |= kRecordChanged;
    UpdateBits();
    return 0;
}

int MemoCache::StoreCharacter(int i, std::string_view text) {
    try {
        std::string bytes(text);
        // The zero counts as content: an empty value arrives as one byte, so WriteChanged gives it
        // a block instead of blanking the digits.
        bytes.push_back('\0');
        return StoreText(i, bytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int MemoCache::LoadPicture(int i, const std::vector<uint8_t>*& record) {
    Entry* e = Field(i, true);
    if (!e || memo_ < 0) return kErrNotAvailable;
    if (e->state == State::Empty) {
        if (int error = files_.LoadPicture(memo_, e->place.digits, e->picture)) return error;
        e->state = State::Loaded;
        UpdateBits();
    }
    record = &e->picture;
    return 0;
}

int MemoCache::StorePicture(int i, std::vector<uint8_t> record) {
    Entry* e = Field(i, true);
    if (!e || memo_ < 0) return kErrNotAvailable;
    e->picture = std::move(record);
    // Marked before the write, so that a failed write leaves the picture for WriteChanged to try
    // again.
    e->state = State::Changed;
    UpdateBits();
    if (int error = files_.WriteContents(memo_, e->place.digits, e->picture.data(),
                                         e->picture.size(), false))
        return error;
    // In the file now: what is cached is what the block holds.
    e->state = State::Loaded;
    state_ |= kRecordChanged;
    UpdateBits();
    return 0;
}

int MemoCache::WriteChanged() {
    bool wrote = false;
    for (Entry& e : entries_) {
        if (e.state != State::Changed) continue;
        if (!e.place.picture && e.text.empty()) {
            // An empty memo names no block.
            FormatMemoBlock(0, e.place.digits);
            e.state = State::Loaded;
            wrote = true;
            continue;
        }
        const uint8_t* data =
            e.place.picture ? e.picture.data() : reinterpret_cast<const uint8_t*>(e.text.data());
        size_t length = e.place.picture ? e.picture.size() : e.text.size();
        if (int error = files_.WriteContents(memo_, e.place.digits, data, length, !e.place.picture))
            return error;
        // Marked one by one, so a retry after a later error skips what is already written.
        e.state = State::Loaded;
        wrote = true;
    }
    Discard();
    if (wrote) state_ |= kRecordChanged;
    return 0;
}

void MemoCache::Leave() {
    for (Entry& e : entries_) {
        if (e.state != State::Loaded) continue;
        e.state = State::Empty;
        // Swapping with a temporary gives the memory back, which clear() need not do.
        std::string().swap(e.text);
        std::vector<uint8_t>().swap(e.picture);
    }
    UpdateBits();
}

void MemoCache::Release(int i) {
    if (i < 0 || size_t(i) >= entries_.size()) return;
    Entry& e = entries_[size_t(i)];
    if (e.state != State::Loaded) return;
    e.state = State::Empty;
    std::string().swap(e.text);
    std::vector<uint8_t>().swap(e.picture);
    UpdateBits();
}

void MemoCache::Discard() {
    // Leave passes over changed entries, so they are relabelled first; their unwritten contents
    // are lost.
    for (Entry& e : entries_) e.state = State::Loaded;
    Leave();
}

const std::string& MemoCache::Text(Runtime& rt, int i) {
    const std::string* text = nullptr;
    // The pointer is still null after an error, so the return below relies on RaiseError not
    // coming back.
    if (int error = LoadText(i, text)) RaiseError(rt, error);
    return *text;
}

void MemoCache::Store(Runtime& rt, int i, std::string_view text) {
    if (int error = StoreCharacter(i, text)) RaiseError(rt, error);
}

void MemoCache::WriteBack(Runtime& rt) {
    if (int error = WriteChanged()) RaiseError(rt, error);
}

}  // namespace vel::data
