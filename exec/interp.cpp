// The fetch-dispatch loop and the expression and clause op-codes.
//
// Safety: every operand read is checked against the end of the running
// statement, every statement against the end of the code area, every jump
// target, symbol index and pool offset against its table; a malformed
// overlay raises error 44, never reads outside the program record.
#include "exec/interp.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "exec/errors.h"
#include "exec/interp_internal.h"
#include "exec/kernels.h"
#include "exec/loader.h"
#include "exec/macro.h"
#include "exec/names.h"
#include "exec/procedures.h"
#include "exec/runtime.h"
#include "exec/statement_cache.h"
#include "lang/collate.h"
#include "lang/function_table.h"
#include "lang/opcodes.h"
#include "lang/strings_util.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace vel {
namespace {

// --- Operand access ---------------------------------------------------------

inline uint16_t Word(Runtime& rt, Cursor& c) {
    // The limit is the end of the running statement, so an operand missing from a truncated
    // statement raises error 44 and is not taken from the statement behind it.
    if (c.pc >= c.limit) [[unlikely]]
        Malformed(rt);
    return *c.pc++;
}

// An inline NUL-terminated text padded to an even length.
const char* InlineText(Runtime& rt, Cursor& c) {
    // The text is used in place, inside the code words, so the returned pointer is good only as
    // long as the program's code stays loaded; callers that push the text copy it into a temporary
    // first.
    const char* text = reinterpret_cast<const char*>(c.pc);
    // The room is counted in bytes, two for each word left in the statement, and the search for
    // the NUL never passes it.
    size_t room = size_t(c.limit - c.pc) * 2;
    const void* nul = std::memchr(text, 0, room);
    if (!nul) Malformed(rt);
    size_t len = size_t(static_cast<const char*>(nul) - text);
    // Skips the text, its NUL and the pad byte, in words. "AB" needs 3 bytes, so (2 + 2) / 2 = 2
    // words; "ABC" needs 4 bytes, so (3 + 2) / 2 = 2 words as well.
    c.pc += (len + 2) / 2;
    return text;
}

const uint16_t* JumpTarget(Runtime& rt, const Value& target) {
    const Program& p = *rt.program;
    // Targets are word offsets from the code base. PushInt sign-extends its operand, so offset
    // 40000 arrives as -25536; the cast to uint16_t turns it back into 40000 before it is compared
    // with the size of the code.
    if (target.type != kInteger || uint16_t(target.i) >= p.codeWords) Malformed(rt);
    return p.CodeBase() + uint16_t(target.i);
}

SymbolEntry& Symbol(Runtime& rt, uint16_t index) {
    Program& p = *rt.program;
    // The index comes straight from an operand word or a popped reference. Code that has an index
    // must come through here and not read the table itself.
    if (index >= p.symbolCount) Malformed(rt);
    return p.symbols[index];
}

inline Value Pop(Runtime& rt) {
    // Ill-formed code can pop more than it pushed; that ends in error 44 and does not read below
    // the stack.
    if (rt.stack.Empty()) [[unlikely]]
        Malformed(rt);
    return rt.stack.Pop();
}

inline bool IsText(uint16_t t) {
    return t == kCharacter || t == kMemo;
}

// --- Arithmetic -------------------------------------------------------------

// Ops 21 to 26 (and 28, 29 on numbers); the typing rule is the kernel's.
void Arithmetic(Runtime& rt, uint16_t code) {
    // The right operand was pushed last and comes off first. Swapping the two pops would turn 7 -
    // 2 into 2 - 7.
    Value b = Pop(rt);
    Value a = Pop(rt);
    if (!IsNumberType(a.type) || !IsNumberType(b.type)) RaiseError(rt, 3);
    Value out;
    // Two kinds of failure are kept apart: operands that are not numbers raise error 3 above, and
    // a calculation the kernel refuses raises error 180. Nothing is pushed in either case.
    if (!Arith(code, a, b, out)) RaiseError(rt, 180);
    PushValue(rt, out);
}

// A date takes part when the top is a Date, or a number over a Date.
inline bool DateTakesPart(const Runtime& rt) {
    const ValueStack& s = rt.stack;
    // Peek(1) needs two values. With fewer, the answer is no, and the pops of the path taken
    // instead report the empty stack.
    if (s.Depth() < 2) return false;
    uint16_t top = s.Peek(0).type;
    return top == kDate || (IsNumberType(top) && s.Peek(1).type == kDate);
}

// The number added to or taken from a date, cut toward zero; error 179 beyond 32 bits.
int32_t DaysOperand(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type == kInteger) return v.i;
    // The conversion raises its own error when the number does not fit, so callers get a usable
    // day count or do not get control back.
    if (v.type == kNumeric) return NumberToInt<int32_t>(rt, v.num);
    RaiseError(rt, 3);
}

void DateAdd(Runtime& rt) {
    // The day count has to be on top and the date below it. A Date on top is refused by
    // DaysOperand with error 3.
    int32_t days = DaysOperand(rt);
    int32_t date = PopDate(rt);
    PushDate(rt, AddDays(rt, date, days));
}

void DateSub(Runtime& rt) {
    // The type on top picks the meaning: a number gives date minus days, a Date gives the days
    // between two dates. Op-code DateSub comes here without asking DateTakesPart, so other types
    // must be refused here, with error 4.
    uint16_t top = rt.stack.PeekType();
    if (IsNumberType(top)) {
        int32_t days = DaysOperand(rt);
        int32_t date = PopDate(rt);
        // Widened before the sign is changed, because the smallest 32-bit value has no positive
        // counterpart in 32 bits.
        PushDate(rt, AddDays(rt, date, -int64_t(days)));
    } else if (top == kDate) {
        int32_t b = PopDate(rt);
        int32_t a = PopDate(rt);
        // Subtracted as doubles, so two dates far apart cannot overflow an integer. The later pop
        // is the right operand: a date 10 less a date 3 gives 7.
        PushNumeric(rt, double(a) - double(b));
    } else {
        RaiseError(rt, 4);
    }
}

