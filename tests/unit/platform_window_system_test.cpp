// The in-process window system: queue order, send and dispatch, translation
// of keys, input from the back end, default handling and the compositor.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/window_system.h"

namespace vel::platform {
namespace {

struct Seen {
    Hwnd hwnd;
    Message message;
    WParam wParam;
    // Lets whole lists of messages be compared in one expectation.
    bool operator==(const Seen&) const = default;
};

// What a window's procedure was given (not paints), kept in its context.
struct Recorder {
    std::vector<Seen> seen;
    // Gives each window its own colour, so that a test can tell from a cell which window painted
    // it.
    uint8_t paintAttr = 0x07;
};

Result RecordingProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    // Every window of this class needs a Recorder as its context, and one that outlives the
    // messages sent to it: it is used without a check.
    auto* r = static_cast<Recorder*>(ws.Context(h));
    // A paint carries its Canvas in lParam. Paints are left out of the list because they come with
    // each composition and would upset the expected orders.
    if (m == wm::Paint) {
        reinterpret_cast<Canvas*>(l)->Clear(r->paintAttr);
        reinterpret_cast<Canvas*>(l)->Text(0, 0, "client", r->paintAttr);
        return 0;
    }
    // Recorded before the default handling, so messages that DefWindowProc sends in turn come
    // after the one that caused them.
    r->seen.push_back({h, m, w});
    return DefWindowProc(ws, h, m, w, l);
}

class FakeBackend : public Backend {
  public:
    std::deque<InputEvent> input;
    int presents = 0;
    void Present(const Frame&) override { ++presents; }
    // Does not block: nullopt tells the window system that no input is left.
    std::optional<InputEvent> PollInput(bool) override {
        if (input.empty()) return std::nullopt;
        InputEvent e = input.front();
        input.pop_front();
        return e;
    }
};

class WindowSystemTest : public ::testing::Test {
  protected:
    // The back end is declared ahead of ws, so it exists before ws takes its address and outlives
    // it.
    WindowSystemTest() : ws(&backend) {
        ws.RegisterClass(WindowClass{"TestW", RecordingProc, 0, 4});
    }
    // The default rectangle is 20 cells wide and 6 rows high. The Recorder is kept by address, so
    // it must stay alive as long as the window.
    Hwnd Make(Recorder& r, Rect rect = {0, 0, 160, 96}, uint32_t s = style::Visible) {
        CreateParams p;
        p.className = "testw";  // class names are found whatever their case
        p.title = "Titel";
        p.style = s;
        p.rect = rect;
        p.context = &r;
        return ws.CreateWindow(p);
    }
    std::vector<Message> Posted(Hwnd h) {
        std::vector<Message> out;
        // Looks only into rec, so it suits windows made with that Recorder. The creation messages
        // fall below wm::User and are skipped.
        for (const Seen& s : rec.seen)
            if (s.hwnd == h && s.message >= wm::User) out.push_back(s.message);
        return out;
    }

