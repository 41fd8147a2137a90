#include "data/text_statements.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/file_slots.h"
#include "data/scope.h"
#include "data/table.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/loader.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/collate.h"
#include "lang/date_text.h"
#include "platform/codepage.h"

namespace vel::data {
namespace {

inline constexpr int kAddingForm = 0x400;
inline constexpr int kErrNotAField = 64;
inline constexpr size_t kTemplateLineSize = 128;
inline constexpr size_t kMergeNameSize = 14;

// A file error of the statement, shown with the file's name, and raised.
[[noreturn]] void FileFailure(Runtime& rt, int e, const std::string& name) {
    ShowFileError(rt, e, name);
    RaiseError(rt, e);
}

void CheckRecord(Runtime& rt, int e, const Table& t) {
    if (e) FileFailure(rt, e, t.FileName());
}

// One text file of a statement in a slot, closed however the statement ends.
class TextFile {
  public:
    TextFile(Runtime& rt, FileSlots& slots, std::string name)
        : rt_(rt), slots_(slots), name_(std::move(name)), utf8_(rt.utf8TextFiles) {}
    ~TextFile() {
        if (slot_ >= 0) slots_.Close(slot_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens the file to read, or creates it (adding: opens it to write at its
    // end); false with the file layer's error when it cannot.
    bool OpenToRead() {
        slot_ = slots_.Open(name_, Access::Read);
        return slot_ >= 0 && Buffered(kReadBuffering);
    }
    bool Create(bool adding) {
        if (!adding) {
            slot_ = slots_.Create(name_, Access::Write);
            return slot_ >= 0 && Buffered(kWriteBuffering);
        }
        slot_ = slots_.Open(name_, Access::ReadWrite);
        if (slot_ < 0) return false;
        // A 0x1A at the end would hide the lines added behind it.
        int64_t end = slots_.Seek(slot_, 0, 2);
        uint8_t last = 0;
        if (end > 0 && slots_.ReadAt(slot_, end - 1, &last, 1) == 0 && last == 0x1A) --end;
        return end >= 0 && slots_.Seek(slot_, end, 0) == end && Buffered(kWriteBuffering);
    }
    int Error() const { return slots_.LastError(); }

    // Writes the line and CR LF; raises the file layer's error.
    void Write(std::string& line) {
        if (utf8_) line = TextToUtf8(line);
        line += "\r\n";
        if (slots_.Write(slot_, line.data(), line.size()) != int64_t(line.size()))
            FileFailure(rt_, slots_.LastError(), name_);
    }
    // The next line, without its end; false at the end of the text.
    bool Read(std::string& line, size_t maximum, bool expandTabs) {
        if (!slots_.ReadLine(slot_, line, maximum, expandTabs, utf8_)) return false;
        if (utf8_) {
            // A byte order mark at the start says UTF-8 and is no text.
            if (first_ && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
            line = TextFromUtf8(line);
        }
        first_ = false;
        return true;
    }
    // Closes the file, raising the error of the last bytes written.
    void Close() {
        int e = slots_.Close(std::exchange(slot_, -1));
        if (e) FileFailure(rt_, e, name_);
    }

  private:
    bool Buffered(uint16_t mode) {
        // Unbuffered the file still works, only slower.
        slots_.SetBuffering(slot_, mode);
        return true;
    }

    Runtime& rt_;
    FileSlots& slots_;
    std::string name_;
    int slot_ = -1;
    bool utf8_;
    bool first_ = true;
};

// --- Export -------------------------------------------------------------------------

bool Blank(std::string_view bytes) {
    return bytes.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view BytesOf(Table& t, const Descriptor& f) {
    return {reinterpret_cast<const char*>(t.FieldBytes(f)), f.length};
}

// A date field as the current SET DATE shows it, or its eight digits when
// that form is wider than `width`.
std::string DateText(const Runtime& rt, Table& t, const Descriptor& f, size_t width) {
    std::string text = t.FieldText(rt, f);
    if (text.size() > width) text = BytesOf(t, f);
    return text;
}

std::string_view TrimRight(std::string_view s) {
    size_t n = s.find_last_not_of(' ');
    return s.substr(0, n == std::string_view::npos ? 0 : n + 1);
}

std::string_view TrimLeft(std::string_view s) {
    size_t n = s.find_first_not_of(' ');
    return n == std::string_view::npos ? std::string_view{} : s.substr(n);
}

// A field of the SDF line: exactly its width.
void AddSdfField(const Runtime& rt, Table& t, const Descriptor& f, std::string& line) {
    std::string_view bytes = BytesOf(t, f);
    if (f.type == kCharacter || f.type == kNumeric) {
        line += bytes;
        return;
    }
    std::string text;
    if (f.type == kDate)
        text = Blank(bytes) ? std::string() : DateText(rt, t, f, f.length);
    else
        text = t.FieldText(rt, f);
    text.resize(f.length, ' ');
    line += text;
}

// A value of the DELIMITED line.
void AddDelimitedField(const Runtime& rt, Table& t, const Descriptor& f, char delimiter,
                       std::string& line) {
    std::string_view bytes = BytesOf(t, f);
    auto enclosed = [&](std::string_view text) {
        if (delimiter != ' ') line += delimiter;
        line += text;
        if (delimiter != ' ') line += delimiter;
    };
    switch (f.type) {
        case kCharacter: enclosed(TrimRight(bytes)); break;
        case kNumeric: line += TrimLeft(bytes); break;
        case kDate:
            enclosed(Blank(bytes) ? std::string() : std::string(TrimRight(t.FieldText(rt, f))));
            break;
        default: line += t.FieldText(rt, f); break;
    }
}

// The fields a line holds: the FIELDS list, or every field of the table;
// each with the table it belongs to (a list may name another area's).
struct LineField {
    const Descriptor* field;
    Table* table;
};

std::vector<LineField> LineFields(Runtime& rt, WorkArea& a) {
    std::vector<LineField> fields;
    for (const Descriptor* f : rt.reg.fieldList) {
        WorkArea* owner = AreasOf(rt).Find(f->area);
        if (!owner || f->area == kMemoryArea) RaiseError(rt, kErrNotAField);
        fields.push_back({f, owner->table.get()});
    }
    if (rt.reg.fieldList.empty())
        for (const Descriptor& f : a.table->Fields()) fields.push_back({&f, a.table.get()});
    return fields;
}

// COPY TO file [FIELDS list] [scope] SDF | DELIMITED [WITH c | BLANK]
// [adding]. Another type makes the file and writes no lines.
int CopyToText(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = areas.Open(rt, rt.reg.statementArea);
    areas.WriteBack(rt, a);
    const int type = rt.reg.mod2;
    const char delimiter = char(rt.reg.mod1 & 0xFF);
    const bool adding = (rt.reg.mod1 & kAddingForm) != 0;
    std::vector<LineField> fields = LineFields(rt, a);
    ScopeClauses clauses = ScopeOfStatement(rt);
    TextFile out(rt, areas.Slots(), TextFileName(rt.reg.fileName1));
    if (!out.Create(adding)) RaiseError(rt, kErrTextFile);
    if (type == kTypeSdf || type == kTypeDelimited) {
        FileOrderBuffering buffering(rt, a, clauses.kind == kScopeAll);
        KeepClauses aside(rt.reg);
        std::string line;
        ForEachInScope(rt, a, clauses, [&] {
            line.clear();
            for (size_t k = 0; k < fields.size(); ++k) {
                const LineField& f = fields[k];
                if (type == kTypeSdf) {
                    AddSdfField(rt, *f.table, *f.field, line);
                    continue;
                }
                if (k > 0) line += delimiter == ' ' ? ' ' : ',';
                AddDelimitedField(rt, *f.table, *f.field, delimiter, line);
            }
            out.Write(line);
        });
    }
    out.Close();
    return kContinue;
}

// --- Import -------------------------------------------------------------------------

// The values of a line, one per field at most, in field order.
void SplitSdf(std::string_view line, const std::vector<Descriptor>& fields,
              std::vector<std::string_view>& values) {
    size_t at = 0;
    for (const Descriptor& f : fields) {
        if (at >= line.size()) break;
        values.push_back(line.substr(at, f.length));
        at += f.length;
    }
}

void SplitDelimited(std::string_view line, char separator, size_t fields,
                    std::vector<std::string_view>& values) {
    size_t at = 0;
    while (at < line.size() && values.size() < fields) {
        char c = line[at];
        size_t end = at;
        if (c == '"' || c == '\'') {
            size_t close = line.find(c, at + 1);
            if (close == std::string_view::npos) close = line.size();
            values.push_back(line.substr(at + 1, close - at - 1));
            end = std::min(close + 1, line.size());
        } else {
            end = line.find(separator, at);
            if (end == std::string_view::npos) end = line.size();
            values.push_back(line.substr(at, end - at));
        }
        end = line.find(separator, end);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
}

// Drops the pending record of a line whose values could not all be stored.
class PendingRecord {
  public:
    explicit PendingRecord(Table& t) : table_(&t) {}
    ~PendingRecord() {
        if (table_ && table_->AppendPending()) table_->CancelAppend();
    }
    PendingRecord(const PendingRecord&) = delete;
    PendingRecord& operator=(const PendingRecord&) = delete;
    void Keep() { table_ = nullptr; }

  private:
    Table* table_;
};

// APPEND FROM file SDF | DELIMITED [WITH c | BLANK]: one record per line.
int AppendFromText(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = areas.Open(rt, rt.reg.statementArea);
    const int type = rt.reg.mod2;
    if (type != kTypeSdf && type != kTypeDelimited) RaiseError(rt, kErrTextType);
    const char delimiter = char(rt.reg.mod1 & 0xFF);
    const char separator = delimiter == '"' ? ',' : delimiter;
    areas.WriteBack(rt, a);
    TextFile in(rt, areas.Slots(), TextFileName(rt.reg.fileName1));
    if (!in.OpenToRead()) RaiseError(rt, kErrTextFile);
    Table& t = *a.table;
    std::vector<Descriptor>& fields = t.Fields();
    std::string line, text;
    std::vector<std::string_view> values;
    while (in.Read(line, kImportLineSize, true)) {
        areas.WriteBack(rt, a);
        CheckRecord(rt, t.StartAppend(), t);
        a.before.clear();
        if (line.size() < 2) continue;
        PendingRecord pending(t);
        values.clear();
        if (type == kTypeSdf)
            SplitSdf(line, fields, values);
        else
            SplitDelimited(line, separator, fields.size(), values);
        for (size_t k = 0; k < values.size(); ++k) {
            Descriptor& f = fields[k];
            if (values[k].empty() || f.type == kMemo || f.type == kPicture) continue;
            text.assign(values[k]);
            Value v{kCharacter, {}};
            v.text = text.c_str();
            t.StoreField(rt, &f, v);
        }
        pending.Keep();
    }
    areas.WriteBack(rt, a);
    CheckRecord(rt, t.UpdateHeader(true), t);
    return kContinue;
}

// --- MERGE --------------------------------------------------------------------------

bool EndsMergeName(char c) {
    return c == ' ' || c == ',' || c == '.' || c == ':' || c == ';';
}

// What "@name" stands for: the field of the area or the memory variable of
// that name; false for neither.
bool MergeValue(Runtime& rt, WorkArea& a, std::string_view name, std::string& out) {
    std::string upper(name);
    for (char& c : upper) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    if (Descriptor* f = a.table->FindField(upper)) {
        if (f->type == kMemo) {
            PushDescriptorValue(rt, f, nullptr);
            Value v = rt.stack.Pop();
            out = v.text ? v.text : "";
            return true;
        }
        // A blank date has no text to show.
        bool blankDate = f->type == kDate && Blank(BytesOf(*a.table, *f));
        out = blankDate ? std::string() : a.table->FieldText(rt, *f);
    } else if (Descriptor* d = FindByName(rt, upper)) {
        if (!(d->type == kCharacter || d->type == kNumeric || d->type == kInteger ||
              d->type == kLogical || d->type == kDate || d->type == kMemo))
            return false;
        PushDescriptorValue(rt, d, nullptr);
        out = PopAsText(rt);
    } else {
        return false;
    }
    out = std::string(TrimLeft(TrimRight(out)));
    return true;
}

// One template line with every "@name" replaced.
std::string MergeLine(Runtime& rt, WorkArea& a, std::string_view line) {
    std::string out, value;
    for (size_t i = 0; i < line.size();) {
        if (line[i] != '@') {
            out += line[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < line.size() && end - i - 1 < kMergeNameSize && !EndsMergeName(line[end]))
            ++end;
        std::string_view name = line.substr(i + 1, end - i - 1);
        if (!name.empty() && MergeValue(rt, a, name, value))
            out += value;
        else
            out += line.substr(i, end - i);
        i = end;
    }
    return out;
}

// MERGE template TO name-expression (the block) [scope]: one file per record.
int Merge(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = areas.Open(rt, rt.reg.statementArea);
    if (rt.reg.blockList.empty()) RaiseError(rt, 44);
    const uint16_t* nameBlock = rt.reg.blockList.front();
    const std::string templateName = rt.reg.fileName1;
    ScopeClauses clauses = ScopeOfStatement(rt);
    areas.WriteBack(rt, a);
    KeepClauses aside(rt.reg);
    OpenTable open(rt, a);
    std::string line;
    ForEachInScope(rt, a, clauses, [&] {
        TextFile source(rt, areas.Slots(), templateName);
        if (!source.OpenToRead()) FileFailure(rt, source.Error(), templateName);
        PushValue(rt, EvaluateBlock(rt, nameBlock, true));
        std::string name(TrimLeft(TrimRight(PopAsText(rt))));
        open.Check();
        TextFile out(rt, areas.Slots(), CompleteFileName(rt, name, ""));
        if (name.empty() || !out.Create(false)) RaiseError(rt, kErrTextFile);
        while (source.Read(line, kTemplateLineSize, false)) {
            std::string merged = MergeLine(rt, a, line);
            out.Write(merged);
        }
        out.Close();
    });
    return kContinue;
}

constexpr StatementRow kRows[] = {
    {124, CopyToText},
    {135, AppendFromText},
    {108, Merge},
};

}  // namespace

std::string TextFileName(std::string_view name) {
    std::string s(name);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t base = s.find_last_of("/\\:");
    base = base == std::string::npos ? 0 : base + 1;
    for (size_t i = base; i < s.size(); ++i)
        s[i] = char(UpperAnsi(static_cast<unsigned char>(s[i])));
    size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot >= base) {
        if (s.compare(dot, std::string::npos, ".DBF") != 0) return s;
        s.erase(dot);
    }
    return s + ".TXT";
}

std::string TextToUtf8(std::string_view bytes) {
    return platform::ToUtf8(bytes, platform::CodePage::Ansi1252, true);
}

std::string TextFromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        int n = byte < 0x80 ? 0 : platform::DecodeUtf8(utf8, i, c);
        if (n == 0) {
            out += char(byte);
            ++i;
            continue;
        }
        int ansi = platform::AnsiByte(c);
        out += ansi >= 0 ? char(ansi) : '?';
        i += size_t(n);
    }
    return out;
}

void RegisterTextStatements(StatementTable& table) {
    table.Register(kRows);
}

}  // namespace vel::data