void Negate(Runtime& rt) {
    Value v = Pop(rt);
    if (!IsNumberType(v.type)) RaiseError(rt, 3);
    Value out;
    // This is the two-argument kernel function, chosen by overload, and not a call of this
    // function itself.
    Negate(v, out);
    PushValue(rt, out);
}

// --- Text operations --------------------------------------------------------

void Concat(Runtime& rt, bool trimLeft) {
    const char *left, *right;
    PopTwoCharacters(rt, left, right);
    char* out = TakeTemp(rt);
    // Both lengths are capped at kMaxText, so the copies stay within the temporary even for a
    // longer text.
    size_t n = strnlen(left, kMaxText);
    // The left text was already popped, so the temporary may be the very buffer it lies in; hence
    // memmove and not memcpy.
    std::memmove(out, left, n);
    if (trimLeft)
        while (n > 0 && out[n - 1] == ' ') --n;
    size_t m = strnlen(right, kMaxText);
    // A result that is too long is cut at kMaxText without an error. The right text loses its end
    // and the left one is kept. With trimLeft the blanks go first, so "AB  " and "CD" give "ABCD",
    // and the blanks are not put back at the end.
    if (n + m > kMaxText) m = kMaxText - n;
    std::memmove(out + n, right, m);
    out[n + m] = 0;
    PushCharacter(rt, out);
}

}  // namespace

// Gives a negative, zero or positive order for Relation. The exact form takes both lengths into
// account; the other one looks only as far as the right text reaches, so the order of the
// arguments matters.
int CompareTexts(const char* a, const char* b, bool exact) {
    if (exact) {
        size_t la = std::strlen(a), lb = std::strlen(b);
        if (la == lb) return CollateCompare(a, b, int(la), true);
        // Texts of different lengths are never equal, and order both ways alike:
        // over the longer length the shorter one's end sorts first.
        int r = CollateCompare(a, b, int(std::max(la, lb)), true);
        // When the collation finds no difference, the lengths decide and the shorter text comes
        // first, so zero is never returned for texts of different length.
        return r ? r : (la < lb ? -1 : 1);
    }
    // Only the length of b counts: "ABCD" against "AB" is compared over two characters and is
    // equal, while "AB" against "ABCD" is compared over four and is not.
    return CollateCompare(a, b, int(std::strlen(b)), true);
}

namespace {

void CompareCharacter(Runtime& rt, int which, bool exact) {
    const char *a, *b;
    // The first output is the left operand, the one pushed earlier. This matters for the inexact
    // comparison, which takes its length from the right one.
    PopTwoCharacters(rt, a, b);
    PushLogical(rt, Relation(CompareTexts(a, b, exact), which));
}

void CompareDate(Runtime& rt, int which) {
    int32_t a, b;
    PopTwoDates(rt, a, b);
    PushLogical(rt, CompareScalars(which, a, b));
}

double ComparableNumber(Runtime& rt, const Value& v) {
    switch (v.type) {
        case kInteger:
        // A Logical takes part as its stored integer, so it can be compared with a number.
        case kLogical: return v.i;
        case kNumeric: return v.num;
        default: RaiseError(rt, 3);
    }
}

void CompareNumber(Runtime& rt, int which) {
    // The numeric op-codes also serve dates. Only the top is looked at here; PopTwoDates then
    // deals with both operands.
    if (rt.stack.PeekType() == kDate) return CompareDate(rt, which);
    Value b = Pop(rt);
    Value a = Pop(rt);
    PushLogical(rt, CompareScalars(which, ComparableNumber(rt, a), ComparableNumber(rt, b)));
}

void CompareGeneric(Runtime& rt, int which, bool exact) {
    // Indexed by the relation in the order > < >= <= = <>, and used only to tell the error which
    // operator failed: relation 4, "=", passes 10. The order must stay that of the comparison
    // op-codes.
    static constexpr int kOperatorCode[] = {5, 6, 9, 8, 10, 7};
    // The right operand alone picks the comparison. A left operand of another kind is left to the
    // pops of the chosen function.
    uint16_t top = rt.stack.PeekType();
    if (top == kInteger || top == kLogical || top == kNumeric)
        CompareNumber(rt, which);
    else if (top == kDate)
        CompareDate(rt, which);
    else if (IsText(top))
        CompareCharacter(rt, which, exact);
    else
        RaiseVariableError(rt, nullptr, nullptr, kOperatorCode[which], 76);
}

int16_t PopLogicalOperand(Runtime& rt) {
    Value v = Pop(rt);
    if (v.type != kLogical) RaiseError(rt, 104);
    // Reduced to 0 or 1, so that the bitwise & and | of the And and Or op-codes, and the ! of Not,
    // work as logical operators.
    return v.i != 0;
}

}  // namespace

