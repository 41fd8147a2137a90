// Chart rendering to PDF: a bar chart and a line chart of 10 000 points
// each, and a pie chart of 10 000 sectors, drawn onto A4 pages of a PDF
// file with cairo, as the printer's charts are. Prints the time of each.
#include <cairo-pdf.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "services/charts.h"

int main(int argc, char** argv) {
    using namespace vel::services;
    const char* path = argc > 1 ? argv[1] : "bench_charts.pdf";
    constexpr int kPoints = 10000;
    std::vector<double> wave, ramp;
    for (int i = 0; i < kPoints; ++i) {
        wave.push_back(100 * std::sin(i / 50.0) + 20);
        ramp.push_back(i % 97 + 1);
    }
    cairo_surface_t* pdf = cairo_pdf_surface_create(path, 595.28, 841.89);
    cairo_t* cr = cairo_create(pdf);
    ChartStyle style;
    style.charWidth = 6;
    style.lineHeight = 12;
    struct Case {
        const char* name;
        ChartInput chart;
    };
    Case cases[] = {
        {"bar chart", {ChartInput::Bar, {wave}, {}, {}, "Bars", "Value"}},
        {"line chart", {ChartInput::Line, {wave, ramp}, {}, {"Wave", "Ramp"}, "Lines", "Value"}},
        {"pie chart", {ChartInput::Pie, {ramp}, {}, {}, "Pie", ""}},
    };
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        DrawChart(cr, c.chart, style, 20, 20, 555, 800);
        cairo_show_page(cr);
        cairo_surface_flush(pdf);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%-10s %d points to PDF: %8.1f ms\n", c.name, kPoints, ms);
    }
    cairo_destroy(cr);
    auto start = std::chrono::steady_clock::now();
    cairo_surface_finish(pdf);
    std::printf("writing the document:         %8.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
    cairo_surface_destroy(pdf);
    return 0;
}
