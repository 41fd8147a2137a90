/*
 * Moves records between a table's storage and one fixed buffer, and converts single fields between
 * buffer bytes and typed values. A store marks the field, the record and the header as changed;
 * WriteBack then sends changed memos first and the record after them, either over the current
 * record or as an append. Read, BlankRecord and SetBoundary overwrite the buffer without saving
 * it, so a caller who wants to keep changes calls WriteBack before them. Descriptors and the memo
 * cache point into the buffer, so its memory must stay where it is for the life of the table.
 */
#include "data/table.h"

#include "exec/picture_object.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "exec/errors.h"
#include "exec/picture_object.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/date_text.h"
#include "lang/daynum.h"
#include "lang/numfmt.h"

namespace vel::data {

namespace {

bool IsTrueLetter(char c) {
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// The day number of a date field's "yyyymmdd" bytes: -1 when they hold
// anything but digits and spaces, 0 for blanks. Blanks among digits count as
// zeros, and a day no calendar has reads as the blank date.
int32_t DayOfFieldText(std::string_view text) {
    // Places that stay blank keep the digit 0, so "2024 1 5" reads as 5 January 2024. Bytes after
    // the eighth are still checked but do not count.
    int digit[8] = {};
    bool blank = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return -1;
        blank = false;
        if (i < 8) digit[i] = c - '0';
    }
    if (blank) return 0;
    int y = digit[0] * 1000 + digit[1] * 100 + digit[2] * 10 + digit[3];
    int m = digit[4] * 10 + digit[5], d = digit[6] * 10 + digit[7];
    return IsValidDate(y, m, d) ? DayNumber(y, m, d) : 0;
}

// Closes a memo file entry unless a table has taken it over.
class MemoEntryGuard {
  public:
    MemoEntryGuard(MemoFiles* memos, int memo) : memos_(memos), memo_(memo) {}
    ~MemoEntryGuard() {
        if (memos_ && memo_ >= 0) memos_->Close(memo_);
    }
    MemoEntryGuard(const MemoEntryGuard&) = delete;
    MemoEntryGuard& operator=(const MemoEntryGuard&) = delete;
    // Leaves -1 behind, which turns the destructor's close into a no-op.
    int Release() { return std::exchange(memo_, -1); }

