// GET and READ: the GET list that @ ... GET fills, the field editor that
// READ drives over each entry, and the state the READ functions report.
//
// Invariants:
// - the list holds at most kMaxGets entries, in creation order; an entry
//   lives from @ ... GET until CLEAR GETS or the end of a READ without SAVE;
// - every string an entry keeps (template, edit buffer, texts, code blocks,
//   RANGE bounds) has been charged to the GET string area, whose size is
//   PICTBUF; the charges are given back only when the list is emptied;
// - a memory variable's descriptor lives in the variable area's fixed slots;
//   a field's is looked up again by name before the field is edited, so a
//   table closed under a pending GET gives error 11 instead of a stale field.
//
// States of a READ: not reading (current GET 0) -> editing entry i (in-READ
// set while EditField runs, current GET i + 1) -> validating -> the next
// entry or the end, which clears the list unless SAVE was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exec/stored_block.h"
#include "exec/variables.h"
#include "screens/picture.h"

namespace vel {
struct Runtime;
class StatementTable;
}  // namespace vel
namespace vel::platform {
class WindowSystem;
}

namespace vel::screens {

inline constexpr int kMaxGets = 128;

// Flags of an entry.
namespace getflag {
inline constexpr uint8_t LeftJustify = 0x01, Scrolling = 0x02, ValidWhenChanged = 0x04,
                         LiteralsNotStored = 0x08, Control = 0x10, DisplayOnly = 0x80;
}
// The clause flags @ ... GET hands over in modifier 1.
namespace getclause {
inline constexpr uint16_t Picture = 0x001, Valid = 0x002, Error = 0x004, Range = 0x008,
                          Message = 0x010, Control = 0x020, DisplayOnly = 0x040, When = 0x080,
                          ValidWhenChanged = 0x100;
}
// Options of READ in modifier 1.
namespace readopt {
inline constexpr uint16_t Save = 0x1, Start = 0x2, ValidateAll = 0x4;
}

// What READ asks of the console host: its event wait, the insert mode (the
// caret's shape), the message line and the size of the current console.
class GetScreen {
  public:
    virtual ~GetScreen() = default;
    // The key code of a key event (kind 1); 0 and the event kind otherwise.
    virtual int WaitEvent(int& kind) = 0;
    virtual int LastKey() const = 0;
    virtual void SetLastKey(int code) = 0;
    virtual bool InsertMode() const = 0;
    virtual void SetInsertMode(bool on) = 0;
    virtual void ShowMessage(std::string_view text, uint8_t attr) = 0;
    virtual void ClearMessage() = 0;
    virtual int Columns() const = 0;
    // The window system the memo editor opens its window in; none without a display.
    virtual platform::WindowSystem* Windows() { return nullptr; }
};

struct GetEntry {
    int row = 0, col = 0;
    int width = 0;       // columns on the screen
    int fieldWidth = 0;  // the variable's width (what a scrolling field edits)
    uint8_t flags = 0;
    uint8_t editAttr = 0, getAttr = 0, clearAttr = 0;
    uint8_t type = 0;
    Descriptor* var = nullptr;
    std::string name;  // the variable's or field's name, as READVAR() gives it
    int area = 12;
    uint32_t recordTag = 0;
    std::string buffer;
    std::string tmpl;
    bool hasTemplate = false;
    bool zeroBlank = false;
    int dateMode = -1;     // @D / @E: the date mode the text is kept in, -1 the current one
    std::string original;  // the value's text as the GET was created (a date's separators)
    std::string message, error;
    bool hasMessage = false, hasError = false;
    int charged = 0;  // bytes of the string area this entry holds
    StoredBlock valid, when;
    bool hasRange = false;
    double low = 0, high = 0;
};

// The field editor over one entry's buffer: keys in, outcomes out. It knows
// no screen; the READ loop shows the buffer from offset() for the entry's
// width and places the caret at column + cursor() - offset().
class FieldEditor {
  public:
    enum class Outcome { Edited, Beep, Done };

