/*
 * Runs a modal file picker drawn in character cells, with a name field, a file list, a directory
 * list and buttons. Run creates the window and reads messages itself; the key, character and mouse
 * handlers return an Outcome, and the loop ends once one is done. Fill loads both lists from the
 * current directory, and Confirm either stores the name in the caller's request or, given a
 * wildcard, filters again and stays open. Browsing really changes the current directory, and
 * closing the dialog does not put it back. Painting takes another path: the window procedure finds
 * the dialog through the window's context and calls Paint.
 */
#include "services/file_dialog.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "lang/lexer.h"
#include "platform/backend.h"
#include "platform/frame.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "platform/window_system.h"

namespace vel::services {

using namespace platform;
using namespace file_dialog;

namespace {

constexpr char kTitle[] = " *  Dateiauswahl  * ";
constexpr char kClassName[] = "SelectFile";
// \xE4 is the single byte for a-umlaut in code page 1252, so size() equals the cells used. The
// escape takes in any hex digits that follow; a next letter from a to f would need the literal
// split.
constexpr char kNameLabel[] = "Ausgew\xE4hlte Datei -->";
constexpr char kFilesLabel[] = "Dateien";
constexpr char kChooseText[] = "Ausw\xE4hlen";
constexpr char kNewText[] = "Neu";
constexpr char kCancelText[] = "Abbrechen";
// 11 bytes hold the ten characters of "Mehrplatz-" and the terminator; a longer line needs a
// larger bound.
constexpr char kCheckLines[2][11] = {"Mehrplatz-", "Betrieb"};
constexpr char kConfirmTitle[] = "!!! Bitte best\xE4tigen !!!";
constexpr char kPathTooLong[] = "Pfad zu lang";
constexpr char kNoName[] = "Kein Dateiname angegeben.";

// The name field holds 68 characters, the selected name 80; the directory
// list refuses deeper paths and longer entries, the field longer texts.
constexpr size_t kFieldLimit = 68, kSelectedLimit = 80;
// kLongestEntry counts the brackets, so a directory name may have 51 characters. A text over
// kLongestFieldText is replaced by an empty field rather than cut, since a cut name would mean
// another file.
constexpr size_t kLongestPath = 46, kLongestEntry = 53, kLongestFieldText = 67;
constexpr size_t kEchoedEntries = 40;

// The client grid in cells: the template's dialog units (4 per column, 8
// per row) rounded, with room for the label and the list frames.
constexpr int kCols = 62, kRows = 19;
constexpr int kCaptionRow = 1, kCaptionCol = 9, kCaptionWidth = 37;
constexpr int kNameRow = 4, kLabelCol = 1, kFieldCol = 22, kFieldWidth = 22;
constexpr int kLabelRow = 6, kFilesLabelCol = 8, kDirectoryCol = 23;
// The lists fill rows 8 to 16, and their frames are drawn one cell outside, on rows 7 and 17.
// Columns 3 to 18 and 23 to 38 leave room for both frames before the buttons at 42.
constexpr int kListTop = 8, kListRows = 9, kListWidth = 16, kFileCol = 3, kDirCol = 23;
constexpr int kButtonCol = 42, kChooseRow = 8, kNewRow = 11, kCancelRow = 15;
constexpr int kButtonWidth = 13, kCheckWidth = 14;

// kMarked shows the selected row of a list without the focus, kFocus the same row once the list
// has it.
constexpr uint8_t kFace = 0xF0, kGrey = 0xF7, kField = 0x70, kFocus = 0x1F, kMarked = 0x8F;

enum class Part : uint8_t { None, Name, Files, Dirs, Choose, New, Check, Cancel };

// A list of kListRows visible rows. selected is -1 until something is picked, and top is the index
// of the first visible item. Entries are replaced as a whole through Reset, so neither index
// outlives the items it refers to.
struct ListBox {
    std::vector<std::string> items;
    int selected = -1;
    int top = 0;

