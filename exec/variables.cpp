#include "exec/variables.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exec/errors.h"
#include "exec/interp_internal.h"
#include "exec/kernels.h"
#include "exec/names.h"
#include "exec/runtime.h"
#include "lang/collate.h"
#include "lang/daynum.h"
#include "lang/numfmt.h"
#include "lang/opcodes.h"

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

// Names compare byte-wise over the 11-byte field, which SetName and the
// search key pad with NULs (so this orders as strncmp does): the first eight
// bytes as one big-endian word, then the last three.
uint64_t NameWord(const char* p, int n) {
    uint64_t w = 0;
    std::memcpy(&w, p, size_t(n));
    return __builtin_bswap64(w);
}

int CompareName(const char* a, const char* b) {
    uint64_t x = NameWord(a, 8), y = NameWord(b, 8);
    if (x == y) x = NameWord(a + 8, 3), y = NameWord(b + 8, 3);
    return (x > y) - (x < y);
}

void SetName(Descriptor* d, std::string_view name) {
    std::memset(d->name, 0, sizeof d->name);
    size_t n = std::min<size_t>(name.size(), kNameLength);
    for (size_t i = 0; i < n; ++i)
        d->name[i] = char(UpperAnsi(static_cast<unsigned char>(name[i])));
}

}  // namespace

void VariableArea::Allocate(int capacity, int textSize) {
    store_.reset(new Descriptor[size_t(capacity)]());
    slots_.assign(size_t(capacity), nullptr);
    free_.clear();
    for (int i = capacity - 1; i >= 0; --i) free_.push_back(&store_[size_t(i)]);
    text_.assign(size_t(textSize), 0);
    count_ = 0;
    root_ = nullptr;
    textUsed_ = 0;
}

bool SeenBy(const Descriptor& d, int index, std::string_view name, const Program* program) {
    if (d.owner == -1 || d.owner == index) return true;
    if (!program) return false;
    // An index into the symbol table of another program record means nothing here.
    if (d.ownerProgram != program->serial) return true;
    if (d.owner < 0 || d.owner >= program->symbolCount) return false;
    const char* other = program->symbols[size_t(d.owner)].name;
    return other && strnlen(other, name.size() + 1) == name.size() &&
           strncasecmp(other, name.data(), name.size()) == 0;
}

void SetOwner(Runtime& rt, Descriptor* d, int16_t owner) {
    d->owner = owner;
    d->ownerProgram = rt.program ? rt.program->serial : 0;
}

Descriptor* VariableArea::Find(std::string_view name, int owner, const Program* program) const {
    char key[11] = {};
    for (size_t i = 0; i < name.size() && i < kNameLength; ++i)
        key[i] = char(UpperAnsi(static_cast<unsigned char>(name[i])));
    auto visible = [&](const Descriptor* d) {
        return owner < 0 || SeenBy(*d, owner, name, program);
    };
    // Duplicates (PRIVATE shadows) are inserted to the right: the last match is the newest.
    Descriptor* found = nullptr;
    for (Descriptor* n = root_; n;) {
        int c = CompareName(key, n->name);
        if (c < 0) {
            n = n->left;
        } else {
            if (c == 0 && visible(n)) found = n;
            n = n->right;
        }
    }
    return found;
}

bool VariableArea::Insert(Descriptor* d) {
    d->left = d->right = nullptr;
    bool shadows = false;
    Descriptor** link = &root_;
    while (*link) {
        int c = CompareName(d->name, (*link)->name);
        shadows |= c == 0;
        link = c < 0 ? &(*link)->left : &(*link)->right;
    }
    *link = d;
    return shadows;
}

