/*
 * Moves typed values on and off the interpreter's stack, checking each type and converting
 * numbers, dates and text on the way. Text results are built in buffers handed out by a ring, one
 * set per nesting level, and a buffer is reused only when no stack entry points into it. The
 * two-operand pops take the top entry as the second operand, so callers push left to right.
 * References are resolved to descriptors, and some paths follow Pointers to the variable behind
 * them. A wrong type raises a numbered error after the entry has been popped, except in the marker
 * and bulk pops, which check first.
 */
#include "exec/value.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/names.h"
#include "exec/runtime.h"
#include "lang/date_text.h"
#include "lang/numfmt.h"
#include "lang/opcodes.h"

namespace vel {

// --- Type names and letters -------------------------------------------

std::string_view TypeName(int type) {
    switch (type) {
        case kInteger: return "Integer";
        case kLogical: return "Logical";
        case kDate: return "Date";
        case kNumeric: return "Numeric";
        case kCharacter: return "Character";
        case kExpression: return "Expression";
        case kMemo: return "Memo";
        case kPointer: return "Pointer";
        case kArray: return "Array";
        case kPicture: return "Picture";
        default: return "Not Init";
    }
}

// Integer and Numeric share N, so the letter does not tell them apart. A type without a letter
// gives -1.
int TypeLetter(int type) {
    switch (type) {
        case kInteger:
        case kNumeric: return 'N';
        case kLogical: return 'L';
        case kDate: return 'D';
        case kCharacter: return 'C';
        case kExpression: return 'E';
        case kMemo: return 'M';
        case kCharLiteral:
        case kVarNameRef:
        case kPicture: return 'P';
        default: return -1;
    }
}

// Not the full inverse of TypeLetter: N always gives Numeric, while E and lowercase letters give
// -1.
int TypeOfLetter(char letter) {
    switch (letter) {
        case 'C': return kCharacter;
        case 'D': return kDate;
        case 'L': return kLogical;
        case 'M': return kMemo;
        case 'N': return kNumeric;
        case 'P': return kPicture;
        default: return -1;
    }
}

// --- Stack and ring ------------------------------------------------------

void ValueStack::Restore(int depth) {
    while (top_ > depth) Pop();
}

// Rewinds the levels and keeps storage they already have. The buffers themselves are allocated on
// the first Take at each level.
void TextRing::Allocate() {
    if (levels_.empty()) levels_.resize(1);
    for (Level& l : levels_) l.next = 0;
    allocated_ = true;
}

void TextRing::Free() {
    levels_.clear();
    allocated_ = false;
}

// Returns null when the ring is not allocated or memory runs out; TakeTemp turns that into error
// 158. Growing the level list does not move buffers handed out earlier, since each level's storage
// is a separate heap block.
char* TextRing::Take() {
    if (!allocated_) return nullptr;
    if (levels_.size() <= size_t(depth_)) levels_.resize(size_t(depth_) + 1);
    Level& l = levels_[size_t(depth_)];
    if (!l.storage) {
        l.storage.reset(new (std::nothrow) char[size_t(kRingBuffers) * kRingBufferSize]());
        if (!l.storage) return nullptr;
    }
    char* p = l.storage.get() + l.next * kRingBufferSize;
    l.next = (l.next + 1) % kRingBuffers;
    return p;
}

// --- Push primitives ------------------------------------------------------

bool ValueStack::PointsInto(const char* begin, size_t n) const {
    // Addresses are compared as integers because relational comparison of pointers into unrelated
    // blocks has no guaranteed result.
    const auto lo = reinterpret_cast<std::uintptr_t>(begin);
    for (int i = 0; i < top_; ++i) {
        const Value& v = entries_[i];
        if (v.type != kCharacter && v.type != kMemo && v.type != kVarNameRef) continue;
        const auto at = reinterpret_cast<std::uintptr_t>(v.text);
        // The lower bound is tested first: with unsigned addresses, at - lo would wrap for a text
        // below the range. The range is half-open, so a text starting at begin + n belongs to the
        // next buffer.
        if (at >= lo && at - lo < n) return true;
    }
    return false;
}

// Deeply nested text functions would otherwise hand out the buffer of an
// argument still waiting on the stack and silently overwrite it.
char* TakeTemp(Runtime& rt) {
    // Each Take advances the ring, so this many tries look at every buffer of the current level
    // once. If stack entries hold them all, error 112 is raised rather than overwriting one.
    for (int tries = 0; tries < kRingBuffers; ++tries) {
        char* p = rt.ring.Take();
        if (!p) RaiseError(rt, 158);
        if (!rt.stack.PointsInto(p, kRingBufferSize)) return p;
    }
    RaiseError(rt, 112);
}

// Text beyond kMaxText bytes is cut off without an error.
void PushTextCopy(Runtime& rt, std::string_view text) {
    char* out = TakeTemp(rt);
    size_t n = std::min(text.size(), size_t(kMaxText));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    PushCharacter(rt, out);
}

void StackOverflow(Runtime& rt) {
    RaiseError(rt, 44);
}

namespace {

inline Value Pop(Runtime& rt) {
    if (rt.stack.Empty()) RaiseError(rt, 44);
    return rt.stack.Pop();
}

}  // namespace

// --- Classification -------------------------------------------------------

TextClass ClassifyText(Runtime& rt, const char* text) {
    size_t len = std::strlen(text);
    // The order of tests matters: a lone T is Logical, although it is also a letter. The length
    // test keeps an empty text out of strchr, which would match its own terminator.
    if (len == 1 && std::strchr("YNTFyntf", text[0])) return TextClass::Logical;
    if (len >= 8 && len <= 10 && TextToDate(rt, text, nullptr)) return TextClass::Date;
    // A single letter anywhere makes the text Character, so 1E5 is not Numeric. Text without
    // letters falls through to Numeric, including the empty text.
    for (const char* p = text; *p; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p))) return TextClass::Character;
    return TextClass::Numeric;
}