    void Reset(std::vector<std::string> entries) {
        items = std::move(entries);
        selected = -1;
        top = 0;
    }
    // Selects an item and scrolls it into view; false when nothing changed.
    bool Select(int i) {
        if (items.empty()) return false;
        // Callers may pass an index beyond either end, as paging does; it lands on the first or
        // last item.
        i = std::clamp(i, 0, int(items.size()) - 1);
        if (i < top) top = i;
        // Scrolls just far enough to put the item on the last row: with top 0 and i 12, top
        // becomes 12 - 9 + 1 = 4 and rows 4 to 12 show.
        if (i >= top + kListRows) top = i - kListRows + 1;
        bool changed = i != selected;
        selected = i;
        return changed;
    }
    void Scroll(int by) {
        // Moves the view and leaves the selection, which may go out of sight. A list of nine items
        // or fewer stays at 0.
        top = std::clamp(top + by, 0, std::max(int(items.size()) - kListRows, 0));
    }
};

bool LessNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool HasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// "[SUB]" names a subdirectory, "[..]" the parent and "[-D-]" a drive.
bool IsSubdirectory(std::string_view entry) {
    return entry.size() > 1 && entry[1] != '.' && entry[1] != '-';
}
bool IsDrive(std::string_view entry) {
    return entry.size() > 1 && entry[1] == '-';
}
// "[-D-]" gives "D:", "[SUB]" gives "SUB" and "[..]" gives "..", which works as a relative path.
std::string EntryName(std::string_view entry) {
    if (IsDrive(entry)) return std::string(1, entry[2]) + ":";
    return std::string(entry.substr(1, entry.size() - 2));
}

// The host directory a typed directory part names ("D:", "SUB\", "C:\DATEN\").
std::string HostDirectoryOf(std::string dir) {
    if (dir.size() == 2 && dir[1] == ':') return DriveRoot(dir[0]);
    // Drops trailing separators but keeps the one after a colon: "C:\DATEN\" becomes "C:\DATEN",
    // while "C:\" stays three characters long and is taken as a drive root below. A lone "\" also
    // stays.
    while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') &&
           dir[dir.size() - 2] != ':')
        dir.pop_back();
    if (dir.size() == 3 && dir[1] == ':') return DriveRoot(dir[0]);
    return HostPath(dir);
}

// The caption over at most two lines, broken at a blank where it can be.
std::vector<std::string> CaptionLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < 2) {
        size_t take = std::min(text.size(), size_t(kCaptionWidth));
        if (take < text.size() && lines.empty()) {
            // Searches one character past the width, so a blank right after the 37th character
            // still allows a full line. A blank at position 0 is ignored, as it would give an
            // empty line. The second line is simply cut, and text beyond it is dropped.
            size_t blank = text.substr(0, take + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) take = blank;
        }
        lines.emplace_back(text.substr(0, take));
        text.remove_prefix(take);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return lines;
}

Result SELFILEDLG(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l);

// Keeps references to the window system and the caller's request, so both must outlive it. The
// request is also its output: Confirm writes the pattern and the selected name, Cancel empties the
// name.
class FileDialog {
  public:
    FileDialog(WindowSystem& ws, FileRequest& request) : ws_(ws), r_(request) {}

    int Run(Hwnd owner);
    void Paint(Canvas& c) const;

  private:
    // Ending: the result, or nothing while the dialog stays open.
    struct Outcome {
        bool done = false;
        int result = kCancelled;
    };

    void Fill();
    void Echo() const;
    void Open();
    void SetName(std::string text);
    void NameChanged();
    void EnableButtons(bool on);
    void FileSelectionChanged();
    bool TooDeep(const std::string& entry);
    void DirSelectionChanged();
    void DirDoubleClick();
    Outcome Confirm(bool asNew);
    Outcome Cancel();
    Outcome Push(Part p);
    Outcome Key(int key, unsigned modifiers);
    Outcome Typed(uint8_t ch);
    Outcome Mouse(const Msg& m);
    void MoveFocus(bool back);
    bool Enabled(Part p) const;
    bool Shown(Part p) const;
    // The tick box moves up to row 11 when the New button is hidden and stands on row 12
    // otherwise. Paint and PartAt both use this, so clicks land where it is drawn.
    int CheckRow() const { return (r_.options & kShowNew) ? kNewRow + 1 : kNewRow; }
    // The control under a client cell, and the list item there (-1 none).
    Part PartAt(int row, int col, int& item) const;

    WindowSystem& ws_;
    FileRequest& r_;
    Hwnd window_ = 0;
    std::string prefix_;     // a typed directory, used by the next fill
    std::string directory_;  // the current directory as shown
    ListBox files_, dirs_;
    std::string name_;  // the name field
    // An insertion point between characters, from 0 to name_.size() inclusive.
    size_t caret_ = 0;
    // Mutable because the const Paint scrolls the field to the caret. Mouse reads it to turn a
    // clicked column into a character.
    mutable size_t offset_ = 0;  // the first character the field shows
    // The whole text is marked or none of it: the next typed character replaces it, and Backspace
    // or Delete empties it.
    bool allMarked_ = false;
    bool chooseOn_ = false, newOn_ = false, checked_ = false;
    Part focus_ = Part::Name;
    Part pressed_ = Part::None;  // the button the mouse went down on
};