// Takes d out of the tree, keeping the order of the others (older
// duplicates before newer ones), so that Find's walk stays right.
void VariableArea::Remove(Descriptor* d) {
    Descriptor** link = &root_;
    while (*link && *link != d)
        link = CompareName(d->name, (*link)->name) < 0 ? &(*link)->left : &(*link)->right;
    if (!*link) return;
    if (!d->left) {
        *link = d->right;
    } else if (!d->right) {
        *link = d->left;
    } else {
        Descriptor** next = &d->right;  // the successor: leftmost on the right
        while ((*next)->left) next = &(*next)->left;
        Descriptor* s = *next;
        *next = s->right;
        s->left = d->left;
        s->right = d->right;
        *link = s;
    }
    d->left = d->right = nullptr;
}

void VariableArea::RebuildTree() {
    root_ = nullptr;
    for (int i = 0; i < count_; ++i)
        if (slots_[size_t(i)]->name[0]) Insert(slots_[size_t(i)]);
}

// A released variable: the bindings to it go stale with its serial; the
// others still hold, since a release only uncovers what its variable hid.
void VariableArea::ForgetCached(Runtime& rt, Descriptor* d) {
    d->serial = 0;
    if (rt.reg.target == d) rt.reg.target = nullptr;
}

namespace {

// Calls f with every variable mark: the program's, the procedure and the
// overlay frames'.
template <class F>
void EachMark(Runtime& rt, F f) {
    if (rt.program) f(rt.program->variableMark);
    for (int i = 0; i < rt.callDepth && i < kMaxCallFrames; ++i) f(rt.calls[i].variableMark);
    for (int i = 0; i < rt.overlayDepth && i < kMaxOverlayFrames; ++i)
        f(rt.overlays[i].variableMark);
}

}  // namespace

// Squeezes released slots out: the live descriptors keep their places and
// only their slot numbers move down, so every variable mark (procedure and
// overlay frames, the program's) moves along; nothing that holds a
// descriptor (bindings, Pointers, values on the stack) needs to know.
void VariableArea::Compact(Runtime& rt) {
    std::vector<int> below(size_t(count_) + 1, 0);  // live slots below an old slot number
    int to = 0;
    for (int from = 0; from < count_; ++from) {
        below[size_t(from)] = to;
        Descriptor* d = slots_[size_t(from)];
        if (d->name[0])
            slots_[size_t(to++)] = d;
        else
            Recycle(d);
    }
    below[size_t(count_)] = to;
    EachMark(rt, [&](int& mark) { mark = below[size_t(std::clamp(mark, 0, count_))]; });
    std::fill(slots_.begin() + to, slots_.begin() + count_, nullptr);
    count_ = to;
    RebuildTree();
}

// A released descriptor goes back to the free ones; it is reused last of all.
void VariableArea::Recycle(Descriptor* d) {
    *d = Descriptor{};
    free_.push_front(d);
}

Descriptor* VariableArea::Create(Runtime& rt, std::string_view name, int16_t owner) {
    if (count_ == Capacity()) Compact(rt);
    if (count_ == Capacity()) RaiseError(rt, 114);
    Descriptor* d = free_.back();
    free_.pop_back();
    slots_[size_t(count_++)] = d;
    *d = Descriptor{};
    SetName(d, name);
    d->type = kNotInit;
    d->storage = 3;
    d->area = kMemVarArea;
    SetOwner(rt, d, owner);
    d->serial = nextSerial_++;
    if (nextSerial_ == 0) {  // wrapped: old serials could come back, so drop every binding
        nextSerial_ = 1;
        rt.scope.Changed();
    }
    // A new variable that hides an older one of its name changes what the name means.
    if (Insert(d)) rt.scope.Changed();
    return d;
}

