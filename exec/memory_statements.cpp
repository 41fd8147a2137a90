#include "exec/memory_statements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/print_echo.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/variables.h"
#include "lang/daynum.h"
#include "lang/opcodes.h"
#include "platform/fs.h"

namespace vel {
namespace {

using Filter = VariableArea::Filter;

// The statement's references, deepest (first in the source) first.
std::vector<Value> PopReferences(Runtime& rt, int n) {
    if (n < 0 || n > rt.stack.Depth()) RaiseError(rt, 44);
    std::vector<Value> refs(static_cast<size_t>(n));
    for (int k = n - 1; k >= 0; --k) refs[size_t(k)] = rt.stack.Pop();
    return refs;
}

// A skeleton operand, kept out of the text ring while variables are released.
std::string PopSkeleton(Runtime& rt, Filter filter) {
    return filter == Filter::All ? std::string() : std::string(PopCharacter(rt));
}

// --- PUBLIC and PRIVATE ---------------------------------------------------------

void Declare(Runtime& rt, bool isPublic) {
    int n = PopInteger(rt);
    for (const Value& ref : PopReferences(rt, n)) {
        if (ref.type != kVarIndexRef) RaiseError(rt, 139);
        SymbolEntry& sym = ReferencedSymbol(rt, ref);
        int index = uint16_t(ref.i);
        Descriptor* d = isPublic ? MemoryReference(rt, ref, false) : nullptr;
        if (!d) d = CreateVariable(rt, &sym, index, sym.name);
        SetOwner(rt, d, int16_t(index));
        // The binding moved: other symbols of the name may now miss it, and a
        // field of the name still comes first for this one.
        rt.scope.Changed();
        rt.vars.Retype(rt, d, kLogical, 1, 0);
        d->value.i = d->Name() == "VELMAR";
        d->storage = uint8_t(isPublic ? d->storage | kFlagPublic : d->storage & ~kFlagPublic);
    }
}

int Public(Runtime& rt) {
    Declare(rt, true);
    return kContinue;
}

int Private(Runtime& rt) {
    Declare(rt, false);
    return kContinue;
}

// --- RELEASE --------------------------------------------------------------------

Filter FilterOf(int mode) {
    return mode == 2 ? Filter::Like : mode == 3 ? Filter::Except : Filter::All;
}

// RELEASE ALL [LIKE | EXCEPT skeleton]: at a file's top level the variables
// the file made, public ones included; inside a procedure or function only
// the private ones it made itself. Starting at the program's mark there
// would release the callers' variables as well, which they still use.
int ReleaseAll(Runtime& rt) {
    Filter filter = FilterOf(rt.reg.mod1);
    std::string skeleton = PopSkeleton(rt, filter);
    int mark = rt.program ? rt.program->variableMark : 0;
    bool inProcedure = rt.callDepth > 0;
    if (inProcedure) mark = std::max(mark, rt.calls[rt.callDepth - 1].variableMark);
    rt.vars.ReleaseFrom(rt, mark, !inProcedure, filter, skeleton.c_str());
    return kContinue;
}

int ReleaseNamed(Runtime& rt) {
    int n = PopInteger(rt);
    bool any = false;
    for (const Value& ref : PopReferences(rt, n)) {
        Descriptor* d = MemoryReference(rt, ref, false);
        if (!d) continue;
        for (int hops = 0; d->type == kPointer && d->data; ++hops) {
            if (hops > rt.vars.Capacity()) RaiseError(rt, 44);
            d = static_cast<Descriptor*>(d->data);
        }
        if (d->status & kStatusElement) RaiseError(rt, 99);
        if (!d->name[0] || d->area != kMemVarArea) continue;  // a parameter bound to a field
        rt.vars.Release(rt, d);
        any = true;
    }
    if (any) rt.vars.Settle(rt);
    return kContinue;
}

// --- DECLARE --------------------------------------------------------------------

int DeclareArray(Runtime& rt) {
    Registers& r = rt.reg;
    bool twoDimensions = r.mod1 == 2;
    int columns = twoDimensions ? PopInteger(rt) : 0;
    int rows = PopInteger(rt);
    if (rt.stack.Empty()) RaiseError(rt, 44);
    Value ref = rt.stack.Pop();
    Descriptor* d = MemoryReference(rt, ref, false);
    if (r.mod2 && d && d->type == kArray) return kContinue;
    if (!d) d = MemoryReference(rt, ref, true);
    if (!d) RaiseError(rt, 101);
    if (d->type > kNumeric && d->type != kNotInit) RaiseError(rt, 144);
    if (twoDimensions && columns < 1) RaiseError(rt, 130);
    rt.vars.MakeArray(rt, d, rows, columns);
    return kContinue;
}

// --- INC and DEC ----------------------------------------------------------------

void Step(Runtime& rt, int delta) {
    Registers& r = rt.reg;
    int n = r.mod1 > 0 ? r.mod1 : 1;
    for (int k = 0; k < n; ++k) {
        if (rt.stack.Empty()) RaiseError(rt, 72);
        Value ref = rt.stack.Pop();
        Descriptor* d = ReferenceTarget(rt, ref, false);
        if (!d) {
            const SymbolEntry* sym =
                ref.type == kVarIndexRef ? &ReferencedSymbol(rt, ref) : nullptr;
            RaiseVariableError(rt, sym, nullptr, 15, 2);
        }
        LoadIfField(rt, d);
        Value v{};
        switch (d->type) {
            case kInteger: {
                int x = d->value.i + delta;
                if (x >= -32768 && x <= 32767) {
                    v.type = kInteger;
                    v.i = int16_t(x);
                } else {
                    v.type = kNumeric;  // as integer arithmetic does, no wrap-around
                    v.num = x;
                }
                break;
            }
            case kNumeric:
                v.type = kNumeric;
                v.num = d->value.num + delta;
                break;
            case kDate:
                v.type = kDate;
                v.date = AddDays(rt, d->value.date, delta);
                break;
            default: RaiseError(rt, 3);
        }
        StoreIntoDescriptor(rt, d, v);
    }
}

int Inc(Runtime& rt) {
    Step(rt, 1);
    return kContinue;
}

int Dec(Runtime& rt) {
    Step(rt, -1);
    return kContinue;
}

// --- SAVE TO and RESTORE FROM -----------------------------------------------------

constexpr uint8_t kMemHeader[4] = {0x0F, 0xFF, 0xFF, 0xFF};  // 0xFF0F, 0xFFFF

bool Saved(const Descriptor& d) {
    return d.name[0] && (d.type < kExpression || d.type == kPicture);
}

int Save(Runtime& rt) {
    Filter filter = FilterOf(rt.reg.mod1);
    std::string skeleton = PopSkeleton(rt, filter);
    // The whole image first: nothing is written when a value cannot be.
    std::vector<uint8_t> image(kMemHeader, kMemHeader + 4);
    VariableArea& vars = rt.vars;
    for (int i = 0; i < vars.Count(); ++i) {
        const Descriptor& d = vars.Slot(i);
        if (!Saved(d)) continue;
        if (filter != Filter::All &&
            MatchesSkeleton(skeleton.c_str(), d.Name()) != (filter == Filter::Like))
            continue;
        if (d.type == kPicture) RaiseNotAvailable(rt, "Bild in SAVE");
        uint8_t record[kRecordSize];
        WriteRecord(d, record);
        image.insert(image.end(), record, record + kRecordSize);
        std::string text = ValueText(rt, d);
        text.resize(d.length, d.type == kCharacter ? '\0' : ' ');
        image.insert(image.end(), text.begin(), text.end());
    }
    image.insert(image.end(), {0, 0});
    std::FILE* f = std::fopen(platform::HostPath(rt.reg.fileName1).c_str(), "wb");
    if (!f) RaiseError(rt, 86);
    bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (std::fclose(f) != 0) written = false;
    if (!written) RaiseError(rt, 86);
    return kContinue;
}

struct SavedVariable {
    Descriptor record;
    std::string text;
};

// Reads and checks the whole file; error 70 for a foreign or damaged one.
std::vector<SavedVariable> ReadMemoryFile(Runtime& rt, const std::string& name) {
    std::FILE* f = std::fopen(platform::HostPath(name).c_str(), "rb");
    if (!f) RaiseError(rt, 79);
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMemHeader, 4) != 0) RaiseError(rt, 70);
    std::vector<SavedVariable> out;
    size_t at = 4;
    for (;;) {
        if (at >= bytes.size()) RaiseError(rt, 70);  // no end marker
        if (bytes[at] == 0) return out;
        if (bytes.size() - at < size_t(kRecordSize)) RaiseError(rt, 70);
        SavedVariable v;
        ReadRecord(bytes.data() + at, v.record);
        at += kRecordSize;
        uint8_t type = v.record.type;
        if (type == kPicture) RaiseNotAvailable(rt, "Bild in RESTORE");
        if (type < kInteger || type > kCharacter || v.record.length > kMaxText - 1)
            RaiseError(rt, 70);
        if (bytes.size() - at < v.record.length) RaiseError(rt, 70);
        v.text.assign(reinterpret_cast<const char*>(bytes.data() + at), v.record.length);
        at += v.record.length;
        out.push_back(std::move(v));
    }
}