  private:
    MemoFiles* memos_;
    int memo_;
};

bool IsMemoLetter(char letter) {
    return letter == 'M' || letter == 'P';
}

}  // namespace

std::unique_ptr<Table> Table::Open(FileSlots& slots, std::string_view name,
                                   const OpenOptions& options, int area, int& error,
                                   MemoFiles* memos) {
    // If the memo file fails to open, returning drops the file object, which closes the table file
    // again.
    std::unique_ptr<DbfFile> file = DbfFile::Open(slots, name, options, error);
    if (!file) return nullptr;
    int memo = -1;
    if (memos && file->HasMemo()) {
        memo = memos->OpenForTable(file->FileName(), options.shared, error, options.access);
        if (memo < 0) return nullptr;
    }
    // Covers the construction of the table: should it throw, the memo entry is closed here, since
    // no Table exists yet to do it.
    MemoEntryGuard guard(memos, memo);
    auto table = std::make_unique<Table>(std::move(file), area, memos, memo);
    guard.Release();
    return table;
}

std::unique_ptr<Table> Table::Create(FileSlots& slots, std::string_view name,
                                     const std::vector<FieldLayout>& fields, int area, int& error,
                                     MemoFiles* memos) {
    std::unique_ptr<DbfFile> file = DbfFile::Create(slots, name, fields, error);
    if (!file) return nullptr;
    int memo = -1;
    // The field letters decide here, so one M or P field is enough to create the memo file.
    if (memos && std::any_of(fields.begin(), fields.end(),
                             [](const FieldLayout& f) { return IsMemoLetter(f.letter); })) {
        std::string memoName = MemoFileName(file->FileName());
        if ((error = memos->Create(memoName)) != 0 ||
            (memo = memos->Open(memoName, false, error)) < 0) {
            // No table file stays behind without its memo file.
            std::string tableName = file->FileName();
            // The name was copied first because it belongs to the storage destroyed here. The file
            // is closed before it is deleted, since an open file can refuse deletion.
            file.reset();
            DeleteFile(tableName);
            DeleteFile(memoName);
            return nullptr;
        }
    }
    MemoEntryGuard guard(memos, memo);
    auto table = std::make_unique<Table>(std::move(file), area, memos, memo);
    guard.Release();
    // With no records this makes the current record 1, with both boundary flags set.
    table->SetBoundary(true, true);
    // Makes Close write the header even if no record is ever added.
    table->headerDirty_ = true;
    return table;
}

// name_ is filled from storage_, which works because storage_ is declared before it. The copy
// keeps FileName() usable after Close has released the storage.
Table::Table(std::unique_ptr<Storage> storage, int area, MemoFiles* memos, int memo)
    : storage_(std::move(storage)),
      name_(storage_->FileName()),
      area_(area),
      memos_(memos),
      memo_(memo) {
    const TableLayout& layout = storage_->Layout();
    // The size is final. Character descriptors and memo places take addresses inside this buffer
    // below, so later code copies into it and must not resize or replace it.
    buffer_.assign(layout.recordLength, ' ');
    fields_.resize(layout.fields.size());
    offsets_.resize(layout.fields.size());
    // Byte 0 is the deletion flag. Fields of widths 10, 8 and 1 therefore start at 1, 11 and 19.
    uint16_t at = 1;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldLayout& f = layout.fields[i];
        Descriptor& d = fields_[i];
        d = Descriptor{};
        // Names are found in upper case whatever case the writer used; the
        // layout keeps them as stored.
        for (size_t k = 0; k < sizeof f.name && f.name[k]; ++k)
            d.name[k] = char(std::toupper(static_cast<unsigned char>(f.name[k])));
        int type = TypeOfLetter(f.letter);
        // An unknown type letter does not stop the open: LoadField leaves such a field alone,
        // StoreField raises 99, and FieldText shows the raw bytes.
        d.type = uint8_t(type < 0 ? kNotInit : type);
        d.length = f.width;
        d.decimals = f.decimals;
        d.area = uint8_t(area);
        d.owner = -1;
        offsets_[i] = at;
        // A character value is the buffer itself, so it follows each Read and LoadField has
        // nothing to do for it.
        if (d.type == kCharacter) d.data = buffer_.data() + at;
        at = uint16_t(at + f.width);
    }
    // Memo and picture fields of the usual width get a cache entry; other
    // widths cannot hold the block number and stay unavailable.
    std::vector<MemoFieldPlace> places;
    // Maps a field to its cache entry, with -1 for none. For fields C, M, N, M of usable width the
    // result is -1, 0, -1, 1.
    memoIndex_.assign(fields_.size(), -1);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Descriptor& d = fields_[i];
        if ((d.type != kMemo && d.type != kPicture) || d.length != kMemoFieldWidth) continue;
        memoIndex_[i] = int(places.size());
        places.push_back(
            {reinterpret_cast<char*>(buffer_.data() + offsets_[i]), d.type == kPicture});
    }
    if (memos_ && !places.empty())
        memoCache_ = std::make_unique<MemoCache>(*memos_, memo_, std::move(places), memoState_);
    current_ = 0;
    bof_ = true;
}

Table::~Table() {
    Close();
}

// Each step runs even when an earlier one failed. The memo file closes last because WriteBack may
// still write to it. Releasing the storage makes a second call return 0, so the destructor does
// nothing after an explicit Close.
int Table::Close() {
    if (!storage_) return 0;
    int result = WriteBack();
    if (headerDirty_) {
        int e = storage_->UpdateHeader(false);
        if (result == 0) result = e;
    }
    int e = storage_->Close();
    if (result == 0) result = e;
    storage_.reset();
    memoCache_.reset();
    if (memos_ && memo_ >= 0) {
        e = memos_->Close(std::exchange(memo_, -1));
        if (result == 0) result = e;
    }
    return result;
}

size_t Table::IndexOf(const Descriptor& field) const {
    // Works by address, so the argument must be an element of fields_ itself; a copy of a
    // descriptor would give a meaningless index.
    return size_t(&field - fields_.data());
}