// Moves the live texts (of variables and array elements) down to the start
// of the store.
void VariableArea::CompactText(Runtime&) {
    std::vector<Descriptor*> texts;
    auto take = [&](Descriptor& d) {
        if (d.type == kCharacter && d.data) texts.push_back(&d);
    };
    for (int i = 0; i < count_; ++i)
        if (slots_[size_t(i)]->name[0]) take(*slots_[size_t(i)]);
    for (ElementBlock& b : elements_)
        for (int k = 0; k < b.count; ++k) take(b.elements[k]);
    std::sort(texts.begin(), texts.end(),
              [](Descriptor* a, Descriptor* b) { return a->data < b->data; });
    int used = 0;
    for (Descriptor* d : texts) {
        int size = d->length + 1;
        std::memmove(text_.data() + used, d->data, size_t(size));
        d->data = text_.data() + used;
        used += size;
    }
    std::fill(text_.begin() + used, text_.begin() + textUsed_, 0);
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
    if (d->type == kPicture) ReleasePicture(rt, d);
    if (d->type != type && (d->type == kArray || d->type == kExpression)) FreeStorage(d);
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
    // A value of the variable's own type keeps its length and decimals; the
    // translated stores take this same step.
    if (StoreInPlace(*d, v)) return;
    switch (v.type) {
        case kInteger:
        case kLogical:
            Retype(rt, d, uint8_t(v.type), v.type == kLogical ? 1 : kNumberWidth, 0);
            WriteScalar(*d, v);
            break;
        case kDate:
            Retype(rt, d, kDate, 8, 0);
            WriteScalar(*d, v);
            break;
        case kNumeric:
            Retype(rt, d, kNumeric, kNumberWidth, uint8_t(rt.decimals));
            WriteScalar(*d, v);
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
        case kExpression: {
            // The variable outlives the statement that pushed the block: it
            // keeps a copy of its own (made before the old one goes: v may be it).
            StoredBlock block(rt, v.block);
            if (d->type != kExpression)
                Retype(rt, d, kExpression, 0, 0);
            else
                FreeStorage(d);
            d->value.block = block.Block();
            blocks_.push_back(std::move(block));
            break;
        }
        case kPicture: {
            // A copy of its own, made before the old one goes (v may be it).
            auto copy =
                v.object
                    ? std::make_unique<PictureObject>(*static_cast<const PictureObject*>(v.object))
                    : nullptr;
            Retype(rt, d, kPicture, copy ? uint16_t(PictureDataLength(*copy)) : 0, 0);
            d->handle = copy.release();
            break;
        }
        default: RaiseVariableError(rt, nullptr, d, 15, 76);
    }
}

VariableArea::~VariableArea() {
    for (Descriptor* d : slots_)
        if (d && d->type == kPicture && d->area == kMemVarArea)
            delete static_cast<PictureObject*>(d->handle);
}

void VariableArea::ReleasePicture(Runtime& rt, Descriptor* d) {
    if (d->type != kPicture || !d->handle) return;
    // Shown on a console: its display-list entries go with it.
    if (rt.console) rt.console->RemoveImages(reinterpret_cast<uintptr_t>(d->handle));
    delete static_cast<PictureObject*>(d->handle);
    d->handle = nullptr;
}

void VariableArea::StorePicture(Runtime& rt, Descriptor* d, PictureObject picture) {
    auto owned = std::make_unique<PictureObject>(std::move(picture));
    Retype(rt, d, kPicture, uint16_t(PictureDataLength(*owned)), 0);
    d->handle = owned.release();
}

// Pointers must not outlive their target: those aimed into [first, last)
// become Not Init.
void VariableArea::DropPointers(const Descriptor* first, const Descriptor* last, int fromSlot) {
    for (int i = std::max(fromSlot, 0); i < count_; ++i) {
        Descriptor& p = *slots_[size_t(i)];
        const Descriptor* target = static_cast<const Descriptor*>(p.data);
        if (p.type == kPointer && target >= first && target < last) {
            p.type = kNotInit;
            p.data = nullptr;
        }
    }
}

StoredBlock VariableArea::ExpressionBlock(const Descriptor& d) const {
    if (d.type != kExpression) return {};
    for (const StoredBlock& b : blocks_)
        if (b.Block() == d.value.block) return b;
    return {};
}

