// The scalar kernels: the one definition of each op-code's typing rule and
// of the per-statement state, shared by the general op-code path
// (exec/interp.cpp, exec/variables.cpp) and the translated statements
// (exec/statement_cache.cpp).
//
// A kernel decides nothing about operand checks or errors: the general path
// checks the operands and raises; the fast path checks what it can see and
// leaves everything else to the general path. A kernel that reports failure
// has written nothing, so the general path can take the same operands again.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "exec/interp_internal.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/int_cast.h"
#include "lang/opcodes.h"

namespace vel {

// --- Numbers -------------------------------------------------------------------

inline bool IsNumberType(uint16_t type) {
    return type == kInteger || type == kNumeric;
}

inline double AsDouble(const Value& v) {
    return v.type == kInteger ? v.i : v.num;
}

// An Integer result outside 16 bits becomes a Numeric instead of wrapping around.
inline void SetIntegerOrNumeric(Value& out, int v) {
    if (v < -32768 || v > 32767) {
        out.type = kNumeric;
        out.num = v;
    } else {
        out.type = kInteger;
        out.i = int16_t(v);
    }
}

// The floating remainder, with the sign of the dividend. Whole numbers
// within 32 bits take the integer remainder, which is exact there as fmod is
// and costs a tenth of it (the loop benchmark's test i \ 1000000 = 0 spent
// 14% of its instructions in fmod); a zero result keeps the dividend's sign
// as fmod gives it.
inline double Remainder(double x, double y) {
    std::optional<int32_t> a = TruncateTo<int32_t>(x), b = TruncateTo<int32_t>(y);
    if (a && b && double(*a) == x && double(*b) == y) {
        int64_t r = int64_t(*a) % *b;  // in 64 bits: INT32_MIN % -1 is no overflow
        return r ? double(r) : std::copysign(0.0, x);
    }
    return std::fmod(x, y);
}

// x op y in doubles for the arithmetic op-codes (21 to 26, 28, 29); out may
// alias x or y. False for a zero divisor (and a code that is no arithmetic).
[[gnu::always_inline]] inline bool DoubleArith(uint16_t code, double x, double y, double& out) {
    switch (code) {
        case op::Mul: out = x * y; return true;
        case op::Add:
        case op::GenAdd: out = x + y; return true;
        case op::Sub:
        case op::GenSub: out = x == y ? 0.0 : x - y; return true;  // equal values: exactly 0
        case op::Div:
            if (y == 0) return false;
            out = x / y;
            return true;
        case op::Mod:
            if (y == 0) return false;
            out = Remainder(x, y);
            return true;
        case op::Pow: out = std::pow(x, y); return true;
        default: return false;
    }
}

// a op b for two numbers (Integer or Numeric); out may alias a or b. Two
// Integers stay Integer where the rules allow it, anything else is done in
// double. False for a zero divisor (error 180 on the general path).
[[gnu::always_inline]] inline bool Arith(uint16_t code, const Value& a, const Value& b,
                                         Value& out) {
    if (a.type == kInteger && b.type == kInteger) {
        int x = a.i, y = b.i;
        switch (code) {
            case op::Add:
            case op::GenAdd: SetIntegerOrNumeric(out, x + y); return true;
            case op::Sub:
            case op::GenSub: SetIntegerOrNumeric(out, x - y); return true;
            case op::Mul:
                // Magnitudes below 178 cannot leave 16 bits; other products go
                // through double and come back when they stay below 32000.
                if (std::abs(x) < 178 && std::abs(y) < 178) {
                    SetIntegerOrNumeric(out, x * y);
                } else {
                    double p = double(x) * double(y);
                    if (std::fabs(p) < 32000.0)
                        SetIntegerOrNumeric(out, int(p));
                    else
                        out.type = kNumeric, out.num = p;
                }
                return true;
            case op::Div:
                if (y == 0) return false;
                if (x % y == 0)
                    SetIntegerOrNumeric(out, x / y);
                else
                    out.type = kNumeric, out.num = double(x) / double(y);
                return true;
            case op::Mod:  // the sign of the dividend
                if (y == 0) return false;
                SetIntegerOrNumeric(out, y == -1 ? 0 : x % y);
                return true;
            default: break;  // a power: always in double
        }
    }
    double r;
    if (!DoubleArith(code, AsDouble(a), AsDouble(b), r)) return false;
    out.type = kNumeric;
    out.num = r;
    return true;
}

// Unary minus of a number: an Integer stays Integer unless it is -32768.
inline void Negate(const Value& v, Value& out) {
    if (v.type == kInteger)
        SetIntegerOrNumeric(out, -int(v.i));
    else
        out.type = kNumeric, out.num = -v.num;
}

// --- Comparisons -----------------------------------------------------------------

// Which relation a comparison op-code asks for (0 >, 1 <, 2 >=, 3 <=, 4 =, 5 <>).
inline int RelationOf(uint16_t code) {
    if (code <= op::GenNe) return code - op::GenGt;
    if (code >= op::NumGt) return code - op::NumGt;
    return code >= op::DateGt ? code - op::DateGt : code - op::CharGt;
}

// Numbers (and Logicals, as numbers) and day numbers compare exactly, with no tolerance.
template <class T>
inline bool CompareScalars(int which, T x, T y) {
    return Relation(x < y ? -1 : x > y, which);
}

// --- Variables ------------------------------------------------------------------

// A Numeric read widens the statement's width and decimals trackers.
inline void TrackNumericRead(Registers& r, const Descriptor& d) {
    if (d.length > r.widthTracker) r.widthTracker = int16_t(d.length);
    if (r.decimalsTracker < 0 || d.decimals > r.decimalsTracker) r.decimalsTracker = d.decimals;
}

// The value of an Integer, Logical, Date or Numeric into a descriptor of that type.
inline void WriteScalar(Descriptor& d, const Value& v) {
    switch (v.type) {
        case kNumeric: d.value.num = v.num; break;
        case kDate: d.value.date = v.date; break;
        default: d.value.i = v.i; break;
    }
}

// The store into a memory variable that keeps its type: no retyping, no text
// room, length and decimals as they are. False (nothing written) for any
// other store, which the variable area does with retyping.
inline bool StoreInPlace(Descriptor& d, const Value& v) {
    if (d.type != v.type || d.area != kMemVarArea) return false;
    switch (v.type) {
        case kInteger:
        case kLogical:
        case kDate:
        case kNumeric: WriteScalar(d, v); return true;
        default: return false;
    }
}

// --- Statements -----------------------------------------------------------------

// The prologue of every statement: the registers that live for one statement
// start afresh. The statement area and the FOR condition belong to the
// top-level statement, so a nested one (a code block) keeps them. nested is
// r.nested (a caller that knows it is 0 passes the constant).
[[gnu::always_inline]] inline void BeginStatement(Registers& r, bool nested,
                                                  const uint16_t* current, const uint16_t* next) {
    if (!nested) {
        r.statementArea = r.currentArea;
        r.forCondition = nullptr;
    }
    r.widthTracker = 0;
    r.decimalsTracker = -1;
    r.current = current;
    r.next = next;
    r.mod1 = r.mod2 = 0;
}

}  // namespace vel