    FieldEditor(GetEntry& entry, bool& insert, bool confirm, const PictureSettings& settings);
    Outcome Key(int code);
    int cursor() const { return p_; }
    int offset() const { return o_; }
    int endKey() const { return endKey_; }
    bool changed() const { return changed_; }
    bool pastEnd() const { return p_ > Last(); }
    // Editing again after a text that was no value: the field counts as changed.
    void MarkChanged() { changed_ = true; }
    // The numeric re-formatting of the end of editing.
    void Finish();

  private:
    int Last() const { return w_ - 1; }
    bool IsNumber() const;
    bool DataAt(int p) const;
    int Step(int from, int direction) const;
    void BlankAndMerge();
    void Type(char c);
    void DecimalDigit(char c);
    void DeleteAt();
    void Follow();  // scrolls so that the cursor shows

    GetEntry& e_;
    bool& insert_;
    bool confirm_;
    const PictureSettings& settings_;
    int w_ = 0, p_ = 0, o_ = 0;
    int point_ = -1;  // the "." of decimal entry, -1 when the field has none
    bool decimalEntry_ = false;
    bool firstKey_ = true;
    bool changed_ = false;
    int endKey_ = 0;
};

// The GET list, its string area and the state of READ.
class GetList {
  public:
    GetList(int stringAreaSize, bool confirm);

    std::vector<GetEntry> entries;
    int firstGet = 0;    // of the READ in progress
    int currentGet = 0;  // 1-based, 0 outside a READ
    int pendingMove = 255;
    bool inRead = false;
    bool updated = false;
    bool readExit = false;
    bool wrap = true;
    bool confirm = false;
    int reading = 0;  // READs in progress
    bool formatRunning = false;
    // The full-screen record editor appending: an unchanged, blank first GET
    // ends the READ with its key negated.
    bool newRecordRule = false;
    // How the last READ ended: its key and event kind.
    int readEndKey = 0, readEndKind = 1;
    uint16_t formatProcedure = 0;  // SET FORMAT TO, 0 = none
    std::string noValidationButton;
    GetScreen* screen = nullptr;
    class BrowseScreen* browse = nullptr;  // the host's side of BROWSE (screens/browse.h)

    // Charges n bytes to the string area (error 88 when it would fill).
    void Charge(Runtime& rt, size_t n);
    void Empty();
    // Drops the entries from index `from` on, giving back their charges.
    void Truncate(size_t from);
    // Where CLEAR GETS begins: inside a READ (a VALID or WHEN routine) only
    // the GETs made since the READ began go, so the READ's own stay.
    size_t ClearFrom() const { return reading > 0 ? size_t(firstGet) : 0; }
    int AreaUsed() const { return used_; }

  private:
    int size_ = 0, used_ = 0;
};

// What editing one entry ended with: the key (0 for other events), the event
// kind and whether a changed value was stored into the variable.
struct Edited {
    int key = 0;
    int kind = 1;
    bool changed = false;
};

// The field editor of READ over one entry: shows it in its edit attribute,
// takes events until one ends the editing, stores a changed value that is
// one and shows the entry again in its GET attribute. Other layers (BROWSE)
// edit entries of their own through it.
Edited EditField(Runtime& rt, GetList& g, GetEntry& e);
// The template, width, flags and edit buffer of an entry whose variable,
// field width and type are set, from a PICTURE (empty: the type's default).
// The strings are charged to the list's string area unless g is null.
void SetUpGetPicture(Runtime& rt, GetList* g, GetEntry& e, std::string picture);
// The entry's buffer from offset, in its width, at its place.
void ShowField(Runtime& rt, const GetEntry& e, int offset, uint8_t attr);

// The GET list of the runtime (error 101 when it has none).
GetList& GetsOf(Runtime& rt);

// @ ... GET (op 75), READ (op 77), CLEAR GETS (op 138 and op 92 with
// modifier 1 = 1), SET FORMAT TO (op 165/14), SET CONFIRM (op 165/60), the
// no-validation button text (op 165/58).
void RegisterGetStatements(StatementTable& table);
inline constexpr int kSetConfirm = 60;

// READ with its options (readopt) and start GET: -1, 0 or 1 as the
// statement's result; the key and event kind that ended it in the list.
int ReadGets(Runtime& rt, uint16_t options, int start);

// Empties the list from entry `from` on, redrawing those fields in their
// clear attribute.
void ClearGets(Runtime& rt, size_t from = 0);

}  // namespace vel::screens
