/*
 * Runs the chart statement and the chart-area statement, and draws bar, line and pie charts with
 * cairo. ChartStatement() pops the arrays, checks them into a ChartInput and picks the target: the
 * printer page if the output hook supplies one, else an image made by ChartImage() for the
 * console. Both ways end in DrawChart(), where DrawFrame() first fixes the plot rectangle and
 * value scale and one drawer per chart kind then fills it. SetChartArea() stores the rectangle in
 * TheChartArea(), which later charts read until it is cleared or set again.
 */
#include "services/charts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/keywords.h"
#include "platform/codepage.h"
#include "platform/frame.h"
#include "services/pictures.h"

namespace vel::services {

namespace {

constexpr int kErrArrays = 104, kErrSeries = 130, kErrXValues = 131, kErrClause = 44;
constexpr int kMaxLineSeries = 10, kMaxServerSeries = 24;
constexpr uint16_t kTitle = 0x1, kSecondText = 0x2, kServer = 0x200;
constexpr uint16_t kAreaPixels = 0x1, kAreaClear = 0x10;

void SetColour(cairo_t* cr, uint32_t rgb) {
    // Colours are 0xRRGGBB, and >> binds tighter than &: 0xFF8000 gives red 1.0, green 128/255 and
    // blue 0.
    cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0,
                         (rgb & 255) / 255.0);
}

// The six hatch styles: horizontal, vertical, falling and rising diagonal,
// cross and diagonal cross, in the text colour over the background.
cairo_pattern_t* Hatch(int style, const ChartStyle& s) {
    constexpr int kSize = 8;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(tile);
    SetColour(cr, s.background);
    cairo_paint(cr);
    SetColour(cr, s.text);
    cairo_set_line_width(cr, 1);
    auto line = [&](double x1, double y1, double x2, double y2) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
    };
    // The coordinate 3.5 puts a line of width 1 exactly on one pixel row or column of the tile.
    // The lines run from edge to edge so that they join up when the tile repeats.
    switch (style % 6) {
        case 0: line(0, 3.5, kSize, 3.5); break;
        case 1: line(3.5, 0, 3.5, kSize); break;
        case 2: line(0, 0, kSize, kSize); break;
        case 3: line(0, kSize, kSize, 0); break;
        case 4:
            line(0, 3.5, kSize, 3.5);
            line(3.5, 0, 3.5, kSize);
            break;
        default:
            line(0, 0, kSize, kSize);
            line(0, kSize, kSize, 0);
            break;
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The pattern holds its own reference to the tile, so the tile can be released here. The
    // caller owns the returned pattern and must destroy it.
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_surface_destroy(tile);
    return p;
}

// Fills the current path with the i-th colour or hatch style (from 0).
void FillWith(cairo_t* cr, int i, const ChartStyle& s) {
    if (s.colour) {
        // Colour 0 is left out: i = 0 gives colour 1, i = 14 gives 15 and i = 15 starts again at
        // 1. The path is preserved by the fill because the outline below strokes the same path,
        // which also consumes it.
        SetColour(cr, ChartColour(i % 15 + 1));
        cairo_fill_preserve(cr);
    } else {
        cairo_pattern_t* p = Hatch(i % 6, s);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
    }
    SetColour(cr, s.text);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Holds only references to the context and style, so it must not outlive them. Widths depend on
// the font selected in the context, which DrawChart() sets before any text is measured.
struct Texts {
    cairo_t* cr;
    const ChartStyle& s;
    // Text with its left end at x, its cell's top at y.
    void At(double x, double y, const std::string& text) const {
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        SetColour(cr, s.text);
        // cairo places text by its baseline, so the font's height is centred in the line and the
        // ascent added. With a line of 16, a font height of 14 and an ascent of 11 the baseline
        // lies at y + 12.
        cairo_move_to(cr, x, y + (s.lineHeight - fe.height) / 2 + fe.ascent);
        cairo_show_text(cr, text.c_str());
    }
    double Width(const std::string& text) const {
        cairo_text_extents_t te;
        cairo_text_extents(cr, text.c_str(), &te);
        return te.x_advance;
    }
    void Centred(double x1, double x2, double y, const std::string& text) const {
        At((x1 + x2 - Width(text)) / 2, y, text);
    }
};

// A step of 1, 2, 2.5 or 5 times a power of ten, at least raw.
double NiceStep(double raw) {
    // The logarithm needs a positive value, hence the early answer. For raw = 30 the power is 10
    // and the candidates 10, 20, 25 and 50 are tried, giving 50. The small tolerance keeps a raw
    // value that is a hair above a step through rounding from jumping to the next one.
    if (raw <= 0) return 1;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= raw * (1 - 1e-12)) return m * p;
    return 10 * p;
}

std::string Tick(double v) {
    // Adding up steps can leave a tiny remainder where zero is meant; this prints it as 0, and
    // never as -0. Ten significant digits hide the binary rounding of the other values.
    if (std::abs(v) < 1e-12) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    std::string t = buf;
    if (t.size() > 18) t.resize(18);
    return t;
}

// The plot's place and the value scale after the common frame is drawn.
struct Plot {
    double left, top, right, bottom;
    double low = 0, high = 1;  // values at the bottom and top edges
    int intervals = 0;
    // Screen y grows downwards, so larger values give smaller results: with low 0, high 100, top
    // 10 and bottom 210 the value 25 lies at 160. The initial 0 and 1 keep the divisor from being
    // zero when no scale is computed.
    double Y(double v) const { return bottom - (v - low) / (high - low) * (bottom - top); }
};

// Takes room off the rectangle from the edges inwards (axis text, legend, title, labels, tick
// texts) and returns what is left as the plot. The drawers rely on the returned edges and scale
// matching the ticks drawn here.
Plot DrawFrame(cairo_t* cr, const ChartInput& c, const ChartStyle& s, double x, double y, double w,
               double h, double legendWidth) {
    Texts t{cr, s};
    // Half a line above the plot, for the top tick's text.
    Plot p{x + 2 * s.charWidth, y + s.lineHeight / 2, x + w - legendWidth, y + h};
    if (!c.title.empty()) p.bottom -= s.lineHeight;
    bool labels = c.kind != ChartInput::Pie && !c.labels.empty();
    if (labels) p.bottom -= s.lineHeight;
    double lo = 0, hi = 0;
    bool any = false;
    for (const auto& series : c.series)
        for (double v : series) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    // Data that is all zero would give an empty range; it is shown on a scale from 0 to 1 instead.
    if (hi == lo) hi = lo + 1;
    double height = p.bottom - p.top;
    int n = height >= 20 * s.lineHeight   ? 10
            : height >= 10 * s.lineHeight ? 5
                                          : int(height / (2 * s.charWidth));
    // An odd count other than 5 is lowered to an even one. With characters of 8 by 16, a height of
    // 56 gives 3 and so 2 intervals, and a height of 20 gives 1 and so none.
    if (n < 10 && n != 5 && n % 2) --n;
    p.intervals = n;
    if (c.kind != ChartInput::Pie && n > 0) {
        double step = NiceStep((hi - lo) / n);
        double start = std::floor(lo / step) * step;
        // Rounding the start down to a whole step can leave the top short of the maximum. For -3
        // to 95 in 10 intervals the step is 10 and the start -10, which reaches only 90; the
        // factor 1.0001 then pushes NiceStep() on to 20, and the scale runs from -20 to 180.
        while (start + n * step < hi * (1 - 1e-12) - 1e-300) {
            step = NiceStep(step * 1.0001);
            start = std::floor(lo / step) * step;
        }
        p.low = start;
        p.high = start + n * step;
        double interval = std::floor(height / n);
        // Intervals are whole units and the remainder is taken off the bottom: a height of 163 in
        // 5 intervals gives 32 each and raises the bottom by 3. The plot is then exactly n
        // intervals high, so Y() agrees with the tick positions.
        p.bottom -= height - interval * n;
        size_t longest = 0;
        for (int i = 0; i <= n; ++i) longest = std::max(longest, Tick(p.low + i * step).size());
        // The left edge moves only now, because the width of the tick texts is not known before
        // the scale. Anything placed by p.left has to come after this.
        p.left += double(longest) * s.charWidth + 2;
        // Ticks and their texts.
        SetColour(cr, s.text);
        cairo_set_line_width(cr, 1);
        for (int i = 0; i <= n; ++i) {
            double ty = p.bottom - i * interval;
            cairo_move_to(cr, p.left - 3, ty + 0.5);
            cairo_line_to(cr, p.left, ty + 0.5);
            cairo_stroke(cr);
            std::string text = Tick(p.low + i * step);
            t.At(p.left - 3 - t.Width(text), ty - s.lineHeight / 2, text);
        }
    }
    if (c.kind != ChartInput::Pie) {
        SetColour(cr, s.text);
        cairo_set_line_width(cr, 1);
        // The half-unit offsets centre the line of width 1 on pixels, so the frame covers the
        // outermost pixel row and column of the plot.
        cairo_rectangle(cr, p.left + 0.5, p.top + 0.5, p.right - p.left - 1, p.bottom - p.top - 1);
        cairo_stroke(cr);
    }
    // The axis text at the left, the title centred below the plot.
    if (!c.axis.empty()) {
        cairo_save(cr);
        // After the quarter turn the text runs upwards, so it starts half its own width below the
        // middle of the plot. The save and restore keep the turned axes away from the title drawn
        // next.
        cairo_translate(cr, x, (p.top + p.bottom) / 2 + t.Width(c.axis) / 2);
        cairo_rotate(cr, -std::numbers::pi / 2);
        t.At(0, 0, c.axis);
        cairo_restore(cr);
    }
    if (!c.title.empty()) t.Centred(p.left, p.right, y + h - s.lineHeight, c.title);
    return p;
}

void DrawBars(cairo_t* cr, const ChartInput& c, const ChartStyle& s, const Plot& p) {
    const std::vector<double>& v = c.series[0];
    int count = int(v.size());
    double width = p.right - p.left - 4;
    double slot = width / count;
    // Each slot gives a quarter to the gap, but there is one gap more than there are bars, so the
    // gap shrinks until all fits. For 4 bars in 400 units the bar is 75 and the gap starts at 25,
    // needing 425; it ends at 20, which needs exactly 400.
    double gap = slot < 4 ? 0 : std::floor(slot / 4), bar = slot - gap;
    while (gap > 0 && (count + 1) * gap + count * bar > width) --gap;
    double start = p.left + 2 + (width - ((count + 1) * gap + count * bar)) / 2 + gap;
    double zero = std::clamp(p.Y(0), p.top, p.bottom);
    // A zero line of its own is drawn only when the scale goes below zero; otherwise the frame's
    // bottom edge serves.
    if (p.intervals > 0 && zero < p.bottom - 0.5) {
        SetColour(cr, s.text);
        cairo_move_to(cr, p.left, std::round(zero) + 0.5);
        cairo_line_to(cr, p.right, std::round(zero) + 0.5);
        cairo_stroke(cr);
    }
    Texts t{cr, s};
    for (int i = 0; i < count; ++i) {
        double x = start + i * (bar + gap);
        // A zero value gets no rectangle, since its outline would still show as a line, but it
        // keeps its place, colour number and label. Negative bars hang down from the zero line,
        // which is why the upper edge is the smaller of the two y values.
        if (v[size_t(i)] != 0 && p.intervals > 0) {
            double y = std::clamp(p.Y(v[size_t(i)]), p.top, p.bottom);
            cairo_rectangle(cr, std::round(x), std::min(y, zero), std::max(1.0, std::round(bar)),
                            std::abs(y - zero));
            FillWith(cr, i, s);
            cairo_new_path(cr);
        }
        if (size_t(i) < c.labels.size()) t.Centred(x, x + bar, p.bottom, c.labels[size_t(i)]);
    }
}

// Dash patterns of the series' pens, in turn.
void SetPen(cairo_t* cr, int i, const ChartStyle& s) {
    static const double kDash[] = {6, 3}, kDot[] = {1, 2}, kDashDot[] = {6, 2, 1, 2},
                        kDashDotDot[] = {6, 2, 1, 2, 1, 2};
    struct Pen {
        const double* dashes;
        int n;
    };
    static const Pen kPens[] = {
        {nullptr, 0}, {kDash, 2}, {kDot, 2}, {kDashDot, 4}, {kDashDotDot, 6}};
    const Pen& pen = kPens[i % 5];
    // A dash count of 0 switches dashing off, which makes the first pen solid. The patterns repeat
    // after 5 series, the colours after 15.
    cairo_set_dash(cr, pen.dashes, pen.n, 0);
    cairo_set_line_width(cr, s.colour ? 2 : 1);
    SetColour(cr, s.colour ? ChartColour(i % 15 + 1) : s.text);
}

void DrawLines(cairo_t* cr, const ChartInput& c, const ChartStyle& s, const Plot& p,
               double legendX) {
    // The first series sets the number of points and the others are read to the same length, so
    // all must be equally long; ChartStatement() checks this before drawing.
    size_t points = c.series[0].size();
    // Points run from edge to edge: 5 points in a plot 404 wide stand 100 apart, starting 2 inside
    // the left edge. A single point has no distance to divide by and goes to the middle.
    double step = points > 1 ? (p.right - p.left - 4) / double(points - 1) : 0;
    auto xOf = [&](size_t k) {
        return points > 1 ? p.left + 2 + k * step : (p.left + p.right) / 2;
    };
    Texts t{cr, s};
    for (size_t k = 0; k < points && k < c.labels.size(); ++k)
        t.Centred(xOf(k) - step / 2, xOf(k) + step / 2, p.bottom, c.labels[k]);
    for (size_t i = 0; i < c.series.size(); ++i) {
        if (p.intervals > 0) {
            SetPen(cr, int(i), s);
            for (size_t k = 0; k < points; ++k) {
                double x = xOf(k), y = p.Y(c.series[i][k]);
                k == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
            }
            // A path with only a starting point would leave no mark, so a single value is drawn as
            // a stroke one unit long.
            if (points == 1) cairo_rel_line_to(cr, 1, 0);
            cairo_stroke(cr);
        }
        // The legend: a line of three character widths in the pen, then the name.
        double y = p.top + double(i) * s.lineHeight;
        // The pen is set again because in a plot without intervals nothing above has set it, and
        // the name of the previous row left the text colour behind.
        SetPen(cr, int(i), s);
        cairo_move_to(cr, legendX, y + s.lineHeight / 2);
        cairo_rel_line_to(cr, 3 * s.charWidth, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        if (i < c.names.size()) t.At(legendX + 4 * s.charWidth, y, c.names[i]);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}

void DrawPie(cairo_t* cr, const ChartInput& c, const ChartStyle& s, const Plot& p, double legendX) {
    const std::vector<double>& v = c.series[0];
    double total = 0;
    for (double x : v) total += x;
    double side = std::min(p.right - p.left, p.bottom - p.top);
    double r = side / 2 - 2, cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2;
    // Angles start at twelve o'clock and grow clockwise, as y points down. For the values 1 and 3
    // the first sector sweeps a quarter turn to three o'clock and the second the remaining three
    // quarters.
    double angle = -std::numbers::pi / 2;
    Texts t{cr, s};
    for (size_t i = 0; i < v.size(); ++i) {
        // Zero values get no sector, and a total of zero leaves just the legend. The legend row
        // below is drawn in either case with the same index, so its fill matches the sector.
        if (total > 0 && v[i] > 0 && r > 0) {
            double sweep = v[i] / total * 2 * std::numbers::pi;
            cairo_move_to(cr, cx, cy);
            cairo_arc(cr, cx, cy, r, angle, angle + sweep);
            cairo_close_path(cr);
            FillWith(cr, int(i), s);
            cairo_new_path(cr);
            angle += sweep;
        }
        double y = p.top + double(i) * s.lineHeight;
        cairo_rectangle(cr, legendX, y + 2, 2 * s.charWidth, s.lineHeight - 4);
        FillWith(cr, int(i), s);
        cairo_new_path(cr);
        if (i < c.labels.size()) t.At(legendX + 3 * s.charWidth, y, c.labels[i]);
    }
}

// --- The statement ------------------------------------------------------------------

std::string Utf8(std::string_view bytes) {
    return platform::ToUtf8(bytes, platform::CodePage::Ansi1252);
}

std::vector<double> Numbers(Runtime& rt, const Descriptor& array) {
    std::vector<double> v;
    // An element that is neither numeric nor integer raises an error, so one bad element rejects
    // the whole array. An empty array gives an empty vector without an error.
    for (size_t i = 0; i < ElementCount(array); ++i) {
        const Descriptor& e = Element(array, i);
        if (e.type == kNumeric)
            v.push_back(e.value.num);
        else if (e.type == kInteger)
            v.push_back(e.value.i);
        else
            RaiseError(rt, kErrArrays);
    }
    return v;
}

std::vector<std::string> Strings(const Descriptor& array) {
    std::vector<std::string> v;
    for (size_t i = 0; i < ElementCount(array); ++i) {
        const Descriptor& e = Element(array, i);
        // Elements without text become empty strings instead of being dropped, which keeps each
        // label at the index of its value.
        v.push_back(e.type == kCharacter && e.data ? Utf8(std::string_view(e.Text(), e.length))
                                                   : std::string());
    }
    return v;
}

bool IsCharacterArray(const Descriptor& array) {
    // Only the first element decides, and an empty array counts as not being a character array.
    return ElementCount(array) > 0 && Element(array, 0).type == kCharacter;
}

// The chart area on the target: the setting, or the client area less 5
// pixels at the left, right and bottom and 10 at the top.
struct Box {
    double x, y, w, h;
};

Box ScreenBox(const ConsoleService::PixelArea& a) {
    const ChartArea& area = TheChartArea();
    if (area.set)
        return {double(area.left), double(area.top), double(area.right - area.left),
                double(area.bottom - area.top)};
    return {5, 10, double(a.width - 10), double(a.height - 15)};
}

void ServerChart(Runtime& rt, int type, const std::vector<Descriptor*>& arrays) {
    // The checks that are the runtime's own, before the server is asked.
    std::vector<Descriptor*> numeric;
    for (Descriptor* d : arrays)
        if (!IsCharacterArray(*d)) numeric.push_back(d);
    bool xValues = type == 5 || type == 6 || type == 7 || type == 9 || type == 10 || type == 11;
    // For the types listed above the last numeric array holds the x values and is no series: 25
    // numeric arrays pass with type 5 but raise the error with type 1. The test for an empty list
    // keeps the unsigned count from wrapping below zero.
    size_t series = numeric.size() - (xValues && !numeric.empty() ? 1 : 0);
    if (series > size_t(kMaxServerSeries)) RaiseError(rt, kErrSeries);
    if (xValues && numeric.size() >= 2 &&
        ElementCount(*numeric.back()) != ElementCount(*numeric.front()))
        RaiseError(rt, kErrXValues);
    // No graphics server exists here: the box says so and names the chart type.
    rt.host->MessageBox(BoxKind::Error, "Kein Zugriff auf Grafik-Server (Diagrammtyp " +
                                            std::to_string(type) +
                                            ")\nMu\xDF in einem Pfad liegen.");
}

// 183: the chart of the clause keyword in modifier 2 from the count
// register's arrays on the stack (first pushed first), with the title in
// text argument 1 and the second text in text argument 2 as modifier 1 says.
int ChartStatement(Runtime& rt) {
    Registers& r = rt.reg;
    int clauseWord = uint16_t(r.mod2);
    if (clauseWord == clause::ScatterPlot) return kContinue;
    if (clauseWord == clause::DrawLine) {
        // The declarators are evaluated from left to right, so x2, pushed last, is popped first.
        // Moving the pops into the argument list of the call would lose this order.
        int x2 = PopInteger(rt), y2 = PopInteger(rt), x1 = PopInteger(rt), y1 = PopInteger(rt);
        rt.console->DrawLine(y1, x1, y2, x2);
        return kContinue;
    }
    int given = std::max<int>(r.count, 0);
    std::vector<Descriptor*> arrays(static_cast<size_t>(given));
    // Filling from the back restores the order of pushing. The arrays are popped before any check
    // on them.
    for (int i = given - 1; i >= 0; --i) arrays[size_t(i)] = PopArray(rt);
    if (uint16_t(r.mod1) & kServer) {
        ServerChart(rt, int(r.recordNumber), arrays);
        return kContinue;
    }
    ChartInput c;
    switch (clauseWord) {
        case clause::BarGraph: c.kind = ChartInput::Bar; break;
        case clause::PieChart: c.kind = ChartInput::Pie; break;
        case clause::Graphic: c.kind = ChartInput::Line; break;
        default: RaiseError(rt, kErrClause);
    }
    if (c.kind == ChartInput::Line) {
        // The last two arrays are labels and series names, so 5 arrays mean 3 series with the
        // labels at index 3 and the names at index 4. The indexing below counts on RaiseError()
        // not returning.
        if (given < 3 || given > kMaxLineSeries + 2) RaiseError(rt, kErrArrays);
        for (int i = 0; i < given - 2; ++i) c.series.push_back(Numbers(rt, *arrays[size_t(i)]));
        for (const auto& s : c.series)
            if (s.size() != c.series[0].size()) RaiseError(rt, kErrArrays);
        c.labels = Strings(*arrays[size_t(given - 2)]);
        c.names = Strings(*arrays[size_t(given - 1)]);
    } else {
        if (given < 1 || given > 2) RaiseError(rt, kErrArrays);
        c.series.push_back(Numbers(rt, *arrays[0]));
        if (given == 2) c.labels = Strings(*arrays[1]);
        // A negative value has no sector angle and would distort the total that DrawPie() divides
        // by.
        if (c.kind == ChartInput::Pie)
            for (double v : c.series[0])
                if (v < 0) RaiseError(rt, kErrArrays);
    }
    if (r.mod1 & kTitle) c.title = Utf8(r.text1);
    if (r.mod1 & kSecondText) c.axis = Utf8(r.text2);
    if (c.series[0].empty()) return kContinue;  // nothing to draw

    ChartStyle style;
    OutputHooks::Page page;
    OutputHooks& out = rt.host->Output();
    // The page takes precedence over the console. Only its character size is copied into the
    // style, so charts on the page keep the default colours, black on white.
    if (out.page && out.page(rt, page)) {
        style.charWidth = page.charWidth;
        style.lineHeight = page.lineHeight;
        const ChartArea& area = TheChartArea();
        Box b = area.set ? Box{double(area.left), double(area.top), double(area.right - area.left),
                               double(area.bottom - area.top)}
                         : Box{5, 10, page.width - 10, page.height - 15};
        DrawChart(static_cast<cairo_t*>(page.cairo), c, style, b.x, b.y, b.w, b.h);
        return kContinue;
    }
    ConsoleService::PixelArea a = rt.console->Pixels();
    style.charWidth = a.charWidth;
    style.lineHeight = a.lineHeight;
    style.colour = a.colour;
    const Attributes& colours = rt.console->Colours();
    // The attribute byte holds the text colour in its low half and the background in its high
    // half: 0x1F means colour 15 on colour 1.
    platform::Rgb fg = platform::NibbleColour(colours.standard & 15, a.colour),
                  bg = platform::NibbleColour(colours.standard >> 4, a.colour);
    style.text = uint32_t(fg.r) << 16 | uint32_t(fg.g) << 8 | fg.b;
    style.background = uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | bg.b;
    Box b = ScreenBox(a);
    // What lies outside the client area is never seen: the image is cut to it.
    b.w = std::min(b.w, double(a.width) - b.x);
    b.h = std::min(b.h, double(a.height) - b.y);
    // This must follow the cutting above, which can leave a width or height below 1 when the box
    // starts beyond the client area; ChartImage() needs at least one pixel each way.
    if (b.x < 0 || b.y < 0 || b.w < 1 || b.h < 1) return kContinue;
    rt.console->DrawImage(11, int(b.y), int(b.x), ChartImage(c, style, int(b.w), int(b.h)), 0);
    return kContinue;
}

// 165/28: the chart area from top, left, bottom and right on the stack, in
// character cells unless option 0x1 says pixels; option 0x10 clears it.
int SetChartArea(Runtime& rt) {
    ChartArea& area = TheChartArea();
    uint16_t options = uint16_t(rt.reg.mod2);
    // Clearing returns before the pops, so this form takes no coordinates from the stack.
    if (options & kAreaClear) {
        area = ChartArea{};
        return kContinue;
    }
    int right = PopInteger(rt), bottom = PopInteger(rt), left = PopInteger(rt),
        top = PopInteger(rt);
    if (!(options & kAreaPixels)) {
        OutputHooks::Page page;
        OutputHooks& out = rt.host->Output();
        if (out.page && out.page(rt, page)) {
            auto h = page.lineHeight, w = page.charWidth;
            top = int(top * h + h / 2), left = int(left * w + w / 2);
            bottom = int(bottom * h + h), right = int(right * w + w);
        } else {
            ConsoleService::PixelArea a = rt.console->Pixels();
            int h = a.lineHeight, w = a.charWidth;
            // The top left corner goes to the middle of its cell and the bottom right one to the
            // far edge of its cell, each moved on by 4. With cells of 8 by 16, top 2, left 3,
            // bottom 10 and right 40 become 44, 32, 180 and 332.
            top = top * h + h / 2 + 4, left = left * w + w / 2 + 4;
            bottom = bottom * h + h + 4, right = right * w + w + 4;
        }
    }
    area = ChartArea{true, top, left, bottom, right};
    return kContinue;
}

}  // namespace

uint32_t ChartColour(int i) {
    platform::Rgb c = platform::NibbleColour(i & 15);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

void DrawChart(cairo_t* cr, const ChartInput& c, const ChartStyle& s, double x, double y,
               double width, double height) {
    if (c.series.empty() || c.series[0].empty()) return;
    // The clip keeps oversized texts inside the rectangle. The restore at the end gives the caller
    // back its clip, font and pen, so nothing between the two may return early.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, s.lineHeight * 0.75);
    double legend = 0;
    if (c.kind != ChartInput::Bar) {
        size_t longest = 0;
        for (const std::string& n : c.kind == ChartInput::Line ? c.names : c.labels)
            longest = std::max(longest, n.size());
        // The 5 extra widths are one between plot and legend and four for the line sample with its
        // space. A longest name of 6 characters at width 8 reserves 88.
        legend = (double(longest) + 5) * s.charWidth;
    }
    Plot p = DrawFrame(cr, c, s, x, y, width, height, legend);
    double legendX = p.right + s.charWidth;
    switch (c.kind) {
        case ChartInput::Bar: DrawBars(cr, c, s, p); break;
        case ChartInput::Line: DrawLines(cr, c, s, p, legendX); break;
        case ChartInput::Pie: DrawPie(cr, c, s, p, legendX); break;
    }
    cairo_restore(cr);
}

std::shared_ptr<platform::Image> ChartImage(const ChartInput& c, const ChartStyle& s, int width,
                                            int height) {
    auto img = std::make_shared<platform::Image>();
    img->width = width;
    img->height = height;
    img->pixels.assign(size_t(width) * height, s.background);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    SetColour(cr, s.background);
    cairo_paint(cr);
    // Sharp edges: the console's colours are exact, and tests read them back.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    DrawChart(cr, c, s, 0, 0, width, height);
    cairo_destroy(cr);
    // Pending drawing must be flushed before the pixel memory is read. Rows are found by the
    // stride, which may be larger than the width in bytes, and the mask drops the top byte, which
    // this format leaves undefined.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int yy = 0; yy < height; ++yy) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(yy) * stride);
        for (int xx = 0; xx < width; ++xx)
            img->pixels[size_t(yy) * width + xx] = row[xx] & 0xFFFFFF;
    }
    cairo_surface_destroy(surface);
    return img;
}

void DrawImageOnPage(cairo_t* cr, const platform::Image& image, double x, double y, double w,
                     double h) {
    // Besides having nothing to show, an empty image would make the scale below divide by zero.
    if (image.width <= 0 || image.height <= 0) return;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int yy = 0; yy < image.height; ++yy)
        std::copy_n(image.pixels.begin() + ptrdiff_t(yy) * image.width, image.width,
                    reinterpret_cast<uint32_t*>(data + size_t(yy) * stride));
    // cairo has to be told that the pixels were written behind its back, or it may draw from stale
    // contents.
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    // Moving before scaling leaves x and y in page units; the other way round they would be
    // stretched too. The source is set after both, since it is placed by the transformation in
    // force at that moment.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / image.width, h / image.height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void RegisterChartStatements(Runtime& rt) {
    // Both handlers are local to this file, so these entries are the way by which the runtime
    // reaches them.
    rt.statements.Register(183, ChartStatement);
    rt.statements.RegisterMultiPurpose(28, SetChartArea);
}

}  // namespace vel::services