uint8_t* Table::FieldBytes(const Descriptor& field) {
    return buffer_.data() + offsets_[IndexOf(field)];
}

// The comparison is exact, so a lower-case name finds nothing. Of two fields with the same name,
// the first is returned.
Descriptor* Table::FindField(std::string_view name) {
    for (Descriptor& d : fields_)
        if (d.Name() == name) return &d;
    return nullptr;
}

void Table::ClearFieldChanges() {
    if (!fieldsTouched_) return;  // a scan reads many records and stores into none
    // Only this bit is cleared; other status bits of the descriptor are kept.
    for (Descriptor& d : fields_) d.status &= uint8_t(~kFieldChanged);
    fieldsTouched_ = false;
}

// Leaves position and state flags alone; callers set those themselves. The deletion flag becomes a
// space too, so a blank record counts as not deleted.
void Table::BlankRecord() {
    DropMemos();
    // Widths and types are fixed once the table is open, so the template is built on first use and
    // copied from then on.
    if (blank_.empty()) {
        blank_.assign(buffer_.size(), uint8_t(' '));
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].type == kNumeric)
                FormatNumberJustified(0, reinterpret_cast<char*>(blank_.data() + offsets_[i]),
                                      fields_[i].length, fields_[i].decimals, fields_[i].decimals);
    }
    std::memcpy(buffer_.data(), blank_.data(), buffer_.size());
}

void Table::SetBoundary(bool beginning, bool end) {
    BlankRecord();
    bof_ = beginning;
    eof_ = end;
    // Unsaved changes are dropped here, not written.
    changed_ = false;
    // The end wins when both flags are set: with 5 records the position is 6, and an empty table
    // gives 1.
    current_ = end ? RecordCount() + 1 : 0;
}

void Table::SetBoundary(bool beginning, bool end, uint32_t number) {
    SetBoundary(beginning, end);
    // Must follow the other call, which sets its own record number.
    current_ = number;
}

int Table::Read(uint32_t n) {
    if (!storage_) return kErrOtherDrive;
    // Cached memo contents belong to the record about to be overwritten, so they go before the new
    // bytes arrive.
    DropMemos();
    int e = storage_->ReadRecord(n, buffer_.data());
    if (e != 0) {
        // Nothing of a record that is not there stays in the buffer.
        eof_ = true;
        // lastRead_ and current_ keep their earlier values on failure; only a successful read
        // moves them.
        BlankRecord();
        return e;
    }
    lastRead_ = n;
    bof_ = eof_ = changed_ = false;
    ClearFieldChanges();
    current_ = n;
    return 0;
}

int Table::WriteChanged() {
    Storage& s = *storage_;
    // Memos go first because the record carries their block numbers. If either write fails, the
    // flags stay set and the same call can be repeated.
    int e = WriteMemos();
    if (e == 0) e = s.WriteRecord(current_, buffer_.data());
    if (e != 0) return e;
    changed_ = false;
    ClearFieldChanges();
    headerDirty_ = true;
    return 0;
}

int Table::CommitAppend(bool headerNow, bool headerLater) {
    Storage& s = *storage_;
    // The caller holds the append lock of a shared table (and has read the
    // count again when it writes the header itself).
    if (s.Shared() && !headerLater)
        if (int e = s.RereadCount()) return e;
    if (int e = WriteMemos()) return e;
    if (int e = s.AppendRecord(buffer_.data())) return e;
    headerDirty_ = true;
    // Cleared only once the record is appended, so an error from any step above leaves the append
    // pending for another try.
    bof_ = eof_ = changed_ = appendPending_ = false;
    ClearFieldChanges();
    // The append has raised the count: with 5 records before, the new one is number 6.
    current_ = lastRead_ = s.RecordCount();
    // The record is in the file: a header that cannot be written now is
    // reported, and written again at the latest when the table closes.
    if ((s.Shared() && !headerLater) || headerNow) return s.UpdateHeader(true);
    return 0;
}

int Table::WriteMemos() {
    if (!memoCache_ || !(memoState_ & kMemoChanged)) return 0;
    return memoCache_->WriteChanged();
}

