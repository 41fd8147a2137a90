/*
 * Keeps a host progress display up for an object's lifetime and builds its title. Whether to show
 * is decided once, in the constructor; updates and the destructor follow that, whatever SET TALK
 * becomes meanwhile.
 */
#include "data/progress.h"

#include "exec/runtime.h"
#include "lang/set_switches.h"
#include "resources/string_table.h"

namespace vel::data {

ProgressDialog::ProgressDialog(Runtime& rt, std::string_view title, long total)
    : rt_(rt), total_(total) {
    if (!rt.sets.Get(setopt::Talk) || total <= 0 || title.empty()) return;
    rt.host->ShowProgress(title, 0, total);
    shown_ = true;
}

ProgressDialog::~ProgressDialog() {
    if (shown_) rt_.host->ShowProgress({}, 0, 0);
}

void ProgressDialog::Show(long current) {
    // Counted even when nothing shows, because Advance() builds on it.
    current_ = current;
    if (shown_) rt_.host->ShowProgress({}, current, total_);
}

// Names go in from left to right; a third "%s" is dropped, and other percent signs are copied.
std::string ProgressTitle(int id, std::string_view first, std::string_view second) {
    std::string_view format = RuntimeString(id);
    std::string out;
    std::string_view names[] = {first, second};
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < 2) out += names[next++];
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

}  // namespace vel::data