    FakeBackend backend;
    WindowSystem ws;
    Recorder rec;
};

TEST_F(WindowSystemTest, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
    Hwnd h = Make(rec);
    // The message number is also passed as wParam, to show that both arrive together.
    for (Message m : {Message(wm::User + 1), Message(wm::User + 2), Message(wm::User + 3)})
        ASSERT_TRUE(ws.PostMessage(h, m, m));
    Msg m;
    ASSERT_TRUE(ws.PeekMessage(m, false));
    EXPECT_EQ(m.message, wm::User + 1);
    // Peeking with false has left the message in the queue.
    EXPECT_EQ(ws.QueuedCount(), 3);
    for (Message want : {wm::User + 1, wm::User + 2, wm::User + 3}) {
        ASSERT_TRUE(ws.GetMessage(m));
        EXPECT_EQ(m.message, want);
        EXPECT_EQ(m.wParam, WParam(want));
        ws.DispatchMessage(m);
    }
    EXPECT_EQ(Posted(h), (std::vector<Message>{wm::User + 1, wm::User + 2, wm::User + 3}));
}

TEST_F(WindowSystemTest, SendRunsTheProcedureAtOnceAndDispatchGoesToLiveWindowsOnly) {
    Hwnd h = Make(rec);
    ws.PostMessage(h, wm::User + 1);
    ws.SendMessage(h, wm::User + 2);
    // The sent message is already there while the one posted before it still waits.
    EXPECT_EQ(Posted(h), std::vector<Message>{wm::User + 2});
    Msg m;
    ws.GetMessage(m);
    ws.DispatchMessage(m);
    EXPECT_EQ(Posted(h), (std::vector<Message>{wm::User + 2, wm::User + 1}));

    ws.PostMessage(h, wm::User + 3);
    // The window goes while a message for it is queued. Dispatching then must not run the
    // procedure: the result is 0 and the list stays at two.
    ws.DestroyWindow(h);
    ws.GetMessage(m);
    EXPECT_EQ(ws.DispatchMessage(m), 0);
    EXPECT_EQ(Posted(h).size(), 2u);
    EXPECT_EQ(ws.SendMessage(h, wm::User + 4), 0);
}

TEST_F(WindowSystemTest, TheQueueHoldsItsSizeAndTheQuitMessageComesLast) {
    Hwnd h = Make(rec);
    ws.SetQueueSize(48);
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(ws.PostMessage(h, wm::User));
    EXPECT_FALSE(ws.PostMessage(h, wm::User));
    // The queue is full, yet the quit message is not lost: it takes no place in it and is
    // delivered once the 48 others are gone.
    ws.PostQuitMessage(3);
    Msg m;
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(ws.GetMessage(m));
    EXPECT_FALSE(ws.GetMessage(m));
    EXPECT_EQ(m.message, wm::Quit);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowSystemTest, TranslateQueuesTheCharacterInFront) {
    struct Case {
        int key;
        unsigned mods;
        // Ctrl with a letter gives its place in the alphabet: A is 1, Z is 26.
        int ch;  // -1: no character
    } cases[] = {
        {'A', 0, 'a'},     {'A', mod::Shift, 'A'}, {'A', mod::Ctrl, 1},    {'Z', mod::Ctrl, 26},
        {'7', 0, '7'},     {vk::Return, 0, 13},    {vk::Escape, 0, 27},    {vk::Tab, 0, 9},
        {vk::Back, 0, 8},  {vk::Space, 0, ' '},    {vk::Multiply, 0, '*'}, {vk::F(1), 0, -1},
        {vk::Left, 0, -1},
    };
    Hwnd h = Make(rec);
    for (const Case& c : cases) {
        // This message is queued first, so a character that still comes out ahead of it must have
        // been put in front.
        ws.PostMessage(h, wm::User);
        bool made = ws.TranslateMessage(Msg{h, wm::KeyDown, WParam(c.key), LParam(c.mods)});
        EXPECT_EQ(made, c.ch >= 0) << c.key;
        Msg m;
        ws.GetMessage(m);
        if (c.ch >= 0) {
            EXPECT_EQ(m.message, wm::Char) << c.key;
            EXPECT_EQ(int(m.wParam), c.ch) << c.key;
            // Takes the waiting message too, so that the next case starts with an empty queue.
            ws.GetMessage(m);
        }
        EXPECT_EQ(m.message, wm::User) << c.key;
    }
}

TEST_F(WindowSystemTest, InputReachesTheFocusWindowWhenTheQueueIsEmpty) {
    Recorder other;
    Hwnd a = Make(rec), b = Make(other);
    // The focus is set explicitly because b was created later.
    ws.SetFocus(a);
    backend.input = {InputEvent::KeyPress(vk::F(2), mod::Shift), InputEvent::Typed("x\xE4"),
                     InputEvent::KeyPress(vk::F(4), mod::Alt)};
    std::vector<Seen> got;
    Msg m;
    // Three events make six messages: a key press gives down and up, the typed text one Char for
    // each of its two characters, and Alt turns down and up into their Sys forms.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ws.GetMessage(m));
        got.push_back({m.hwnd, m.message, m.wParam});
    }
    EXPECT_EQ(got, (std::vector<Seen>{{a, wm::KeyDown, WParam(vk::F(2))},
                                      {a, wm::KeyUp, WParam(vk::F(2))},
                                      {a, wm::Char, 'x'},
                                      {a, wm::Char, 0xE4},
                                      {a, wm::SysKeyDown, WParam(vk::F(4))},
                                      {a, wm::SysKeyUp, WParam(vk::F(4))}}));
    EXPECT_GT(backend.presents, 0);
    // With no input left a wait ends in the quit message instead of hanging.
    EXPECT_FALSE(ws.GetMessage(m));
    // The 1 distinguishes this end from a quit the program posted with its own code.
    EXPECT_EQ(m.wParam, 1u);
    (void)b;
}

TEST_F(WindowSystemTest, AltF4BecomesCloseAndCloseDestroys) {
    Hwnd h = Make(rec);
    ws.SendMessage(h, wm::SysKeyDown, WParam(vk::F(4)), mod::Alt);
    EXPECT_FALSE(ws.IsWindow(h));
    std::vector<Message> order;
    for (const Seen& s : rec.seen) order.push_back(s.message);
    // Each message is sent by the default handling of the one before, from the key to the system
    // command, to Close, to Destroy. Create is there because the window was made with the same
    // Recorder.
    EXPECT_EQ(order, (std::vector<Message>{wm::Create, wm::SysKeyDown, wm::SysCommand, wm::Close,
                                           wm::Destroy}));
}