int Table::WriteBack(bool headerNow, bool headerLater) {
    if (!storage_) return 0;
    // Tested before changed_, since a pending record has no place in the file yet and WriteRecord
    // could not store it. The header options matter only on this path.
    if (appendPending_) return CommitAppend(headerNow, headerLater);
    // Record 0 is the beginning-of-file position, so there is nothing to write to.
    if (changed_ && current_ != 0) return WriteChanged();
    return 0;
}

int Table::StartAppend() {
    // This also commits an earlier pending append, so two calls in a row put the first new record
    // into the file even if nothing was stored in it. On an error the old buffer stays.
    if (int e = WriteBack()) return e;
    BlankRecord();
    appendPending_ = true;
    bof_ = eof_ = changed_ = false;
    ClearFieldChanges();
    // Taken after WriteBack, which may have raised the count: with 5 records and a sixth pending,
    // the new record is number 7.
    current_ = RecordCount() + 1;
    return 0;
}

int Table::CancelAppend() {
    if (!appendPending_) return 0;
    appendPending_ = false;
    changed_ = false;
    // lastRead_ is 0 when nothing was read yet, and a count taken again from the file may have put
    // it out of range. Both cases fall through to the end position.
    if (lastRead_ != 0 && lastRead_ <= RecordCount()) return Read(lastRead_);
    SetBoundary(RecordCount() == 0, true);
    return 0;
}

void Table::MergeInto(const uint8_t* onFile) {
    // onFile must hold a full record. If this station stored only field A while the file has a
    // newer field B, the result has this A and that B.
    std::vector<uint8_t> merged(onFile, onFile + buffer_.size());
    // The deletion flag has no changed bit of its own, so the buffer's flag is taken in every
    // case.
    merged[0] = buffer_[0];
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].status & kFieldChanged)
            std::memcpy(merged.data() + offsets_[i], buffer_.data() + offsets_[i],
                        fields_[i].length);
    // Copied back byte by byte rather than swapped, to keep the pointers into the buffer valid.
    std::memcpy(buffer_.data(), merged.data(), buffer_.size());
}

bool Table::MemoChanged() const {
    return memoCache_ && (memoState_ & kMemoChanged);
}

int Table::MemoSlot() const {
    const MemoFileEntry* e = memos_ && memo_ >= 0 ? memos_->Entry(memo_) : nullptr;
    return e ? e->slot : -1;
}

void Table::Mark(char flag) {
    buffer_[0] = uint8_t(flag);
    // No field is marked, because MergeInto takes the deletion flag without asking.
    changed_ = true;
    headerDirty_ = true;
}

int Table::Commit() {
    if (!storage_) return kErrOtherDrive;
    // Held-back records go out first, so the header written next counts none that the file still
    // lacks. A changed buffer is not written here.
    if (int e = storage_->Commit()) return e;
    return headerDirty_ ? UpdateHeader(false) : 0;
}

int Table::UpdateHeader(bool writeCount) {
    // A shared table's count is written by its appends, under the append
    // lock; a later write of this station's count could lower it.
    int e = storage_->UpdateHeader(writeCount && !storage_->Shared());
    // After a failure the flag stays set, so Commit or Close tries the header again.
    if (e == 0) headerDirty_ = false;
    return e;
}

// --- Fields -------------------------------------------------------------