// --- Lists ---------------------------------------------------------------------

void FileDialog::Fill() {
    // A typed directory is used once: it is relative to where the dialog was.
    bool missing = false;
    if (!prefix_.empty()) {
        std::string dir = HostDirectoryOf(prefix_);
        std::error_code ec;
        // The order of the tests matters: the current directory changes only once the target is
        // known to be a directory.
        missing =
            dir.empty() || !std::filesystem::is_directory(dir, ec) || !SetCurrentDirectory(dir);
        prefix_.clear();
    }
    directory_ = CurrentDosDirectory();

    std::vector<std::string> names;
    // With a typed directory that cannot be entered the file list stays empty, while the directory
    // list below still shows the current one, so the user can go on from there.
    if (!missing)
        for (std::string& n : FindFiles(r_.pattern))
            if (!n.starts_with('.')) names.push_back(std::move(n));
    std::sort(names.begin(), names.end(), LessNoCase);
    files_.Reset(std::move(names));

    std::vector<std::string> entries;
    std::error_code ec;
    // If the directory cannot be opened, ec takes the error and the loop runs zero times. The
    // iterator does not report "..", so the parent is added by hand below.
    for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
        std::string n = e.path().filename().string();
        if (!n.starts_with('.') && e.is_directory(ec)) entries.push_back("[" + n + "]");
    }
    // A root, "C:\" or "\", has no parent to offer.
    if (!(directory_.size() == 3 && directory_[1] == ':') && directory_ != "\\")
        entries.push_back("[..]");
    for (char d : DriveLetters()) entries.push_back(std::string("[-") + d + "-]");
    // Inside the bracket "-" sorts before "." and both before digits and letters, so drives come
    // first, then the parent, then ordinary subdirectories.
    std::sort(entries.begin(), entries.end(), LessNoCase);
    dirs_.Reset(std::move(entries));

    // Leaves the bare pattern in the field. Callers wanting another text must set it after Fill,
    // not before.
    SetName(r_.pattern);
    Echo();
}

// Gives the backend the dialog's contents as plain text. With 45 files it names 40 and adds "...
// (5 more)".
void FileDialog::Echo() const {
    Backend* b = ws_.GetBackend();
    if (!b) return;
    std::string text;
    if (!r_.caption.empty()) text += r_.caption + "\n";
    // A crowded directory is said in part.
    auto list = [&](std::string_view label, const ListBox& l) {
        text += label;
        size_t shown = std::min(l.items.size(), kEchoedEntries);
        for (size_t i = 0; i < shown; ++i) text += " " + l.items[i];
        if (shown < l.items.size())
            text += " ... (" + std::to_string(l.items.size() - shown) + " more)";
    };
    text += "directory " + directory_ + "\n";
    list("files", files_);
    list("\ndirs", dirs_);
    b->NoteDialog(kTitle, text);
}

// --- The name field and the buttons -----------------------------------------------

void FileDialog::SetName(std::string text) {
    // Replaces the text, marks it and puts the caret at its end. The buttons are left alone, so
    // callers enable or grey them separately.
    if (text.size() > kFieldLimit) text.resize(kFieldLimit);
    name_ = std::move(text);
    caret_ = name_.size();
    offset_ = 0;
    allMarked_ = !name_.empty();
    ws_.Invalidate();
}

void FileDialog::NameChanged() {
    EnableButtons(!name_.empty());
}

// New stays off when the request does not show it, whatever the name field holds.
void FileDialog::EnableButtons(bool on) {
    chooseOn_ = on;
    newOn_ = on && (r_.options & kShowNew);
    ws_.Invalidate();
}

void FileDialog::Open() {
    // Fill comes first because it writes the pattern into the field; the preselected name then
    // replaces it. Without one the field starts empty and the buttons grey.
    Fill();
    EnableButtons(!r_.selected.empty());
    SetName(r_.selected);
    focus_ = Part::Name;
}

// Needs a selected item; callers come here only after ListBox::Select has picked one from a list
// that is not empty.
void FileDialog::FileSelectionChanged() {
    EnableButtons(true);
    const std::string& f = files_.items[size_t(files_.selected)];
    SetName(f.size() > kLongestFieldText ? std::string() : f);
}

