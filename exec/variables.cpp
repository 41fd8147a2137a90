#include "exec/variables.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "exec/errors.h"
#include "exec/runtime.h"

namespace vel {

std::string_view Descriptor::Name() const {
    return {name, strnlen(name, sizeof name)};
}

namespace {

// Offsets of the packed record.
constexpr int kOffName = 0, kOffType = 11, kOffLength = 12, kOffDecimals = 14, kOffStorage = 15,
              kOffStatus = 16, kOffArea = 17, kOffOwner = 34, kOffValue = 36;
static_assert(kOffValue + 8 == kRecordSize);

}  // namespace

void WriteRecord(const Descriptor& d, uint8_t* out) {
    std::memset(out, 0, kRecordSize);
    std::memcpy(out + kOffName, d.name, sizeof d.name);
    out[kOffType] = d.type;
    out[kOffLength] = uint8_t(d.length);
    out[kOffLength + 1] = uint8_t(d.length >> 8);
    out[kOffDecimals] = d.decimals;
    out[kOffStorage] = d.storage;
    out[kOffStatus] = d.status;
    out[kOffArea] = d.area;
    out[kOffOwner] = uint8_t(d.owner);
    out[kOffOwner + 1] = uint8_t(uint16_t(d.owner) >> 8);
    std::memcpy(out + kOffValue, &d.value, 8);  // little-endian like the file
}

void ReadRecord(const uint8_t* in, Descriptor& d) {
    d = Descriptor{};
    std::memcpy(d.name, in + kOffName, sizeof d.name);
    d.name[sizeof d.name - 1] = 0;
    d.type = in[kOffType];
    d.length = uint16_t(in[kOffLength] | (in[kOffLength + 1] << 8));
    d.decimals = in[kOffDecimals];
    d.storage = in[kOffStorage];
    d.status = in[kOffStatus];
    d.area = in[kOffArea];
    d.owner = int16_t(in[kOffOwner] | (in[kOffOwner + 1] << 8));
    std::memcpy(&d.value, in + kOffValue, 8);
}

namespace {

// Display width of a number stored into a memory variable: the width numbers
// have when no variable is involved, so both show alike.
constexpr uint16_t kNumberWidth = 17;

// Names compare byte-wise over the 11-byte NUL-padded field.
int CompareName(const char* a, const char* b) {
    return std::strncmp(a, b, 11);
}

void SetName(Descriptor* d, std::string_view name) {
    std::memset(d->name, 0, sizeof d->name);
    size_t n = std::min<size_t>(name.size(), kNameLength);
    for (size_t i = 0; i < n; ++i)
        d->name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
}

}  // namespace

void VariableArea::Allocate(int capacity, int textSize) {
    slots_.assign(size_t(capacity), Descriptor{});
    text_.assign(size_t(textSize), 0);
    count_ = 0;
    root_ = nullptr;
    textUsed_ = 0;
}

Descriptor* VariableArea::Find(std::string_view name, int owner) const {
    char key[11] = {};
    for (size_t i = 0; i < name.size() && i < kNameLength; ++i)
        key[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    // Duplicates (PRIVATE shadows) are inserted to the right: the last match is the newest.
    Descriptor* found = nullptr;
    for (Descriptor* n = root_; n;) {
        int c = CompareName(key, n->name);
        if (c < 0) {
            n = n->left;
        } else {
            if (c == 0 && (owner < 0 || n->owner == -1 || n->owner == owner)) found = n;
            n = n->right;
        }
    }
    return found;
}

void VariableArea::Insert(Descriptor* d) {
    d->left = d->right = nullptr;
    Descriptor** link = &root_;
    while (*link) link = CompareName(d->name, (*link)->name) < 0 ? &(*link)->left : &(*link)->right;
    *link = d;
}

void VariableArea::RebuildTree() {
    root_ = nullptr;
    for (int i = 0; i < count_; ++i)
        if (slots_[i].name[0]) Insert(&slots_[i]);
}

void VariableArea::ForgetCached(Runtime& rt, Descriptor* d) {
    if (rt.program)
        for (SymbolEntry& s : rt.program->symbols)
            if (s.desc == d) s.desc = nullptr;
    if (rt.reg.target == d) rt.reg.target = nullptr;
}

// Squeezes released slots out; every cached pointer into the block moves along.
void VariableArea::Compact(Runtime& rt) {
    std::vector<Descriptor*> moved(size_t(count_), nullptr);
    int to = 0;
    for (int from = 0; from < count_; ++from) {
        if (!slots_[from].name[0]) continue;
        moved[size_t(from)] = &slots_[size_t(to)];
        if (to != from) slots_[size_t(to)] = slots_[size_t(from)];
        ++to;
    }
    auto remap = [&](Descriptor* p) -> Descriptor* {
        if (p < slots_.data() || p >= slots_.data() + count_) return p;
        return moved[size_t(p - slots_.data())];
    };
    if (rt.program)
        for (SymbolEntry& s : rt.program->symbols) s.desc = remap(s.desc);
    rt.reg.target = remap(rt.reg.target);
    for (int i = 0; i < to; ++i)
        if (slots_[i].type == kPointer)
            slots_[i].data = remap(static_cast<Descriptor*>(slots_[i].data));
    for (int i = to; i < count_; ++i) slots_[i] = Descriptor{};
    count_ = to;
    RebuildTree();
}

Descriptor* VariableArea::Create(Runtime& rt, std::string_view name, int16_t owner) {
    if (count_ == Capacity()) Compact(rt);
    if (count_ == Capacity()) RaiseError(rt, 114);
    Descriptor* d = &slots_[size_t(count_++)];
    *d = Descriptor{};
    SetName(d, name);
    d->type = kNotInit;
    d->storage = 3;
    d->area = kMemVarArea;
    d->owner = owner;
    Insert(d);
    return d;
}

// Moves the live texts down to the start of the store.
void VariableArea::CompactText(Runtime&) {
    std::vector<Descriptor*> texts;
    for (int i = 0; i < count_; ++i)
        if (slots_[i].name[0] && slots_[i].type == kCharacter && slots_[i].data)
            texts.push_back(&slots_[i]);
    std::sort(texts.begin(), texts.end(),
              [](Descriptor* a, Descriptor* b) { return a->data < b->data; });
    int used = 0;
    for (Descriptor* d : texts) {
        int size = d->length + 1;
        std::memmove(text_.data() + used, d->data, size_t(size));
        d->data = text_.data() + used;
        used += size;
    }
    textUsed_ = used;
}

char* VariableArea::AllocText(Runtime& rt, int bytes) {
    if (textUsed_ + bytes > int(text_.size())) CompactText(rt);
    if (textUsed_ + bytes > int(text_.size())) RaiseError(rt, 9);
    char* p = text_.data() + textUsed_;
    textUsed_ += bytes;
    return p;
}

void VariableArea::Retype(Runtime& rt, Descriptor* d, uint8_t type, uint16_t length,
                          uint8_t decimals) {
    if (type == kCharacter && (d->type != kCharacter || length > d->length || !d->data)) {
        d->data = nullptr;  // the old room is garbage until the next compaction
        d->type = kCharacter;
        d->length = 0;
        char* room = AllocText(rt, length + 1);
        d->data = room;
    }
    d->type = type;
    d->length = length;
    d->decimals = decimals;
}

void VariableArea::Store(Runtime& rt, Descriptor* d, const Value& v) {
    switch (v.type) {
        case kInteger:
        case kLogical:
            if (d->type != v.type)
                Retype(rt, d, uint8_t(v.type), v.type == kLogical ? 1 : kNumberWidth, 0);
            d->value.i = v.i;
            break;
        case kDate:
            if (d->type != kDate) Retype(rt, d, kDate, 8, 0);
            d->value.date = v.date;
            break;
        case kNumeric:
            if (d->type != kNumeric) Retype(rt, d, kNumeric, kNumberWidth, uint8_t(rt.decimals));
            d->value.num = v.num;
            break;
        case kCharacter:
        case kMemo: {
            size_t n = strnlen(v.text, kMaxText - 1);
            // The source may be this variable's own text or lie in the store.
            char copy[kMaxText];
            std::memcpy(copy, v.text, n);
            Retype(rt, d, kCharacter, uint16_t(n), 0);
            std::memcpy(d->data, copy, n);
            d->Text()[n] = 0;
            break;
        }
        case kExpression:
            if (d->type != kExpression) Retype(rt, d, kExpression, 0, 0);
            d->value.block = v.block;
            break;
        default: RaiseVariableError(rt, nullptr, d, 15, 76);
    }
}

void VariableArea::Release(Runtime& rt, Descriptor* d) {
    ForgetCached(rt, d);
    d->name[0] = 0;
    d->type = kNotInit;
    d->data = nullptr;
}

void VariableArea::ReleaseFrom(Runtime& rt, int mark, bool releasePublic) {
    bool any = false;
    for (int i = count_ - 1; i >= mark && i >= 0; --i) {
        Descriptor& d = slots_[size_t(i)];
        if (!d.name[0]) continue;
        if ((d.storage & kFlagPublic) && !releasePublic) continue;
        Release(rt, &d);
        any = true;
    }
    if (!any) return;
    while (count_ > 0 && !slots_[size_t(count_ - 1)].name[0]) --count_;
    if (count_ == 0) {
        std::fill(text_.begin(), text_.end(), 0);
        textUsed_ = 0;
    }
    RebuildTree();
}

// --- Symbol resolution ---------------------------------------------------

Descriptor* ResolveSymbol(Runtime& rt, SymbolEntry& sym, int index) {
    if (sym.area != -1 && sym.area != kMemVarArea) return nullptr;  // fields: work areas
    Descriptor* d = rt.vars.Find(sym.name, index);
    if (d) sym.desc = d;
    return d;
}

Descriptor* FindByName(Runtime& rt, std::string_view name) {
    if (name.size() > 3 && name[1] == '-' && name[2] == '>') return nullptr;  // alias: fields
    return rt.vars.Find(name.substr(0, kNameLength), -1);
}

Descriptor* CreateVariable(Runtime& rt, SymbolEntry* sym, int index, std::string_view name) {
    if (sym && sym->area != -1 && sym->area != kMemVarArea) RaiseError(rt, 166);
    Descriptor* d = rt.vars.Create(rt, name, int16_t(index));
    if (sym) sym->desc = d;
    return d;
}

void StoreIntoReference(Runtime& rt, const Value& ref, const Value& v) {
    Descriptor* d;
    if (ref.type == kVarNameRef) {
        d = FindByName(rt, ref.text);
        if (!d) d = CreateVariable(rt, nullptr, -1, ref.text);
    } else {
        Program& p = *rt.program;
        uint16_t index = uint16_t(ref.i);
        if (index >= p.symbolCount) RaiseError(rt, 44);
        SymbolEntry& sym = p.symbols[index];
        d = sym.desc ? sym.desc : ResolveSymbol(rt, sym, index);
        if (!d) d = CreateVariable(rt, &sym, index, sym.name);
    }
    for (Descriptor* start = d; d->type == kPointer;) {
        d = static_cast<Descriptor*>(d->data);
        if (!d || d == start) RaiseError(rt, 44);
    }
    if (d->type == kArray) {
        Value sub[2];
        int dims = d->decimals > 0 ? 2 : 1;
        if (rt.stack.Depth() < dims) RaiseError(rt, 44);
        for (int k = 0; k < dims; ++k) sub[k] = rt.stack.Pop();
        int row = sub[dims - 1].type == kInteger ? sub[dims - 1].i : int(sub[dims - 1].num);
        int col = dims == 2 ? (sub[0].type == kInteger ? sub[0].i : int(sub[0].num)) : 1;
        int cols = dims == 2 ? d->decimals : 1;
        if (row < 1 || row > d->length || col < 1 || col > cols) RaiseError(rt, 131);
        if (v.type == kPicture) RaiseError(rt, 181);
        d = static_cast<Descriptor*>(d->data) + (row - 1) * cols + (col - 1);
    }
    if (d->area != kMemVarArea) RaiseError(rt, 166);  // fields arrive with the work areas
    rt.vars.Store(rt, d, v);
}

}  // namespace vel
