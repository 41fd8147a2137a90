// The host's side of BROWSE: its text window with a cell buffer as wide as
// the table, the separator lines and the cell frame in the window's display
// list, the scroll bars, and the clicks and scroll events of the window.
#pragma once

#include <string>
#include <vector>

#include "platform/window_system.h"
#include "screens/browse.h"

namespace vel {

class RuntimeHost;
struct Console;

class BrowseWindow final : public screens::BrowseScreen {
  public:
    explicit BrowseWindow(RuntimeHost& host) : host_(host) {}

    bool OpenBrowse(std::string_view name, int top, int rows, int columns) override;
    void CloseBrowse() override;
    int BrowseColumns() const override;
    void SetFirstColumn(int column) override;
    void ClearLines() override;
    void AddLine(int top, int left, int bottom, int right, int count) override;
    void SetScrollBar(bool vertical, int low, int high, int position, bool shown) override;
    void MoveRows(int top, int bottom, int by) override;
    void SetCellFrame(int row, int column, int width) override;
    ScreenPosition Click() const override;
    screens::BrowseScroll Scroll() const override { return scroll_; }

    // Whether a message is a scroll of the open BROWSE window (a scroll bar
    // or the wheel), which the event wait delivers as event kind 7.
    bool TakeScroll(const platform::Msg& m);

  private:
    struct Line {
        int top, left, bottom, right, count;
    };
    Console* Own() const;
    // The display list made again for the columns that show: the lines
    // (unless only the frame changed), then the frame.
    void Redraw(bool lines = true);

    RuntimeHost& host_;
    std::string name_;
    platform::Hwnd window_ = 0;
    std::vector<Line> lines_;
    size_t lineItems_ = 0;  // display-list items of the lines
    Line frame_{0, 0, 0, 0, 0};
    screens::BrowseScroll scroll_;
};

}  // namespace vel