// The pattern match of op 41: "?" any character, "*" skips to the next
// occurrence of the following character (no backtracking).
bool PatternMatch(const char* pattern, const char* text) {
    // Read as unsigned so that characters above 127 are not negative when they go through the ANSI
    // case functions.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        // The end of the pattern must meet the end of the text: pattern "AB" does not match "ABC".
        if (*p == 0) return *t == 0;
        if (*p == '*') {
            if (*t == 0) return false;
            if (p[1] == 0) return true;
            unsigned char c = p[1];
            const unsigned char* hit = reinterpret_cast<const unsigned char*>(
                std::strchr(reinterpret_cast<const char*>(t), UpperAnsi(c)));
            if (!hit)
                hit = reinterpret_cast<const unsigned char*>(
                    std::strchr(reinterpret_cast<const char*>(t), LowerAnsi(c)));
            if (!hit) return false;
            // The text moves to the hit, and the pattern steps only over the "*", so the following
            // character is compared again by the ordinary step. Since the first hit is final,
            // "a*bc" fails on "abbc": the "*" stops at the first b, and then c meets the second b.
            t = hit;
            ++p;
            continue;
        }
        if (*t == 0) return false;
        if (*p != '?' && *p != *t) return false;
        ++p;
        ++t;
    }
}

namespace {

// --- Pushing variables ------------------------------------------------------

// Resolves a reference popped from the stack for the clause op-codes (the
// element's subscripts below it).
Descriptor* ResolveRef(Runtime& rt, const Value& v, int location) {
    // The reference itself is already popped. The marker lies under it and the subscripts under
    // that, so the marker has to go before ApplySubscripts can take them.
    int subscripts = PopMarker(rt, marker::Element);
    Descriptor* d = nullptr;
    if (v.type == kVarIndexRef) {
        SymbolEntry& s = Symbol(rt, uint16_t(v.i));
        d = SymbolDescriptor(rt, s, uint16_t(v.i));
        // The location number tells the error which kind of use failed: 11 for a target, 12 for a
        // field list, 13 for a variable list, 14 for passing by reference.
        if (!d) RaiseVariableError(rt, &s, nullptr, location, 2);
    } else if (v.type == kVarNameRef) {
        d = FindByName(rt, v.text);
        if (!d) RaiseVariableError(rt, nullptr, nullptr, location, 2);
    } else {
        Malformed(rt);
    }
    return ApplySubscripts(rt, d, subscripts);
}

// Whether a reference names an existing variable (without raising).
bool Resolves(Runtime& rt, const Value& v) {
    // Expects one of the two reference types; anything that is not a name is taken as a symbol
    // index. A missing variable gives false, but an index outside the table still raises error 44.
    if (v.type == kVarNameRef) return FindByName(rt, v.text) != nullptr;
    SymbolEntry& s = Symbol(rt, uint16_t(v.i));
    return SymbolDescriptor(rt, s, uint16_t(v.i)) != nullptr;
}

// A new memory variable named by a reference.
Descriptor* CreateFromReference(Runtime& rt, const Value& v) {
    // A variable known only by name has no symbol entry, which the null entry and the index -1
    // express.
    if (v.type == kVarNameRef) return CreateVariable(rt, nullptr, -1, v.text);
    SymbolEntry& s = Symbol(rt, uint16_t(v.i));
    return CreateVariable(rt, &s, uint16_t(v.i), s.name);
}

// --- Clause op-codes ----------------------------------------------------------

// The name op 550 + kind loads, completed with the directory of its kind.
void FileName(Runtime& rt, std::string& target, std::string_view ext, uint16_t code) {
    // The kind is the distance from FileDbf, so the file op-codes have to keep their consecutive
    // order.
    target = CompleteFileName(rt, PopCharacter(rt), ext, code - op::FileDbf);
}

// Extended clause op-codes; returns false when DO switched to another overlay.
bool ExtendedClause(Runtime& rt, uint16_t code, Cursor& c) {
    Registers& r = rt.reg;
    switch (code) {
        case op::FileDbf: FileName(rt, r.fileName1, ".DBF", code); return true;
        case op::FileNdx: FileName(rt, r.fileName2, ".NDX", code); return true;
        case op::FileTxt: FileName(rt, r.fileName1, ".TXT", code); return true;
        case op::FileMem: FileName(rt, r.fileName1, ".MEM", code); return true;
        case op::FileDat: FileName(rt, r.fileName1, ".DAT", code); return true;
        case op::FileRaw: r.fileName1 = PopCharacter(rt); return true;
        case op::FilePlain: FileName(rt, r.fileName1, "", code); return true;
        case op::FileFrm: FileName(rt, r.fileName1, ".FRM", code); return true;
        case op::FileCopy: r.fileName2 = r.fileName1; return true;
        case op::AliasArea: {
            // The name may come from a padded text, so the blanks are dropped before the search.
            // No area found is a negative number and raises error 53.
            int area = AreaOfAlias(rt, WithoutBlanks(PopCharacter(rt)));
            if (area < 0) RaiseError(rt, 53);
            r.statementArea = int16_t(area);
            return true;
        }
        case op::ForCondition:
        case op::WhileCondition: {
            // The condition is not run here. The operand must be a whole block, and the register
            // keeps a pointer to its PushBlock word, because EvaluateBlock checks for that word.
            if (Word(rt, c) != op::PushBlock) RaiseError(rt, 72);
            const uint16_t* block = c.pc - 1;
            uint16_t len = Word(rt, c);
            // The length counts its own word. At this point c.pc - 1 is the length word, so the
            // statement and the one spare word behind it must end by the limit.
            if (len < 2 || c.pc - 1 + len + 1 > c.limit) Malformed(rt);
            c.pc += len;  // the embedded statement (its length word already read) and the spare
            (code == op::ForCondition ? r.forCondition : r.whileCondition) = block;
            return true;
        }
        case op::ClearFor: r.forCondition = nullptr; return true;
        case op::NameToRef: {
            // The popped name no longer holds its ring buffer, so the temporary
            // may be the very buffer it lies in: the copy must allow overlap.
            const char* name = PopCharacter(rt);
            char* buf = TakeTemp(rt);
            size_t n = strnlen(name, kRingBufferSize - 1);
            std::memmove(buf, name, n);
            buf[n] = 0;
            PushVarNameRef(rt, buf);
            return true;
        }
        case op::FindProc: {
            // A name from a variable's text may carry blanks around it.
            std::string_view name = WithoutBlanks(PopCharacter(rt));
            // Searched in three steps: the name as given, then its base name without a path, then
            // an overlay file. Entry 0 means not found, so no real procedure may have it.
            uint16_t entry = FindProcedure(rt, name, uint16_t(r.mod3));
            if (!entry) entry = FindProcedure(rt, platform::BaseName(name), uint16_t(r.mod3));
            if (entry) {
                PushInteger(rt, int16_t(entry));
                return true;
            }
            if (OverlayExists(rt, name)) {
                // The arguments stay for the PARAMETERS of the file's top level.
                int passed = PopMarker(rt, marker::Arguments);
                if (passed >= 0) rt.mainArgumentsLeft = passed;
                // From here on another program is loaded and the cursor of the old statement must
                // not be read again. The false result makes SlowOp answer Next, and the loop goes
                // on from r.next.
                CallOverlay(rt, std::string(name));  // the load replaces the text's pool
                return false;
            }
            RaiseError(rt, 133);
        }
        case op::CallUserFunction: {
            // The entry, pushed by FindProc, lies above the arguments marker, so it must be popped
            // in a statement of its own before PopMarker looks for the marker.
            int16_t entry = PopInteger(rt);
            CallUserFunction(rt, entry, PopMarker(rt, marker::Arguments));
            return true;
        }
        case op::ExactEq: CompareGeneric(rt, 4, true); return true;
        case op::TextMacro: SubstituteTextMacro(rt); return true;  // "=" among > < >= <= = <>
        case op::ScanFirst:
        case op::ScanNext: {
            uint16_t at = Word(rt, c);
            PushLogical(rt, int16_t(rt.data->Scan(rt, code == op::ScanFirst, at)));
            return true;
        }
        case op::FieldList:
        case op::VarList:
        case op::VarListCreate: {
            // The references were pushed in source order: the last one is on top.
            uint16_t n = Word(rt, c);
            std::vector<Descriptor*>& list = code == op::FieldList ? r.fieldList : r.varList;
            // Sized first and then filled from the end: for A, B, C the first pop is C and goes to
            // index 2, which brings the list back into source order.
            list.assign(n, nullptr);
            for (int k = n - 1; k >= 0; --k) {
                Value v = Pop(rt);
                if (v.type != kVarIndexRef && v.type != kVarNameRef) RaiseError(rt, 72);
                // Existence is tested before the marker is popped, because ResolveRef pops it
                // itself. Only the creating branch may take it here.
                if (code == op::VarListCreate && !Resolves(rt, v)) {
                    // A subscripted name that does not exist is no array to create.
                    int subscripts = PopMarker(rt, marker::Element);
                    DropSubscripts(rt, subscripts);
                    if (subscripts > 0) RaiseError(rt, 132);
                    list[size_t(k)] = CreateFromReference(rt, v);
                } else {
                    list[size_t(k)] = ResolveRef(rt, v, code == op::FieldList ? 12 : 13);
                }
            }
            return true;
        }
        case op::BlockList: {
            uint16_t n = Word(rt, c);
            r.blockList.assign(n, nullptr);
            for (int k = n - 1; k >= 0; --k) {
                Value v = Pop(rt);
                if (v.type != kExpression) RaiseError(rt, 72);
                r.blockList[size_t(k)] = v.block;
            }
            return true;
        }
        case op::Macro:
            // `&name` as a whole statement is followed by TEXTOUT, which drops the value.
            ExpandMacro(rt, c.pc < c.limit && *c.pc == op::TextToOutput);
            return true;
        case op::PrepareVarList: RaiseNotAvailable(rt, "Variablenliste");
        default: Malformed(rt);
    }
}

// Clause op-codes 500..528. Returns false when the statement ends here.
void Clause(Runtime& rt, uint16_t code, Cursor& c) {
    Registers& r = rt.reg;
    switch (code) {
        case 500:
        // InternalFault returns after the key press, so the statement goes on with an emptied
        // stack.
        case 501: InternalFault(rt); break;
        case op::SetMod3: r.mod3 = int16_t(Word(rt, c)); break;
        case 503:
        case 504:
        case 505:
        case 515:
        case 522:
        // These have no effect and read no operand word. An op-code that has one must read it even
        // if unused, or the loop would take it for the next op-code.
        case 523: break;
        case op::ModFromStack: r.mod2 = PopInteger(rt); break;
        case op::Target: {
            Value v = Pop(rt);
            if (v.type != kVarIndexRef && v.type != kVarNameRef) Malformed(rt);
            // The target is resolved before the statement op-code runs, and a field is loaded so
            // that its descriptor is filled in by then.
            r.target = ResolveRef(rt, v, 11);
            LoadIfField(rt, r.target);
            break;
        }
        case op::StatementArea: {
            uint16_t w = Word(rt, c);
            // 0xFFFF stands for the area current at this moment. The number is copied, so a later
            // change of area within the statement does not move it.
            r.statementArea = w == 0xFFFF ? r.currentArea : int16_t(w);
            break;
        }
        case op::Count: r.count = int16_t(Word(rt, c)); break;
        case op::ScopeKind: r.scopeKind = int16_t(Word(rt, c)); break;
        case op::ScopeCount: r.scopeCount = NumberToInt<int32_t>(rt, PopNumberAsDouble(rt)); break;
        case op::SecondArea: {
            uint16_t w = Word(rt, c);
            // Here 0xFFFF means the memory variables, unlike in StatementArea, where it means the
            // current area.
            r.secondArea = w == 0xFFFF ? int16_t(kMemVarArea) : int16_t(w);
            break;
        }
        case op::ByReference: {
            Value v = Pop(rt);
            if (v.type != kVarIndexRef && v.type != kVarNameRef) RaiseError(rt, 72);
            Value p{kPointer, {}};
            // Hands over the descriptor itself and not a value, so the receiver works on the
            // caller's variable or array element.
            p.desc = ResolveRef(rt, v, 14);
            PushValue(rt, p);
            break;
        }
        case op::Mod1FromStack: r.mod1 = PopInteger(rt); break;
        case op::CallExternal:
            // The external call is an optional hook; without one the op-code reports that it is
            // not available.
            if (!rt.builtins.ExternalCall()) RaiseNotAvailable(rt, "DLL-Aufruf");
            rt.builtins.ExternalCall()(rt);
            break;
        case op::TextArg1: r.text1 = PopAsText(rt); break;
        case op::RecordNumber:
            r.recordNumber = NumberToInt<int32_t>(rt, PopNumberAsDouble(rt));
            break;
        case op::TextArg2: r.text2 = PopAsText(rt); break;
        case op::TextToOutput: PopAsText(rt); break;
        case op::ClearTarget: r.target = nullptr; break;
        case op::DoubleArg1: r.double1 = PopNumberAsDouble(rt); break;
        case op::DoubleArgs:
            // The value pushed last becomes double1: after pushing 3 and then 7, double1 is 7 and
            // double2 is 3.
            r.double1 = PopNumberAsDouble(rt);
            r.double2 = PopNumberAsDouble(rt);
            break;
        case op::TextPointer: r.textPointer = PopCharacter(rt); break;
        case op::ProcName: {
            // Runs at every call: copy the name alone, not 120 padded bytes.
            const char* name = PopCharacter(rt);
            // One byte is held back for the NUL, so a name that is too long is cut and still
            // terminated.
            size_t n = strnlen(name, sizeof r.text3 - 1);
            std::memcpy(r.text3, name, n);
            r.text3[n] = 0;
            rt.procedureName.assign(r.text3, n);
            break;
        }
        case op::Line: r.line = Word(rt, c); break;
        default: Malformed(rt);
    }
}

// --- Expression op-codes ------------------------------------------------------

}  // namespace

