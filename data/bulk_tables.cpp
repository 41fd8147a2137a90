#include "data/bulk_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "data/dbf_file.h"
#include "data/memo_file.h"
#include "data/table.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "platform/fs.h"

namespace vel::data {

namespace {

bool IsMemoLetter(char letter) {
    return letter == 'M' || letter == 'P';
}

bool HasMemoFields(const std::vector<FieldLayout>& fields) {
    return std::any_of(fields.begin(), fields.end(),
                       [](const FieldLayout& f) { return IsMemoLetter(f.letter); });
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void SetName(FieldLayout& f, std::string_view name) {
    std::memset(f.name, 0, sizeof f.name);
    std::memcpy(f.name, name.data(), std::min(name.size(), size_t(kMaxNameLength)));
}

// 87 when the runtime holds the file open (as a table, its memo file or an
// index in any work area): creating it would empty it under its slot.
int CheckNotOpen(const FileSlots& slots, std::string_view name) {
    return slots.FindOpen(name) >= 0 ? kErrAlreadyOpen : 0;
}

}  // namespace

// --- New tables -------------------------------------------------------------

std::vector<FieldLayout> ExtendedFields() {
    struct {
        const char* name;
        char letter;
        uint8_t width;
    } const rows[kExtendedFieldCount] = {
        {"FIELD_NAME", 'C', kMaxNameLength},
        {"FIELD_TYPE", 'C', 1},
        {"FIELD_LEN", 'N', 3},
        {"FIELD_DEC", 'N', 3},
    };
    std::vector<FieldLayout> fields;
    for (const auto& row : rows) {
        FieldLayout f;
        SetName(f, row.name);
        f.letter = row.letter;
        f.width = row.width;
        fields.push_back(f);
    }
    return fields;
}

int WriteExtendedTemplate(FileSlots& slots, std::string_view path) {
    return CreateEmptyTable(slots, path, ExtendedFields());
}

int FieldsForCopy(const Table& table, const std::vector<Descriptor*>& list,
                  std::vector<FieldLayout>& fields) {
    const std::vector<Descriptor>& own = table.Fields();
    const std::vector<FieldLayout>& stored = table.Layout().fields;
    auto ofTable = [&](size_t i) {
        FieldLayout f = stored[i];
        SetName(f, own[i].Name());
        return f;
    };
    fields.clear();
    if (list.empty()) {
        for (size_t i = 0; i < own.size(); ++i) fields.push_back(ofTable(i));
        return 0;
    }
    for (const Descriptor* d : list) {
        auto it =
            std::find_if(own.begin(), own.end(), [&](const Descriptor& o) { return &o == d; });
        if (it != own.end()) {
            fields.push_back(ofTable(size_t(it - own.begin())));
            continue;
        }
        int letter = TypeLetter(d->type);
        if (letter < 0 || d->length > kMaxFieldWidth) return kErrNotATable;
        FieldLayout f;
        SetName(f, d->Name());
        f.letter = char(letter);
        f.width = uint8_t(d->length);
        f.decimals = d->decimals;
        fields.push_back(f);
    }
    return 0;
}

int CreateEmptyTable(FileSlots& slots, std::string_view name,
                     const std::vector<FieldLayout>& fields) {
    try {
        std::string tableName = WithExtension(name, ".DBF");
        if (int e = CheckNotOpen(slots, tableName)) return e;
        if (HasMemoFields(fields))
            if (int e = CheckNotOpen(slots, MemoFileName(tableName))) return e;
        int error = 0;
        std::unique_ptr<DbfFile> file = DbfFile::Create(slots, tableName, fields, error);
        if (!file) return error;
        FileRemover remover;
        remover.Add(file->FileName());
        if ((error = file->Close()) != 0) return error;
        if (HasMemoFields(fields)) {
            std::string memo = MemoFileName(file->FileName());
            remover.Add(memo);
            if ((error = MemoFiles(slots).Create(memo)) != 0) return error;
        }
        remover.Keep();
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int CopyStructure(FileSlots& slots, const Table& table, std::string_view target,
                  const std::vector<Descriptor*>& list) {
    try {
        std::vector<FieldLayout> fields;
        if (int e = FieldsForCopy(table, list, fields)) return e;
        return CreateEmptyTable(slots, target, fields);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

namespace {

// Text left-aligned, cut at the width and padded with spaces.
void PutText(uint8_t* out, int width, std::string_view text) {
    std::memset(out, ' ', size_t(width));
    std::memcpy(out, text.data(), std::min(text.size(), size_t(width)));
}

// A count right-aligned in the field's width (with its decimals, for a
// numeric column that has them); stars when the digits do not fit, since a
// cut width would describe another field.
void PutCount(uint8_t* out, const Descriptor& field, unsigned value) {
    std::string text = fmt::format("{:>{}.{}f}", double(value), field.length, field.decimals);
    if (text.size() > field.length) text.assign(field.length, '*');
    std::memcpy(out, text.data(), field.length);
}

}  // namespace

int CopyStructureExtended(FileSlots& slots, const Table& table, std::string_view target,
                          std::string_view templatePath) {
    try {
        std::vector<FieldLayout> fields;
        if (int e = FieldsForCopy(table, {}, fields)) return e;
        std::string name = WithExtension(target, ".DBF");
        if (int e = CheckNotOpen(slots, name)) return e;
        if (int e = CopyFile(slots, templatePath, name)) return e;
        FileRemover remover;
        remover.Add(name);
        int error = 0;
        std::unique_ptr<Table> out = Table::Open(slots, name, {}, 0, error);
        if (!out) return error;
        std::vector<Descriptor>& columns = out->Fields();
        if (columns.size() < size_t(kExtendedFieldCount)) return kErrNotATable;
        for (const FieldLayout& f : fields) {
            if (int e = out->StartAppend()) return e;
            PutText(out->FieldBytes(columns[0]), columns[0].length, f.name);
            PutText(out->FieldBytes(columns[1]), columns[1].length, std::string_view(&f.letter, 1));
            PutCount(out->FieldBytes(columns[2]), columns[2], f.width);
            PutCount(out->FieldBytes(columns[3]), columns[3], f.decimals);
        }
        if (int e = out->Close()) return e;
        remover.Keep();
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

namespace {

// A width or decimals of a structure row: blanks around digits, which may
// end in a decimal point and zeros (a numeric column with decimals); blank
// is 0. -1 for anything else.
int ParseCount(std::string_view text) {
    size_t first = text.find_first_not_of(" ");
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(" ") - first + 1);
    size_t point = text.find('.');
    if (point != std::string_view::npos) {
        if (text.find_first_not_of('0', point + 1) != std::string_view::npos) return -1;
        text = text.substr(0, point);
    }
    if (text.empty() || text.size() > 6) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The field one structure row describes; false for a bad row.
bool FieldOfRow(const std::string_view columns[kExtendedFieldCount], FieldLayout& f) {
    std::string_view name = columns[0].substr(0, kMaxNameLength);
    size_t end = name.find_last_not_of(std::string_view(" \0", 2));
    if (end == std::string_view::npos) return false;
    name = name.substr(0, end + 1);
    for (char c : name)
        if (uint8_t(c) < 0x21 || uint8_t(c) > 0x7F) return false;
    if (columns[1].empty()) return false;
    char letter = char(std::toupper(static_cast<unsigned char>(columns[1][0])));
    if (uint8_t(letter) < 0x21 || uint8_t(letter) > 0x7E) return false;
    SetName(f, Upper(name));
    f.letter = letter;
    f.decimals = 0;
    switch (letter) {
        case 'L': f.width = 1; return true;
        case 'D': f.width = 8; return true;
        case 'M':
        case 'P': f.width = kMemoFieldWidth; return true;
        default: break;
    }
    int width = ParseCount(columns[2]);
    if (width < 1 || width > kMaxFieldWidth) return false;
    f.width = uint8_t(width);
    if (letter == 'C') return true;
    int decimals = ParseCount(columns[3]);
    if (decimals < 0 || decimals > 255) return false;
    f.decimals = uint8_t(decimals);
    return true;
}

// The fields of a structure table's rows.
int ReadStructure(FileSlots& slots, std::string_view structure, bool skipDeleted,
                  std::vector<FieldLayout>& fields) {
    int error = 0;
    std::unique_ptr<DbfFile> file =
        DbfFile::Open(slots, structure, {.access = Access::Read}, error);
    if (!file) return error;
    if (file->RecordCount() == 0) return kErrEmptyStructure;
    const TableLayout& layout = file->Layout();
    if (layout.fields.size() < size_t(kExtendedFieldCount)) return kErrNotATable;
    std::vector<uint8_t> record(layout.recordLength);
    const char* bytes = reinterpret_cast<const char*>(record.data());
    for (uint32_t n = 1; n <= file->RecordCount(); ++n) {
        if (int e = file->ReadRecord(n, record.data())) return e;
        if (skipDeleted && record[0] == '*') continue;
        std::string_view columns[kExtendedFieldCount];
        size_t at = 1;
        for (int i = 0; i < kExtendedFieldCount; ++i) {
            columns[i] = std::string_view(bytes + at, layout.fields[size_t(i)].width);
            at += layout.fields[size_t(i)].width;
        }
        FieldLayout f;
        if (!FieldOfRow(columns, f) || fields.size() == size_t(kMaxFields)) return kErrNotATable;
        fields.push_back(f);
    }
    if (fields.empty()) return kErrEmptyStructure;
    return file->Close();
}

}  // namespace

int CreateFromStructure(FileSlots& slots, std::string_view target, std::string_view structure,
                        bool skipDeleted) {
    try {
        std::vector<FieldLayout> fields;
        // The structure table is closed before the new one is made: both may
        // be the same file.
        if (int e = ReadStructure(slots, WithExtension(structure, ".DBF"), skipDeleted, fields))
            return e;
        return CreateEmptyTable(slots, WithExtension(target, ".DBF"), fields);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// --- PACK and ZAP -----------------------------------------------------------

namespace {

std::string DirectoryOf(std::string_view name) {
    size_t sep = name.find_last_of("/\\:");
    return sep == std::string_view::npos ? std::string() : std::string(name.substr(0, sep + 1));
}

std::string ExtensionOf(std::string_view name) {
    size_t sep = name.find_last_of("/\\:");
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
    return std::string(name.substr(dot));
}

// A file beside the table: the stem with the station prefix, the table's
// extension; a "1" added when that is the table's own name.
std::string SideName(std::string_view tableName, int station, std::string_view stem) {
    std::string base = station >= 0 ? fmt::format("{:03}{}", station, stem) : std::string(stem);
    if (Upper(platform::BaseName(tableName)) == Upper(base)) base += '1';
    return DirectoryOf(tableName) + base + ExtensionOf(tableName);
}

bool Exists(std::string_view name) {
    std::error_code ec;
    return std::filesystem::exists(platform::HostPath(name), ec);
}

// The backup name of the old files: "t$old", or "t$old1" to "t$old9" when
// a file holds that name. Such a file may be the only copy of a table whose
// rewrite was interrupted between its moves, so it is never touched. Empty
// when all are taken.
std::string BackupName(std::string_view table, int station) {
    for (int n = 0; n < 10; ++n) {
        std::string name = SideName(table, station, n == 0 ? "t$old" : fmt::format("t$old{}", n));
        if (!Exists(name) && !Exists(MemoFileName(name))) return name;
    }
    return {};
}

// The files of one rewrite (or of a new table written under a free name).
struct RewriteFiles {
    RewriteFiles(std::string_view table, int station)
        : RewriteFiles(table, station, RewriteTempName(table, station)) {}
    RewriteFiles(std::string_view table, int station, std::string tempName)
        : name(table),
          memo(MemoFileName(table)),
          temp(std::move(tempName)),
          tempMemo(MemoFileName(temp)),
          backup(BackupName(table, station)),
          backupMemo(MemoFileName(backup)) {}
    std::string name, memo, temp, tempMemo, backup, backupMemo;
};

// A memo or picture field of the record, where its block number is.
struct MemoPlace {
    size_t offset;
    bool picture;
};

std::vector<MemoPlace> MemoPlaces(const TableLayout& layout) {
    std::vector<MemoPlace> places;
    size_t at = 1;
    for (const FieldLayout& f : layout.fields) {
        // Other widths hold no block number of a .DBT; their bytes are copied.
        if (IsMemoLetter(f.letter) && f.width == kMemoFieldWidth)
            places.push_back({at, f.letter == 'P'});
        at += f.width;
    }
    return places;
}

// Copies the contents a field names from one memo file to the other and
// makes the field name the new block; without an old memo file the field
// becomes blank.
int CopyMemo(MemoFiles& files, int from, int to, char* digits, bool picture) {
    uint32_t block = 0;
    if (int e = ParseMemoBlock(digits, block)) return e;
    if (block == 0 || from < 0) {
        std::memset(digits, ' ', kMemoFieldWidth);
        return 0;
    }
    std::string text;
    std::vector<uint8_t> record;
    int e = picture ? files.LoadPicture(from, digits, record) : files.LoadText(from, digits, text);
    if (e != 0) return e;
    const uint8_t* data = picture ? record.data() : reinterpret_cast<const uint8_t*>(text.data());
    size_t length = picture ? record.size() : text.size();
    // Blank first: the new file must append, not write at the old block.
    std::memset(digits, ' ', kMemoFieldWidth);
    return files.WriteContents(to, digits, data, length, !picture);
}

// Writes the temporary table (and memo file) of a rewrite: the records of
// the table that are not deleted, or none.
int WriteReplacement(FileSlots& slots, Storage& s, const RewriteFiles& files, bool keepRecords,
                     const std::function<void(uint32_t)>& progress, uint32_t& kept) {
    const TableLayout& layout = s.Layout();
    int error = 0;
    std::unique_ptr<DbfFile> out = DbfFile::Create(slots, files.temp, layout.fields, error);
    if (!out) return error;
    MemoFiles memos(slots);
    int oldMemo = -1, newMemo = -1;
    const bool memoFields = HasMemoFields(layout.fields);
    if (memoFields) {
        if ((error = memos.Create(files.tempMemo)) != 0) return error;
        if ((newMemo = memos.Open(files.tempMemo, false, error)) < 0) return error;
    }
    std::vector<MemoPlace> places = MemoPlaces(layout);
    if (keepRecords && s.HasMemo() && !places.empty() &&
        (oldMemo = memos.Open(files.memo, s.Shared(), error, Access::Read)) < 0)
        return error;
    slots.SetBuffering(out->Slot(), kWriteBuffering);
    SequentialScan scan(s);
    std::vector<uint8_t> record(layout.recordLength);
    for (uint32_t n = 1; keepRecords && n <= s.RecordCount(); ++n) {
        if (int e = s.ReadRecord(n, record.data())) return e;
        if (record[0] == '*') continue;
        record[0] = ' ';
        for (const MemoPlace& p : places)
            if (int e = CopyMemo(memos, oldMemo, newMemo,
                                 reinterpret_cast<char*>(record.data() + p.offset), p.picture))
                return e;
        if (int e = out->AppendRecord(record.data())) return e;
        ++kept;
        if (progress && kept % 10 == 0) progress(kept);
    }
    if (int e = out->UpdateHeader(true)) return e;
    if (int e = out->Close()) return e;
    if (newMemo >= 0) return memos.Close(newMemo);
    return 0;
}

// Moves each old file to its backup name (free) and the new one into its
// place; the moves done are undone when one fails, and the backups are
// deleted when all succeed. An old file that does not exist (a missing memo file)
// has nothing to move aside.
struct Replacement {
    std::string file, with, backup;
};

int ExchangeFiles(const std::vector<Replacement>& replacements) {
    // The moves done, as the host paths they used: undoing one must not
    // depend on the name lookup, which another file of the same name in
    // other letter case could divert.
    std::vector<std::pair<std::string, std::string>> done;
    auto move = [&](const std::string& from, const std::string& to) {
        std::string hostFrom = platform::HostPath(from), hostTo = platform::HostPath(to);
        int e = RenameFile(from, to);
        if (e == 0) done.emplace_back(hostFrom, hostTo);
        return e;
    };
    int error = 0;
    for (const Replacement& r : replacements) {
        error = move(r.file, r.backup);
        if (error == kErrFileNotFound && !Exists(r.file)) error = 0;
        if (error == 0) error = move(r.with, r.file);
        if (error != 0) break;
    }
    if (error != 0) {
        std::error_code ec;
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            std::filesystem::rename(it->second, it->first, ec);
        return error;
    }
    for (const Replacement& r : replacements) DeleteFile(r.backup);
    return 0;
}

int RewriteTable(FileSlots& slots, MemoFiles* memos, std::unique_ptr<Table>& table,
                 const RewriteOptions& options, bool keepRecords, RewriteResult& result) {
    if (!table || !table->IsOpen()) return kErrNoTableInArea;
    if (options.access == Access::Read) return kErrAccessDenied;
    if (int e = table->WriteBack(true)) return e;
    Storage& s = table->File();
    if (s.Shared())
        if (int e = s.RereadCount()) return e;
    if (s.RecordCount() == 0) return 0;

    const RewriteFiles files(table->FileName(), options.station);
    if (files.backup.empty() || files.temp.empty()) return kErrAccessDenied;
    const bool memoFields = HasMemoFields(s.Layout().fields);
    FileRemover remover;
    remover.Add(files.temp);
    if (memoFields) remover.Add(files.tempMemo);
    uint32_t kept = 0;
    // A shared table's caller holds its file lock.
    if (int e = WriteReplacement(slots, s, files, keepRecords, options.progress, kept)) return e;

    const int area = table->Area();
    const OpenOptions reopen{
        .access = options.access, .shared = s.Shared(), .network = options.network};
    std::vector<Replacement> replacements{{files.name, files.temp, files.backup}};
    if (memoFields) replacements.push_back({files.memo, files.tempMemo, files.backupMemo});
    // Errors of closing concern files that are replaced now.
    table->Close();
    table.reset();
    int exchanged = ExchangeFiles(replacements);
    if (exchanged == 0) {
        // The temporary names are gone; nothing may be deleted by them now.
        remover.Keep();
        result = {kept, true};
    }
    int error = 0;
    table = Table::Open(slots, files.name, reopen, area, error, memos);
    if (exchanged != 0) return exchanged;
    return table ? 0 : error;
}

int Rewrite(FileSlots& slots, MemoFiles* memos, std::unique_ptr<Table>& table,
            const RewriteOptions& options, bool keepRecords, RewriteResult& result) {
    result = {};
    try {
        return RewriteTable(slots, memos, table, options, keepRecords, result);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace

// --- SORT's target ------------------------------------------------------------

struct OrderedCopy::State {
    State(FileSlots& slots, Storage& source, std::string_view target, int station)
        : slots(slots),
          source(source),
          files(WithExtension(target, ".DBF"), station,
                FreeTempName(WithExtension(target, ".DBF"), station)),
          memos(slots),
          places(MemoPlaces(source.Layout())),
          record(source.Layout().recordLength) {}
    ~State() {
        out.reset();
        if (newMemo >= 0) memos.Close(newMemo);
        if (oldMemo >= 0) memos.Close(oldMemo);
    }

    FileRemover remover;  // goes last, after the files are closed
    FileSlots& slots;
    Storage& source;
    const RewriteFiles files;
    MemoFiles memos;
    std::unique_ptr<DbfFile> out;
    int oldMemo = -1, newMemo = -1;
    std::vector<MemoPlace> places;
    std::vector<uint8_t> record;
};

OrderedCopy::OrderedCopy(FileSlots& slots, Storage& source, std::string_view target, int station)
    : state_(std::make_unique<State>(slots, source, target, station)) {}

OrderedCopy::~OrderedCopy() = default;

int OrderedCopy::Begin() {
    try {
        State& st = *state_;
        const TableLayout& layout = st.source.Layout();
        const bool memoFields = HasMemoFields(layout.fields);
        if (int e = CheckNotOpen(st.slots, st.files.name)) return e;
        if (memoFields)
            if (int e = CheckNotOpen(st.slots, st.files.memo)) return e;
        if (st.files.backup.empty() || st.files.temp.empty()) return kErrAccessDenied;
        if (int e = CheckNotOpen(st.slots, st.files.temp)) return e;
        if (int e = CheckNotOpen(st.slots, st.files.tempMemo)) return e;
        int error = 0;
        st.remover.Add(st.files.temp);
        st.out = DbfFile::Create(st.slots, st.files.temp, layout.fields, error);
        if (!st.out) return error;
        if (memoFields) {
            st.remover.Add(st.files.tempMemo);
            if ((error = st.memos.Create(st.files.tempMemo)) != 0) return error;
            if ((st.newMemo = st.memos.Open(st.files.tempMemo, false, error)) < 0) return error;
        }
        if (st.source.HasMemo() && !st.places.empty() &&
            (st.oldMemo = st.memos.Open(MemoFileName(st.source.FileName()), st.source.Shared(),
                                        error, Access::Read)) < 0)
            return error;
        st.slots.SetBuffering(st.out->Slot(), kWriteBuffering);
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int OrderedCopy::Add(uint32_t n) {
    State& st = *state_;
    if (int e = st.source.ReadRecord(n, st.record.data())) return e;
    for (const MemoPlace& p : st.places)
        if (int e = CopyMemo(st.memos, st.oldMemo, st.newMemo,
                             reinterpret_cast<char*>(st.record.data() + p.offset), p.picture))
            return e;
    return st.out->AppendRecord(st.record.data());
}

int OrderedCopy::Finish() {
    try {
        State& st = *state_;
        if (int e = st.out->UpdateHeader(true)) return e;
        int e = st.out->Close();
        st.out.reset();
        if (e) return e;
        if (st.newMemo >= 0) {
            e = st.memos.Close(std::exchange(st.newMemo, -1));
            if (e) return e;
        }
        std::vector<Replacement> replacements{{st.files.name, st.files.temp, st.files.backup}};
        if (HasMemoFields(st.source.Layout().fields))
            replacements.push_back({st.files.memo, st.files.tempMemo, st.files.backupMemo});
        if ((e = ExchangeFiles(replacements)) != 0) return e;
        st.remover.Keep();
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// A program's own file of the temporary name is never emptied: the first
// free one of t$, t$1 ... is taken.
std::string RewriteTempName(std::string_view tableName, int station) {
    return FreeTempName(tableName, station);
}

std::string FreeTempName(std::string_view file, int station) {
    for (int n = 0; n < 100; ++n) {
        std::string name = SideName(file, station, n == 0 ? "t$" : fmt::format("t${}", n));
        if (!Exists(name) && !Exists(MemoFileName(name))) return name;
    }
    return {};
}

int Pack(FileSlots& slots, MemoFiles* memos, std::unique_ptr<Table>& table,
         const RewriteOptions& options, RewriteResult& result) {
    return Rewrite(slots, memos, table, options, true, result);
}

int Zap(FileSlots& slots, MemoFiles* memos, std::unique_ptr<Table>& table,
        const RewriteOptions& options, RewriteResult& result) {
    return Rewrite(slots, memos, table, options, false, result);
}

}  // namespace vel::data