TEST_F(WindowSystemTest, ACloseItemThatIsGreyedDoesNothing) {
    Hwnd h = Make(rec);
    ws.EnableClose(h, false);
    ws.SendMessage(h, wm::SysCommand, sc::Close);
    EXPECT_TRUE(ws.IsWindow(h));
}

// Destroys its window again while being destroyed.
Result SelfDestroyingProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    if (m == wm::Destroy) {
        ++*static_cast<int*>(ws.Context(h));
        // The nested call must find the window already being destroyed; otherwise it would send
        // Destroy again and never end.
        ws.DestroyWindow(h);
    }
    return DefWindowProc(ws, h, m, w, l);
}

TEST_F(WindowSystemTest, DestroyingTwiceFromTheDestroyMessageIsHarmless) {
    ws.RegisterClass(WindowClass{"SelfW", SelfDestroyingProc});
    int destroys = 0;
    CreateParams p;
    p.className = "SelfW";
    p.context = &destroys;
    Hwnd h = ws.CreateWindow(p);
    EXPECT_TRUE(ws.DestroyWindow(h));
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(ws.IsWindow(h));
    // The handle is dead by now, so there is nothing left to destroy.
    EXPECT_FALSE(ws.DestroyWindow(h));
}

TEST_F(WindowSystemTest, OwnedWindowsAreDestroyedFirst) {
    Recorder owned;
    Hwnd h = Make(rec);
    CreateParams p;
    p.className = "TestW";
    p.owner = h;
    p.context = &owned;
    Hwnd o = ws.CreateWindow(p);
    ws.DestroyWindow(h);
    EXPECT_FALSE(ws.IsWindow(o));
    // Fatal on failure, since back() needs a non-empty list.
    ASSERT_FALSE(owned.seen.empty());
    EXPECT_EQ(owned.seen.back().message, wm::Destroy);
}

TEST_F(WindowSystemTest, WindowWordsLiveInTheExtraBytes) {
    Hwnd h = Make(rec);
    // Offsets count bytes: a word at 2 fills bytes 2 and 3, the last that fit. One at 3 would need
    // byte 4, so it is neither written nor read, and the word at 2 stays whole.
    ws.SetWindowWord(h, 2, 0xBEEF);
    EXPECT_EQ(ws.GetWindowWord(h, 2), 0xBEEF);
    ws.SetWindowWord(h, 3, 1);  // past the 4 extra bytes: ignored
    EXPECT_EQ(ws.GetWindowWord(h, 3), 0);
    EXPECT_EQ(ws.GetWindowWord(h, 2), 0xBEEF);
}

TEST_F(WindowSystemTest, TheFrameShowsWindowsInZOrderWithTheirCaptions) {
    Recorder top;
    top.paintAttr = 0x1E;
    Make(rec, Rect{0, 0, 160, 96}, style::Visible | style::Caption);
    // In cells this is columns 5 to 14 and rows 2 to 4, so (4, 14) is its last cell and (5, 14)
    // already belongs to the window below.
    Hwnd b = Make(top, Rect{40, 32, 80, 48}, style::Visible);
    const Frame& f = ws.Compose();
    ASSERT_EQ(f.rows, 48);
    ASSERT_EQ(f.cols, 128);
    // Caption row of the lower window: the title centred in 20 cells.
    EXPECT_EQ(f.At(0, 7).ch, 'T');
    EXPECT_EQ(f.At(0, 7).attr, 0x1F);
    // The lower window's client starts below the caption (12 + 4 pixels).
    EXPECT_EQ(f.At(1, 1).ch, 'c');
    // The upper window covers its own cells.
    EXPECT_EQ(f.At(2, 5).ch, 'c');
    EXPECT_EQ(f.At(2, 5).attr, 0x1E);
    EXPECT_EQ(f.At(4, 14).attr, 0x1E);
    EXPECT_EQ(f.At(5, 14).attr, 0x07);
    // The front of the list is the lowest window, so this raises the first one over the second.
    ws.BringToTop(ws.ZOrder().front());
    EXPECT_EQ(ws.Compose().At(2, 5).attr, 0x07);
    ws.ShowWindow(b, Show::Minimize);
    EXPECT_TRUE(ws.IsIconic(b));
}

