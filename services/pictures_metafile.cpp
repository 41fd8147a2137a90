// A player of Windows metafiles (the records pictures of kinds 3 and 4
// hold) onto cairo: the drawing records of lines, rectangles, ellipses,
// polygons and text with their pens, brushes and colours, and the window
// origin and extent that map the metafile's units onto the target. Records
// of other functions are skipped.
//
// Metafile layout (little-endian, sizes in 16-bit words):
//   [placeable header: key 0x9AC6CDD7, handle, bounding box, inch, 0, checksum: 22 bytes]
//   header: type 1|2, header size 9, version, size (32-bit), objects, largest record
//           (32-bit), 0
//   records: size (32-bit, words, itself included), function, parameters
//   end: size 3, function 0
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "services/pictures.h"

namespace vel::services {

namespace {

struct Object {
    enum Kind { None, Pen, Brush, Other } kind = None;
    int style = 0;  // pen: 0 solid .. 5 null; brush: 0 solid, 1 null, 2 hatched
    double width = 1;
    uint32_t colour = 0;
};

class Player {
  public:
    Player(cairo_t* cr, std::span<const uint8_t> records, double width, double height)
        : cr_(cr), r_(records), width_(width), height_(height) {}

    void Play() {
        size_t at = 0;
        while (at + 6 <= r_.size()) {
            uint32_t words = Long(at);
            uint16_t function = Word(at + 4);
            if (function == 0 || words < 3 || at + size_t(words) * 2 > r_.size()) return;
            params_ = r_.subspan(at + 6, size_t(words) * 2 - 6);
            Record(function);
            at += size_t(words) * 2;
        }
    }

    void SetWindow(int x, int y, int w, int h) { orgX_ = x, orgY_ = y, extX_ = w, extY_ = h; }

  private:
    uint16_t Word(size_t at) const {
        return at + 2 <= r_.size() ? uint16_t(r_[at] | r_[at + 1] << 8) : 0;
    }
    uint32_t Long(size_t at) const { return Word(at) | uint32_t(Word(at + 2)) << 16; }
    int16_t P(size_t i) const {
        return 2 * i + 2 <= params_.size() ? int16_t(params_[2 * i] | params_[2 * i + 1] << 8) : 0;
    }
    uint32_t Colour(size_t i) const {  // COLORREF: red, green, blue bytes
        uint16_t lo = uint16_t(P(i)), hi = uint16_t(P(i + 1));
        return uint32_t(lo & 255) << 16 | uint32_t(lo >> 8) << 8 | (hi & 255);
    }

    // Metafile units to target units.
    double X(int x) const { return (x - orgX_) * width_ / (extX_ ? extX_ : width_); }
    double Y(int y) const { return (y - orgY_) * height_ / (extY_ ? extY_ : height_); }
    double Scale() const { return std::abs(width_ / (extX_ ? extX_ : width_)); }

    void Add(Object o) {
        auto free = std::find_if(objects_.begin(), objects_.end(),
                                 [](const Object& x) { return x.kind == Object::None; });
        if (free != objects_.end())
            *free = o;
        else
            objects_.push_back(o);
    }
    void SetColour(uint32_t c) {
        cairo_set_source_rgb(cr_, (c >> 16 & 255) / 255.0, (c >> 8 & 255) / 255.0,
                             (c & 255) / 255.0);
    }
    // Fills with the brush and outlines with the pen what the path holds.
    void FillAndStroke(bool fill) {
        if (fill && brush_.style != 1) {
            SetColour(brush_.colour);
            cairo_fill_preserve(cr_);
        }
        if (pen_.style != 5) {
            SetColour(pen_.colour);
            cairo_set_line_width(cr_, std::max(1.0, pen_.width * Scale()));
            cairo_stroke_preserve(cr_);
        }
        cairo_new_path(cr_);
    }
    void Points(size_t count, size_t first) {
        for (size_t k = 0; k < count; ++k) {
            double x = X(P(first + 2 * k)), y = Y(P(first + 2 * k + 1));
            k == 0 ? cairo_move_to(cr_, x, y) : cairo_line_to(cr_, x, y);
        }
    }

