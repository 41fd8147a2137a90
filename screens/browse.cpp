// BROWSE: the column and row tables, the window, the cell editing loop and
// the scroll bars.
#include "screens/browse.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "lang/date_text.h"
#include "screens/get_read.h"
#include "screens/picture.h"
#include "screens/screens.h"

namespace vel::screens {
namespace {

using data::Table;
using data::WorkArea;
using data::WorkAreas;

constexpr uint16_t kOpBrowse = 176;
constexpr int kRecordRows = 5;
constexpr int kTableRows = 12;  // headings, lines and records: rows 0..11
constexpr int kMaxTableWidth = 250;
constexpr int kMemoWidth = 10;
constexpr int kMaxCharacterCell = 254;
constexpr int kMaxBarRange = 32000;
constexpr int kErrMemory = 9, kErrNoTable = 11, kErrNoField = 64;
constexpr int kNavigationEnd = 39, kNavigationBegin = 40;

namespace key {
constexpr int Tab = 9, Enter = 13, Escape = 27, ShiftTab = -241, CtrlN = 14, CtrlQ = 17, CtrlU = 21,
              Up = 529, PageUp = 530, Down = 535, PageDown = 536, CtrlUp = 540, CtrlLeft = 542,
              CtrlRight = 544, CtrlDown = 546, CtrlPageDown = 547;
}
namespace event {
constexpr int Key = 1, Menu = 2, OtherWindow = 3, HotSpot = 4, Close = 5, Scroll = 7,
              MouseDown = 10;
}
// Scroll codes of the scroll bars (platform/messages.h).
namespace sb {
constexpr int LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4, ThumbTrack = 5;
}

constexpr char kDuplicateKey[] = "Schl\xFCssel bereits vorhanden";

struct Column {
    Descriptor* field = nullptr;
    int offset = 0;  // buffer column of the cell's first character
    int span = 0;    // display width + 2
    int width = 0;   // display width
    bool truncated = false;
};

bool IsMemoOrPicture(const Descriptor& d) {
    return d.type == kMemo || d.type == kPicture;
}

// The columns of the field list (section "Column table" of the header).
std::vector<Column> BuildColumns(const std::vector<Descriptor*>& fields, int consoleColumns,
                                 int widthOption, bool hasWidth, int& tableWidth) {
    const int limit = std::max(consoleColumns - 10, 1);
    if (hasWidth && widthOption >= limit) widthOption = std::max(consoleColumns - 11, 1);
    std::vector<Column> columns;
    tableWidth = 0;
    for (Descriptor* f : fields) {
        int fieldWidth = IsMemoOrPicture(*f) ? kMemoWidth : std::max<int>(f->length, 1);
        int share = hasWidth ? widthOption : std::min(fieldWidth, limit);
        if (tableWidth + share + 2 > kMaxTableWidth) break;
        Column c;
        c.field = f;
        if (hasWidth && widthOption < fieldWidth) {
            c.width = std::max(widthOption, 1);
            c.truncated = true;
        } else {
            c.width = fieldWidth;
            if (c.width > limit) {
                c.width = limit;
                c.truncated = true;
            }
        }
        c.offset = tableWidth + 1;
        c.span = c.width + 2;
        tableWidth += c.width + 3;
        columns.push_back(c);
    }
    return columns;
}

// The text's ";"-separated parts.
std::vector<std::string> TitleParts(const std::string& title) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t semi = title.find(';', at);
        parts.push_back(
            title.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
        if (semi == std::string::npos) return parts;
        at = semi + 1;
    }
}

std::string Fit(std::string text, int width) {
    text.resize(size_t(std::max(width, 0)), ' ');
    return text;
}

// The scale of the vertical bar: the record count halved until it is at
// most 32000; the factor is the count divided by that.
double BarFactor(uint32_t count) {
    uint32_t scaled = count;
    while (scaled > uint32_t(kMaxBarRange)) scaled /= 2;
    return scaled ? double(count) / scaled : 1.0;
}

class Browser {
  public:
    Browser(Runtime& rt, GetList& g, BrowseScreen& screen, WorkArea& a)
        : rt_(rt), g_(g), screen_(screen), areas_(data::AreasOf(rt)), a_(a), t_(*a.table) {}