// YYYYMMDD; blanks (or anything that is no date) give the blank date.
int32_t DateOfText(const std::string& text) {
    int y, m, d;
    if (text.size() < 8 || std::sscanf(text.substr(0, 8).c_str(), "%4d%2d%2d", &y, &m, &d) != 3)
        return 0;
    return IsValidDate(y, m, d) ? DayNumber(y, m, d) : 0;
}

// The text holds a number only to its decimals (or stars when it did not fit);
// the record's value field keeps the whole double. That is taken when it
// gives the same text, so a file from elsewhere still counts by its text.
double NumberOf(Runtime& rt, const SavedVariable& v) {
    double whole = v.record.value.num;
    if (std::isfinite(whole)) {
        std::string text = ValueText(rt, v.record);
        text.resize(v.record.length, ' ');
        if (text == v.text) return whole;
    }
    return std::strtod(v.text.c_str(), nullptr);
}

void Restore(Runtime& rt, const SavedVariable& v) {
    const Descriptor& rec = v.record;
    Descriptor* d = LookUpName(rt, kMemVarArea, rec.Name(), -1, nullptr);
    if (!d) d = CreateVariable(rt, nullptr, -1, rec.Name());
    VariableArea& vars = rt.vars;
    if (rec.type != kCharacter || d->type != kCharacter || d->length != rec.length)
        vars.Retype(rt, d, rec.type, rec.length, rec.decimals);
    d->decimals = rec.decimals;
    d->storage = rec.storage;
    SetOwner(rt, d, -1);
    rt.scope.Changed();  // unbound: every symbol of the name may find it now
    d->area = kMemVarArea;
    switch (rec.type) {
        case kInteger: d->value.i = int16_t(std::strtol(v.text.c_str(), nullptr, 10)); break;
        case kLogical:
            d->value.i = std::strchr("TtYy", v.text.empty() ? 'F' : v.text[0]) != nullptr;
            break;
        case kDate: d->value.date = DateOfText(v.text); break;
        case kNumeric: d->value.num = NumberOf(rt, v); break;
        default:
            std::memcpy(d->data, v.text.data(), v.text.size());
            d->Text()[v.text.size()] = 0;
            break;
    }
}