// Checks throughout the interpreter rely on this not returning: the code behind an "if (bad)
// Malformed(rt);" uses the value without another test.
[[noreturn]] void Malformed(Runtime& rt) {
    RaiseError(rt, 44);
}

// Every op-code, the general way: the stack object is up to date.
OpResult SlowOp(Runtime& rt, uint16_t code, Cursor& c) {
    Registers& r = rt.reg;
    {
        switch (code) {
            case op::PushVar: {
                uint16_t index = Word(rt, c);
                // The marker lies above the subscripts and must go first. Its count is passed on
                // to PushDescriptorValue, which applies the subscripts left on the stack.
                int subscripts = PopMarker(rt, marker::Subscripts);
                SymbolEntry& s = Symbol(rt, index);
                Descriptor* d = SymbolDescriptor(rt, s, index);
                if (!d) RaiseVariableError(rt, &s, nullptr, 1, 2);
                PushDescriptorValue(rt, d, &s, subscripts);
                break;
            }
            case op::PushVarByName: {
                const char* name = InlineText(rt, c);
                int subscripts = PopMarker(rt, marker::Subscripts);
                Descriptor* d = FindByName(rt, name);
                if (!d) RaiseVariableError(rt, nullptr, nullptr, 2, 2);
                PushDescriptorValue(rt, d, nullptr, subscripts);
                break;
            }
            case op::PushRef: PushVarIndexRef(rt, Word(rt, c)); break;
            case op::PushMarker: {
                Value v{kMarker, {}};
                v.i = int16_t(Word(rt, c));
                PushValue(rt, v);
                break;
            }
            case op::PushInt: PushInteger(rt, int16_t(Word(rt, c))); break;
            case op::PushLogical: PushLogical(rt, int16_t(Word(rt, c))); break;
            case op::PushDate: {
                // The low word comes first. Two declarators are evaluated in order, whereas two
                // Word calls within one expression could run either way. Words 0x5678 and 0x0012
                // give 0x00125678.
                uint32_t lo = Word(rt, c), hi = Word(rt, c);
                PushDate(rt, int32_t(lo | (hi << 16)));
                break;
            }
            case op::PushNumConst: {
                uint16_t off = Word(rt, c);
                const Program& p = *rt.program;
                // All eight bytes must lie inside the pool, not just the first. The offset need
                // not be aligned for a double, hence the memcpy below.
                if (uint32_t(off) + 8 > p.poolSize) Malformed(rt);
                double d;
                std::memcpy(&d, p.pool.data() + off, 8);
                PushNumeric(rt, d);
                break;
            }
            case op::PushCharConst: {
                const char* text = rt.program->PoolText(Word(rt, c));
                if (!text) Malformed(rt);
                PushCharacter(rt, text);
                break;
            }
            case op::PushBlock: {
                const uint16_t* block = c.pc - 1;
                uint16_t len = Word(rt, c);
                // The embedded statement must end inside this one, followed by the spare word.
                if (len < 2 || c.pc - 1 + len + 1 > c.limit || c.pc[len - 2] != kEndStatement)
                    Malformed(rt);
                c.pc += len;
                Value v{kExpression, {}};
                v.block = block;
                PushValue(rt, v);
                break;
            }
            case op::PushText: {
                const char* text = InlineText(rt, c);
                char* buf = TakeTemp(rt);
                std::strncpy(buf, text, kMaxText);
                // strncpy writes no NUL when the text fills the whole length, so it is set by
                // hand.
                buf[kMaxText] = 0;
                PushCharacter(rt, buf);
                break;
            }
            case op::PushNameRef: {
                const char* name = InlineText(rt, c);
                char* buf = TakeTemp(rt);
                std::strncpy(buf, name, kRingBufferSize - 1);
                buf[kRingBufferSize - 1] = 0;
                PushVarNameRef(rt, buf);
                break;
            }
            case op::PushPictConst: Word(rt, c); RaiseNotAvailable(rt, "Bild-Konstante");
            case op::PushDouble: {
                uint16_t w[4];
                // The four words are stored in the memory order of the double, so they are
                // gathered in sequence and copied as they are.
                for (uint16_t& x : w) x = Word(rt, c);
                double d;
                std::memcpy(&d, w, 8);
                PushNumeric(rt, d);
                break;
            }
            case op::Sub:
            case op::Add:
            case op::Mul:
            case op::GenAdd:
            case op::GenSub:
                if (code == op::Mul) {
                    Arithmetic(rt, code);
                    break;
                }
                if (code == op::GenAdd || code == op::GenSub) {
                    // The order of the tests matters: a date first, then text by the type on top,
                    // and what remains counts as numbers. GenSub on text joins it with the left
                    // text's trailing blanks removed.
                    if (DateTakesPart(rt))
                        code == op::GenAdd ? DateAdd(rt) : DateSub(rt);
                    else if (IsText(rt.stack.PeekType()))
                        Concat(rt, code == op::GenSub);
                    else
                        Arithmetic(rt, code == op::GenAdd ? op::Add : op::Sub);
                    break;
                }
                // Plain Add and Sub take dates too. Without one they fall through to the numeric
                // case; text is not joined here and ends in error 3.
                if (DateTakesPart(rt)) {
                    code == op::Add ? DateAdd(rt) : DateSub(rt);
                    break;
                }
                [[fallthrough]];
            case op::Div:
            case op::Mod:
            case op::Pow: Arithmetic(rt, code); break;
            case op::Neg: Negate(rt); break;
            case op::CallFunction: {
                // This inner code is the function number and hides the op-code of the same name.
                // It is checked against the table size before the call.
                uint16_t code = Word(rt, c);
                if (code >= kFunctionCodeCount) Malformed(rt);
                CallBuiltin(rt, code);
                break;
            }
            case 31:
            case 32:
            case 33:
            case 34:
            case 35:
            // The distance from the first op-code of the group is the relation: 31 gives 0 for
            // ">", 35 gives 4 for "=". The groups from 49, 55 and 61 follow the same order.
            case 36: CompareGeneric(rt, code - 31, rt.sets.Exact()); break;
            case op::Not: PushLogical(rt, int16_t(!PopLogicalOperand(rt))); break;
            case op::And: {
                // Both operands were computed before this op-code, so there is no short cut: both
                // are popped and checked even if the first one settles the result.
                int16_t b = PopLogicalOperand(rt), a = PopLogicalOperand(rt);
                PushLogical(rt, int16_t(a & b));
                break;
            }
            case op::Or: {
                int16_t b = PopLogicalOperand(rt), a = PopLogicalOperand(rt);
                PushLogical(rt, int16_t(a | b));
                break;
            }
            case op::Fault: InternalFault(rt); break;
            case op::Like: {
                const char *text, *pattern;
                // The pattern is the operand on top; PatternMatch takes it first.
                PopTwoCharacters(rt, text, pattern);
                PushLogical(rt, PatternMatch(pattern, text));
                break;
            }
            case op::Contains: {
                const char *needle, *haystack;
                // The text looked for was pushed first and the text searched in lies on top, the
                // reverse of FindText's arguments.
                PopTwoCharacters(rt, needle, haystack);
                PushLogical(rt, FindText(haystack, needle) != nullptr);
                break;
            }
            case op::Concat: Concat(rt, false); break;
            case op::ConcatTrim: Concat(rt, true); break;
            case op::SetMod1: r.mod1 = int16_t(Word(rt, c)); break;
            case op::SetMod2: r.mod2 = int16_t(Word(rt, c)); break;
            case op::DateAdd: DateAdd(rt); break;
            case op::DateSub: DateSub(rt); break;
            case 49:
            case 50:
            case 51:
            case 52:
            case 53:
            case 54: CompareCharacter(rt, code - 49, rt.sets.Exact()); break;
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
            case 60: CompareDate(rt, code - 55); break;
            case 61:
            case 62:
            case 63:
            case 64:
            case 65:
            case 66: CompareNumber(rt, code - 61); break;
            case op::JumpIfFalse: {
                Value cond = Pop(rt);
                if (cond.type != kLogical && cond.type != kInteger) RaiseError(rt, 96);
                // The target lies under the condition and is popped even if no jump is taken,
                // which keeps the stack balanced. It is checked only when used; otherwise r.next
                // stays as it was.
                Value target = Pop(rt);
                if (cond.i == 0) r.next = JumpTarget(rt, target);
                return OpResult::Next;
            }
            case op::Jump: {
                Value target = Pop(rt);
                if (target.type != kLogical && target.type != kInteger) RaiseError(rt, 96);
                // A Logical is accepted as a target too, but JumpTarget insists on an Integer, so
                // the type is changed and the value kept.
                target.type = kInteger;
                r.next = JumpTarget(rt, target);
                return OpResult::Next;
            }
            case op::Assign:
            case op::PrintLine: {
                // Noted before the handler runs, so the register already names this statement
                // while the handler works or raises an error.
                r.lastStatementOp = code;
                int answer = rt.statements.Get(code)(rt);
                // These two always end the statement, whatever the handler answers, unlike the
                // other statement op-codes below.
                return answer == kLeave ? OpResult::Leave : OpResult::Next;
            }
            case kEndStatement: return OpResult::Next;
            default:
                if (code >= 71 && code <= kLastStatementOp) {
                    r.lastStatementOp = code;
                    int answer = rt.statements.Get(code)(rt);
                    // Leave is tested before the sign. Any other negative answer ends this
                    // statement, while zero or more lets the loop read on in the same one.
                    if (answer == kLeave) return OpResult::Leave;
                    if (answer < 0) return OpResult::Next;
                } else if (code >= 500 && code <= 528) {
                    Clause(rt, code, c);
                } else if (code >= 529 && code != kEndProgram) {
                    if (!ExtendedClause(rt, code, c)) return OpResult::Next;
                } else {
                    Malformed(rt);  // 11..13, 17, 19, 20, 200..499
                }
        }
    }
    return OpResult::Continue;
}

