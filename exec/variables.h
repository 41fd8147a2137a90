// Variable descriptors and the memory-variable area.
//
// A descriptor describes a memory variable, an array element or a table
// field. Its first 44 bytes in the packed form are the .MEM record:
//
//   Offset Width Field
//   0      11    name, upper case, NUL-padded
//   11     1     type code (255 = Not Init)
//   12     2     length (Array: rows)
//   14     1     decimals (Array: columns, 0 = one dimension)
//   15     1     storage flag (3 when created; bit 2 = public)
//   16     1     status
//   17     1     area (12 for memory variables)
//   18     4     left child          (pointers: meaningless in files)
//   22     4     right child
//   26     4     data
//   30     4     handle
//   34     2     owner symbol index (-1 = not bound)
//   36     8     value
//
// In memory the pointer fields are native pointers.
//
// Invariants of the area: descriptors live in one block of `capacity`
// descriptors and never move, so a descriptor's address stays valid until it
// is released (what holds one needs no update when the area is compacted);
// the slots number them in creation order: slots [0, count) are in use or
// released (empty name), compaction squeezes the released ones out of the
// numbering; a descriptor is free when no slot holds it;
// Character texts (of variables and of array elements) live in the text
// store and are NUL-terminated at their length; the name tree links every
// named slot, newer duplicates to the right of older ones (PRIVATE shadows);
// an Array's element block belongs to the area and is freed with the array.
//
// .MEM file (SAVE TO / RESTORE FROM), little-endian:
//   Offset Width   Field
//   0      2       0xFF0F
//   2      2       0xFFFF
//   4      records per variable: the 44-byte record, then exactly `length`
//                  bytes of the value as text (ValueText)
//   end    2       0 (a record whose name starts with NUL)
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exec/picture_object.h"
#include "exec/stored_block.h"
#include "lang/expr_parser.h"

namespace vel {

struct Program;
struct Runtime;
struct SymbolEntry;
struct Value;

inline constexpr uint8_t kFlagPublic = 4;
inline constexpr int kNameLength = 10;
inline constexpr uint8_t kStatusElement = 1;  // status byte of an array element
inline constexpr int kMaxElements = 1365;     // DECLARE: rows x columns at most

struct Descriptor {
    char name[11];
    uint8_t type;
    uint16_t length;
    uint8_t decimals;
    uint8_t storage;
    uint8_t status;
    uint8_t area;
    Descriptor* left;
    Descriptor* right;
    void* data;    // Character: text; Array: elements; Pointer: target; field: record place
    void* handle;  // Memo, Picture: the loaded object
    int16_t owner;
    uint32_t ownerProgram;  // serial of the program record whose symbol `owner` is
    // Which creation made this variable (0: none, as for fields and released
    // slots): a binding holds it too, so a released or reused slot fails the
    // check without invalidating every other binding.
    uint32_t serial;
    union {
        int16_t i;
        int32_t date;
        double num;
        const uint16_t* block;  // Expression
    } value;

    std::string_view Name() const;
    char* Text() const { return static_cast<char*>(data); }
};

// The descriptor's packed record: the 44 bytes above (a descriptor in
// memory keeps native pointers instead). Pointer fields are written as 0 and
// read as null; the value is kept byte for byte.
inline constexpr int kRecordSize = 44;
inline constexpr int kDescriptorSize = 48;  // what one descriptor costs in the area's budget
void WriteRecord(const Descriptor& d, uint8_t* out);
void ReadRecord(const uint8_t* in, Descriptor& d);

// The area's sizes until the configuration sets them (MEMVAR, MEMSIZE).
inline constexpr int kDefaultMemVar = 128;
inline constexpr int kDefaultMemSize = 16384;

class VariableArea {
  public:
    VariableArea() = default;
    VariableArea(const VariableArea&) = delete;
    VariableArea& operator=(const VariableArea&) = delete;
    ~VariableArea();
    // Sizes from the configuration (MEMVAR descriptors, MEMSIZE text bytes).
    void Allocate(int capacity, int textSize);

    int Count() const { return count_; }
    int Capacity() const { return int(slots_.size()); }
    Descriptor& Slot(int i) { return *slots_[size_t(i)]; }