// A deeper path than the list can take: said in a box, nothing else happens.
bool FileDialog::TooDeep(const std::string& entry) {
    // Measures the current path alone, without the entry: from 47 characters on, subdirectories
    // are refused. The parent and the drives stay open, so the user can always get out. Either
    // button of the box has the same effect.
    if (directory_.size() <= kLongestPath || !IsSubdirectory(entry)) return false;
    BoxSpec box{kConfirmTitle, kPathTooLong, BoxIcon::Stop, {BoxButton::Ok, BoxButton::Cancel}};
    box.owner = window_;
    MessageBox(ws_, box);
    return true;
}

void FileDialog::DirSelectionChanged() {
    const std::string& entry = dirs_.items[size_t(dirs_.selected)];
    if (TooDeep(entry)) return;
    EnableButtons(true);
    // Only proposes a filter, without changing directory. With pattern "*.VLO", "[SUB]" gives
    // "SUB\*.VLO" and "[-D-]" gives "D:*.VLO"; confirming that text makes Confirm split it and go
    // there.
    SetName(IsDrive(entry) ? EntryName(entry) + r_.pattern : EntryName(entry) + "\\" + r_.pattern);
}

void FileDialog::DirDoubleClick() {
    // Enter can arrive while the list has the focus but no selection.
    if (dirs_.selected < 0) return;
    // A copy, because Fill below replaces the items it comes from.
    const std::string entry = dirs_.items[size_t(dirs_.selected)];
    if (TooDeep(entry)) return;
    EnableButtons(true);
    if (entry.size() > kLongestEntry) {
        ws_.Beep();
        return;
    }
    // A drive leads to its root. Other names are relative, so they resolve against the directory
    // whose entries are listed.
    std::string target = IsDrive(entry) ? DriveRoot(entry[2]) : EntryName(entry);
    // A drive whose directory is gone, or a directory removed meanwhile.
    if (target.empty() || !SetCurrentDirectory(target)) {
        ws_.Beep();
        return;
    }
    // Must follow the change of directory and precede the next line, which uses the directory_ it
    // sets. If the combined text is too long, the field is emptied and NameChanged greys the
    // buttons.
    Fill();
    std::string text = directory_ + r_.pattern;
    SetName(text.size() > kLongestFieldText ? std::string() : text);
    NameChanged();
}

FileDialog::Outcome FileDialog::Confirm(bool asNew) {
    std::string text = name_.substr(0, kSelectedLimit);
    if (HasWildcard(text)) {
        // Splits after the last separator: "C:\DATEN\*.VLO" gives directory "C:\DATEN\" and
        // pattern "*.VLO", and "D:*.DBF" gives "D:" and "*.DBF". Without a separator the whole
        // text is the pattern and the directory stays.
        size_t cut = text.find_last_of(":\\/");
        std::string dir = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
        r_.pattern = cut == std::string::npos ? text : text.substr(cut + 1);
        if (!dir.empty()) prefix_ = dir;
        Fill();
        // Overrides the pattern Fill has put in the field, so that confirming again does not just
        // repeat the filter.
        SetName({});
        EnableButtons(false);
        return {};
    }
    if (text.empty()) {
        BoxSpec box{"", kNoName, BoxIcon::Information, {BoxButton::Ok}};
        box.owner = window_;
        MessageBox(ws_, box);
        return {};
    }
    // Stored as it stands in the field: no directory is added and the file need not exist, which a
    // new file requires.
    r_.selected = text;
    int result = asNew ? kNew : kChosen;
    // The tick is added to the button's value and counts only while the box is shown.
    if ((r_.options & kShowCheck) && checked_) result += kTicked;
    return {true, result};
}

FileDialog::Outcome FileDialog::Cancel() {
    r_.selected.clear();
    return {true, kCancelled};
}

FileDialog::Outcome FileDialog::Push(Part p) {
    // Shortcuts reach this without regard to the button's state, so Alt+A on a grey button ends
    // here.
    if (!Enabled(p)) return {};
    switch (p) {
        case Part::Choose: return Confirm(false);
        case Part::New: return Confirm(true);
        case Part::Cancel: return Cancel();
        case Part::Check:
            checked_ = !checked_;
            ws_.Invalidate();
            return {};
        default: return {};
    }
}

bool FileDialog::Shown(Part p) const {
    switch (p) {
        case Part::New: return r_.options & kShowNew;
        case Part::Check: return r_.options & kShowCheck;
        case Part::None: return false;
        default: return true;
    }
}

// The name field, both lists and Cancel fall to the default and are always enabled, so the focus
// always has somewhere to go.
bool FileDialog::Enabled(Part p) const {
    if (!Shown(p)) return false;
    switch (p) {
        case Part::Choose: return chooseOn_;
        case Part::New: return newOn_;
        case Part::Check: return r_.options & kEnableCheck;
        default: return true;
    }
}

