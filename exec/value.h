// Values, the value stack and the temporary text ring.
//
// Invariants:
// - The stack is a fixed budget of kStackBytes bytes. Each entry costs its
//   payload size (2, 4 or 8 bytes by type, see EntryCost) plus a 2-byte type
//   word, exactly as the packed layout would; the entries themselves are kept
//   as tagged records so that payloads can be native pointers. A push that
//   would pass the budget raises error 44; nothing is ever written outside it.
// - A Character entry points at text it does not own: a pool constant, a
//   variable's text or a buffer of the text ring. A ring buffer stays valid
//   until eight further temporaries have been taken at its user-function
//   level (while a stacked text points into it, TakeTemp passes it over).
// - The stack is emptied at every top-level restart (error recovery).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "lang/int_cast.h"

namespace vel {

struct Descriptor;
struct Runtime;

// Type codes: tags of stack entries and descriptor types.
enum Type : uint16_t {
    kVarIndexRef = 3,  // reference to a variable by symbol index
    kMarker = 4,       // marker word pushed by op 4
    kInteger = 5,
    kLogical = 6,
    kDate = 7,
    kNumeric = 8,
    kCharacter = 9,
    kExpression = 10,  // code block
    kMemo = 11,
    kPointer = 12,  // descriptor passed by reference
    kArray = 13,
    kCharLiteral = 14,  // op-code only
    kVarNameRef = 15,   // reference to a variable by name
    kPicture = 16,
    kNotInit = 255,  // descriptor created but never assigned
};

// Name shown by type listings ("Not Init" for anything unknown).
std::string_view TypeName(int type);
// Type letter ('N', 'L', 'D', 'C', 'E', 'M', 'P') or -1.
int TypeLetter(int type);
// Type code of a field or file type letter, or -1.
int TypeOfLetter(char letter);

struct Value {
    uint16_t type;
    union {
        int16_t i;              // Integer, Logical, marker, symbol index
        int32_t date;           // Date: day number (0 = blank); also 32-bit integers
        double num;             // Numeric
        const char* text;       // Character, Memo, name reference
        const uint16_t* block;  // Expression: points at its op 10
        Descriptor* desc;       // Pointer
        void* object;           // Picture
    };
};

inline constexpr int kStackBytes = 958;
inline constexpr int kMaxText = 2046;  // longest Character value where copied
inline constexpr int kRingBuffers = 8;
inline constexpr int kRingBufferSize = 2048;

// Bytes an entry of this type costs in the stack budget (payload + type word).
constexpr int EntryCostOf(unsigned type) {
    if (type >= 3 && type <= 6) return 4;
    if (type == kNumeric) return 10;
    return 6;
}
// The same by table: the fast paths count whole stacks, where the branches of
// the rule above mispredict on mixed entries.
inline constexpr auto kEntryCosts = [] {
    std::array<uint8_t, 256> costs{};
    for (unsigned t = 0; t < costs.size(); ++t) costs[t] = uint8_t(EntryCostOf(t));
    return costs;
}();
constexpr int EntryCost(uint16_t type) {
    return type < 256 ? kEntryCosts[type] : 6;
}
// The dearest entry: a depth times this bounds the bytes in use.
inline constexpr int kMaxEntryCost = 10;
static_assert([] {
    for (uint8_t c : kEntryCosts)
        if (c > kMaxEntryCost) return false;
    return true;
}());

class ValueStack {
  public:
    // Enough slots for the cheapest entries filling the whole budget.
    static constexpr int kMaxEntries = kStackBytes / 4;

    void Reset() {
        top_ = 0;
        bytes_ = 0;
    }
    int Depth() const { return top_; }
    int BytesUsed() const { return bytes_; }
    bool Empty() const { return top_ == 0; }

