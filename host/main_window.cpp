/*
 * Works out class names, window size and style, and holds the window procedures. VELRUNWNDPROC
 * serves the main window, the console and the child windows alike; it finds its RuntimeHost
 * through the window's context and tells the windows apart by comparing handles. Much of what the
 * program must react to is not handled on the spot but posted again as a pm message, which
 * EventOfMessage can turn into an event kind. The state shared between messages, such as the help
 * mode, lies in the host's MainWindow.
 */
#include "host/main_window.h"

#include <string>

#include "exec/runtime.h"
#include "host/runtime_host.h"
#include "platform/frame.h"

namespace vel {

using namespace platform;

// --- Class names and geometry --------------------------------------------------

std::string InstanceClassName(std::string_view base, uint16_t instance) {
    std::string name = std::string(base) + std::to_string(instance);
    // The cut is made at the end, so the digits of the instance number go first.
    if (name.size() > kClassNameSlot) name.resize(kClassNameSlot);
    return name;
}

ClassNames MakeClassNames(uint16_t instance) {
    return ClassNames{InstanceClassName("vlMainW", instance),
                      InstanceClassName("vlMemoW", instance),
                      InstanceClassName("vlPictW", instance), InstanceClassName("vlddeW", instance),
                      InstanceClassName("VLBG", instance)};
}

Geometry ComputeGeometry(const SystemMetrics& m, int screenWidth, int screenHeight, int cellWidth,
                         int cellHeight) {
    Geometry g{};
    int nonClient = m.captionHeight + m.menuHeight + 2 * m.frameHeight + 8;
    int sides = 2 * m.frameWidth + 8;
    g.cellHeight = cellHeight;
    // With nonClient 56, a screen height of 480 and cells 16 high this gives 424 / 16 = 26 rows.
    // Both cell sizes are divisors and must not be 0.
    g.rows = (screenHeight - nonClient) / cellHeight;
    g.columns = (screenWidth - sides) / cellWidth;
    // Too few rows: the cells are made one pixel lower. With cells 20 high, 424 / 20 = 21 rows
    // become 424 / 19 + 1 = 23.
    if (g.rows < 24) {
        g.cellHeight = cellHeight - 1;
        g.rows = (screenHeight - nonClient) / g.cellHeight + 1;
    }
    // Only the window is limited to 25 rows and 80 columns; g.rows and g.columns keep the full
    // counts. 26 rows of 16 pixels give a height of 25 * 16 + 56 = 456.
    g.windowHeight = g.rows > 25 ? 25 * g.cellHeight + nonClient : screenHeight;
    g.windowWidth = g.columns > 80 ? 80 * cellWidth + sides : screenWidth;
    return g;
}

uint32_t MainWindowStyle(int configuredStyle) {
    if (configuredStyle <= 0)
        return style::Caption | style::SysMenu | style::MinimizeBox | style::ClipChildren |
               style::ClipSiblings;
    // The bits add up: 0x30 gives a thick frame, caption, system menu and minimize box. Without
    // 0x10 the window has a thin border, and the low four bits have no effect.
    uint32_t s = style::ClipChildren | style::ClipSiblings;
    s |= (configuredStyle & 0x10) ? style::ThickFrame | style::Caption : style::Border;
    if (configuredStyle & 0x20) s |= style::Caption | style::SysMenu | style::MinimizeBox;
    if (configuredStyle & 0x40) s |= style::Caption | style::VScroll;
    if (configuredStyle & 0x80) s |= style::HScroll;
    return s;
}

std::optional<Rect> ConfiguredWindowRect(uint32_t wbegin, int cellWidth, int cellHeight) {
    if (wbegin == 0) return std::nullopt;
    // One byte per edge, in cells, with bottom and right exclusive. 0x02051450 is top 2, left 5,
    // bottom 20, right 80; with cells of 8 by 16 pixels the result is left 40, top 32, width 600,
    // height 288.
    int top = int(wbegin >> 24), left = int((wbegin >> 16) & 0xFF);
    int bottom = int((wbegin >> 8) & 0xFF), right = int(wbegin & 0xFF);
    // A rectangle without cells would hide the console: the default place stands.
    if (bottom <= top || right <= left) return std::nullopt;
    return Rect{left * cellWidth, top * cellHeight, (right - left) * cellWidth,
                (bottom - top) * cellHeight};
}

// --- VELRUNWNDPROC ---------------------------------------------------------------

namespace {

bool OnMenu(LParam l) {
    return (l & 0xFFFF) == ht::Menu;
}

Result OnSysCommand(RuntimeHost& host, WindowSystem& ws, Hwnd h, WParam w, LParam l) {
    MainWindow& mw = host.mw;
    bool isMain = h == mw.main;
    switch (w) {
        case sc::Minimize:
            // Close is disabled while the main window is an icon and enabled again on Restore; the
            // default handling below still does the minimizing or restoring.
            if (isMain) ws.EnableClose(h, false);
            break;
        case sc::Restore:
            if (isMain) ws.EnableClose(h, true);
            break;
        case sc::Close: {
            if (ws.IsIconic(mw.main)) return 0;
            // Event-mask bit 0x01: the program takes the Close command itself.
            bool takenOver = host.rt.sets.Get(setopt::EventMask) & 0x01;
            // The default handling is skipped on every path of Close, so answering no leaves the
            // window as it is. The end itself is posted, so it runs after this command has
            // returned.
            if (takenOver || !isMain) {
                ws.PostMessage(h, pm::CloseRequest, w, l);
            } else if (host.MessageBox(BoxKind::YesNo, "Programm verlassen?", host.title) == 1) {
                ws.PostMessage(h, pm::EndByUser);
            }
            return 0;
        }
        default: break;
    }
    return DefWindowProc(ws, h, wm::SysCommand, w, l);
}

Result OnScroll(RuntimeHost& host, WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    MainWindow& mw = host.mw;
    // The two codes that finish a scroll are not recorded, so lastScrollCode still tells which
    // movement came before them.
    if (w != sb::ThumbPosition && w != sb::EndScroll) mw.lastScrollCode = w;
    DefWindowProc(ws, h, m, w, l);
    if (w == sb::ThumbPosition) return 0;
    if (h == mw.console)
        ws.PostMessage(h, m == wm::VScroll ? pm::VScrollRequest : pm::HScrollRequest, w, l);
    else
        ws.PostMessage(h, pm::ChildActivate, w, l);
    return 0;
}

}  // namespace

Result VELRUNWNDPROC(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    auto* host = static_cast<RuntimeHost*>(ws.Context(h));
    // Without a host in the context there is no state to work on.
    if (!host) return DefWindowProc(ws, h, m, w, l);
    MainWindow& mw = host->mw;
    const bool isMain = h == mw.main;
    switch (m) {
        case wm::Create:
            if (!mw.atom) mw.atom = ws.AddAtom(mw.applicationName);
            // The main console is sized at the first Create only, and only if mw.main is already
            // set; firstCreated is set in either case.
            if (!mw.firstCreated) {
                mw.firstCreated = true;
                if (mw.main) {
                    Rect c = ws.ClientRect(mw.main);
                    SizeConsole(host->mainConsole, c.width, c.height);
                }
            }
            return 0;

        case wm::Destroy:
            if (!isMain) return DefWindowProc(ws, h, m, w, l);
            // Code that draws tests console.current for null, so it must not go on pointing to the
            // console whose window is gone.
            if (host->console.current == &host->mainConsole) host->console.current = nullptr;
            host->mainConsole.window = 0;
            if (mw.atom) ws.DeleteAtom(mw.atom);
            mw.atom = 0;
            ws.PostQuitMessage(0);
            return 0;

        case wm::Move:
            if (!isMain) ws.PostMessage(h, pm::ChildMoved, w, l);
            return DefWindowProc(ws, h, m, w, l);

        case wm::Size:
            if (w != size::Restored) return 0;
            // Posted, not sent: by the time the event is read, the consoles below have their new
            // size.
            ws.PostMessage(h, pm::Resized, w, l);
            if (h == host->mainConsole.window) SizeConsole(host->mainConsole, PointX(l), PointY(l));
            if (Console* c = host->windows.ConsoleOf(h)) SizeConsole(*c, PointX(l), PointY(l));
            ws.Invalidate();
            return 0;

        case wm::Activate:
            // Typed keys must reach the console, so the main window passes the focus on when it is
            // activated.
            if (w && isMain && mw.console && mw.console != h) ws.SetFocus(mw.console);
            return DefWindowProc(ws, h, m, w, l);

        case wm::SetFocus:
            if (ws.IsIconic(h)) ws.ShowWindow(h, Show::Restore);
            ws.Invalidate();  // the caret follows the focus
            return 0;
        case wm::KillFocus: ws.Invalidate(); return 0;

        case wm::Paint: {
            // The lParam of a Paint carries the canvas to draw on; without one nothing is painted.
            auto* canvas = reinterpret_cast<Canvas*>(l);
            if (!canvas || ws.IsIconic(h)) return 0;
            if (const Console* text = host->windows.ConsoleOf(h)) {
                PaintConsole(host->console, *text, *canvas, ws.Focus() == h);
                return 0;
            }
            if (h != host->mainConsole.window) return DefWindowProc(ws, h, m, w, l);
            const Console& c = host->mainConsole;
            PaintConsole(host->console, c, *canvas, ws.Focus() == h);
            Frame& f = canvas->frame();
            // Only the main console enters its place and character set in the frame; child
            // consoles return above.
            f.console =
                CellRect{canvas->OriginRow(), canvas->OriginCol(), c.visibleRows, c.visibleColumns};
            f.oemCharset = host->console.oemFont;
            return 0;
        }

        case wm::Close:
            // mw.main has to stay set until the window is destroyed, since the Destroy case
            // compares the handle with it before it frees the atom and posts the quit message.
            if (mw.main) ws.DestroyWindow(h);
            ws.PostMessage(mw.console, pm::CloseRequest);
            if (isMain) {
                host->rt.ring.Free();
                mw.main = 0;
            }
            return 0;

        case wm::QueryEndSession:
            if (!mw.longOperation) {
                // 0 refuses the end of the session. The literal is split because the e after \xDF
                // would be read as another hex digit; the d after \xE4 below is kept apart for the
                // same reason.
                host->MessageBox(BoxKind::Plain, "Beenden hat unsiches Ergebnis.",
                                 "Anwendung zuerst schlie\xDF"
                                 "en");
                return 0;
            }
            return host->MessageBox(BoxKind::Confirm,
                                    "Datei wird m\xF6glicherweise besch\xE4"
                                    "digt!! \n"
                                    "   Dennoch     abbrechen?") == 1;

        case wm::EndSession:
            // w is nonzero when the session really ends. The hooks run directly, since the process
            // may be gone soon after this returns.
            if (w) {
                host->RunEndHook(EndStep::CloseFiles);
                host->RunEndHook(EndStep::EndDde);
                host->RunEndHook(EndStep::CloseMemos);
                host->RunEndHook(EndStep::ClosePrinter);
            }
            return 0;

        case wm::SetCursor:
            if (mw.helpMode) return 1;  // the help cursor stays
            return DefWindowProc(ws, h, m, w, l);

        case wm::MouseActivate:
            if (h == mw.console) return ma::NoActivateAndEat;
            // The click itself is eaten; whether the other window becomes active is decided by
            // whoever reads ChildActivate. Menu clicks need the default handling to open the menu.
            ws.PostMessage(h, pm::ChildActivate, w, l);
            return OnMenu(l) ? DefWindowProc(ws, h, m, w, l) : ma::NoActivateAndEat;

        case wm::GetMinMaxInfo: return 0;

        case wm::NcLButtonDown:
            if (!mw.helpMode || OnMenu(l)) return DefWindowProc(ws, h, m, w, l);
            // Sent, not posted, so the help mode is off before the click is finished.
            ws.SendMessage(h, pm::HelpOff);
            return 0;

        case wm::Command:
            ws.PostMessage(h, pm::MenuCommand, w, l);
            // Control notifications also get the default handling.
            return l ? DefWindowProc(ws, h, m, w, l) : 0;

        case wm::SysCommand: return OnSysCommand(*host, ws, h, w, l);

        case wm::HScroll:
        case wm::VScroll: return OnScroll(*host, ws, h, m, w, l);

        // Comes before the menu is shown, so its items are up to date when it opens.
        case wm::InitMenu: UpdateMenuState(*host, Hmenu(w)); return 0;

        case wm::LButtonUp:
        case wm::RButtonUp: mw.mouseCapture = 0; return 0;

        case wm::DdeInitiate: return 0;  // answered once DDE exists

        case pm::HelpOn: mw.helpMode = true; return 0;
        case pm::HelpOff: mw.helpMode = false; return 0;
        case pm::EndByUser: host->EndRuntime("Abbruch durch Benutzer", 1); return 0;

        default: return DefWindowProc(ws, h, m, w, l);
    }
}

// The background window needs no host: it clears its canvas and eats clicks, so that clicking it
// does not activate it.
Result BGWNDPROC(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    switch (m) {
        case wm::Paint:
            if (auto* canvas = reinterpret_cast<Canvas*>(l)) canvas->Clear(0x00);
            return 0;
        case wm::MouseActivate: return ma::NoActivateAndEat;
        default: return DefWindowProc(ws, h, m, w, l);
    }
}

}  // namespace vel
