// The DLL calls: the ad hoc functions DLLSTRING, DLLDOUBLE, DLLINTEGER and
// DLLLONG, the external routines of the overlay (op EXTCALL), HWND, and how
// a library name becomes a shared object.
//
// A library name goes first to config.dat's DLLMAP lines, then, when it is
// one of the Windows system libraries, to the built-in stand-ins, then to the
// dynamic linker as a shared object of that name: the name as written,
// lib<name>.so and <name>.so (the name in lower case without its
// extension), each in the current directory first and else on the library
// path. A routine is looked up by its name; ordinals are not supported.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/native.h"
#include "functions/routines.h"
#include "lang/lexer.h"
#include "platform/fs.h"
#include "platform/native.h"

namespace vel {

using platform::NativeArgument;
using platform::NativeResult;
using platform::NativeType;
using platform::NativeValue;

// --- Arguments -------------------------------------------------------------------------

namespace {

inline constexpr int kExternalBase = 16384;

NativeArgument Word(int16_t w) {
    NativeArgument a{NativeType::Word, {}};
    a.word = w;
    return a;
}

NativeArgument Pointer(void* p) {
    NativeArgument a{NativeType::Pointer, {}};
    a.ptr = p;
    return a;
}

// A private, NUL-terminated copy the routine may read and write as a
// temporary text (the room of a temporary buffer).
void AddCopy(NativeCall& call, std::string_view text, size_t room) {
    std::string& copy = call.copies.emplace_back(std::max(room, text.size() + 1), '\0');
    std::memcpy(copy.data(), text.data(), text.size());
    call.args.push_back(Pointer(copy.data()));
    call.capacity.push_back(copy.size());
}

[[noreturn]] void NoNativeForm(NativeCall& call) {
    RaiseErrorWithText(call.rt,
                       fmt::format("Bibliothek {}, Routine {}: Argument ohne native Form",
                                   call.library, call.routine),
                       75);
}

// A variable passed by reference: a pointer to its text or value.
void AddReference(NativeCall& call, Descriptor* d) {
    for (int hops = 0; d && d->type == kPointer && hops <= call.rt.vars.Capacity(); ++hops)
        d = static_cast<Descriptor*>(d->data);
    if (!d) RaiseError(call.rt, 2);
    if (d->type == kArray || d->type == kExpression || d->type == kPicture || d->type == kNotInit ||
        d->type == kPointer)
        NoNativeForm(call);
    LoadIfField(call.rt, d);
    if (d->type == kCharacter && d->data) {
        if (d->area != kMemVarArea) {
            // A field's text is not terminated inside the record: the routine
            // reads a terminated copy of it.
            AddCopy(call, std::string_view(d->Text(), d->length), d->length + 1);
            return;
        }
        call.args.push_back(Pointer(d->Text()));
        call.capacity.push_back(size_t(d->length) + 1);
        call.texts.push_back(d);
        return;
    }
    call.args.push_back(Pointer(&d->value));
    call.capacity.push_back(0);
}

}  // namespace

void TakeNativeArguments(NativeCall& call, int count) {
    Runtime& rt = call.rt;
    if (count < 0 || count > rt.stack.Depth()) RaiseError(rt, 44);
    std::vector<Value> values(static_cast<size_t>(count));
    if (count) PopValues(rt, count, values.data());
    // Every argument is checked before any is taken by reference.
    for (const Value& v : values) switch (v.type) {
            case kVarIndexRef:
            case kVarNameRef:
            case kPointer:
            case kInteger:
            case kLogical:
            case kCharacter:
            case kDate:
            case kNumeric: break;
            default: NoNativeForm(call);
        }
    for (const Value& v : values) {
        switch (v.type) {
            case kVarIndexRef:
            case kVarNameRef: AddReference(call, FindReference(rt, v, false)); continue;
            case kPointer: AddReference(call, v.desc); continue;
            case kInteger:
            case kLogical: call.args.push_back(Word(v.i)); break;
            case kCharacter: AddCopy(call, v.text ? v.text : "", kRingBufferSize); continue;
            case kDate: {
                NativeArgument a{NativeType::Long, {}};
                a.dword = v.date;
                call.args.push_back(a);
                break;
            }
            case kNumeric: {
                NativeArgument a{NativeType::Double, {}};
                a.num = v.num;
                call.args.push_back(a);
                break;
            }
        }
        call.capacity.push_back(0);
    }
}

// --- Libraries -------------------------------------------------------------------------

namespace {

std::string Lower(std::string_view s) {
    std::string out;
    for (char c : s) out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

// The name without a directory and without its extension.
std::string_view BaseOf(std::string_view name) {
    size_t slash = name.find_last_of("/\\:");
    if (slash != name.npos) name.remove_prefix(slash + 1);
    size_t dot = name.find('.');
    return dot == name.npos ? name : name.substr(0, dot);
}

const std::string* MappedObject(const Runtime& rt, std::string_view library) {
    std::string name = UpperCp1252(library);
    for (const auto& [key, object] : rt.libraryMap)
        if (key == name || BaseOf(key) == BaseOf(name)) return &object;
    return nullptr;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool OpenObject(platform::NativeLibrary& lib, std::string_view name) {
    std::string path(name);
    if (path.find_first_of("/\\") != path.npos) return lib.Open(platform::HostPath(path));
    // A file in the current directory first, as the system loaded them.
    if (std::string here = platform::HostPath(path); IsFile(here))
        if (lib.Open(here.find('/') == here.npos ? "./" + here : here)) return true;
    return lib.Open(path);
}

// What a program names as a library, opened; false when nothing loads.
bool OpenLibrary(const Runtime& rt, std::string_view library, platform::NativeLibrary& lib) {
    if (!rt.nativeLibraries || library.empty()) return false;
    if (const std::string* object = MappedObject(rt, library)) return OpenObject(lib, *object);
    if (library.find_first_of("/\\") != library.npos) return OpenObject(lib, library);
    std::string base = Lower(BaseOf(library));
    for (const std::string& name : {std::string(library), "lib" + base + ".so", base + ".so"})
        if (!name.empty() && OpenObject(lib, name)) return true;
    return false;
}

// The routine the call names: a stand-in, or an address in the opened library.
struct Target {
    platform::NativeLibrary lib;
    const StandIn* standIn = nullptr;
    void* address = nullptr;
};

enum class Lookup { Found, NoLibrary, NoRoutine };

// `names`: the exported names to try, in order.
Lookup FindTarget(const Runtime& rt, std::string_view library,
                  std::initializer_list<std::string> names, Target& t) {
    if (!MappedObject(rt, library) && IsSystemLibrary(library)) {
        for (const std::string& name : names)
            if ((t.standIn = FindStandIn(name))) return Lookup::Found;
        return Lookup::NoRoutine;
    }
    if (!OpenLibrary(rt, library, t.lib)) return Lookup::NoLibrary;
    for (const std::string& name : names)
        if ((t.address = t.lib.Symbol(name))) return Lookup::Found;
    return Lookup::NoRoutine;
}

[[noreturn]] void LookupFailed(Runtime& rt, Lookup how, std::string_view library,
                               std::string_view routine, int n) {
    if (how == Lookup::NoLibrary)
        RaiseErrorWithText(rt, fmt::format("Bibliothek {} nicht gefunden", library), 79);
    RaiseErrorWithText(
        rt, fmt::format("Routine {} nicht gefunden in Bibliothek {}", routine, library), n);
}

// --- The call ----------------------------------------------------------------------------

// Result kinds: 0 a text, 1 a double, 2 a 16-bit integer, 3 a 32-bit integer.
NativeResult ResultOfKind(int kind) {
    return kind == 0   ? NativeResult::Pointer
           : kind == 1 ? NativeResult::Double
                       : NativeResult::Long;
}

void PushResult(Runtime& rt, int kind, NativeValue v) {
    switch (kind) {
        case 0: {
            const char* text = static_cast<const char*>(v.ptr);
            PushTextCopy(rt, text ? std::string_view(text, strnlen(text, kMaxText)) : "Null");
            return;
        }
        case 1: PushNumeric(rt, v.num); return;
        case 2: PushInteger(rt, int16_t(uint16_t(uint32_t(v.dword)))); return;
        default: PushNumeric(rt, double(v.dword));
    }
}

// Calls the target with the call's arguments and pushes its result by kind.
void Call(NativeCall& call, Target& t, int kind) {
    NativeResult wanted = ResultOfKind(kind);
    NativeValue v{};
    if (t.standIn) {
        v = t.standIn->routine(call);
        // A stand-in knows what it returns: a number is no text.
        if (t.standIn->result != wanted) {
            if (wanted == NativeResult::Pointer || t.standIn->result == NativeResult::Pointer)
                StandInMismatch(call);
            if (wanted == NativeResult::Double) v.num = double(v.dword);
            if (wanted == NativeResult::Long) v.dword = int32_t(v.num);
        }
    } else if (!platform::CallNative(t.address, call.args, wanted, v)) {
        NoNativeForm(call);
    }
    for (Descriptor* d : call.texts) d->Text()[d->length] = 0;
    PushResult(call.rt, kind, v);
}

// DLLSTRING, DLLDOUBLE, DLLINTEGER, DLLLONG: (args..., routine, library, count).
template <int Kind>
void FnDll(Runtime& rt) {
    int count = PopInteger(rt);
    if (count < 2) RaiseError(rt, 44);
    std::string library(PopCharacter(rt));
    NativeCall call{rt, library, {}, {}, {}, {}, {}};
    if (PeekType(rt) != kCharacter) {
        Number ordinal = PopNumber(rt);
        RaiseErrorWithText(rt,
                           fmt::format("Routine Nr. {} in Bibliothek {}: Ordinalzahlen werden "
                                       "nicht unterst\xFCtzt",
                                       ordinal.AsDouble(), library),
                           79);
    }
    call.routine = PopCharacter(rt);
    Target t;
    Lookup how = FindTarget(rt, library, {call.routine}, t);
    if (how != Lookup::Found) LookupFailed(rt, how, library, call.routine, 79);
    TakeNativeArguments(call, count - 2);
    Call(call, t, Kind);
}

// Op EXTCALL: (args..., count, routine number).
void CallExternalRoutine(Runtime& rt) {
    Number number = PopNumber(rt);
    double n = number.AsDouble();
    if (n < kExternalBase || n - kExternalBase >= double(rt.externals.size())) RaiseError(rt, 145);
    const ExternalRoutine& e = rt.externals[size_t(n - kExternalBase)];
    if (e.callingKind == 2 || !e.name || !e.dll) RaiseError(rt, 145);
    std::string name(e.name), library(e.dll);
    int count = PopInteger(rt);
    NativeCall call{rt, library, name, {}, {}, {}, {}};
    Target t;
    // The caller-cleared convention exports "_name"; ELF names carry no
    // underscore, so the plain name is tried next.
    Lookup how = e.callingKind == 1 ? FindTarget(rt, library, {name}, t)
                                    : FindTarget(rt, library, {"_" + name, name}, t);
    if (how != Lookup::Found) LookupFailed(rt, how, library, name, 145);
    TakeNativeArguments(call, count);
    Call(call, t, std::min<int>(e.arguments, 3));
}

// HWND(): the current console's window.
void FnHwnd(Runtime& rt) {
    PushInteger(rt, int16_t(uint16_t(rt.host ? rt.host->ConsoleWindow() : 0)));
}

constexpr RoutineRow kRows[] = {
    {243, FnDll<2>}, {244, FnDll<3>}, {245, FnDll<1>}, {246, FnDll<0>}, {255, FnHwnd},
};

}  // namespace

std::span<const RoutineRow> NativeRoutines() {
    return kRows;
}

BuiltinRoutine ExternalRoutineCall() {
    return CallExternalRoutine;
}

}  // namespace vel