    int Run(uint16_t options, int width, const std::string& title, std::vector<Descriptor*> fields);

  private:
    // --- Rows -------------------------------------------------------------
    std::string CellText(const Column& c);
    void CaptureRow(int i);
    void ShowRow(int i);
    void ShowHeadings(const std::vector<std::string>& parts);
    void DrawLines();
    bool FillAround(uint32_t record, int wantRow);
    void MoveTo(uint32_t record);
    void NextRecord();
    void PreviousRecord();
    // --- Columns and bars -------------------------------------------------
    bool Visible(int c) const;
    void SettleColumn();
    void ScrollColumns(int first);
    void UpdateBars(bool recount);
    // --- The cell -----------------------------------------------------------
    Edited EditCell(bool editable);
    void AfterEdit();
    void Append();
    void ToggleDeleted();
    void OpenCell();
    void Clicked();
    void Scrolled();
    bool Key(int code);

    Runtime& rt_;
    GetList& g_;
    BrowseScreen& screen_;
    WorkAreas& areas_;
    WorkArea& a_;
    Table& t_;
    uint16_t options_ = 0;
    std::vector<Column> columns_;
    int tableWidth_ = 0;
    int freeze_ = -1;  // the only column that is edited, -1 all
    uint32_t rows_[kRecordRows] = {};
    std::vector<std::string> texts_[kRecordRows];
    bool deleted_[kRecordRows] = {};
    int current_ = 0;  // record row 0..4 (table row 2 + 2 x current_)
    int column_ = 0;
    int first_ = 0;  // first visible buffer column
    int64_t ordinal_ = 0;
    double factor_ = 1;
    int status_ = 0;
    uint8_t attr_ = 0;
    std::vector<uint8_t> before_;  // the cell's field bytes before it was edited
    std::string retry_;            // a rejected text the next editing starts from
    bool retrying_ = false;
};

// --- Rows -----------------------------------------------------------------

// A cell as BROWSE shows it: the field's text in the display width.
std::string Browser::CellText(const Column& c) {
    Descriptor& d = *c.field;
    const char* bytes = reinterpret_cast<const char*>(t_.FieldBytes(d));
    std::string raw(bytes, d.length);
    bool blank = raw.find_first_not_of(' ') == std::string::npos;
    switch (d.type) {
        case kLogical: rt_.data->LoadField(rt_, &d); return Fit(d.value.i ? "T" : "F", c.width);
        case kDate: {
            rt_.data->LoadField(rt_, &d);
            char out[kDateTextSize];
            FormatDate(rt_, d.value.date, out);
            return Fit(out, c.width);
        }
        case kMemo: return Fit(blank ? "memo" : "MEMO", c.width);
        case kPicture: return Fit(blank ? "pict" : "PICT", c.width);
        default: return Fit(std::move(raw), c.width);
    }
}

// The record the area stands on becomes row i's.
void Browser::CaptureRow(int i) {
    rows_[i] = t_.Current();
    deleted_[i] = t_.Deleted();
    texts_[i].clear();
    for (const Column& c : columns_) texts_[i].push_back(CellText(c));
}

void Browser::ShowRow(int i) {
    ConsoleService& con = *rt_.console;
    int row = 2 + 2 * i;
    con.WriteAt(row, 0, rows_[i] && deleted_[i] ? "*" : " ", attr_);
    for (size_t k = 0; k < columns_.size(); ++k) {
        const Column& c = columns_[k];
        con.WriteAt(row, c.offset, rows_[i] ? texts_[i][k] : std::string(size_t(c.width), ' '),
                    attr_);
    }
}

void Browser::ShowHeadings(const std::vector<std::string>& parts) {
    for (size_t k = 0; k < columns_.size(); ++k) {
        const Column& c = columns_[k];
        // The parts after the window name, then the field names again.
        std::string heading = k + 1 < parts.size() ? parts[k + 1] : std::string(c.field->Name());
        heading.resize(std::min(heading.size(), size_t(c.width)));
        int left = (c.width - int(heading.size())) / 2;
        rt_.console->WriteAt(0, c.offset, Fit(std::string(size_t(left), ' ') + heading, c.width),
                             attr_);
    }
}

void Browser::DrawLines() {
    screen_.ClearLines();
    screen_.AddLine(1, 0, 1, tableWidth_, 2);
    for (int row = 3; row <= 9; row += 2) screen_.AddLine(row, 0, row, tableWidth_, -1);
    for (size_t k = 1; k < columns_.size(); ++k) {
        int x = columns_[k].offset - 2;
        screen_.AddLine(0, x, 1, x, 2);
        screen_.AddLine(1, x, kTableRows - 1, x, -1);
    }
}

// Fills the rows so that the record shows in row wantRow, or as near to it
// as the records before it allow; when the end of the file comes before
// the rows are full, earlier records fill the rows above. False when the
// record cannot be reached (it is hidden or gone).
bool Browser::FillAround(uint32_t record, int wantRow) {
    if (areas_.GoTo(rt_, a_, record) != 0) return false;
    uint32_t top = record;
    for (int before = 0; before < wantRow; ++before) {
        if (areas_.Skip(rt_, a_, -1) != 0 || t_.Bof()) break;
        top = t_.Current();
    }
    std::vector<uint32_t> shown;
    areas_.GoTo(rt_, a_, top);
    for (;;) {
        shown.push_back(t_.Current());
        CaptureRow(int(shown.size()) - 1);
        if (int(shown.size()) == kRecordRows) break;
        if (areas_.Skip(rt_, a_, 1) != 0 || t_.Eof()) break;
    }
    // The end came first: earlier records fill the rows above.
    int more = 0;
    if (int(shown.size()) < kRecordRows) {
        areas_.GoTo(rt_, a_, shown.front());
        std::vector<uint32_t> earlier;
        while (int(shown.size() + earlier.size()) < kRecordRows && areas_.Skip(rt_, a_, -1) == 0 &&
               !t_.Bof())
            earlier.push_back(t_.Current());
        more = int(earlier.size());
        for (int i = int(shown.size()) - 1; i >= 0; --i) {
            rows_[i + more] = rows_[i];
            deleted_[i + more] = deleted_[i];
            std::swap(texts_[i + more], texts_[i]);
        }
        for (int i = 0; i < more; ++i) {
            areas_.GoTo(rt_, a_, earlier[size_t(more - 1 - i)]);
            CaptureRow(i);
        }
    }
    int n = int(shown.size()) + more;
    for (int i = n; i < kRecordRows; ++i) rows_[i] = 0;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (rows_[i] == record) at = i;
    current_ = at >= 0 ? at : 0;
    areas_.GoTo(rt_, a_, rows_[current_]);
    for (int i = 0; i < kRecordRows; ++i) ShowRow(i);
    return at >= 0;
}

// The area on a shown record (a movement error ends BROWSE).
void Browser::MoveTo(uint32_t record) {
    if (t_.Current() == record && !t_.Eof() && !t_.Bof()) return;
    int st = areas_.GoTo(rt_, a_, record);
    if (st != 0 && st != kNavigationEnd && st != kNavigationBegin) status_ = st;
}

// Page Down: the next row, or the table one record on from the last row.
void Browser::NextRecord() {
    if (current_ + 1 < kRecordRows && rows_[current_ + 1]) {
        ++current_;
        ++ordinal_;
        return;
    }
    if (current_ + 1 < kRecordRows) return;  // the end of the file
    MoveTo(rows_[current_]);
    if (areas_.Skip(rt_, a_, 1) != 0 || t_.Eof()) {
        areas_.GoTo(rt_, a_, rows_[current_]);
        return;
    }
    for (int i = 0; i + 1 < kRecordRows; ++i) {
        rows_[i] = rows_[i + 1];
        deleted_[i] = deleted_[i + 1];
        std::swap(texts_[i], texts_[i + 1]);
    }
    CaptureRow(kRecordRows - 1);
    ++ordinal_;
    screen_.MoveRows(2, 2 * kRecordRows, 2);
    ShowRow(kRecordRows - 1);
}

// Page Up: the previous row, or the table one record back from the first.
void Browser::PreviousRecord() {
    if (current_ > 0) {
        --current_;
        --ordinal_;
        return;
    }
    MoveTo(rows_[0]);
    if (areas_.Skip(rt_, a_, -1) != 0 || t_.Bof()) {
        areas_.GoTo(rt_, a_, rows_[0]);
        return;
    }
    for (int i = kRecordRows - 1; i > 0; --i) {
        rows_[i] = rows_[i - 1];
        deleted_[i] = deleted_[i - 1];
        std::swap(texts_[i], texts_[i - 1]);
    }
    CaptureRow(0);
    --ordinal_;
    screen_.MoveRows(2, 2 * kRecordRows, -2);
    ShowRow(0);
}

// --- Columns and bars --------------------------------------------------------

bool Browser::Visible(int c) const {
    const Column& col = columns_[size_t(c)];
    int shown = screen_.BrowseColumns();
    return col.offset >= first_ && col.offset + col.width <= first_ + shown;
}

// A current column that is not wholly visible gives way to the next one
// towards the first visible column.
void Browser::SettleColumn() {
    int n = int(columns_.size());
    column_ = std::clamp(column_, 0, n - 1);
    if (Visible(column_)) return;
    int step = columns_[size_t(column_)].offset < first_ ? 1 : -1;
    for (int c = column_ + step; c >= 0 && c < n; c += step)
        if (Visible(c)) {
            column_ = c;
            return;
        }
    // No column fits wholly: the view moves to the current one.
    ScrollColumns(columns_[size_t(column_)].offset - 1);
}

void Browser::ScrollColumns(int first) {
    int shown = screen_.BrowseColumns();
    int last = tableWidth_ > shown ? tableWidth_ - shown + 2 : 0;
    first = std::clamp(first, 0, last);
    if (first == first_) return;
    first_ = first;
    screen_.SetFirstColumn(first_);
    UpdateBars(false);
}

void Browser::UpdateBars(bool recount) {
    int shown = screen_.BrowseColumns();
    screen_.SetScrollBar(false, 1, std::max(tableWidth_ - shown - 4, 1), first_ + 1,
                         tableWidth_ > shown);
    uint32_t count = t_.RecordCount();
    if (recount) {
        factor_ = BarFactor(count);
        ordinal_ = areas_.BrowsePosition(rt_, a_);
    }
    int range = std::max(int(count / factor_ + 0.5), 1);
    int position = int(double(std::max<int64_t>(ordinal_, 1)) / factor_ + 0.5);
    screen_.SetScrollBar(true, 1, range, std::clamp(position, 1, range),
                         count > uint32_t(kRecordRows));
}

// One event on the current cell: edited with the field editor unless the
// cell is shown only.
Edited Browser::EditCell(bool editable) {
    const Column& c = columns_[size_t(column_)];
    Descriptor* d = c.field;
    GetEntry e;
    e.var = d;
    e.name = std::string(d->Name());
    e.area = a_.number;
    e.type = d->type;
    rt_.data->LoadField(rt_, d);
    e.fieldWidth = d->type == kCharacter ? std::min<int>(d->length, kMaxCharacterCell)
                   : (d->type == kNumeric || d->type == kInteger) ? std::max<int>(d->length, 1)
                                                                  : d->length;
    e.row = 2 + 2 * current_;
    e.col = c.offset;
    e.editAttr = rt_.console->Colours().secondEnhanced;
    e.getAttr = e.clearAttr = attr_;
    Edited result;
    screen_.SetCellFrame(e.row, e.col, c.width);
    if (!editable || IsMemoOrPicture(*d)) {
        rt_.console->SetCursor(e.row, e.col);
        result.key = g_.screen->WaitEvent(result.kind);
        return result;
    }
    SetUpGetPicture(rt_, nullptr, e, std::string());
    if (c.truncated || e.width > c.width) e.flags |= getflag::Scrolling;
    e.width = c.width;
    if (retrying_) {
        e.buffer = retry_;
        retrying_ = false;
    }
    const uint8_t* bytes = t_.FieldBytes(*d);
    before_.assign(bytes, bytes + d->length);
    result = EditField(rt_, g_, e);
    if (result.changed && !a_.indexes.empty() && areas_.DuplicatesUniqueKey(rt_, a_)) {
        // The record keeps its old value until the text is mended or given up.
        retry_ = e.buffer;
        retrying_ = true;
        std::memcpy(t_.FieldBytes(*d), before_.data(), before_.size());
        areas_.GoTo(rt_, a_, rows_[current_]);
        rt_.host->MessageBox(BoxKind::Error, kDuplicateKey);
        result.changed = false;
        result.kind = 0;
    }
    return result;
}

// A stored cell: with indexes the record is written and the rows are
// filled again around it, so that they show the order its new key gave.
void Browser::AfterEdit() {
    uint32_t record = rows_[current_];
    if (a_.indexes.empty()) {
        CaptureRow(current_);
        ShowRow(current_);
        return;
    }
    areas_.WriteBack(rt_, a_);
    FillAround(record, current_);
    UpdateBars(true);
}

// Ctrl+N: a blank record at the end, made current.
void Browser::Append() {
    areas_.WriteBack(rt_, a_);
    if (int e = t_.StartAppend()) RaiseError(rt_, e);
    a_.before.clear();
    if (!a_.indexes.empty() && areas_.DuplicatesUniqueKey(rt_, a_)) {
        // The blank record would be in no unique index: it is not made.
        if (int e = t_.CancelAppend()) RaiseError(rt_, e);
        areas_.GoTo(rt_, a_, rows_[current_]);
        rt_.host->MessageBox(BoxKind::Error, kDuplicateKey);
        return;
    }
    areas_.WriteBack(rt_, a_);
    uint32_t record = t_.Current();
    if (FillAround(record, kRecordRows - 1)) column_ = 0;
    while (column_ < int(columns_.size()) - 1 && columns_[size_t(column_)].offset < first_)
        ++column_;
    UpdateBars(true);
}

// Ctrl+U: the deletion mark of the current record on or off.
void Browser::ToggleDeleted() {
    MoveTo(rows_[current_]);
    if (t_.Deleted())
        t_.MarkRecalled();
    else
        t_.MarkDeleted();
    deleted_[current_] = t_.Deleted();
    ShowRow(current_);
}

// Ctrl+Page Down: a memo cell opens the memo editor, a picture cell its
// window; neither is here yet, and other cells beep.
void Browser::OpenCell() {
    rt_.host->Beep();
}

// A left click: the record row (an odd row counts as the one below it) and
// the visible column under it become current.
void Browser::Clicked() {
    ScreenPosition at = screen_.Click();
    int row = at.row % 2 ? at.row + 1 : at.row;
    if (row < 2 || row > 2 * kRecordRows) return;
    int i = (row - 2) / 2;
    if (!rows_[i]) return;
    for (size_t k = 0; k < columns_.size(); ++k) {
        const Column& c = columns_[k];
        if (at.col >= c.offset - 1 && at.col <= c.offset + c.width && Visible(int(k))) {
            ordinal_ += i - current_;
            current_ = i;
            column_ = int(k);
            MoveTo(rows_[current_]);
            if (IsMemoOrPicture(*c.field)) OpenCell();
            return;
        }
    }
}

void Browser::Scrolled() {
    BrowseScroll s = screen_.Scroll();
    int shown = screen_.BrowseColumns();
    if (!s.vertical) {
        switch (s.code) {
            case sb::LineUp: ScrollColumns(first_ - 1); break;
            case sb::LineDown: ScrollColumns(first_ + 1); break;
            case sb::PageUp: ScrollColumns(first_ - shown); break;
            case sb::PageDown: ScrollColumns(first_ + shown); break;
            case sb::ThumbPosition:
            case sb::ThumbTrack: ScrollColumns(s.position - 1); break;
            default: break;
        }
        return;
    }
    switch (s.code) {
        case sb::LineUp: PreviousRecord(); break;
        case sb::LineDown: NextRecord(); break;
        case sb::PageUp:
            for (int i = 0; i < kRecordRows; ++i) PreviousRecord();
            break;
        case sb::PageDown:
            for (int i = 0; i < kRecordRows; ++i) NextRecord();
            break;
        case sb::ThumbPosition: {
            // The record at that place of the order.
            double place = std::max(s.position, 1) * factor_;
            areas_.GoTop(rt_, a_);
            if (place > 1) areas_.Skip(rt_, a_, place - 1);
            if (t_.Eof()) areas_.GoBottom(rt_, a_);
            if (!t_.Eof() && t_.Current() != 0 && FillAround(t_.Current(), 0)) UpdateBars(true);
            break;
        }
        default: break;
    }
}

// A key on the cell; false when it ends BROWSE.
bool Browser::Key(int code) {
    int last = int(columns_.size()) - 1;
    int shown = screen_.BrowseColumns();
    switch (code) {
        case key::Tab:
        case key::Enter:
        case key::Down:
            if (column_ < last && Visible(column_ + 1)) {
                ++column_;
            } else {
                while (column_ > 0 && Visible(column_ - 1)) --column_;
            }
            return true;
        case key::Up:
        case key::ShiftTab:
            if (column_ > 0 && Visible(column_ - 1)) --column_;
            return true;
        case key::PageDown: NextRecord(); return true;
        case key::PageUp: PreviousRecord(); return true;
        case key::CtrlLeft:
        case key::CtrlUp: ScrollColumns(first_ - shown); return true;
        case key::CtrlRight:
        case key::CtrlDown: ScrollColumns(first_ + shown); return true;
        case key::CtrlPageDown: OpenCell(); return true;
        case key::CtrlN:
            if (options_ & (browseopt::NoAppend | browseopt::NoEdit)) {
                rt_.host->Beep();
                return true;
            }
            Append();
            return true;
        case key::CtrlU:
            if (options_ & (browseopt::NoDelete | browseopt::NoEdit)) {
                rt_.host->Beep();
                return true;
            }
            ToggleDeleted();
            return true;
        case key::Escape:
        case key::CtrlQ: return false;
        default: return true;
    }
}

int Browser::Run(uint16_t options, int width, const std::string& title,
                 std::vector<Descriptor*> fields) {
    options_ = options;
    attr_ = rt_.console->Colours().standard;
    // Step 2: the rows from the current record on.
    if (t_.RecordCount() == 0) return kContinue;
    if (t_.Eof() || t_.Current() == 0) {
        areas_.Skip(rt_, a_, t_.Eof() ? -1 : 1);
        if (t_.Eof() || t_.Bof() || t_.Current() == 0) return kContinue;
    }
    const uint32_t start = t_.Current();
    // Step 3: the columns and the window.
    int consoleColumns = g_.screen->Columns();
    columns_ = BuildColumns(fields, consoleColumns, width, options & browseopt::Width, tableWidth_);
    if (columns_.empty()) return kContinue;
    std::vector<std::string> parts;
    if (options & browseopt::Title) parts = TitleParts(title);
    std::string name = !parts.empty() && !parts[0].empty() ? parts[0] : "BROWSE";
    if (options & browseopt::Freeze) {
        for (size_t k = 0; k < columns_.size(); ++k)
            if (columns_[k].field->Name() == std::string_view(rt_.reg.text2)) freeze_ = int(k);
        if (freeze_ < 0) RaiseError(rt_, kErrNoField);
    }
    int top = std::max(rt_.console->VisibleRows() - 14, 0);
    if (!screen_.OpenBrowse(name, top, kTableRows, tableWidth_)) RaiseError(rt_, kErrMemory);
    struct Close {
        BrowseScreen& s;
        ~Close() { s.CloseBrowse(); }
    } close{screen_};
    int16_t savedFrame = rt_.getFrame;
    rt_.getFrame = 1;
    struct Frame {
        Runtime& rt;
        int16_t saved;
        ~Frame() { rt.getFrame = saved; }
    } frame{rt_, savedFrame};
    attr_ = rt_.console->Colours().standard;
    ShowHeadings(parts);
    DrawLines();
    // Step 2 and 4: the rows, the current record in the first row unless the
    // end of the file comes first.
    FillAround(start, 0);
    UpdateBars(true);
    column_ = freeze_ >= 0 ? freeze_ : 0;
    for (;;) {
        if (status_) break;
        MoveTo(rows_[current_]);
        if (status_) break;
        SettleColumn();
        bool editable = !(options_ & browseopt::NoEdit) && (freeze_ < 0 || freeze_ == column_);
        Edited done = EditCell(editable);
        if (done.changed) AfterEdit();
        if (done.kind == event::HotSpot) done.kind = event::Key;
        if (done.kind == 0) continue;  // a rejected text: the same cell again
        if (done.kind == event::Menu || done.kind == event::OtherWindow ||
            done.kind == event::Close)
            break;
        if (done.kind == event::MouseDown) {
            Clicked();
            continue;
        }
        if (done.kind == event::Scroll) {
            Scrolled();
            continue;
        }
        if (done.kind == event::Key && !Key(done.key)) break;
    }
    // The end: the frame goes, the area stays on the current record.
    screen_.SetCellFrame(0, 0, 0);
    if (rows_[current_]) MoveTo(rows_[current_]);
    if (status_) RaiseError(rt_, status_);
    return kContinue;
}

// Op 176: modifier 1 the options, the width (option 0x40) on the stack,
// the title in text argument 1 (0x400), the field of FREEZE in text
// argument 2 (0x800), the FIELDS list in the field-reference list.
int Browse(Runtime& rt) {
    uint16_t options = uint16_t(rt.reg.mod1);
    int width = (options & browseopt::Width) ? PopInteger(rt) : 0;
    WorkAreas& areas = data::AreasOf(rt);
    WorkArea* a = areas.Find(rt.reg.statementArea);
    if (!a || !a->table) RaiseError(rt, kErrNoTable);
    std::vector<Descriptor*> fields = rt.reg.fieldList;
    for (Descriptor* f : fields)
        if (!f || f->area != a->number) RaiseError(rt, kErrNoField);
    if (fields.empty())
        for (Descriptor& f : a->table->Fields()) fields.push_back(&f);
    GetList& g = GetsOf(rt);
    if (!g.screen || !g.browse) RaiseNotAvailable(rt, "BROWSE");
    try {
        Browser b(rt, g, *g.browse, *a);
        return b.Run(options, width, rt.reg.text1, std::move(fields));
    } catch (const std::bad_alloc&) {
        RaiseError(rt, kErrMemory);
    }
}

}  // namespace

void RegisterBrowseStatement(StatementTable& table) {
    table.Register(kOpBrowse, Browse);
}

}  // namespace vel::screens
