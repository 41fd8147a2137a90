// Pictures: reading picture files and stored pictures into picture objects
// (exec/picture_object.h), turning them into pixels, showing them on the
// console or the printer page, the clipboard functions and the picture
// source setting.
//
// Pixels come from the kinds that hold bitmaps: 0 and 1 (a 16-byte bitmap
// description and its bits: 1, 4, 8, 24 or 32 bits a pixel, planes one
// scan line after the other), 2 (a BMP file, decoded by stb_image) and 5
// (an icon file: its first image, a BMP without file header or a PNG).
// Metafiles (3, 4) are played by our own player (pictures_metafile.cpp).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "exec/builtins.h"
#include "exec/picture_object.h"

typedef struct _cairo cairo_t;

namespace vel {
struct Runtime;
class StatementTable;
namespace platform {
struct Image;
class WindowSystem;
}  // namespace platform
}  // namespace vel

namespace vel::services {

// A picture file's bytes from its start position as a picture: the kind
// from the first two words, width and height from the format's header, the
// frame fields from the chart area in force (0 without one). 130 for more
// than 64000 bytes, 43 for a header cut short.
int ReadPictureFile(std::span<const uint8_t> bytes, int frameWidth, int frameHeight,
                    PictureObject& out);

// The pixels of a picture, or null for a kind without pixels (error 0:
// kinds above 7, an empty metafile) or a kind that cannot be drawn (error
// 75, kinds 6 and 7) or bits that do not decode (43). A metafile without
// extents (kind 3) is played into width x height; one with extents (kind
// 4) at its size, reduced to that height when it is higher.
std::shared_ptr<const platform::Image> PicturePixels(const PictureObject& p, int& error,
                                                     int width = 0, int height = 0);
// Plays a metafile's records (after a placeable header, when there is one)
// into the rectangle (0, 0, width, height) of cr; false when it is none.
bool PlayMetafile(cairo_t* cr, std::span<const uint8_t> data, double width, double height);

// @ ... SAY of a Picture value: on the printer page while a page is
// printed, else into the current console at the cursor's cell (+4 pixels)
// or the pending pixel position, kept in the display list.
void ShowPicture(Runtime& rt, const PictureObject* picture);

// The process clipboard: a text (CF_TEXT) and a picture. Putting either
// empties the clipboard first; text goes to the display's clipboard too.
struct Clipboard {
    bool hasText = false;
    std::string text;
    bool hasPicture = false;
    PictureObject picture;
};
Clipboard& TheClipboard();

// The chart area in pixels of the target (top, left, bottom, right), set by
// 165/28; set false when none is in force.
struct ChartArea {
    bool set = false;
    int top = 0, left = 0, bottom = 0, right = 0;
};
ChartArea& TheChartArea();

// The picture source setting: "CLIPBOARD", or application, topic and item
// of a DDE link; empty when cleared.
const std::string& PictureSource();

// The picture window of a picture (null: none): editable while the picture
// source is set and the caller is not view-only. True with the new picture
// in result when one was fetched.
bool ShowPictureWindow(Runtime& rt, platform::WindowSystem& ws, const PictureObject* picture,
                       bool viewOnly, PictureObject& result);

// Op 187 (LOAD PICTURE), 165/32, and ISCLIPBOARD, GETCLIPBOARD,
// PUTCLIPBOARD and ISIZE.
void RegisterPictureStatements(Runtime& rt);
std::span<const RoutineRow> PictureRoutines();

}  // namespace vel::services