int RestoreFrom(Runtime& rt) {
    std::vector<SavedVariable> saved = ReadMemoryFile(rt, rt.reg.fileName1);
    if (!rt.reg.mod1) rt.vars.ReleaseFrom(rt, 0, true);
    for (const SavedVariable& v : saved) Restore(rt, v);
    return kContinue;
}

// --- CLEAR MEMORY -------------------------------------------------------------

// Every memory variable goes, public ones included.
int Clear(Runtime& rt) {
    // CLEAR GETS belongs to the screens, which register op 138 for it.
    if (rt.reg.mod1 == 1) return rt.statements.Get(op::ClearGets)(rt);
    if (rt.reg.mod1 != 2) RaiseNotAvailable(rt, "CLEAR");
    rt.vars.ReleaseFrom(rt, 0, true);
    return kContinue;
}

// --- DISPLAY MEMORY -------------------------------------------------------------

bool HasTextForm(uint8_t type) {
    return (type >= kInteger && type <= kMemo) || type == kPicture;
}

int DisplayMemory(Runtime& rt) {
    PrintEchoForStatement echo(rt, rt.reg.mod1 & 16);
    Host& host = *rt.host;
    host.OutputText("\r\nVar     Feldname  Typ            Breite   Dez   Inhalt");
    VariableArea& vars = rt.vars;
    long strings = 0;
    for (int i = 0; i < vars.Count(); ++i) {
        const Descriptor& d = vars.Slot(i);
        if (!d.name[0]) continue;
        if (d.type == kCharacter) strings += d.length;
        std::string value;
        if (HasTextForm(d.type)) value = d.length >= 200 ? "Zu gro\xDF" : ValueText(rt, d);
        if (value.size() > 25) value.resize(25);
        std::string type(TypeName(d.type == kInteger ? int(kNumeric) : int(d.type)));
        char line[160];
        std::snprintf(line, sizeof line, "\r\n%-6d  %-11s %-10s   %8d  %4d  %-25s", i + 1,
                      std::string(d.Name()).c_str(), type.c_str(), d.length, d.decimals,
                      value.c_str());
        host.OutputText(line);
    }
    char total[64];
    std::snprintf(total, sizeof total, "\nTotal of strings ......   -%ld-.\n", strings);
    host.OutputText(total);
    host.OutputText("\n\n");
    return kContinue;
}

}  // namespace

void RegisterMemoryStatements(StatementTable& table) {
    table.Register(op::ReleaseAll, ReleaseAll);
    table.Register(op::Dec, Dec);
    table.Register(op::Inc, Inc);
    table.Register(op::RestoreFrom, RestoreFrom);
    table.Register(op::SaveTo, Save);
    table.Register(op::ReleaseList, ReleaseNamed);
    table.Register(op::Public, Public);
    table.Register(op::Private, Private);
    table.Register(op::Declare, DeclareArray);
    table.Register(op::DisplayMemory, DisplayMemory);
    table.Register(op::Clear, Clear);
}

}  // namespace vel