// The general loop of one statement: code blocks and statements the cache
// does not translate. Every op-code and operand is checked as it is read.
StatementEnd RunOne(Runtime& rt, Cursor c) {
    for (;;) {
        // The cursor is a copy of the caller's. A statement without an end mark runs into the
        // limit and raises error 44 here; it does not run on into the next one.
        uint16_t code = Word(rt, c);
        OpResult result = SlowOp(rt, code, c);
        if (result == OpResult::Next) return StatementEnd::Next;
        if (result == OpResult::Leave) return StatementEnd::Leave;
    }
}

// --- Pushing a variable's value -----------------------------------------------

void PushDescriptorValue(Runtime& rt, Descriptor* d, const SymbolEntry* sym, int subscripts) {
    // Subscripts first, since they may lead to another descriptor; then the load, since the type
    // switch reads the value that the load fills in.
    d = ApplySubscripts(rt, d, subscripts);
    LoadIfField(rt, d);
    switch (d->type) {
        case kInteger: PushInteger(rt, d->value.i); break;
        case kLogical: PushLogical(rt, d->value.i); break;
        case kDate: PushDate(rt, d->value.date); break;
        case kNumeric:
            TrackNumericRead(rt.reg, *d);
            PushNumeric(rt, d->value.num);
            break;
        case kCharacter:
        case kMemo: {
            // A Character is as long as its descriptor says; a memo field's
            // text (loaded above) runs to its NUL.
            if (d->type == kMemo && d->area == kMemVarArea) RaiseNotAvailable(rt, "Memo");
            // The text is copied, so storing to the variable later in the same expression does not
            // change the value already pushed.
            char* buf = TakeTemp(rt);
            size_t limit = d->type == kCharacter ? d->length : kMaxText;
            // A variable without data gives an empty text.
            size_t n = d->data ? strnlen(d->Text(), limit) : 0;
            if (n > kMaxText) n = kMaxText;
            if (n) std::memcpy(buf, d->data, n);
            buf[n] = 0;
            d->type == kCharacter ? PushCharacter(rt, buf) : PushMemo(rt, buf);
            break;
        }
        case kExpression: {
            // Held while it runs: the code it runs may store over the variable.
            StoredBlock block = rt.vars.ExpressionBlock(*d);
            // With wantValue false the block's result is left on the stack, which makes it the
            // value of the variable.
            EvaluateBlock(rt, block.Block(), false);
            break;
        }
        case kPicture: {
            // The object itself: it lives as long as the variable or the record.
            Value v{kPicture, {}};
            v.object = d->handle;
            PushValue(rt, v);
            break;
        }
        default: RaiseVariableError(rt, sym, d, d->type >= 12 && d->type <= 15 ? 3 : 4, 76);
    }
}

