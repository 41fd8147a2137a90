// The picture window (class vlPictW, PICTWNDPROC): shows one picture, puts
// it on the clipboard (202 "&Kopieren") and takes a new one from it (203
// "Einfügen", and "Bild holen" while the window is editable; a view-only
// window takes no picture), in a message
// loop of its own until it is closed or the focus goes back to the main
// window.
//
// Our window system has no system menu to add items to, so "Bild holen"
// stands in the window's menu bar after the two commands, and goes when a
// picture was fetched.
#include <algorithm>
#include <memory>
#include <string>

#include "exec/runtime.h"
#include "platform/frame.h"
#include "platform/window_system.h"
#include "services/pictures.h"

namespace vel::services {

namespace {

using platform::Hwnd;
using platform::WindowSystem;

constexpr uint16_t kCopy = 202, kPaste = 203, kFetch = 204;
constexpr uint8_t kBackground = 0xF0;

struct PictureWindow {
    Runtime* rt = nullptr;
    bool editable = false;
    const PictureObject* shown = nullptr;
    PictureObject fetched;
    bool hasFetched = false;
    std::shared_ptr<const platform::Image> pixels;
    bool closed = false;
};

const PictureObject* Current(const PictureWindow& w) {
    return w.hasFetched ? &w.fetched : w.shown;
}

std::shared_ptr<const platform::Image> PixelsOf(const PictureObject* p, int width, int height) {
    if (!p || p->empty()) return nullptr;
    int error = 0;
    return PicturePixels(*p, error, width, height);
}

// The window's rectangle for a picture: its size (half the screen without
// one; 100 x 100 for none), at least 40 x 20, with frame, caption and menu,
// centred on the screen.
platform::Rect WindowRectFor(const WindowSystem& ws, const PictureObject* p) {
    int w = 100, h = 100;
    if (p && !p->empty()) {
        w = PictureWord(*p, pict::Width);
        h = PictureWord(*p, pict::Height);
        if (w == 0) w = ws.ScreenWidth() / 2, h = ws.ScreenHeight() / 2;
        w = std::max(w, 40), h = std::max(h, 20);
    }
    const platform::SystemMetrics& m = ws.Metrics();
    w += 2 * m.frameWidth;
    h += 2 * m.frameHeight + m.captionHeight + m.menuHeight;
    return {std::max(0, (ws.ScreenWidth() - w) / 2), std::max(0, (ws.ScreenHeight() - h) / 2), w,
            h};
}

// A new picture from the clipboard; none (a beep) when it holds none, or
// when the picture source is a DDE link, which gives no picture here.
void Fetch(WindowSystem& ws, Hwnd h, PictureWindow& pw, bool fromClipboard) {
    const Clipboard& c = TheClipboard();
    if (!fromClipboard || !c.hasPicture) return ws.Beep();
    pw.fetched = c.picture;
    pw.hasFetched = true;
    ws.MoveWindow(h, WindowRectFor(ws, &pw.fetched));
    platform::Rect client = ws.ClientRect(h);
    pw.pixels = PixelsOf(&pw.fetched, client.width, client.height);
    ws.Invalidate();
}

// Copying needs a picture shown, pasting a picture on the clipboard (and a
// window that may change its picture: a view-only one takes none).
void UpdateMenu(WindowSystem& ws, Hwnd h, const PictureWindow& pw) {
    platform::Hmenu menu = ws.GetMenu(h);
    if (!menu) return;
    ws.SetMenuItemFlags(menu, kCopy, false, platform::mf::Grayed, !Current(pw));
    ws.SetMenuItemFlags(menu, kPaste, false, platform::mf::Grayed,
                        !pw.editable || !TheClipboard().hasPicture);
}

platform::Result PICTWNDPROC(WindowSystem& ws, Hwnd h, platform::Message m, platform::WParam w,
                             platform::LParam l) {
    auto* pw = static_cast<PictureWindow*>(ws.Context(h));
    switch (m) {
        case platform::wm::Paint: {
            auto* canvas = reinterpret_cast<platform::Canvas*>(l);
            if (!canvas || !pw) return 0;
            canvas->Clear(kBackground);
            if (pw->pixels) {
                canvas->Picture(0, 0, pw->pixels);
            } else {
                platform::Rect client = ws.ClientRect(h);
                int cols = client.width / platform::kCellWidth;
                int rows = client.height / platform::kCellHeight;
                std::string text = "Kein Bild";
                canvas->Text(rows / 2, std::max(0, (cols - int(text.size())) / 2), text,
                             kBackground);
            }
            return 0;
        }
        case platform::wm::Command:
            if (!pw) return 0;
            if (w == kCopy && Current(*pw)) {
                Clipboard& c = TheClipboard();
                c = Clipboard{};
                c.hasPicture = true;
                c.picture = *Current(*pw);
            } else if (w == kPaste || w == kFetch) {
                Fetch(ws, h, *pw, w == kPaste || PictureSource() == "CLIPBOARD");
                if (pw->hasFetched && w == kFetch) {
                    platform::Hmenu menu = ws.GetMenu(h);
                    if (menu && ws.MenuItemCount(menu) > 2) ws.DeleteMenu(menu, 2);
                }
            }
            return 0;
        case platform::wm::InitMenu:
            if (pw) UpdateMenu(ws, h, *pw);
            return 0;
        case platform::wm::Destroy:
            if (pw) pw->closed = true;
            return 0;
        default: return platform::DefWindowProc(ws, h, m, w, l);
    }
}

}  // namespace

bool ShowPictureWindow(Runtime& rt, WindowSystem& ws, const PictureObject* picture, bool viewOnly,
                       PictureObject& result) {
    static bool registered = false;
    if (!registered) {
        platform::WindowClass c;
        c.name = "vlPictW";
        c.procedure = PICTWNDPROC;
        c.background = kBackground;
        registered = ws.RegisterClass(c) || ws.FindClass("vlPictW");
    }
    PictureWindow pw;
    pw.rt = &rt;
    pw.editable = !PictureSource().empty() && !viewOnly;
    pw.shown = picture && !picture->empty() ? picture : nullptr;

    platform::CreateParams p;
    p.className = "vlPictW";
    p.title = pw.editable ? "Bild" : "Nur-Sicht-Bild";
    p.style = platform::style::Popup | platform::style::Caption | platform::style::SysMenu |
              platform::style::ThickFrame | platform::style::Visible;
    p.rect = WindowRectFor(ws, pw.shown);
    p.menuBar = true;
    p.context = &pw;
    Hwnd previous = ws.Focus();
    Hwnd h = ws.CreateWindow(p);
    if (!h) return false;
    platform::Hmenu menu = ws.CreateMenu();
    ws.AppendMenu(menu, {"&Kopieren", kCopy, 0, 0});
    ws.AppendMenu(menu, {"Einf\xFCgen", kPaste, 0, 0});
    if (pw.editable) ws.AppendMenu(menu, {"Bild holen", kFetch, 0, 0});
    ws.SetMenu(h, menu);
    UpdateMenu(ws, h, pw);
    platform::Rect client = ws.ClientRect(h);
    pw.pixels = PixelsOf(pw.shown, client.width, client.height);
    ws.ShowWindow(h, platform::Show::Normal);
    ws.SetFocus(h);
    ws.Invalidate();

    platform::Msg m;
    while (!pw.closed && ws.IsWindow(h)) {
        ws.Present();
        if (!ws.GetMessage(m)) {
            // The quit message is the program's: put back for its own loop.
            ws.PostQuitMessage(int(m.wParam));
            break;
        }
        if (m.message == platform::wm::Close && m.hwnd != h) {
            ws.PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
            break;
        }
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
        if (ws.IsWindow(h)) UpdateMenu(ws, h, pw);
        // The focus went back to another window: the picture window closes.
        if (ws.IsWindow(h) && ws.Focus() != h && !ws.MenuTracking()) break;
    }
    if (ws.IsWindow(h)) {
        ws.SetMenu(h, 0);
        ws.DestroyWindow(h);
    }
    ws.DestroyMenu(menu);
    if (ws.IsWindow(previous)) ws.SetFocus(previous);
    if (pw.hasFetched) result = std::move(pw.fetched);
    return pw.hasFetched;
}

}  // namespace vel::services