    // Adds an entry; false (and nothing written) when the budget would be passed.
    bool TryPush(const Value& v) {
        int cost = EntryCost(v.type);
        if (bytes_ + cost > kStackBytes) [[unlikely]]
            return false;
        entries_[top_++] = v;
        bytes_ += cost;
        return true;
    }
    // Removes and returns the top entry; the caller checks Empty() first.
    Value Pop() {
        Value v = entries_[--top_];
        bytes_ -= EntryCost(v.type);
        return v;
    }
    // Whether a stacked text (Character, Memo, name reference) points into [begin, begin + n).
    bool PointsInto(const char* begin, size_t n) const;
    // In-place access for the interpreter's fast paths (the caller checks the depth).
    Value& Top() { return entries_[top_ - 1]; }
    Value& Second() { return entries_[top_ - 2]; }
    // Sets depth and bytes from the interpreter's local copies.
    void SetTop(int depth, int bytes) {
        top_ = depth;
        bytes_ = bytes;
    }
    // Drops the top entry.
    void Drop() { bytes_ -= EntryCost(entries_[--top_].type); }
    // Replaces the top entry's type (the cost of the new type must fit).
    bool Retag(Value& v, uint16_t type) {
        int delta = EntryCost(type) - EntryCost(v.type);
        if (bytes_ + delta > kStackBytes) return false;
        bytes_ += delta;
        v.type = type;
        return true;
    }
    // Type of the top entry without removing it (0 on an empty stack).
    uint16_t PeekType() const { return top_ ? entries_[top_ - 1].type : 0; }
    const Value& Peek(int fromTop = 0) const { return entries_[top_ - 1 - fromTop]; }
    Value& At(int index) { return entries_[index]; }

    // Truncate to a depth reached earlier (saved around nested calls).
    void Restore(int depth);

  private:
    std::array<Value, kMaxEntries> entries_{};
    int top_ = 0;
    int bytes_ = 0;
};

// Eight rotating 2048-byte buffers for intermediate Character values, one
// set per user-function level: the statements of a called function take
// their temporaries from a set of their own (Enter / Leave, see NestedTexts),
// so the caller's texts, on the stack or held by its handler, outlast any
// number of them and recursion does not run out of buffers. A value the
// function returns stays in its set, which the next call at that level
// reuses; while it is on the stack TakeTemp passes over its buffer.
class TextRing {
  public:
    void Allocate();
    void Free();
    bool Allocated() const { return allocated_; }
    // The next buffer in turn at the current level; null when the ring is
    // missing (or a level's buffers cannot be had).
    char* Take();
    void Enter() { ++depth_; }
    void Leave() {
        if (depth_ > 0) --depth_;
    }
    ~TextRing() { Free(); }

  private:
    struct Level {
        std::unique_ptr<char[]> storage;
        int next = 0;
    };
    std::vector<Level> levels_;  // made when a level first takes a buffer
    int depth_ = 0;
    bool allocated_ = false;
};

// The statements run while it lives take their temporaries one level deeper.
class NestedTexts {
  public:
    explicit NestedTexts(TextRing& ring) : ring_(ring) { ring_.Enter(); }
    ~NestedTexts() { ring_.Leave(); }
    NestedTexts(const NestedTexts&) = delete;
    NestedTexts& operator=(const NestedTexts&) = delete;