void InternalFault(Runtime& rt) {
    // The message is formatted into a fixed buffer and cut there if it is too long. Afterwards the
    // function returns to its caller with the stack emptied; it raises no error.
    char line[96];
    std::snprintf(line, sizeof line, RuntimeString(6).data(), rt.reg.line);
    rt.host->ConsoleWrite(line);
    rt.host->Beep();
    rt.host->ConsoleWrite("\nWeiter mit beliebiger Taste...");
    rt.host->WaitKey();
    rt.stack.Reset();
}

// Each round takes the statement at r.next, which jumps, calls and overlay switches change. A
// statementLimit of 0 means no limit; with 100, the attempt at statement 101 ends the runtime.
void RunStatements(Runtime& rt) {
    Registers& r = rt.reg;
    for (;;) {
        // Counted before anything can fail: an error that recurs at every
        // restart (an ON ERROR handler over a damaged program) counts too.
        if (rt.statementLimit && ++rt.statementsRun > rt.statementLimit) [[unlikely]]
            EndRuntime(rt, nullptr, 1);
        // Attended to only between outer statements, never within a block, whose caller is still
        // in the middle of its own statement.
        if (rt.attention.load(std::memory_order_relaxed) && !r.nested && rt.attend) [[unlikely]]
            rt.attend(rt);
        // Looked up anew in each round, because a statement may have switched or dropped the
        // program.
        if (!rt.program) return;
        const uint16_t* cur = r.next;
        r.current = cur;  // an error in the checks below belongs to this statement
        const Program& p = *rt.program;
        // Blocks were checked when they were pushed; statements of the code area are checked
        // here (the code area carries padding words, so cur[1] is readable).
        bool inCode = p.InCode(cur);
        // Code outside the code area is accepted only for a block under evaluation; an outer
        // statement there means r.next has gone astray.
        if (!inCode && !r.nested) Malformed(rt);
        uint16_t count = cur[0];
        if (count == 2 && cur[1] == kEndProgram) {
            // The end of an overlay goes back to the program that called it and the loop continues
            // there; the end of the outermost program ends the loop.
            if (rt.overlayDepth > 0 && !r.nested) {
                ReturnFromOverlay(rt);
                continue;
            }
            return;
        }
        // The count includes its own word, so 2 is the least a statement can have. A smaller one
        // would leave no op-code, and 0 would not advance at all.
        if (count < 2 || (inCode && cur + count > p.CodeEnd())) Malformed(rt);
        // Must come before the op-codes run, because a jump or call then overwrites r.next.
        BeginStatement(r, r.nested, cur, cur + count);
        // The cache goes by word offset from the code base, so it can serve only statements of the
        // code area. Those without a translation take the general loop.
        const TranslatedStatement* t =
            inCode && rt.statementCache ? TranslatedAt(rt, uint32_t(cur - p.CodeBase())) : nullptr;
        StatementEnd end = t ? RunTranslated(rt, t) : RunOne(rt, Cursor{cur + 1, cur + count});
        if (end == StatementEnd::Leave || r.nested) return;  // one statement when nested
    }
}