// --- Input -------------------------------------------------------------------------

void FileDialog::MoveFocus(bool back) {
    constexpr Part kOrder[] = {Part::Name, Part::Files, Part::Dirs,  Part::Choose,
                               Part::New,  Part::Check, Part::Cancel};
    constexpr int n = int(std::size(kOrder));
    int at = int(std::find(std::begin(kOrder), std::end(kOrder), focus_) - std::begin(kOrder));
    for (int step = 1; step <= n; ++step) {
        // Going back adds n - step instead of subtracting, which keeps the index from turning
        // negative: from Name (0), one step back is (0 + 6) % 7 = 6, Cancel. Disabled and hidden
        // parts are passed over.
        Part p = kOrder[(at + (back ? n - step : step)) % n];
        if (Enabled(p)) {
            focus_ = p;
            break;
        }
    }
    allMarked_ = focus_ == Part::Name && !name_.empty();
    ws_.Invalidate();
}

FileDialog::Outcome FileDialog::Key(int key, unsigned modifiers) {
    ws_.Invalidate();
    switch (key) {
        case vk::Escape: return Cancel();
        case vk::Tab: MoveFocus(modifiers & mod::Shift); return {};
        case vk::Return:
            switch (focus_) {
                case Part::New:
                case Part::Cancel: return Push(focus_);
                case Part::Dirs: DirDoubleClick(); return {};
                // The name field's Enter checks its text even while the
                // button is grey: an empty name is answered with its box.
                default: return Confirm(false);
            }
        case vk::Space:
            // Elsewhere Space works the focused button or the tick box; on a list Push does
            // nothing.
            if (focus_ == Part::Name) return Typed(' ');
            return Push(focus_);
        default: break;
    }
    if (focus_ == Part::Files || focus_ == Part::Dirs) {
        ListBox& list = focus_ == Part::Files ? files_ : dirs_;
        int at = list.selected;
        switch (key) {
            // With nothing selected, at is -1: Up and Down both pick the first item, while Page
            // Down goes to 8. Select brings results outside the list back into range.
            case vk::Up: at = at < 0 ? 0 : at - 1; break;
            case vk::Down: at = at + 1; break;
            case vk::Home: at = 0; break;
            case vk::End: at = int(list.items.size()) - 1; break;
            case vk::PageUp: at = std::max(at, 0) - (kListRows - 1); break;
            case vk::PageDown: at = std::max(at, 0) + kListRows - 1; break;
            default: return {};
        }
        // False for an empty list or an unchanged selection, so the handlers below never index an
        // empty list and an edited name is not overwritten without need.
        if (list.Select(at)) {
            if (focus_ == Part::Files)
                FileSelectionChanged();
            else
                DirSelectionChanged();
        }
        return {};
    }
    if (focus_ != Part::Name) return {};
    // The mark is dropped first, as the caret keys and edits all end it; a key not handled here
    // gets it back in the default case.
    bool marked = allMarked_;
    allMarked_ = false;
    switch (key) {
        case vk::Back:
            if (marked) {
                name_.clear();
                caret_ = 0;
            } else if (caret_ > 0) {
                name_.erase(--caret_, 1);
            }
            NameChanged();
            break;
        case vk::Delete:
            if (marked) {
                name_.clear();
                caret_ = 0;
            } else if (caret_ < name_.size()) {
                name_.erase(caret_, 1);
            }
            NameChanged();
            break;
        case vk::Left:
            if (caret_ > 0) --caret_;
            break;
        case vk::Right:
            if (caret_ < name_.size()) ++caret_;
            break;
        case vk::Home: caret_ = 0; break;
        case vk::End: caret_ = name_.size(); break;
        default: allMarked_ = marked; break;
    }
    return {};
}

FileDialog::Outcome FileDialog::Typed(uint8_t ch) {
    // Refuses control characters and DEL but lets bytes from 0x80 up through, which umlauts need.
    if (focus_ != Part::Name || ch < 0x20 || ch == 0x7F) return {};
    // Comes before the length test, so a full but marked field can still be typed over.
    if (allMarked_) {
        name_.clear();
        caret_ = 0;
        allMarked_ = false;
    }
    if (name_.size() >= kFieldLimit) {
        ws_.Beep();
        return {};
    }
    name_.insert(caret_++, 1, char(ch));
    NameChanged();
    return {};
}