// --- Pop primitives -------------------------------------------------------

namespace {

Number NumberOf(Runtime& rt, const Value& v) {
    switch (v.type) {
        case kInteger: return {true, v.i, double(v.i)};
        case kNumeric: return {false, 0, v.num};
        case kCharacter:
        case kMemo:
            // Numbers read from text are doubles even when whole: "12" gives 12.0 with isInteger
            // false, so PopTwoNumbers does not report bothInteger for it. An empty text counts as
            // 0. Null or non-numeric text falls through to error 3.
            if (v.text && ClassifyText(rt, v.text) == TextClass::Numeric)
                return {false, 0, std::strtod(v.text, nullptr)};
            [[fallthrough]];
        default: RaiseError(rt, 3);
    }
}

}  // namespace

// Once popped, the text is no longer seen by TakeTemp's stack scan, so a ring buffer behind it can
// be handed out again. Use or copy it before taking many more buffers.
const char* PopCharacter(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type != kCharacter && v.type != kMemo) RaiseError(rt, 111);
    if (!v.text) RaiseError(rt, 75);
    return v.text;
}

void PopTwoCharacters(Runtime& rt, const char*& first, const char*& second) {
    second = PopCharacter(rt);
    first = PopCharacter(rt);
}

Number PopNumber(Runtime& rt) {
    return NumberOf(rt, Pop(rt));
}

double PopNumberAsDouble(Runtime& rt) {
    return PopNumber(rt).AsDouble();
}

// Returns the count bits of a marker of the given kind, or -1 with the stack untouched when the
// top is something else, so a caller can probe for an optional marker.
int PopMarker(Runtime& rt, uint16_t kind) {
    ValueStack& s = rt.stack;
    if (s.Empty() || s.Peek().type != kMarker) return -1;
    uint16_t word = uint16_t(s.Peek().i);
    if ((word & marker::KindMask) != kind) return -1;
    s.Drop();
    return word & uint16_t(~marker::KindMask);
}

int16_t PopInteger(Runtime& rt) {
    Number n = PopNumber(rt);
    return n.isInteger ? n.i : NumberToInt<int16_t>(rt, n.d);
}

void IntegerRangeError(Runtime& rt) {
    RaiseError(rt, 179);
}

int32_t AddDays(Runtime& rt, int32_t day, int64_t days) {
    // Adding in 64 bits lets the range be checked before narrowing: 2147483647 plus 1 gives
    // 2147483648 here and raises error 179 instead of overflowing.
    int64_t sum = int64_t(day) + days;  // callers give 32-bit counts or their negation
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        IntegerRangeError(rt);
    return int32_t(sum);
}

TwoNumbers PopTwoNumbers(Runtime& rt) {
    Number b = PopNumber(rt);
    Number a = PopNumber(rt);
    TwoNumbers r;
    r.bothInteger = a.isInteger && b.isInteger;
    // The integer fields are meaningful only when bothInteger is set, as a non-integer operand
    // leaves 0 in its field. The double fields are valid in either case.
    r.ia = a.i;
    r.ib = b.i;
    r.a = a.AsDouble();
    r.b = b.AsDouble();
    return r;
}

int32_t PopDate(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type != kDate) RaiseError(rt, 4);
    return v.date;
}

void PopTwoDates(Runtime& rt, int32_t& first, int32_t& second) {
    second = PopDate(rt);
    first = PopDate(rt);
}

int16_t PopLogical(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type != kLogical) RaiseError(rt, 5);
    return v.i;
}

int PopAreaNumber(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type != kInteger) RaiseError(rt, 3);
    // Areas 1 to 10 become 0 to 9, so 3 gives 2. Any other integer, such as 0 or 11, selects area
    // 0 without an error.
    return v.i >= 1 && v.i <= 10 ? v.i - 1 : 0;
}

uint16_t PeekType(Runtime& rt) {
    return rt.stack.PeekType();
}