// An array's element block goes back, and every Pointer to one of its
// elements with it; its texts are garbage until the next compaction. An
// Expression's copy of its block goes back.
void VariableArea::FreeStorage(Descriptor* d) {
    if (d->type == kExpression) {
        auto it = std::find_if(blocks_.begin(), blocks_.end(),
                               [&](const StoredBlock& b) { return b.Block() == d->value.block; });
        if (it != blocks_.end()) blocks_.erase(it);
        d->value.block = nullptr;
        return;
    }
    if (d->type != kArray || !d->data) return;
    Descriptor* first = static_cast<Descriptor*>(d->data);
    int n = int(d->length) * std::max<int>(d->decimals, 1);
    DropPointers(first, first + n);
    for (int k = 0; k < n; ++k)
        if (first[k].type == kExpression) FreeStorage(&first[k]);
    auto it = std::find_if(elements_.begin(), elements_.end(),
                           [&](const ElementBlock& b) { return b.elements.get() == d->data; });
    if (it != elements_.end()) elements_.erase(it);
    d->data = nullptr;
}

// Only PARAMETERS makes a Pointer, in a variable it has just created: a
// Pointer's slot always lies above its target's (Compact keeps the order).
void VariableArea::Release(Runtime& rt, Descriptor* d, int pointersFrom) {
    ForgetCached(rt, d);
    ReleasePicture(rt, d);
    DropPointers(d, d + 1, pointersFrom);
    FreeStorage(d);
    Remove(d);  // before the name goes: a nameless node would misdirect searches
    d->name[0] = 0;
    d->type = kNotInit;
    d->data = nullptr;
}

void VariableArea::Settle(Runtime& rt) {
    while (count_ > 0 && !slots_[size_t(count_ - 1)]->name[0]) {
        Recycle(slots_[size_t(--count_)]);
        slots_[size_t(count_)] = nullptr;
    }
    // A mark above the count would let slots made later pass for older ones.
    EachMark(rt, [&](int& mark) { mark = std::min(mark, count_); });
    if (count_ == 0) {
        std::fill(text_.begin(), text_.end(), 0);
        textUsed_ = 0;
        elements_.clear();
        blocks_.clear();
    }
}

void VariableArea::ReleaseFrom(Runtime& rt, int mark, bool releasePublic, Filter filter,
                               const char* skeleton) {
    bool any = false;
    for (int i = count_ - 1; i >= mark && i >= 0; --i) {
        Descriptor& d = *slots_[size_t(i)];
        if (!d.name[0]) continue;
        if ((d.storage & kFlagPublic) && !releasePublic) continue;
        if (filter != Filter::All &&
            MatchesSkeleton(skeleton, d.Name()) != (filter == Filter::Like))
            continue;
        Release(rt, &d, i + 1);
        any = true;
    }
    if (any) Settle(rt);
}

void VariableArea::MakeArray(Runtime& rt, Descriptor* d, int rows, int columns) {
    long n = long(rows) * std::max(columns, 1);
    if (rows < 1 || columns < 0 || columns > 255 || n > kMaxElements) RaiseError(rt, 130);
    std::unique_ptr<Descriptor[]> block(new (std::nothrow) Descriptor[size_t(n)]);
    if (!block) RaiseError(rt, 9);
    for (long k = 0; k < n; ++k) {
        Descriptor& e = block[size_t(k)];
        e = Descriptor{};
        std::memcpy(e.name, d->name, sizeof e.name);  // error messages name the array
        e.type = kLogical;
        e.length = 1;
        e.storage = 3;
        e.status = kStatusElement;
        e.area = kMemVarArea;
        e.owner = d->owner;
        e.ownerProgram = d->ownerProgram;
    }
    FreeStorage(d);
    d->type = kArray;
    d->length = uint16_t(rows);
    d->decimals = uint8_t(columns);
    d->data = block.get();
    d->value.i = columns > 0 ? 2 : 1;
    elements_.push_back({std::move(block), int(n)});
}

bool MatchesSkeleton(const char* skeleton, std::string_view name) {
    std::string pattern(skeleton ? skeleton : "");
    for (char& c : pattern) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    return PatternMatch(pattern.c_str(), std::string(name).c_str());
}

