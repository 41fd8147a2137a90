// Native calls of DLL routines, shared by the ad hoc DLL functions, the
// external routines of the overlay and the stand-ins of the Windows system
// libraries.
//
// A call takes its arguments off the value stack, turns each into its native
// form (exec/value.h types: Integer and Logical a 16-bit word, Date the 32-bit
// day number, Numeric the double, Character a pointer to a private copy of
// the text, a variable reference a pointer to the variable's text or value)
// and only then calls: an argument of any other type abandons the call with
// error 75 before anything is called. Texts and variables the routine may
// write into are bounded (`capacity`), which the stand-ins respect; a real
// native routine is trusted as the system always trusted it.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native.h"

namespace vel {

struct Descriptor;
struct Runtime;

struct NativeCall {
    Runtime& rt;
    std::string library, routine;  // as the program named them, for messages
    std::vector<platform::NativeArgument> args;
    // Per argument: the bytes a routine may write where a Pointer points,
    // its terminating NUL included (0: nothing may be written there).
    std::vector<size_t> capacity;
    // Character variables passed by reference, to be NUL-terminated again
    // at their length after the call.
    std::vector<Descriptor*> texts;
    std::deque<std::string> copies;  // the private copies of Character arguments
};

// Takes `count` arguments off the stack (the deepest is the first) into the
// call's native forms; error 75 for a type without one.
void TakeNativeArguments(NativeCall& call, int count);

// A built-in routine standing in for one of a Windows system library. It
// reads its arguments through the accessors below (error 75 when the call
// does not give what the routine takes) and returns its result.
struct StandIn {
    std::string_view name;
    platform::NativeResult result;
    platform::NativeValue (*routine)(NativeCall&);
};

// Whether the library is one of the Windows system libraries the stand-ins
// answer for (KERNEL, USER, GDI, their 32-bit names, ...).
bool IsSystemLibrary(std::string_view library);
// The stand-in of a routine of those libraries (case does not matter), or null.
const StandIn* FindStandIn(std::string_view routine);
// The list of stand-ins, for documentation and tests.
std::span<const StandIn> StandIns();

// Argument accessors of the stand-ins: argument i (from 0) as a number, as a
// text (a null pointer is the empty text), and as the room it offers for a
// text (capacity 0 when the argument is no writable text).
long StandInNumber(NativeCall& call, size_t i);
const char* StandInText(NativeCall& call, size_t i);
struct TextRoom {
    char* text;
    size_t capacity;
};
TextRoom StandInRoom(NativeCall& call, size_t i);
// Error 75 naming the routine: the call does not fit it.
[[noreturn]] void StandInMismatch(NativeCall& call);

}  // namespace vel
