// Charts: bar, line (1 to 10 series) and pie charts drawn with cairo, onto
// the printer page while one is printed, else into an image that the
// console keeps in its display list (kind 11).
//
// Choices where the rules leave them open: the value axis runs from the
// data's minimum to its maximum, 0 always included, widened to whole steps
// of 1, 2, 2.5 or 5 times a power of ten; tick texts are printf "%g" (at
// most 18 characters); the colour table is the 16 colours of the console
// (1 to 15 used in turn); a plot lower than two character widths gets no
// intervals and shows its frame and texts only; the legend of line and pie
// charts stands at the right of the plot, one row a series or sector.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace vel {
struct Runtime;
struct OutputHooks;
namespace platform {
struct Image;
}
}  // namespace vel

namespace vel::services {

struct ChartInput {
    enum Kind { Bar, Line, Pie } kind = Bar;
    std::vector<std::vector<double>> series;  // bar and pie: one
    std::vector<std::string> labels;          // of the points (UTF-8)
    std::vector<std::string> names;           // of the series (line charts)
    std::string title, axis;
};

struct ChartStyle {
    double charWidth = 8, lineHeight = 16;  // in the target's units
    bool colour = true;                     // else the six hatch styles
    uint32_t text = 0x000000, background = 0xFFFFFF;
};

// Draws the chart into the rectangle (x, y, width, height) of cr.
void DrawChart(cairo_t* cr, const ChartInput& chart, const ChartStyle& style, double x, double y,
               double width, double height);
// The chart as pixels of the given size.
std::shared_ptr<platform::Image> ChartImage(const ChartInput& chart, const ChartStyle& style,
                                            int width, int height);
// The colour i of the chart colour table (0xRRGGBB).
uint32_t ChartColour(int i);

// An image drawn into cr at (x, y), stretched to w x h.
void DrawImageOnPage(cairo_t* cr, const platform::Image& image, double x, double y, double w,
                     double h);

// Op 183 (the chart statement) and 165/28 (the chart area).
void RegisterChartStatements(Runtime& rt);

}  // namespace vel::services