std::string ValueText(Runtime& rt, const Descriptor& d) {
    switch (d.type) {
        case kInteger:
        case kNumeric: {
            std::string out(size_t(std::max<int>(d.length, 8)) + 2, 0);
            double x = d.type == kInteger ? d.value.i : d.value.num;
            FormatNumber(x, d.length, d.decimals, out.data(), true, rt.decimals);
            out.resize(strnlen(out.data(), out.size()));
            return out;
        }
        case kLogical: return d.value.i ? "T" : "F";
        case kDate: {
            if (d.value.date == 0) return "        ";
            CalendarDate c = DateFromDayNumber(d.value.date);
            char out[16];
            std::snprintf(out, sizeof out, "%04d%02d%02d", c.year % 10000, c.month, c.day);
            return out;
        }
        case kCharacter:
            return d.data ? std::string(d.Text(), strnlen(d.Text(), d.length)) : std::string();
        case kExpression: {
            StoredBlock block = rt.vars.ExpressionBlock(d);  // held while it runs
            PushValue(rt, EvaluateBlock(rt, block.Block(), true));
            return PopAsText(rt);
        }
        case kMemo: return d.data && d.Text()[0] ? "NOTE" : "note";
        case kPicture: return d.handle ? "PICT" : "pict";
        default: return {};
    }
}

// --- Symbol resolution ---------------------------------------------------

namespace {

// A name as the trees compare it: upper case, cut to its significant length.
std::string NameKey(std::string_view name) {
    std::string key(name.substr(0, kNameLength));
    for (char& c : key) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    return key;
}

// Splits "ALIAS->NAME" into its area and name; area -2 without a prefix.
int SplitAlias(Runtime& rt, std::string_view& name) {
    size_t arrow = name.find("->");
    if (arrow == std::string_view::npos) return -2;
    int area = AreaOfAlias(rt, name.substr(0, arrow));
    name = name.substr(arrow + 2);
    return area;
}

// The element of array d that the subscripts on the stack select (the
// column above the row), error 131 outside the bounds.
Descriptor* SelectElement(Runtime& rt, Descriptor* d) {
    int cols = d->decimals;
    int col = cols > 0 ? PopInteger(rt) : 1;
    int row = PopInteger(rt);
    if (row < 1 || row > d->length || col < 1 || col > std::max(cols, 1)) RaiseError(rt, 131);
    return static_cast<Descriptor*>(d->data) + (row - 1) * std::max(cols, 1) + (col - 1);
}

}  // namespace

void DropSubscripts(Runtime& rt, int subscripts) {
    for (int k = 0; k < subscripts && !rt.stack.Empty(); ++k) rt.stack.Pop();
}

Descriptor* ApplySubscripts(Runtime& rt, Descriptor* d, int subscripts) {
    for (int hops = 0; d->type == kPointer; ++hops) {
        d = static_cast<Descriptor*>(d->data);
        if (!d || hops > rt.vars.Capacity()) RaiseError(rt, 44);  // a Pointer loop
    }
    if (subscripts < 0) return d->type == kArray ? SelectElement(rt, d) : d;
    if (subscripts == 0) return d;
    // The subscripts must not stay behind on the stack for the rest of the statement.
    int dimensions = d->type != kArray ? 0 : d->decimals > 0 ? 2 : 1;
    if (subscripts != dimensions) {
        DropSubscripts(rt, subscripts);
        RaiseError(rt, dimensions ? 131 : 132);
    }
    return SelectElement(rt, d);
}

int AreaOfAlias(Runtime& rt, std::string_view alias) {
    std::string key(alias.substr(0, kAliasLength));
    for (char& c : key) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    int area = AliasArea(key);
    return area >= 0 ? area : rt.data->AreaOfAlias(rt, key);
}

