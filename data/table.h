// An open table: its storage, the record buffer and the field table, and the
// record operations every work area uses (read, write back, append, blank,
// delete and recall, header update) with the field reads and stores.
//
// The record buffer (record length bytes: deletion flag, then the fields in
// order) is the only place field data lives between file operations. It is
// in one of three states:
//   clean    equal to the record last read (or blank at a file boundary);
//   changed  a store or a deletion mark since (Changed());
//   pending  a new record not yet in the file (AppendPending()), committed
//            by WriteBack whether or not anything was stored into it.
// Every navigation and Close write a changed or pending buffer first. A
// failed write-back or append leaves the buffer in its state, so it can be
// tried again; nothing is half written: the file's count grows only with a
// whole record in place.
//
// Record numbers: Current() is 0 at the beginning-of-file position and
// count + 1 at the end and while an append is pending; LastRead() is the
// record the buffer came from, where a cancelled append returns.
//
// Operations return 0 or a run-time error number and never show or raise:
// the work-area layer shows file errors with FileName() and raises. Field
// loads and stores raise, before anything in the buffer changes.
//
// Memo and picture fields: with the runtime's memo file table given, a
// table with a memo file (version 0x83) opens it beside itself and keeps
// the memo contents of the current record in a MemoCache; changed texts are
// written to the memo file just before the record, and contents of a record
// are dropped when the buffer takes another one. The memo file table must
// outlive its tables. Without it memo contents stay unavailable (44); a
// table without memo file reads its memo fields as empty, stores raise 3.
//
// Hooks that later layers fill: index keys, DDE notices and
// related areas are not touched here yet. Locks are the work-area layer's:
// it holds the append lock of a shared table around WriteBack of an append,
// and the record lock around a write-back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbf_file.h"
#include "data/memo_cache.h"
#include "data/storage.h"
#include "exec/variables.h"

namespace vel {
struct Runtime;
struct Value;
}  // namespace vel

namespace vel::data {

inline constexpr uint8_t kFieldChanged = 2;  // descriptor status: stored since read

class Table {
  public:
    // Opens a table file (see DbfFile::Open) for the work area; null with
    // error set.
    static std::unique_ptr<Table> Open(FileSlots& slots, std::string_view name,
                                       const OpenOptions& options, int area, int& error,
                                       MemoFiles* memos = nullptr);
    // Creates an empty table of these fields, left open at both file
    // boundaries with its header written.
    // With memo or picture fields the memo file is created too.
    static std::unique_ptr<Table> Create(FileSlots& slots, std::string_view name,
                                         const std::vector<FieldLayout>& fields, int area,
                                         int& error, MemoFiles* memos = nullptr);
    // memo: the table's entry in memos, or -1.
    Table(std::unique_ptr<Storage> storage, int area, MemoFiles* memos = nullptr, int memo = -1);
    // Closes as Close does, dropping its errors.
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes back the buffer, updates the header when the table changed
    // (count rewritten unless shared), closes the file; the first error.
    int Close();
    bool IsOpen() const { return storage_ != nullptr; }

    // Reads record n into the buffer. A record the file does not hold gives
    // 39 with the end-of-file flag set and the buffer blank.
    int Read(uint32_t n);
    // Stores a changed record, or commits a pending append; with
    // headerNow an append also rewrites the header at once. A shared table
    // rewrites it too, unless headerLater: the caller writes it once the
    // record's keys are in its indexes.
    int WriteBack(bool headerNow = false, bool headerLater = false);
    // Writes back the current record, then makes the buffer a blank new
    // record (pending).
    int StartAppend();
    // Drops a pending record and reads the record last read again.
    int CancelAppend();
    // Every field blank: spaces, numeric fields 0 in their width and decimals.
    void BlankRecord();
    void MarkDeleted() { Mark('*'); }
    void MarkRecalled() { Mark(' '); }
    int RereadCount() { return storage_->RereadCount(); }
    // Shared tables under automatic locking: the record as the file holds it
    // now takes the deletion flag and the fields stored since the read from
    // the buffer, and becomes the buffer.
    void MergeInto(const uint8_t* onFile);
    // Whether memo contents wait to be written, and the memo file's slot (-1).
    bool MemoChanged() const;
    int MemoSlot() const;
    int UpdateHeader(bool writeCount);
    // After WriteBack: what the storage holds back written to the file, and
    // the header when the table changed.
    int Commit();
    // The boundary positions the work-area layer sets: blank buffer, current
    // record 0 (beginning) or count + 1 (end).
    void SetBoundary(bool beginning, bool end);
    // The same at a record number of the caller's (0 for an empty table).
    void SetBoundary(bool beginning, bool end, uint32_t number);