void Table::LoadField(Runtime& rt, Descriptor* field) {
    const char* bytes = reinterpret_cast<const char*>(FieldBytes(*field));
    std::string_view text(bytes, field->length);
    switch (field->type) {
        case kNumeric: field->value.num = TextToNumber(text); break;
        // A blank or any letter other than T, t, Y or y reads as false.
        case kLogical: field->value.i = int16_t(!text.empty() && IsTrueLetter(text[0])); break;
        case kDate: {
            int32_t day = DayOfFieldText(text);
            if (day < 0) RaiseError(rt, 74);
            field->value.date = day;
            break;
        }
        case kMemo: {
            int i = MemoIndex(*field);
            // No index means the field's width was unusual; no cache means the table was opened
            // without the memo file table.
            if (i < 0 || !memoCache_) RaiseNotAvailable(rt, "memo file contents");
            // Valid until the record is left; the interpreter copies it at once.
            field->data = const_cast<char*>(memoCache_->Text(rt, i).c_str());
            break;
        }
        case kPicture: {
            int i = MemoIndex(*field);
            if (i < 0 || !memoCache_) RaiseError(rt, 44);
            const std::vector<uint8_t>* record = nullptr;
            if (int e = memoCache_->LoadPicture(i, record)) RaiseError(rt, e);
            if (record->empty()) {
                field->handle = nullptr;
                break;
            }
            // Read as a picture once; the cache keeps the object with the record.
            PictureObject picture;
            // Converts into a separate object, so an error raised here leaves the cached bytes as
            // they were.
            if (int e = ReadStoredPicture(*record, picture)) RaiseError(rt, e);
            auto* cached = const_cast<std::vector<uint8_t>*>(record);
            // The converted bytes replace the stored ones in the cache, so handles refer to the
            // finished object. Equal contents are left in place.
            if (*cached != picture) cached->swap(picture);
            // The handle points into the cache and does not own the picture; it must not be used
            // after the record is left.
            field->handle = cached;
            break;
        }
        default: break;
    }
}

int Table::MemoText(const Descriptor& field, const std::string*& text, bool& loaded) {
    int i = field.type == kMemo ? MemoIndex(field) : -1;
    if (i < 0 || !memoCache_ || memo_ < 0) return kErrNotAvailable;
    // Must be asked before LoadText, which itself brings the text into memory.
    loaded = memoCache_->Loaded(i);
    return memoCache_->LoadText(i, text);
}

int Table::StoreMemoText(Descriptor* field, std::string_view bytes) {
    int i = field->type == kMemo ? MemoIndex(*field) : -1;
    if (i < 0 || !memoCache_ || memo_ < 0) return kErrNotAvailable;
    if (!appendPending_ && (bof_ || eof_)) return 39;
    // The field is marked only after the cache has accepted the text, so a failed store does not
    // make the record look changed.
    if (int error = memoCache_->StoreText(i, bytes)) return error;
    Touch(field);
    return 0;
}

void Table::ReleaseMemo(const Descriptor& field) {
    int i = field.type == kMemo ? MemoIndex(field) : -1;
    if (i >= 0 && memoCache_) memoCache_->Release(i);
}

void Table::Touch(Descriptor* field) {
    field->status |= kFieldChanged;
    // Has to be set together with the status bit, or ClearFieldChanges would return early and
    // leave the bit standing.
    fieldsTouched_ = true;
    changed_ = true;
    headerDirty_ = true;
}