TEST_F(WindowSystemTest, BoxesAndTextWindowFramesShowAsLinesWithTheirShadows) {
    Make(rec, Rect{0, 0, 1024, 768}, style::Visible | style::Caption);
    Recorder child;
    CreateParams p;
    p.className = "TestW";
    p.style = style::Visible | style::Caption | style::Border;
    p.rect = Rect{80, 160, 156, 72};  // cells 10..29 by rows 10..14, half a cell short
    p.owner = ws.ZOrder().front();
    p.context = &child;
    ws.CreateWindow(p);
    BoxSpec hello;
    hello.text = "Hallo";
    hello.title = "Titel";
    // The box is pushed by address and refers to hello, so both must stay alive until PopBox.
    WindowSystem::OpenBox box{&hello, 0};
    ws.PushBox(&box);
    const Frame& f = ws.Compose();
    // The owned window: its sides and bottom in light lines under the caption.
    EXPECT_EQ(LineGlyph(f.At(11, 10).lines), U'│');
    EXPECT_EQ(LineGlyph(f.At(14, 10).lines), U'└');
    EXPECT_EQ(LineGlyph(f.At(14, 20).lines), U'─');
    EXPECT_EQ(LineGlyph(f.At(14, 29).lines), U'┘');
    EXPECT_EQ(f.At(10, 10).lines, 0);  // the caption row
    // The main window (not owned) keeps its plain grey frame.
    EXPECT_EQ(f.At(5, 0).lines, 0);
    // The box: a double frame below its caption, a black shadow right and below.
    CellRect r = ws.LayoutBox(hello).box;
    // The last row and column of the box itself, so + 1 is the first cell outside it, where the
    // shadow falls.
    int bottom = r.row + r.rows - 1, right = r.col + r.cols - 1;
    EXPECT_EQ(f.At(r.row, r.col).attr, 0x1F);
    EXPECT_EQ(LineGlyph(f.At(r.row + 1, r.col).lines), U'║');
    EXPECT_EQ(LineGlyph(f.At(bottom, r.col).lines), U'╚');
    EXPECT_EQ(LineGlyph(f.At(bottom, right).lines), U'╝');
    EXPECT_EQ(f.At(bottom + 1, r.col).attr, 0x07);  // the shadow starts one cell in
    EXPECT_EQ(f.At(bottom + 1, r.col + 1).attr, 0x00);
    EXPECT_EQ(f.At(r.row + 1, right + 1).attr, 0x00);
    // The right shadow starts one row down, so the cell beside the caption keeps the window's
    // colour.
    EXPECT_EQ(f.At(r.row, right + 1).attr, 0x07);
    ws.PopBox(&box);
}

TEST_F(WindowSystemTest, TheTrackingFrameInvertsItsOutline) {
    Make(rec, Rect{0, 0, 1024, 768});
    // Three rows by four columns from (2, 3), so the outline runs through rows 2 and 4 and columns
    // 3 and 6. Inverting swaps the nibbles: 0x07 becomes 0x70.
    ws.SetTrackingFrame(CellRect{2, 3, 3, 4}, false);
    const Frame& f = ws.Compose();
    for (auto [r, c] : {std::pair{2, 3}, {2, 6}, {3, 3}, {3, 6}, {4, 4}})
        EXPECT_EQ(f.At(r, c).attr, 0x70) << r << "," << c;
    EXPECT_EQ(f.At(3, 4).attr, 0x07);                 // inside
    // Every other cell is inverted, beginning with the first. Only one tracking frame exists at a
    // time, so this replaces the earlier one.
    ws.SetTrackingFrame(CellRect{5, 0, 1, 5}, true);  // a dotted line
    const Frame& g = ws.Compose();
    EXPECT_EQ(g.At(5, 0).attr, 0x70);
    EXPECT_EQ(g.At(5, 1).attr, 0x07);
    EXPECT_EQ(g.At(5, 2).attr, 0x70);
    EXPECT_EQ(g.At(2, 3).attr, 0x07);  // the old frame is gone
    // An empty rectangle takes the frame away.
    ws.SetTrackingFrame({}, false);
    EXPECT_EQ(ws.Compose().At(5, 0).attr, 0x07);
}

TEST_F(WindowSystemTest, AtomsAreCountedAndFoundWhateverTheCase) {
    uint16_t a = ws.AddAtom("VELMAR");
    // Adding the same name again returns the same atom and raises its count to 2, so it takes two
    // deletions to remove it; the third finds nothing and fails.
    EXPECT_EQ(ws.AddAtom("velmar"), a);
    EXPECT_EQ(ws.FindAtom("Velmar"), a);
    EXPECT_TRUE(ws.DeleteAtom(a));
    EXPECT_EQ(ws.FindAtom("VELMAR"), a);
    EXPECT_TRUE(ws.DeleteAtom(a));
    EXPECT_EQ(ws.FindAtom("VELMAR"), 0);
    EXPECT_FALSE(ws.DeleteAtom(a));
}

}  // namespace
}  // namespace vel::platform