Descriptor* LookUpName(Runtime& rt, int area, std::string_view name, int owner,
                       const Program* program) {
    if (area == -1) {
        area = rt.reg.currentArea;
        if (area != kMemVarArea) {
            if (Descriptor* field = rt.data->FindField(rt, area, NameKey(name))) return field;
            area = kMemVarArea;
        }
    }
    return area == kMemVarArea ? rt.vars.Find(name, owner, program)
                               : rt.data->FindField(rt, area, NameKey(name));
}

// The binding (descriptor and generation) is the cache: the area where the
// name was found is not remembered apart from it, since a later scope may
// find the name elsewhere.
Descriptor* ResolveSymbol(Runtime& rt, SymbolEntry& sym, int index) {
    int area = sym.area;
    if (area == -1 && sym.alias) {
        std::string_view qualified = sym.alias;
        area = SplitAlias(rt, qualified);
        if (area < 0) return nullptr;  // an alias no work area carries
    }
    Descriptor* d = LookUpName(rt, area, sym.name, index, rt.program.get());
    if (d) BindSymbol(rt, sym, d);
    return d;
}

void BindSymbol(Runtime& rt, SymbolEntry& sym, Descriptor* d) {
    sym.desc = d;
    sym.generation = rt.scope.generation;
    sym.serial = d->serial;
}

size_t NameBindings::Slot(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return h % kEntries;
}

Descriptor* NameBindings::Find(std::string_view name, uint32_t generation) const {
    if (name.size() > kLongest) return nullptr;
    const Entry& e = entries_[Slot(name)];
    if (e.generation != generation || e.size != name.size() ||
        std::memcmp(e.text, name.data(), name.size()) != 0 || e.desc->serial != e.serial)
        return nullptr;
    return e.desc;
}

void NameBindings::Bind(std::string_view name, uint32_t generation, Descriptor* d) {
    if (name.size() > kLongest) return;
    Entry& e = entries_[Slot(name)];
    e.generation = generation;
    e.size = uint8_t(name.size());
    std::memcpy(e.text, name.data(), name.size());
    e.desc = d;
    e.serial = d->serial;
}

std::string_view WithoutBlanks(std::string_view name) {
    size_t from = name.find_first_not_of(' ');
    if (from == std::string_view::npos) return {};
    return name.substr(from, name.find_last_not_of(' ') + 1 - from);
}

Descriptor* FindByName(Runtime& rt, std::string_view text) {
    text = WithoutBlanks(text);
    if (text.empty()) return nullptr;  // released slots have no name
    uint32_t generation = rt.scope.generation;
    if (Descriptor* d = rt.scope.names.Find(text, generation)) return d;
    std::string_view name = text;
    int area = SplitAlias(rt, name);
    if (area == -1 || name.empty()) return nullptr;  // an alias no work area carries
    Descriptor* d =
        LookUpName(rt, area == -2 ? -1 : area, name.substr(0, kNameLength), -1, nullptr);
    if (d) rt.scope.names.Bind(text, generation, d);
    return d;
}

namespace {

bool CurrentAreaLacks(Runtime& rt, std::string_view name) {
    int area = rt.reg.currentArea;
    return area == kMemVarArea || !rt.data->FindField(rt, area, NameKey(name));
}

}  // namespace

Descriptor* CreateVariable(Runtime& rt, SymbolEntry* sym, int index, std::string_view name) {
    if (sym && sym->area != -1 && sym->area != kMemVarArea) RaiseError(rt, 166);
    if (sym && sym->area == -1 && sym->alias) {
        std::string_view qualified = sym->alias;
        if (SplitAlias(rt, qualified) != kMemVarArea) RaiseError(rt, 166);
    }
    int area = SplitAlias(rt, name);
    if (area != -2 && area != kMemVarArea) RaiseError(rt, 166);
    if (name.empty()) RaiseError(rt, 72);  // an empty name would read as a released slot
    Descriptor* d = rt.vars.Create(rt, name, int16_t(index));
    // The symbol's next use would find the new variable, being the newest of
    // its name and its own, unless a field of the current work area shadows
    // it: then it is left to resolve as every read does.
    if (sym && !sym->alias && (sym->area == kMemVarArea || CurrentAreaLacks(rt, name)))
        BindSymbol(rt, *sym, d);
    return d;
}