    // Name lookup in the tree; with owner >= 0 only the descriptors that
    // symbol sees (SeenBy; name is the symbol's own name).
    Descriptor* Find(std::string_view name, int owner = -1, const Program* program = nullptr) const;
    // A new "Not Init" descriptor (compacting released slots when full; error 114).
    Descriptor* Create(Runtime& rt, std::string_view name, int16_t owner);
    // Changes the type; a Character that grows gets new room in the text store.
    void Retype(Runtime& rt, Descriptor* d, uint8_t type, uint16_t length, uint8_t decimals);
    // Stores a value into a memory variable (retyping as needed); an
    // Expression keeps a StoredBlock of its block, a Picture a copy of its object.
    void Store(Runtime& rt, Descriptor* d, const Value& v);
    // Makes a memory variable a Picture variable that owns the object.
    void StorePicture(Runtime& rt, Descriptor* d, PictureObject picture);
    // The block an Expression variable holds, to be held while it runs
    // (empty for any other descriptor).
    StoredBlock ExpressionBlock(const Descriptor& d) const;
    // Which names a release by position (or SAVE) takes.
    enum class Filter { All, Like, Except };
    // Releases slots from mark upward (highest first); public ones only when
    // releasePublic; with Like / Except only names that match / do not match
    // the skeleton.
    void ReleaseFrom(Runtime& rt, int mark, bool releasePublic, Filter filter = Filter::All,
                     const char* skeleton = nullptr);
    // Releases one descriptor (the tree stays whole); Settle() afterwards
    // pulls the count back. Pointers to d are looked for in the slots from
    // pointersFrom up: a caller that knows d's slot passes the one above it.
    void Release(Runtime& rt, Descriptor* d, int pointersFrom = 0);
    // Pulls the count (and every variable mark above it) back over released
    // slots at the end and resets the store when nothing is left.
    void Settle(Runtime& rt);
    // Turns d into an array of rows x columns (0 = one dimension) Logical .F.
    // elements: error 130 beyond kMaxElements, 9 without memory.
    void MakeArray(Runtime& rt, Descriptor* d, int rows, int columns);
    // Text store bytes in use (live texts and garbage not yet compacted).
    int TextUsed() const { return textUsed_; }

  private:
    char* AllocText(Runtime& rt, int bytes);
    void Compact(Runtime& rt);
    void CompactText(Runtime& rt);
    void RebuildTree();
    void Remove(Descriptor* d);
    bool Insert(Descriptor* d);  // true when it shadows a descriptor of its name
    void ForgetCached(Runtime& rt, Descriptor* d);
    void FreeStorage(Descriptor* d);
    void ReleasePicture(Runtime& rt, Descriptor* d);
    void DropPointers(const Descriptor* first, const Descriptor* last, int fromSlot = 0);

    void Recycle(Descriptor* d);

    std::unique_ptr<Descriptor[]> store_;  // every descriptor, at a fixed address
    std::vector<Descriptor*> slots_;       // slot number -> descriptor; [0, count) in use
    std::deque<Descriptor*> free_;         // descriptors no slot holds, next to use last
    int count_ = 0;
    uint32_t nextSerial_ = 1;  // of the next variable made
    Descriptor* root_ = nullptr;
    std::vector<char> text_;
    int textUsed_ = 0;
    struct ElementBlock {
        std::unique_ptr<Descriptor[]> elements;
        int count;
    };
    std::vector<ElementBlock> elements_;  // the arrays' element blocks
    std::vector<StoredBlock> blocks_;     // the Expression values' blocks
};

// The elements of an array (rows x columns, or rows) and element i of them.
inline size_t ElementCount(const Descriptor& array) {
    return size_t(array.length) * (array.decimals > 0 ? array.decimals : 1);
}
inline Descriptor& Element(const Descriptor& array, size_t i) {
    return static_cast<Descriptor*>(array.data)[i];
}

// Whether a lookup through symbol `index` (named `name`) of program sees d:
// an unbound descriptor, one bound to that symbol or to another symbol of the
// same name in it (X and M->X are two symbols of one variable), and one bound
// by another program record (its symbol table is not this one: overlay files
// share their variables by name).
bool SeenBy(const Descriptor& d, int index, std::string_view name, const Program* program);
// Binds d to the symbol `owner` of the running program (-1: unbound).
void SetOwner(Runtime& rt, Descriptor* d, int16_t owner);

// Whether a name matches a RELEASE / SAVE skeleton ("?" and "*", case-blind).
bool MatchesSkeleton(const char* skeleton, std::string_view name);

// The value of a descriptor as text, as SAVE writes it and DISPLAY MEMORY
// shows it: numbers in the descriptor's length and decimals, Logical T / F,
// Date as YYYYMMDD (blanks for the blank date), Character its text, Memo and
// Picture "NOTE" / "PICT" (lower case when empty). Empty for other types.
std::string ValueText(Runtime& rt, const Descriptor& d);

// --- Name resolution -------------------------------------------------------
//
// What a name stands for depends on the scope: which variables exist, which
// of them shadow others, whom they are bound to (and, with tables, the work
// areas and their fields). Every change that can make a name resolve
// differently bumps the scope's generation: a variable that shadows another
// is created (PRIVATE, PARAMETERS, any variable under a name in use), a binding
// changes (PUBLIC, PRIVATE, RESTORE), a variable is released (RELEASE,
// procedure and overlay returns), or another overlay file is loaded. A
// creation that shadows nothing changes no existing resolution and leaves
// the generation alone. Names are resolved on first use and the binding is
// reused while the generation is unchanged; SymbolDescriptor (exec/names.h)
// is the one check every path makes.

// Bindings of names given as text (macros, run-time blocks, references by
// name): a small direct-mapped table keyed by the text, valid for one
// generation. Only names that resolved are bound.
class NameBindings {
  public:
    Descriptor* Find(std::string_view name, uint32_t generation) const;
    void Bind(std::string_view name, uint32_t generation, Descriptor* d);