  private:
    TextRing& ring_;
};

// The next temporary text buffer that no stacked text points into; error 158
// when the ring is missing, 112 when every buffer is still in use.
char* TakeTemp(Runtime& rt);
// Pushes a copy of the text, cut to kMaxText, made in the next temporary buffer.
void PushTextCopy(Runtime& rt, std::string_view text);

// --- Push primitives (defined inline in exec/runtime.h) -----------------
// Every push goes through PushValue: a full stack raises error 44.
inline void PushValue(Runtime& rt, const Value& v);
inline void PushCharacter(Runtime& rt, const char* text);
inline void PushMemo(Runtime& rt, const char* text);
inline void PushNumeric(Runtime& rt, double value);
inline void PushInteger(Runtime& rt, int16_t value);
inline void PushLogical(Runtime& rt, int16_t flag);
inline void PushDate(Runtime& rt, int32_t day);
inline void PushVarIndexRef(Runtime& rt, uint16_t symbol);
inline void PushVarNameRef(Runtime& rt, const char* name);
[[noreturn]] void StackOverflow(Runtime& rt);

// --- Pop primitives (each checks the type first and raises on mismatch) ---
struct Number {
    bool isInteger;
    int16_t i;
    double d;
    double AsDouble() const { return isInteger ? double(i) : d; }
};
struct TwoNumbers {
    bool bothInteger;
    int16_t ia, ib;
    double a, b;  // widened, always valid
};

const char* PopCharacter(Runtime& rt);
void PopTwoCharacters(Runtime& rt, const char*& first, const char*& second);
Number PopNumber(Runtime& rt);
double PopNumberAsDouble(Runtime& rt);
int16_t PopInteger(Runtime& rt);
TwoNumbers PopTwoNumbers(Runtime& rt);

// A number cut toward zero to Int; error 179 when it does not fit (NaN and the
// infinities never do). Every number that becomes an integer passes here or
// through SaturateTo (lang/int_cast.h).
[[noreturn]] void IntegerRangeError(Runtime& rt);
template <std::integral Int>
Int NumberToInt(Runtime& rt, double d) {
    if (!FitsInt<Int>(d)) [[unlikely]]
        IntegerRangeError(rt);
    return static_cast<Int>(d);
}
// A day number moved by a count of days; error 179 when the result leaves 32 bits.
int32_t AddDays(Runtime& rt, int32_t day, int64_t days);
int32_t PopDate(Runtime& rt);
void PopTwoDates(Runtime& rt, int32_t& first, int32_t& second);
int16_t PopLogical(Runtime& rt);
int PopAreaNumber(Runtime& rt);
Descriptor* PopVarRef(Runtime& rt);
// A variable argument that a routine reads or fills in place: a reference
// (a name alone where the function takes a variable, or @name) or a Pointer,
// followed through Pointers to the variable. Error 110 when the reference
// names no variable; any other entry is popped into `value` and null returned.
Descriptor* PopVariable(Runtime& rt, Value& value);
// An array argument, as PopVariable finds it; error 132 for anything else.
Descriptor* PopArray(Runtime& rt);
uint16_t PeekType(Runtime& rt);
// The count of a marker of the given kind (lang/opcodes.h, marker::) on top
// of the stack, which is removed; -1 when the top is no such marker.
int PopMarker(Runtime& rt, uint16_t kind);
// The value as text in the shared output buffer (overwritten by the next call).
const char* PopAsText(Runtime& rt);
// Copies the top n entries (deepest first) into out and removes them;
// "\nGetop error %d." and error 44 for a code outside 3..16.
void PopValues(Runtime& rt, int n, Value* out);

// How a text classifies for the Numeric pops and TYPE-like checks.
enum class TextClass { Logical, Date, Character, Numeric };
TextClass ClassifyText(Runtime& rt, const char* text);

// Runs an Expression code block in a nested pass; with wantValue its value is
// popped and returned, else it stays on the stack (and an empty Value is
// returned). Errors 44 (bad block or stack) and 93 (type). The running
// statement's clause registers are kept (KeepClauses). A Character result
// may lie in the text ring: a caller that keeps it across further
// evaluation copies it. Anything can throw out of it (see exec/errors.h).
Value EvaluateBlock(Runtime& rt, const uint16_t* block, bool wantValue);

// A day number as text in the current SET DATE mode and century setting
// (out holds kDateTextSize bytes), and a date text read in the current mode:
// false when it is not a date.
void FormatDate(const Runtime& rt, int32_t day, char* out);
bool TextToDate(const Runtime& rt, const char* text, int32_t* day);

}  // namespace vel
