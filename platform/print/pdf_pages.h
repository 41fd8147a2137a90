// PDF pages of fixed-pitch text: the stand-in for the Windows printer.
//
// Text is placed by cell (line, column from the page's top-left corner); a
// cell is charWidth x lineHeight points, the console's cell scaled to the
// page, and the font is stretched so that its advance is exactly one cell.
// The document goes through an OutputFile, so a failed write leaves nothing
// under the final name.
#pragma once

#include <string>
#include <string_view>

#include "platform/print/output_file.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace vel::platform {

struct PageGeometry {
    double width = 595.28, height = 841.89;  // A4, in points
    double lineHeight = 12;                  // 12-point lines
    double charWidth = 6;                    // the 8 x 16 console cell at that height
    // Lines and columns that fit on the page.
    int Lines() const { return int(height / lineHeight); }
    int Columns() const { return int(width / charWidth); }
};

class PdfDocument {
  public:
    PdfDocument() = default;
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    ~PdfDocument();

    // 0, or the errno of the failure.
    int Open(const std::string& path, const PageGeometry& geometry);
    bool IsOpen() const { return cr_ != nullptr; }
    const std::string& Path() const { return file_.Path(); }
    // UTF-8 text whose first character fills the cell (line, column).
    void Text(int line, int column, std::string_view utf8);
    // Shows the page; what follows goes on a new page.
    int EndPage();
    // Ends the document (the page begun is shown when it has text) and gives
    // the file its name: 0, or the errno of the failure.
    int Close();
    void Discard();
    int Pages() const { return pages_; }
    // The page's drawing context, for pictures and charts drawn in points
    // from its top-left corner (the page then counts as used).
    cairo_t* Context() {
        pageHasText_ = pageHasText_ || cr_ != nullptr;
        return cr_;
    }
    const PageGeometry& Geometry() const { return geometry_; }

  private:
    int Status();
    static int Write(void* self, const unsigned char* data, unsigned int length);

    OutputFile file_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    PageGeometry geometry_;
    double ascent_ = 0;
    int writeError_ = 0;
    int pages_ = 0;
    bool pageHasText_ = false;
};

}  // namespace vel::platform