  private:
    static constexpr size_t kEntries = 64;
    static constexpr size_t kLongest = 31;  // longer texts are looked up every time
    static size_t Slot(std::string_view name);
    struct Entry {
        uint32_t generation = 0;
        uint8_t size = 0;
        char text[kLongest] = {};
        Descriptor* desc = nullptr;
        uint32_t serial = 0;
    };
    Entry entries_[kEntries];
};

struct NameScope {
    uint32_t generation = 1;  // bindings start at 0: nothing is bound before first use
    NameBindings names;
    // The work areas call this too once they exist (SELECT, USE, CLOSE).
    void Changed() { ++generation; }
};

// The area an alias names, -1 when none: a letter A..Z or a number 1..25
// names its area by itself (as velc binds it, so M is the memory-variable
// area); any other alias is asked of the data engine. Case does not matter.
inline constexpr int kAliasLength = 11;
int AreaOfAlias(Runtime& rt, std::string_view alias);
// Where every lookup of a name ends. Area -1: the current work area's fields,
// then the memory variables; 12: the memory variables (owner and program as
// VariableArea::Find takes them); any other area: that area's fields
// (exec/data_engine.h).
Descriptor* LookUpName(Runtime& rt, int area, std::string_view name, int owner,
                       const Program* program);
// Resolves a symbol afresh (its alias turned into an area first) and binds it
// for the current generation; a symbol finds a descriptor whose owner is -1 or
// its index. Null when the name names nothing.
Descriptor* ResolveSymbol(Runtime& rt, SymbolEntry& sym, int index);
// Binds a symbol to d for the current generation.
void BindSymbol(Runtime& rt, SymbolEntry& sym, Descriptor* d);
// A name cut to 10 characters; "X->NAME" looks in the area the alias X names
// (a letter or number by itself, else the table carrying the alias; M is the
// memory-variable area), a name without prefix as area -1 does. Bound per
// text for the current generation.
Descriptor* FindByName(Runtime& rt, std::string_view name);
// A name built at run time (a padded field, a macro text) without the blanks around it.
std::string_view WithoutBlanks(std::string_view name);
Descriptor* CreateVariable(Runtime& rt, SymbolEntry* sym, int index, std::string_view name);
// The symbol entry of a reference by index (error 44 outside the table).
SymbolEntry& ReferencedSymbol(Runtime& rt, const Value& ref);
// The descriptor a reference entry (type 3 or 15, else error 72) names as it
// stands, created when missing and create is set, else null.
Descriptor* FindReference(Runtime& rt, const Value& ref, bool create);
// As FindReference, but the memory variable of the name only, never a field:
// what PUBLIC, RELEASE and DECLARE work on (an alias other than M names none,
// and creating one raises error 166).
Descriptor* MemoryReference(Runtime& rt, const Value& ref, bool create);
// The descriptor that d and the subscripts written after its name give:
// Pointers followed (error 44 for a loop), then an Array's element selected
// from the subscripts on the stack (error 131 outside its bounds or for the
// wrong number of subscripts). `subscripts` is the count velc marks
// (marker::Subscripts, marker::Element); a subscripted variable that is not
// an array is error 132, and its subscripts are taken off the stack. Code
// without the mark (-1) leaves it to the descriptor: an Array takes as many
// subscripts as it has dimensions.
Descriptor* ApplySubscripts(Runtime& rt, Descriptor* d, int subscripts);
// Takes n subscripts off the stack (of a name that names nothing).
void DropSubscripts(Runtime& rt, int subscripts);
// The descriptor a reference entry (type 3 or 15) names, or null when there
// is none and create is false, through ApplySubscripts with the element mark
// below the reference. A subscripted name that does not exist is not
// created: error 132 when create is set.
Descriptor* ReferenceTarget(Runtime& rt, const Value& ref, bool create);
// Stores v through a reference entry, creating the variable when missing.
void StoreIntoReference(Runtime& rt, const Value& ref, const Value& v);
// Stores v into a memory variable (retyped as needed) or, through the data
// engine, into a field (an Integer widened to Numeric).
void StoreIntoDescriptor(Runtime& rt, Descriptor* d, const Value& v);
// Refreshes a field's value from its record buffer before it is read;
// memory variables and Character fields (read in place) need nothing.
void LoadIfField(Runtime& rt, Descriptor* d);

}  // namespace vel