Part FileDialog::PartAt(int row, int col, int& item) const {
    item = -1;
    auto inList = [&](int left) { return col >= left && col < left + kListWidth; };
    if (row >= kListTop && row < kListTop + kListRows && (inList(kFileCol) || inList(kDirCol))) {
        const ListBox& list = inList(kFileCol) ? files_ : dirs_;
        int i = list.top + row - kListTop;
        // Below the last entry the item stays -1 while the list is still reported, so a click
        // there can focus it and the wheel can scroll it.
        if (i < int(list.items.size())) item = i;
        return inList(kFileCol) ? Part::Files : Part::Dirs;
    }
    if (row == kNameRow && col >= kFieldCol && col < kFieldCol + kFieldWidth) return Part::Name;
    if (col >= kButtonCol && col < kButtonCol + kButtonWidth) {
        if (row == kChooseRow) return Part::Choose;
        if (row == kCancelRow) return Part::Cancel;
        if (row == kNewRow && Shown(Part::New)) return Part::New;
    }
    if (Shown(Part::Check) && (row == CheckRow() || row == CheckRow() + 1) && col >= kButtonCol &&
        col < kButtonCol + kCheckWidth)
        return Part::Check;
    return Part::None;
}

FileDialog::Outcome FileDialog::Mouse(const Msg& m) {
    // Only the dialog takes clicks while it runs.
    Rect client = ws_.ClientRect(m.hwnd);
    // Turns the point from the clicked window's client area into screen pixels, then into cells of
    // this dialog. FloorDiv keeps points left of or above the origin negative instead of folding
    // them into cell 0.
    int x = client.x + PointX(m.lParam), y = client.y + PointY(m.lParam);
    auto [originRow, originCol] = ws_.ClientGridOrigin(window_);
    int row = FloorDiv(y, kCellHeight) - originRow, col = FloorDiv(x, kCellWidth) - originCol;
    int item = -1;
    Part p = m.hwnd == window_ ? PartAt(row, col, item) : Part::None;
    ws_.Invalidate();

    if (m.message == wm::MouseWheel) {
        // A wParam of 1 scrolls one row up, anything else one row down. The list under the pointer
        // moves, not the focused one.
        if (p == Part::Files) files_.Scroll(int(m.wParam) == 1 ? -1 : 1);
        if (p == Part::Dirs) dirs_.Scroll(int(m.wParam) == 1 ? -1 : 1);
        return {};
    }
    if (m.message == wm::LButtonUp) {
        Part was = pressed_;
        pressed_ = Part::None;
        // A button acts on release, and only if the pointer is still on the part it was pressed
        // on; moving away first calls it off.
        return was != Part::None && was == p ? Push(p) : Outcome{};
    }
    bool twice = m.message == wm::LButtonDblClk;
    switch (p) {
        case Part::Name:
            focus_ = p;
            allMarked_ = false;
            // With the field scrolled by 5, a click in column 25 sets the caret to 5 + 25 - 22 =
            // 8, or to the end of a shorter name.
            caret_ = std::min(name_.size(), offset_ + size_t(std::max(col - kFieldCol, 0)));
            return {};
        case Part::Files:
        case Part::Dirs: {
            focus_ = p;
            ListBox& list = p == Part::Files ? files_ : dirs_;
            if (item < 0) return {};
            bool changed = list.Select(item);
            if (p == Part::Files) {
                // Any notification of the file list enables the buttons.
                EnableButtons(true);
                // Comes before the double click is handled, because Confirm reads the name from
                // the field, not from the list.
                if (changed) FileSelectionChanged();
                if (twice) return Confirm(false);
            } else if (twice) {
                DirDoubleClick();
            } else if (changed) {
                DirSelectionChanged();
            }
            return {};
        }
        case Part::None: return {};
        default:
            // A grey button takes neither the focus nor the press, so its release does nothing.
            if (Enabled(p)) {
                focus_ = p;
                pressed_ = p;
            }
            return {};
    }
}

