// Code pages at the edges: the runtime works on CP1252 bytes (CP437 with the
// OEM font); back ends show them as Unicode. Bytes 1..31 and 127 have glyphs
// of their own in every code page, as the display fonts draw them. CP850
// and CP860 are only read (velc's DOS sources).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel::platform {

enum class CodePage : uint8_t { Ansi1252, Oem437, Oem850, Oem860 };

// Byte 0 is a blank; bytes that CP1252 leaves undefined give U+FFFD.
char32_t ToUnicode(uint8_t byte, CodePage cp);
void AppendUtf8(std::string& out, char32_t c);
// With keepControls the bytes below 32 stay control characters (for plain
// text such as message-box echoes) instead of becoming glyphs.
std::string ToUtf8(std::string_view bytes, CodePage cp, bool keepControls = false);
// UTF-8 to CP1252 bytes; nullopt for malformed UTF-8 or a character that
// CP1252 cannot hold.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
// The CP1252 byte of a character, or -1 when CP1252 has none.
int AnsiByte(char32_t c);
// The CP437 byte of a character (the OEM font's), or -1 when CP437 has none.
int OemByte(char32_t c);
// Decodes the UTF-8 sequence at s[i] into c; its length, or 0 when it is not
// well formed (cut short, bad continuation, overlong, surrogate, too large).
int DecodeUtf8(std::string_view s, size_t i, char32_t& c);

}  // namespace vel::platform
