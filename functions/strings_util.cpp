/*
 * Wraps strstr, which by itself would match an empty needle at once.
 */
#include "functions/strings_util.h"

#include <cstring>

namespace vel {

const char* FindText(const char* haystack, const char* needle) {
    if (!*needle) return nullptr;
    return std::strstr(haystack, needle);
}

}  // namespace vel