int FileDialog::Run(Hwnd owner) {
    WindowClass cls;
    cls.name = kClassName;
    cls.procedure = SELFILEDLG;
    cls.background = kFace;
    ws_.RegisterClass(cls);  // already there from an earlier dialog

    // The template's place: 8 columns and 2 rows into the owner's client
    // grid, kept on the screen.
    int screenRows = ws_.ScreenHeight() / kCellHeight, screenCols = ws_.ScreenWidth() / kCellWidth;
    int row = (screenRows - kRows) / 2, col = (screenCols - kCols) / 2;
    if (ws_.IsWindow(owner)) {
        auto [r, c] = ws_.ClientGridOrigin(owner);
        row = r + 2;
        col = c + 8;
    }
    // The inner max keeps the upper bound from falling below 1 on a small screen, which std::clamp
    // does not allow. On 25 rows by 80 columns the limits are 5 and 17.
    row = std::clamp(row, 1, std::max(screenRows - kRows - 1, 1));
    col = std::clamp(col, 1, std::max(screenCols - kCols - 1, 1));
    CreateParams p;
    p.className = kClassName;
    p.title = kTitle;
    p.style = style::Popup | style::Caption | style::DlgFrame | style::Visible;
    p.rect = Rect{(col - 1) * kCellWidth, (row - 1) * kCellHeight, kCols * kCellWidth + 12,
                  kRows * kCellHeight + 24};
    p.owner = owner;
    // SELFILEDLG gets the dialog back from this pointer, so the window must not outlive the
    // object.
    p.context = this;
    window_ = ws_.CreateWindow(p);
    // The window goes with the dialog, however it ends.
    struct Closer {
        WindowSystem& ws;
        Hwnd h;
        ~Closer() {
            if (ws.IsWindow(h)) ws.DestroyWindow(h);
            ws.Invalidate();
        }
    } closer{ws_, window_};

    Open();
    Outcome out;
    while (!out.done) {
        Msg m;
        if (!ws_.GetMessage(m)) {
            // Leave the quit message for the loop that owns the program.
            ws_.PostQuitMessage(int(m.wParam));
            out = Cancel();
            break;
        }
        switch (m.message) {
            case wm::KeyDown: out = Key(int(m.wParam), unsigned(m.lParam)); break;
            case wm::Char: out = Typed(uint8_t(m.wParam)); break;
            case wm::SysKeyDown:
                if (int(m.wParam) == vk::F(4)) out = Cancel();
                // Alt+A is the shortcut of the choose button and goes through Push, so it respects
                // the grey state; Alt+F4 cancels.
                if (m.wParam == 'A' || m.wParam == 'a') out = Push(Part::Choose);
                break;
            case wm::LButtonDown:
            case wm::LButtonDblClk:
            case wm::LButtonUp:
            case wm::MouseWheel: out = Mouse(m); break;
            // Swallowed here, so no other window reacts to them while the dialog runs.
            case wm::MouseMove:
            case wm::RButtonDown:
            case wm::RButtonUp:
            case wm::KeyUp:
            case wm::SysKeyUp: break;
            default: ws_.DispatchMessage(m); break;
        }
    }
    if (Backend* b = ws_.GetBackend()) {
        // The negative case is tested first, because the bits of a negative number could also
        // match kNew and kTicked.
        std::string said = out.result < 0        ? std::string(kCancelText)
                           : (out.result & kNew) ? std::string(kNewText)
                                                 : std::string(kChooseText);
        if (out.result >= 0) said += (out.result & kTicked ? " [X] " : " ") + r_.selected;
        b->NoteDialog({}, said);
    }
    return out.result;
}

// --- Painting ------------------------------------------------------------------------

