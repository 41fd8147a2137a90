// Text utilities shared by the string functions and the rest of the runtime.
#pragma once

namespace vel {

// First occurrence of needle in haystack, case-sensitive; null for an empty needle.
const char* FindText(const char* haystack, const char* needle);

}  // namespace vel