namespace {

// Marks the runtime as able to catch raised errors while the loop runs.
struct RecoveryPoint {
    explicit RecoveryPoint(Runtime& rt) : err(rt.err) { ++err.recoveryPoints; }
    ~RecoveryPoint() {
        // The test keeps the count from going below zero if it was reset while the loop ran.
        if (err.recoveryPoints > 0) --err.recoveryPoints;
    }
    RecoveryPoint(const RecoveryPoint&) = delete;
    RecoveryPoint& operator=(const RecoveryPoint&) = delete;
    ErrorState& err;
};

}  // namespace

// A raised error is reported here, at the statement boundary, once the
// frames that raised it have unwound; the handler or box then unwinds here
// again with the Recovery it chose.
void RunTopLevel(Runtime& rt) {
    Registers& r = rt.reg;
    r.currentArea = 0;
    RecoveryPoint point(rt);
    bool raised = false, recovering = false;
    RecoveryKind kind = RecoveryKind::Continue;
    for (;;) {
        // The throw left operands of the interrupted statement on the stack and possibly the
        // nested flag set; both are cleared before anything else runs.
        rt.stack.Reset();
        r.nested = 0;
        // Inside the try: leaving the call frames may raise in turn.
        try {
            // The flag is cleared before the call, so if Recover raises an error, the next round
            // reports that error and does not recover a second time.
            if (std::exchange(recovering, false)) {
                Recover(rt, kind);
                // Set when the error came from within a block. The lines of EvaluateBlock that
                // restore the position were skipped by the throw, so the outer statement's
                // position is put back here; otherwise r.next would still point into the block.
                if (r.savedCurrent) {
                    r.current = r.savedCurrent;
                    r.next = r.savedNext;
                    r.savedCurrent = r.savedNext = nullptr;
                }
                r.forCondition = nullptr;
            }
            // ReportError may throw a Recovery, which the next round carries out. If it simply
            // returns, the run goes on at r.next.
            if (std::exchange(raised, false)) ReportError(rt);
            RunStatements(rt);
            return;
        } catch (const RaisedError&) {
            raised = true;
        } catch (const Recovery& recovery) {
            recovering = true;
            kind = recovery.kind;
        }
    }
}

