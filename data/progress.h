// The progress dialog of the long data operations (INDEX ON, REINDEX, SORT,
// PACK): shown while SET TALK is on, through the host's ShowProgress, and
// destroyed however the operation ends.
#pragma once

#include <string>
#include <string_view>

namespace vel {
struct Runtime;
}

namespace vel::data {

class ProgressDialog {
  public:
    // Nothing shows with SET TALK OFF or a total of 0.
    ProgressDialog(Runtime& rt, std::string_view title, long total);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    void Show(long current);
    void Advance() { Show(current_ + 1); }
    long Current() const { return current_; }

  private:
    Runtime& rt_;
    long total_;
    bool shown_ = false;
    long current_ = 0;
};

// A title of the runtime's string table (76 PACK, 77 SORT, 78 index builds)
// with the names put in for its "%s".
std::string ProgressTitle(int id, std::string_view first, std::string_view second = {});

inline constexpr int kPackTitle = 76, kSortTitle = 77, kIndexTitle = 78;

}  // namespace vel::data
