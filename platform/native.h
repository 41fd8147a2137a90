// Native libraries and calls: the stand-in for loading a dynamic-link library,
// looking a routine up and calling it with arguments built at run time.
// Libraries are shared objects opened with dlopen; a call is prepared and
// made with libffi in the platform's own C calling convention, whatever
// convention the program declared (on this platform there is only one).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vel::platform {

// An open shared object; closed when the last owner lets it go.
class NativeLibrary {
  public:
    NativeLibrary() = default;
    ~NativeLibrary();
    NativeLibrary(NativeLibrary&& other) noexcept : handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    NativeLibrary& operator=(NativeLibrary&& other) noexcept;
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // Opens the object (a path, or a name the dynamic linker searches its
    // library path for); false, and nothing open, when it cannot be loaded.
    bool Open(const std::string& name);
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or null.
    void* Symbol(const std::string& name) const;

  private:
    void* handle_ = nullptr;
};

// The native forms a value takes as an argument.
enum class NativeType : uint8_t { Word, Long, Double, Pointer };

struct NativeArgument {
    NativeType type;
    union {
        int16_t word;
        int32_t dword;
        double num;
        void* ptr;
    };
};

// What a routine returns: a pointer, a double, or a 32-bit integer (a
// 16-bit result is its low half).
enum class NativeResult : uint8_t { Pointer, Double, Long };

union NativeValue {
    void* ptr;
    double num;
    int32_t dword;
};

// Calls the routine with the arguments in order; false (and nothing called)
// when the call cannot be prepared.
bool CallNative(void* routine, std::span<const NativeArgument> args, NativeResult result,
                NativeValue& out);

}  // namespace vel::platform