void Table::StoreField(Runtime& rt, Descriptor* field, const Value& v) {
    // RaiseError is relied on not to return, here and in the checks below. At a boundary the blank
    // buffer stands for no record, unless an append is pending.
    if (!appendPending_ && (bof_ || eof_)) RaiseError(rt, 39);
    const size_t width = field->length;
    // The new bytes are made first; the buffer changes only once nothing
    // can raise any more.
    char out[kMaxFieldWidth + 1];
    // The width comes from a single byte, so it fits out. Filling with spaces first pads short
    // texts: "abc" in a C(5) field is stored with two spaces after it.
    std::memset(out, ' ', width);
    // Puts text at the field's start, cut to its width.
    auto put = [&](const char* text, size_t n) { std::memcpy(out, text, std::min(n, width)); };
    switch (field->type) {
        case kLogical: {
            bool truth;
            if (v.type == kLogical)
                truth = v.i != 0;
            else if (v.type == kCharacter)
                truth = v.text && IsTrueLetter(v.text[0]);
            else
                RaiseError(rt, 99);
            // Whatever letter was given, the file receives Y or N.
            put(truth ? "Y" : "N", 1);
            break;
        }
        case kDate: {
            int32_t day;
            if (v.type == kDate)
                day = v.date;
            else if (v.type == kCharacter) {
                if (!v.text || !TextToDate(rt, v.text, &day)) RaiseError(rt, 74);
            } else
                RaiseError(rt, 99);
            char key[kDateTextSize];
            DateToKey(day, key);
            // The key has the yyyymmdd form that DayOfFieldText reads back.
            put(key, 8);
            break;
        }
        case kNumeric: {
            double x;
            if (v.type == kNumeric)
                x = v.num;
            else if (v.type == kInteger)
                x = v.i;
            else if (v.type == kCharacter)
                x = v.text ? TextToNumber(v.text) : 0;
            else
                RaiseError(rt, 99);
            // The field holds the whole number or stars. The display rule lets a
            // text one character wider through and cuts it, which would store
            // 123456.7 for 123456.70 in N(8,2), or 1 for 10 in N(1).
            char text[kMaxFieldWidth + 2] = {};
            FormatNumber(x, int(width), field->decimals, text, true, rt.decimals);
            size_t n = std::strlen(text);
            // Storing 10 in N(1) gives a text of two characters, more than the width of 1, so the
            // field becomes a star. A shorter text is right-aligned: two characters in a width of
            // 5 start at offset 3.
            if (n > width)
                std::memset(out, '*', width);
            else
                std::memcpy(out + (width - n), text, n);
            break;
        }
        case kCharacter: {
            char buffer[kMaxText + 2];
            if (v.type == kLogical) {
                put(v.i ? "Y" : "N", 1);
            } else if (v.type == kDate) {
                FormatDate(rt, v.date, buffer);
                put(buffer, std::strlen(buffer));
            } else if (v.type == kNumeric || v.type == kInteger) {
                FormatNumber(v.type == kNumeric ? v.num : v.i, 17, rt.decimals, buffer, true,
                             rt.decimals);
                put(buffer, std::strlen(buffer));
            } else if (v.type == kCharacter || v.type == kMemo) {
                // The length search stops at the field width, so a long text is cut without being
                // scanned to its end. A null text leaves the field blank.
                if (v.text) put(v.text, strnlen(v.text, width));
            } else {
                RaiseError(rt, 99);
            }
            break;
        }
        case kMemo: {
            int i = MemoIndex(*field);
            if (i < 0 || !memoCache_) RaiseNotAvailable(rt, "memo file contents");
            if (v.type != kCharacter && v.type != kMemo) RaiseError(rt, 99);
            // The text goes to the cache, not to the record bytes, which hold a block number. That
            // is why this case returns before the copy at the end.
            memoCache_->Store(rt, i, v.text ? v.text : "");
            Touch(field);
            return;
        }
        case kPicture: {
            int i = MemoIndex(*field);
            if (i < 0 || !memoCache_) RaiseError(rt, 44);
            if (v.type != kPicture) RaiseError(rt, 110);
            PictureObject copy;
            // Copied before the cache is touched, because the source may be the very object this
            // field's handle points to.
            if (v.object) copy = *static_cast<const PictureObject*>(v.object);
            // The old handle may refer to contents the cache is about to replace.
            field->handle = nullptr;
            if (int e = memoCache_->StorePicture(i, std::move(copy))) RaiseError(rt, e);
            Touch(field);
            return;
        }
        default: RaiseError(rt, 99);
    }
    // Only the types stored directly in the record get here, after every check that can raise.
    std::memcpy(FieldBytes(*field), out, width);
    Touch(field);
}

std::string Table::FieldText(const Runtime& rt, const Descriptor& field) const {
    const char* bytes = reinterpret_cast<const char*>(buffer_.data() + offsets_[IndexOf(field)]);
    std::string text(bytes, field.length);
    bool blank = text.find_first_not_of(' ') == std::string::npos;
    switch (field.type) {
        case kLogical: return !text.empty() && IsTrueLetter(text[0]) ? "Y" : "N";
        case kDate: {
            char out[kDateTextSize];
            // Unreadable date bytes give -1, which is raised to 0 and shown as the blank date,
            // where LoadField would raise 74.
            FormatDate(rt, std::max(DayOfFieldText(text), 0), out);
            return out;
        }
        // Judged from the field's own bytes, so listing records needs no access to the memo file.
        case kMemo: return blank ? "note" : "NOTE";
        case kPicture: return blank ? "pict" : "PICT";
        default: return text;
    }
}

}  // namespace vel::data