    void Record(uint16_t function) {
        switch (function) {
            case 0x020B: orgY_ = P(0), orgX_ = P(1); break;  // SETWINDOWORG
            case 0x020C:                                     // SETWINDOWEXT
                extY_ = P(0), extX_ = P(1);
                break;
            case 0x0209: text_ = Colour(0); break;  // SETTEXTCOLOR
            case 0x02FA:                            // CREATEPENINDIRECT
                Add({Object::Pen, P(0) & 7, double(std::max<int>(P(1), 1)), Colour(3)});
                break;
            case 0x02FC:  // CREATEBRUSHINDIRECT
                Add({Object::Brush, P(0), 1, Colour(1)});
                break;
            case 0x00F7:  // CREATEPALETTE
            case 0x01F9:  // CREATEPATTERNBRUSH
            case 0x02FB:  // CREATEFONTINDIRECT
            case 0x06FF:  // CREATEREGION
            case 0x0142:  // DIBCREATEPATTERNBRUSH
                Add({Object::Other});
                break;
            case 0x012D: {  // SELECTOBJECT
                size_t i = uint16_t(P(0));
                if (i < objects_.size()) {
                    if (objects_[i].kind == Object::Pen) pen_ = objects_[i];
                    if (objects_[i].kind == Object::Brush) brush_ = objects_[i];
                }
                break;
            }
            case 0x01F0: {  // DELETEOBJECT
                size_t i = uint16_t(P(0));
                if (i < objects_.size()) objects_[i] = Object{};
                break;
            }
            case 0x0214: curX_ = P(1), curY_ = P(0); break;  // MOVETO
            case 0x0213:                                     // LINETO
                cairo_move_to(cr_, X(curX_), Y(curY_));
                curX_ = P(1), curY_ = P(0);
                cairo_line_to(cr_, X(curX_), Y(curY_));
                FillAndStroke(false);
                break;
            case 0x041B:  // RECTANGLE: bottom, right, top, left
                cairo_rectangle(cr_, X(P(3)), Y(P(2)), X(P(1)) - X(P(3)), Y(P(0)) - Y(P(2)));
                FillAndStroke(true);
                break;
            case 0x0418: {  // ELLIPSE
                double l = X(P(3)), t = Y(P(2)), r = X(P(1)), b = Y(P(0));
                if (r == l || b == t) break;
                cairo_save(cr_);
                cairo_translate(cr_, (l + r) / 2, (t + b) / 2);
                cairo_scale(cr_, (r - l) / 2, (b - t) / 2);
                cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
                cairo_restore(cr_);
                FillAndStroke(true);
                break;
            }
            case 0x0324:  // POLYGON
            case 0x0325:  // POLYLINE
                Points(size_t(std::max<int>(P(0), 0)), 1);
                if (function == 0x0324) cairo_close_path(cr_);
                FillAndStroke(function == 0x0324);
                break;
            case 0x0521: {  // TEXTOUT: count, text (padded to words), y, x
                size_t n = size_t(std::max<int>(P(0), 0));
                size_t words = (n + 1) / 2;
                if (2 + 2 * words > params_.size()) break;
                std::string bytes(reinterpret_cast<const char*>(params_.data() + 2), n);
                cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                       CAIRO_FONT_WEIGHT_NORMAL);
                cairo_set_font_size(cr_, 12);
                cairo_font_extents_t fe;
                cairo_font_extents(cr_, &fe);
                SetColour(text_);
                cairo_move_to(cr_, X(P(1 + words + 1)), Y(P(1 + words)) + fe.ascent);
                cairo_show_text(cr_, platform::ToUtf8(bytes, platform::CodePage::Ansi1252).c_str());
                break;
            }
            default: break;
        }
    }

    cairo_t* cr_;
    std::span<const uint8_t> r_, params_;
    double width_, height_;
    int orgX_ = 0, orgY_ = 0, extX_ = 0, extY_ = 0;
    int curX_ = 0, curY_ = 0;
    uint32_t text_ = 0;
    Object pen_{Object::Pen, 0, 1, 0}, brush_{Object::Brush, 0, 1, 0xFFFFFF};
    std::vector<Object> objects_;
};

}  // namespace

bool PlayMetafile(cairo_t* cr, std::span<const uint8_t> data, double width, double height) {
    // A placeable metafile's own header comes first; its box is the window
    // until the metafile sets one.
    int box[4] = {0, 0, 0, 0};
    if (data.size() >= 22 && data[0] == 0xD7 && data[1] == 0xCD) {
        for (int k = 0; k < 4; ++k) box[k] = int16_t(data[6 + 2 * k] | data[7 + 2 * k] << 8);
        data = data.subspan(22);
    }
    if (data.size() < 18 || (data[0] != 1 && data[0] != 2) || data[2] != 9) return false;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    Player player(cr, data.subspan(18), width, height);
    player.SetWindow(box[0], box[1], box[2] - box[0], box[3] - box[1]);
    player.Play();
    cairo_restore(cr);
    return true;
}

}  // namespace vel::services
