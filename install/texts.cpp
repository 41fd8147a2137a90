/*
 * Finds message templates by id and fills them in a single pass, so inserted text is not rescanned
 * for placeholders.
 */
#include "install/texts.h"

namespace vel {

std::string_view LoadText(int id) {
    for (const TextEntry& e : kStringTable)
        if (e.id == id) return e.text;
    return {};
}

std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A final '%' is copied as is, so rest[0] below always exists.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        std::string_view rest = format.substr(i + 1);
        size_t len = rest.starts_with("ld") ? 2 : (rest[0] == 's' || rest[0] == 'd') ? 1 : 0;
        if (rest[0] == '%') {
            out += '%';
            ++i;
        } else if (len > 0) {
            // Missing arguments leave nothing: "%s %ld" with only "A" gives "A ".
            if (next < args.size()) out += args[next];
            ++next;
            i += len;
        } else {
            // "%x" stays whole: 'x' follows on the next pass.
            out += '%';
        }
    }
    return out;
}

}  // namespace vel