SymbolEntry& ReferencedSymbol(Runtime& rt, const Value& ref) {
    Program& p = *rt.program;
    if (ref.type != kVarIndexRef || uint16_t(ref.i) >= p.symbolCount) RaiseError(rt, 44);
    return p.symbols[uint16_t(ref.i)];
}

Descriptor* FindReference(Runtime& rt, const Value& ref, bool create) {
    if (ref.type == kVarNameRef) {
        std::string_view name = WithoutBlanks(ref.text ? ref.text : "");
        if (name.empty()) RaiseError(rt, 72);  // a text that names nothing
        Descriptor* d = FindByName(rt, name);
        return d || !create ? d : CreateVariable(rt, nullptr, -1, name);
    }
    if (ref.type != kVarIndexRef) RaiseError(rt, 72);
    SymbolEntry& sym = ReferencedSymbol(rt, ref);
    uint16_t index = uint16_t(ref.i);
    Descriptor* d = SymbolDescriptor(rt, sym, index);
    if (d || !create) return d;
    d = CreateVariable(rt, &sym, index, sym.name);
    BindSymbol(rt, sym, d);  // the name just found neither a field nor a variable
    return d;
}

Descriptor* MemoryReference(Runtime& rt, const Value& ref, bool create) {
    if (ref.type == kVarNameRef) {
        std::string_view text = WithoutBlanks(ref.text ? ref.text : "");
        if (text.empty()) RaiseError(rt, 72);  // a text that names nothing
        std::string_view name = text;
        int area = SplitAlias(rt, name);
        Descriptor* d = area == -2 || area == kMemVarArea
                            ? LookUpName(rt, kMemVarArea, name.substr(0, kNameLength), -1, nullptr)
                            : nullptr;
        return d || !create ? d : CreateVariable(rt, nullptr, -1, text);
    }
    if (ref.type != kVarIndexRef) RaiseError(rt, 72);
    SymbolEntry& sym = ReferencedSymbol(rt, ref);
    uint16_t index = uint16_t(ref.i);
    Descriptor* d = SymbolDescriptor(rt, sym, index);
    // A field found first: the variable of the name, if any, stands behind it.
    if (d && d->area != kMemVarArea)
        d = sym.area == -1 && !sym.alias
                ? LookUpName(rt, kMemVarArea, sym.name, index, rt.program.get())
                : nullptr;
    return d || !create ? d : CreateVariable(rt, &sym, index, sym.name);
}

Descriptor* ReferenceTarget(Runtime& rt, const Value& ref, bool create) {
    int subscripts = PopMarker(rt, marker::Element);
    // A subscripted name that does not exist is no array: nothing is created.
    Descriptor* d = FindReference(rt, ref, create && subscripts <= 0);
    if (!d) {
        DropSubscripts(rt, subscripts);
        if (create) RaiseError(rt, 132);
        return nullptr;
    }
    return ApplySubscripts(rt, d, subscripts);
}

void StoreIntoReference(Runtime& rt, const Value& ref, const Value& v) {
    Descriptor* d = ReferenceTarget(rt, ref, true);
    if (v.type == kPicture && (d->status & kStatusElement)) RaiseError(rt, 181);
    StoreIntoDescriptor(rt, d, v);
}

void StoreIntoDescriptor(Runtime& rt, Descriptor* d, const Value& v) {
    if (d->area == kMemVarArea) {
        rt.vars.Store(rt, d, v);
        return;
    }
    // A field keeps numbers as Numeric.
    Value widened = v;
    if (v.type == kInteger) {
        widened.type = kNumeric;
        widened.num = v.i;
    }
    rt.data->StoreField(rt, d, widened);
}

void LoadIfField(Runtime& rt, Descriptor* d) {
    if (d->area != kMemVarArea && d->type != kCharacter) rt.data->LoadField(rt, d);
}

}  // namespace vel