void FileDialog::Paint(Canvas& c) const {
    c.Clear(kFace);
    std::vector<std::string> caption = CaptionLines(r_.caption);
    for (size_t i = 0; i < caption.size(); ++i)
        c.Text(kCaptionRow + int(i), kCaptionCol + (kCaptionWidth - int(caption[i].size())) / 2,
               caption[i], kFace);

    c.Text(kNameRow, kLabelCol, kNameLabel, kFace);
    c.Fill(kNameRow, kFieldCol, 1, kFieldWidth, kField);
    // The field scrolls with the caret.
    size_t offset = offset_;
    if (caret_ < offset) offset = caret_;
    // Puts the caret in the last cell when it has run out on the right: caret 30 with offset 0
    // gives 30 - 22 + 1 = 9, showing characters 9 to 30.
    if (caret_ >= offset + kFieldWidth) offset = caret_ - kFieldWidth + 1;
    offset_ = offset;
    std::string shown = name_.substr(std::min(offset, name_.size()), kFieldWidth);
    bool nameFocus = focus_ == Part::Name;
    c.Text(kNameRow, kFieldCol, shown, allMarked_ && nameFocus ? kFocus : kField);
    // The caret is the dialog's: in the name field, or none.
    Frame& f = c.frame();
    f.caretVisible = nameFocus;
    if (nameFocus) {
        f.caretInsert = true;
        f.caretRow = c.OriginRow() + kNameRow;
        f.caretCol = c.OriginCol() + kFieldCol + int(caret_ - offset);
    }

    c.Text(kLabelRow, kFilesLabelCol, kFilesLabel, kFace);
    std::string_view dir = directory_;
    // Keeps the last 39 characters of a long path, the part that tells where the user is.
    if (int(dir.size()) > kCols - kDirectoryCol)
        dir = dir.substr(dir.size() - (kCols - kDirectoryCol));
    c.Text(kLabelRow, kDirectoryCol, dir, kFace);

    auto paintList = [&](const ListBox& list, int left, bool focused) {
        c.Box(kListTop - 1, left - 1, kListTop + kListRows, left + kListWidth, arm::Light, kFace);
        c.Fill(kListTop, left, kListRows, kListWidth, kField);
        for (int i = 0; i < kListRows && list.top + i < int(list.items.size()); ++i) {
            int at = list.top + i;
            std::string_view text = list.items[size_t(at)];
            uint8_t attr = at == list.selected ? (focused ? kFocus : kMarked) : kField;
            // Fills the row first, so the highlight spans all 16 cells even under a short name.
            // Longer names are cut in the display only.
            if (at == list.selected) c.Fill(kListTop + i, left, 1, kListWidth, attr);
            c.Text(kListTop + i, left, text.substr(0, kListWidth), attr);
        }
    };
    paintList(files_, kFileCol, focus_ == Part::Files);
    paintList(dirs_, kDirCol, focus_ == Part::Dirs);

    // Grey wins over the focus colour, as a button can be disabled while it holds the focus.
    auto attrOf = [&](Part p) { return !Enabled(p) ? kGrey : focus_ == p ? kFocus : kFace; };
    auto button = [&](Part p, int row, std::string_view text) {
        // The two nine-letter labels with their brackets take exactly the 13 cells of
        // kButtonWidth; "[ Neu ]" is centred with three cells to its left. A longer label would
        // reach beyond the area that takes clicks.
        std::string label = "[ " + std::string(text) + " ]";
        c.Text(row, kButtonCol + (kButtonWidth - int(label.size())) / 2, label, attrOf(p));
    };
    button(Part::Choose, kChooseRow, kChooseText);
    if (Shown(Part::New)) button(Part::New, kNewRow, kNewText);
    if (Shown(Part::Check)) {
        c.Text(CheckRow(), kButtonCol, std::string(checked_ ? "[X] " : "[ ] ") + kCheckLines[0],
               attrOf(Part::Check));
        // Four cells in, to stand under the text after "[X] ".
        c.Text(CheckRow() + 1, kButtonCol + 4, kCheckLines[1], attrOf(Part::Check));
    }
    button(Part::Cancel, kCancelRow, kCancelText);
}

Result SELFILEDLG(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    if (m == wm::Paint) {
        auto* canvas = reinterpret_cast<Canvas*>(l);
        // The context is checked because a paint may come for a window without a dialog attached.
        // Input does not pass through here; Run handles it before dispatching.
        if (auto* dialog = static_cast<const FileDialog*>(ws.Context(h)); dialog && canvas)
            dialog->Paint(*canvas);
        return 0;
    }
    return DefWindowProc(ws, h, m, w, l);
}

}  // namespace

std::string CurrentDosDirectory() {
    std::string dir;
    // If the current directory cannot be read, the root stands in, so callers still get a path.
    if (!CurrentDirectory(dir)) dir = "/";
    return DosDirectory(dir);
}

// Blocks until the dialog closes. The request is changed in place, and its pattern may differ
// afterwards even when the user cancels.
int SelectFileDialog(WindowSystem& ws, Hwnd owner, FileRequest& request) {
    FileDialog dialog(ws, request);
    return dialog.Run(owner);
}

int ChooseOverlayFile(WindowSystem& ws, Hwnd owner, std::string& name, std::string_view caption,
                      int options) {
    FileRequest r;
    r.pattern = "*.VLO";
    r.caption = std::string(caption);
    r.options = options;
    if (!name.empty()) {
        std::string upper = UpperCp1252(name);
        size_t sep = upper.find_last_of(":\\/");
        size_t dot = upper.rfind('.');
        // Removes the extension only if the dot lies in the last path part: "c:\prog\main.old"
        // becomes "C:\PROG\MAIN.VLO", while "A.B\MAIN" keeps its dot and becomes "A.B\MAIN.VLO".
        if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) upper.resize(dot);
        r.selected = upper + ".VLO";
    }
    int result = SelectFileDialog(ws, owner, r);
    if (result < 0) {
        name.clear();
        return 0;
    }
    name = r.selected;
    // Shifted up by one, so that 0 is free to mean cancelled; callers must take the one off before
    // comparing with the dialog's own result values.
    return result + 1;
}

}  // namespace vel::services