    // The field of that name (upper case), or null.
    Descriptor* FindField(std::string_view name);
    // Decodes the field's bytes into its value (Logical, Date, Numeric);
    // a date holding anything but digits and spaces raises 74.
    void LoadField(Runtime& rt, Descriptor* field);
    // Converts and stores a value (raising 99 for a type the field does not
    // take, 74 for a text that is no date, 39 at a file boundary).
    void StoreField(Runtime& rt, Descriptor* field, const Value& v);
    // The memo editor's access to a memo field of the current record: 44
    // without an open memo file, the memo file's errors; the text stays
    // valid until the record is left. loaded: whether it was in memory.
    int MemoText(const Descriptor& field, const std::string*& text, bool& loaded);
    // Stores the editor's text (no terminating zero; empty makes an empty
    // memo), the field and the record changed.
    int StoreMemoText(Descriptor* field, std::string_view bytes);
    // Frees the field's contents when they are loaded and unchanged.
    void ReleaseMemo(const Descriptor& field);
    // The field as DISPLAY and LIST show it.
    std::string FieldText(const Runtime& rt, const Descriptor& field) const;
    // The field's bytes in the record buffer.
    uint8_t* FieldBytes(const Descriptor& field);

    Storage& File() { return *storage_; }
    const std::string& FileName() const { return name_; }
    std::vector<Descriptor>& Fields() { return fields_; }
    const std::vector<Descriptor>& Fields() const { return fields_; }
    // The header as last read or written (open tables only).
    const TableLayout& Layout() const { return storage_->Layout(); }
    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    // The buffer's bytes, for putting the record as read back in while the
    // old keys of its indexes are made.
    uint8_t* RecordBytes() { return buffer_.data(); }
    uint32_t RecordCount() const { return storage_ ? storage_->RecordCount() : 0; }
    uint32_t Current() const { return current_; }
    uint32_t LastRead() const { return lastRead_; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool Changed() const { return changed_; }
    bool AppendPending() const { return appendPending_; }
    bool HeaderDirty() const { return headerDirty_; }
    bool Deleted() const { return buffer_[0] == '*'; }
    int Area() const { return area_; }

  private:
    void Mark(char flag);
    int WriteChanged();
    int WriteMemos();
    int CommitAppend(bool headerNow, bool headerLater);
    size_t IndexOf(const Descriptor& field) const;
    void Touch(Descriptor* field);
    void ClearFieldChanges();
    // The memo cache's number of a memo or picture field.
    int MemoIndex(const Descriptor& field) const { return memoIndex_[IndexOf(field)]; }
    void DropMemos() {
        if (memoCache_) memoCache_->Discard();
    }

    std::unique_ptr<Storage> storage_;
    std::string name_;
    int area_;
    std::vector<Descriptor> fields_;
    std::vector<uint16_t> offsets_;  // of each field in the buffer
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> blank_;  // the blank record, made once
    uint32_t current_ = 0;
    uint32_t lastRead_ = 0;
    bool bof_ = true;
    bool eof_ = false;
    bool changed_ = false;
    bool appendPending_ = false;
    bool headerDirty_ = false;
    bool fieldsTouched_ = false;  // a field's status has kFieldChanged
    MemoFiles* memos_ = nullptr;
    int memo_ = -1;
    uint8_t memoState_ = 0;  // the memo bits of the buffer state
    std::vector<int> memoIndex_;
    std::unique_ptr<MemoCache> memoCache_;
};

}  // namespace vel::data