// For targets that may not exist yet: a missing variable is created. Unlike PopVariable, this does
// not follow Pointers, so the descriptor returned may itself be a Pointer.
Descriptor* PopVarRef(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type == kVarIndexRef) {
        // The entry holds the index as a signed value; the cast restores indexes above 32767
        // before the bound check.
        uint16_t index = uint16_t(v.i);
        Program& p = *rt.program;
        if (index >= p.symbolCount) RaiseError(rt, 44);
        SymbolEntry& sym = p.symbols[index];
        Descriptor* d = SymbolDescriptor(rt, sym, index);
        return d ? d : CreateVariable(rt, &sym, index, sym.name);
    }
    if (v.type == kVarNameRef) {
        Descriptor* d = FindByName(rt, v.text);
        return d ? d : CreateVariable(rt, nullptr, -1, v.text);
    }
    RaiseError(rt, 72);
}

namespace {

// The variable a reference or Pointer entry stands for, through Pointers;
// null when a reference names nothing.
Descriptor* Referenced(Runtime& rt, const Value& v) {
    Descriptor* d = v.type == kPointer ? v.desc : FindReference(rt, v, false);
    for (int hops = 0; d && d->type == kPointer; ++hops) {
        // A chain with more hops than the variable table has room for must contain a cycle, so
        // this ends the loop with an error.
        if (hops > rt.vars.Capacity()) RaiseError(rt, 44);
        d = static_cast<Descriptor*>(d->data);
    }
    return d;
}

bool NamesVariable(uint16_t type) {
    return type == kVarIndexRef || type == kVarNameRef || type == kPointer;
}

}  // namespace

// A null result means the entry was a plain value, now in value. A reference that names nothing
// raises error 110 instead.
Descriptor* PopVariable(Runtime& rt, Value& value) {
    value = Pop(rt);
    if (!NamesVariable(value.type)) return nullptr;
    Descriptor* d = Referenced(rt, value);
    if (!d) RaiseError(rt, 110);
    return d;
}

Descriptor* PopArray(Runtime& rt) {
    Value v = Pop(rt);
    Descriptor* d = NamesVariable(v.type) ? Referenced(rt, v) : nullptr;
    if (!d || d->type != kArray) RaiseError(rt, 132);
    return d;
}

const char* PopAsText(Runtime& rt) {
    Value v = Pop(rt);
    // The result lives in one buffer shared by all calls, so the next call overwrites it.
    char* out = rt.outputBuffer;
    switch (v.type) {
        case kInteger: std::snprintf(out, sizeof rt.outputBuffer, "%17d", v.i); break;
        case kLogical: std::strcpy(out, v.i ? ".T." : ".F."); break;
        case kDate: FormatDate(rt, v.date, out); break;
        case kNumeric: {
            Registers& r = rt.reg;
            // The trackers apply only when a positive width is recorded; otherwise the width is 17
            // and the number of places is left free with -1.
            int width = r.widthTracker > 0 ? r.widthTracker : 17;
            int decimals;
            if (rt.sets.Fixed())
                decimals = -1;  // SET DECIMALS places, trailing zeros removed
            else
                decimals = r.decimalsTracker >= 0 && r.widthTracker > 0 ? r.decimalsTracker : -1;
            if (rt.sets.Fixed()) {
                FormatNumber(v.num, width, rt.decimals, out, true, rt.decimals);
                TrimDecimals(out, width, rt.decimals);
            } else {
                FormatNumber(v.num, width, decimals, out, true, rt.decimals);
            }
            break;
        }
        case kCharacter:
        case kMemo: {
            if (!v.text) RaiseError(rt, 75);
            size_t n = std::strlen(v.text);
            if (n > kMaxText) n = kMaxText;
            // The text may already lie in the output buffer, so the copy must allow overlap.
            std::memmove(out, v.text, n);
            out[n] = 0;
            break;
        }
        default: RaiseVariableError(rt, nullptr, nullptr, 0, 76);
    }
    return out;
}

void PopValues(Runtime& rt, int n, Value* out) {
    if (rt.stack.Depth() < n) RaiseError(rt, 44);
    for (int k = 0; k < n; ++k) {
        // Fills out in push order: with n = 3, out[0] comes from Peek(2), the deepest, and out[2]
        // from the top.
        const Value& v = rt.stack.Peek(n - 1 - k);
        if (v.type < 3 || v.type > 16) {
            char line[40];
            std::snprintf(line, sizeof line, "\nGetop error %d.", v.type);
            rt.host->ConsoleWrite(line);
            RaiseError(rt, 44);
        }
        out[k] = v;
    }
    // Entries are removed only after all have passed the type check, so an error leaves the stack
    // as it was.
    for (int k = 0; k < n; ++k) rt.stack.Pop();
}

// --- Dates in the current settings -----------------------------------

void FormatDate(const Runtime& rt, int32_t day, char* out) {
    DateToText(day, rt.sets.Get(setopt::Date), rt.sets.Get(setopt::Century) != 0, out);
}

// A null day only tests whether the text is a date in the current SET DATE mode, as ClassifyText
// does.
bool TextToDate(const Runtime& rt, const char* text, int32_t* day) {
    return TextToDateInMode(text, rt.sets.Get(setopt::Date), day);
}

}  // namespace vel
