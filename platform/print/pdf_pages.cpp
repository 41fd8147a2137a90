/*
 * Draws fixed-pitch text with cairo onto PDF pages and streams the result into an OutputFile. Open
 * sets up the file, surface, context and font, in that order; Text and EndPage then fill pages,
 * and Close or Discard ends the document. Cairo hands its bytes back through the static Write,
 * which keeps the first file error in writeError_, and Status reports that error ahead of cairo's
 * own.
 */
#include "platform/print/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace vel::platform {
namespace {

// cairo's font caches and fontconfig's live until the process ends; they are
// given back then, so that a leak checker sees a clean end.
void ReleaseFontCaches() {
    // Cairo's caches hold fontconfig objects, so they must go before fontconfig is shut down.
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace

PdfDocument::~PdfDocument() {
    Discard();
}

int PdfDocument::Write(void* self, const unsigned char* data, unsigned int length) {
    auto* doc = static_cast<PdfDocument*>(self);
    // After the first failure no more bytes may reach the file. Discard sets the same field so
    // that what cairo writes while finishing is refused here.
    if (doc->writeError_) return CAIRO_STATUS_WRITE_ERROR;
    doc->writeError_ =
        doc->file_.Write(std::string_view(reinterpret_cast<const char*>(data), length));
    return doc->writeError_ ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

int PdfDocument::Open(const std::string& path, const PageGeometry& geometry) {
    Discard();
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(ReleaseFontCaches); });
    if (int e = file_.Open(path, OutputFile::Mode::Replace)) return e;
    geometry_ = geometry;
    writeError_ = 0;
    pages_ = 0;
    pageHasText_ = false;
    surface_ = cairo_pdf_surface_create_for_stream(
        reinterpret_cast<cairo_write_func_t>(&PdfDocument::Write), this, geometry.width,
        geometry.height);
    cr_ = cairo_create(surface_);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "velrun");
    cairo_select_font_face(cr_, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    // The font's advance made one cell wide; its height fills most of the line.
    double size = geometry.lineHeight * 0.85;
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t m;
    cairo_text_extents(cr_, "M", &m);
    // With 12-point lines size is 10.2; if "M" advances 6.12 there, the horizontal scale is 10.2 *
    // 6 / 6.12 = 10, which makes the advance 6. A font without an advance stays unstretched.
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix,
                            m.x_advance > 0 ? size * geometry.charWidth / m.x_advance : size, size);
    cairo_set_font_matrix(cr_, &matrix);
    cairo_font_extents_t f;
    cairo_font_extents(cr_, &f);
    // The baseline's distance from the top of the line, with the spare height split evenly: ascent
    // 9 and descent 2 in a line of 12 give 9.5.
    ascent_ = f.ascent + (geometry.lineHeight - f.ascent - f.descent) / 2;
    cairo_set_source_rgb(cr_, 0, 0, 0);
    return Status();
}

int PdfDocument::Status() {
    if (writeError_) return writeError_;
    if (surface_ && cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return EIO;
    if (cr_ && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return EIO;
    return 0;
}

void PdfDocument::Text(int line, int column, std::string_view utf8) {
    if (!cr_ || utf8.empty()) return;
    // cairo_show_text needs a terminating null, which a string_view does not promise.
    std::string text(utf8);
    cairo_move_to(cr_, column * geometry_.charWidth, line * geometry_.lineHeight + ascent_);
    cairo_show_text(cr_, text.c_str());
    pageHasText_ = true;
}

int PdfDocument::EndPage() {
    if (!cr_) return EBADF;
    cairo_show_page(cr_);
    ++pages_;
    // Cleared so that Close does not add a blank page after the one just shown.
    pageHasText_ = false;
    return Status();
}

int PdfDocument::Close() {
    if (!cr_) return 0;
    if (pageHasText_) EndPage();
    cairo_destroy(cr_);
    cr_ = nullptr;
    // Finishing sends the rest of the document through Write, so the status is taken afterwards,
    // and before the surface is destroyed.
    cairo_surface_finish(surface_);
    int e = Status();
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (e) {
        file_.Discard();
        return e;
    }
    return file_.Close();
}

void PdfDocument::Discard() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    if (surface_) {
        // Finishing writes the rest, which nobody wants now.
        writeError_ = writeError_ ? writeError_ : ECANCELED;
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    surface_ = nullptr;
    file_.Discard();
}

}  // namespace vel::platform
