/*
 * Loads shared objects through dlopen and calls routines in them whose argument types are known
 * only at run time. A NativeLibrary owns one handle, and Symbol looks up the address that
 * CallNative takes as its routine. CallNative describes the arguments to libffi, makes the call
 * and stores the result in the union member for the requested kind. An address must not be called
 * after its library is closed, whether by destruction, assignment or another Open.
 */
#include "platform/native.h"

#include <dlfcn.h>
#include <ffi.h>

#include <vector>

namespace vel::platform {

NativeLibrary::~NativeLibrary() {
    if (handle_) dlclose(handle_);
}

NativeLibrary& NativeLibrary::operator=(NativeLibrary&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed before it is overwritten, or its reference would leak.
        if (handle_) dlclose(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool NativeLibrary::Open(const std::string& name) {
    if (handle_) dlclose(handle_);
    // Local binding: a program's libraries never lend their symbols to the
    // runtime or to each other.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void* NativeLibrary::Symbol(const std::string& name) const {
    return handle_ ? dlsym(handle_, name.c_str()) : nullptr;
}

namespace {

ffi_type* FfiType(NativeType t) {
    switch (t) {
        case NativeType::Word: return &ffi_type_sint16;
        case NativeType::Long: return &ffi_type_sint32;
        case NativeType::Double: return &ffi_type_double;
        case NativeType::Pointer: break;
    }
    return &ffi_type_pointer;
}

}  // namespace

bool CallNative(void* routine, std::span<const NativeArgument> args, NativeResult result,
                NativeValue& out) {
    // The prepared cif points into types without copying it, so both arrays must outlive ffi_call.
    std::vector<ffi_type*> types(args.size());
    std::vector<void*> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        types[i] = FfiType(args[i].type);
        // Every member of the union starts at its beginning.
        values[i] = const_cast<void*>(static_cast<const void*>(&args[i].word));
    }
    ffi_type* rtype = result == NativeResult::Pointer  ? &ffi_type_pointer
                      : result == NativeResult::Double ? &ffi_type_double
                                                       : &ffi_type_sint32;
    ffi_cif cif;
    // A failed preparation leaves out untouched.
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(args.size()), rtype, types.data()) != FFI_OK)
        return false;
    // libffi widens integer results to a full register.
    ffi_arg wide = 0;
    double num = 0;
    void* ptr = nullptr;
    void* place = result == NativeResult::Pointer  ? static_cast<void*>(&ptr)
                  : result == NativeResult::Double ? static_cast<void*>(&num)
                                                   : static_cast<void*>(&wide);
    ffi_call(&cif, FFI_FN(routine), place, values.data());
    switch (result) {
        case NativeResult::Pointer: out.ptr = ptr; break;
        case NativeResult::Double: out.num = num; break;
        // Only the low 32 bits count: a returned -1 widened to 64 set bits is cut to 0xFFFFFFFF
        // and reads as -1 again.
        case NativeResult::Long: out.dword = int32_t(uint32_t(wide)); break;
    }
    return true;
}

}  // namespace vel::platform