Value EvaluateBlock(Runtime& rt, const uint16_t* block, bool wantValue) {
    Registers& r = rt.reg;
    if (!block || block[0] != op::PushBlock) RaiseError(rt, 44);
    KeepClauses clauses(r);
    const uint16_t* cur = r.current;
    const uint16_t* next = r.next;
    int nested = r.nested;
    // Only the outermost block saves the position, since recovery has to return to the real
    // statement and not to a block around this one.
    bool outermost = r.savedCurrent == nullptr;
    if (outermost) {
        r.savedCurrent = cur;
        r.savedNext = next;
        r.savedCallDepth = rt.callDepth;
    }
    int depth = rt.stack.Depth();
    // The word after PushBlock is the length of the embedded statement, so from there it looks
    // like any other statement to RunStatements, which runs just one while nested is set.
    r.next = block + 1;
    r.nested = 1;
    RunStatements(rt);
    // Reached only on a normal return. After a throw the saved registers stay set, and RunTopLevel
    // uses them.
    r.current = cur;
    r.next = next;
    r.nested = nested;
    if (outermost) r.savedCurrent = r.savedNext = nullptr;
    if (!wantValue) return Value{};
    // The block must leave exactly one value more than it found; fewer or more means the code is
    // malformed.
    if (rt.stack.Depth() != depth + 1) RaiseError(rt, 44);
    Value result;
    PopValues(rt, 1, &result);
    uint16_t t = result.type;
    // Internal values such as markers must not get out as a result; they raise error 93. A
    // reference by index is allowed through, and the caller has to resolve it.
    if (!(t == kVarIndexRef || (t >= kInteger && t <= kCharacter) || t == kMemo || t == kPicture))
        RaiseError(rt, 93);
    return result;
}

}  // namespace vel
