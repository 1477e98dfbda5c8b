/*
 * Decodes and encodes JPEG data held in memory with libjpeg, producing Qt images and byte arrays.
 * Both directions install an error manager whose handlers longjmp back to a setjmp point in
 * decodeInto or encodeInto, so a libjpeg error becomes a false return instead of ending the
 * process. The public functions check for null or oversized input first and then call those
 * helpers. decodeJpeg turns a false into a null image; encodeJpeg turns it into an empty array and
 * frees the buffer libjpeg allocated.
 */
#include "platform/jpeg_image.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>

namespace sv::platform {

namespace {

// libjpeg's default error handler calls exit(); ours jumps back to the caller.
struct ErrorManager {
    // pub must stay the first member: libjpeg only holds &pub, and jumpOnError casts that pointer
    // back to the whole ErrorManager to reach jump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo)
{
    // Goes back to the setjmp in decodeInto or encodeInto with the value 1, which takes that
    // function's failure branch.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A warning (level -1) means damaged data: stop at once instead of showing a
// half-grey picture. Trace messages (level >= 0) are ignored.
void jumpOnWarning(j_common_ptr cinfo, int level)
{
    if (level < 0)
        jumpOnError(cinfo);
}

void noOutput(j_common_ptr) {}

void installErrorManager(ErrorManager& err)
{
    // jpeg_std_error fills in the defaults first; the three handlers are replaced after it, so the
    // replacements are not overwritten.
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOnError;
    err.pub.emit_message = jumpOnWarning;
    err.pub.output_message = noOutput;
}

// Only POD state lives in the frames that setjmp covers; `out` belongs to the
// caller, which throws it away when this returns false.
bool decodeInto(QImage& out, const unsigned char* data, unsigned long size)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    installErrorManager(err);
    cinfo.err = &err.pub;
    // setjmp is armed before jpeg_create_decompress, so errors raised during creation already land
    // here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    // Rejects a zero side or one above MaxJpegSide before any pixel memory is allocated; a header
    // 8193 pixels wide returns false here.
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 || cinfo.image_height == 0 ||
        cinfo.image_width > MaxJpegSide || cinfo.image_height > MaxJpegSide) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Any source that libjpeg does not deliver as three components per pixel is refused here.
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Format_RGB888 matches libjpeg's three bytes per pixel, so each scanline is written straight
    // into the image's row.
    out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_RGB888);
    if (out.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.scanLine(static_cast<int>(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct EncodeBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

bool encodeInto(EncodeBuffer& buffer, const QImage& rgb, int quality)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    installErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates and grows buffer.data itself; encodeJpeg frees it whether or not
    // encoding succeeded.
    jpeg_mem_dest(&cinfo, &buffer.data, &buffer.size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes rows as non-const but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QImage decodeJpeg(const unsigned char* data, std::size_t size)
{
    // Null, empty or oversized input gives a null image without reaching libjpeg.
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF)
        return {};
    QImage image;
    if (!decodeInto(image, data, static_cast<unsigned long>(size)))
        return {};
    return image;
}

QImage decodeJpeg(const QByteArray& data)
{
    return decodeJpeg(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<std::size_t>(data.size()));
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull() || image.width() > MaxJpegSide || image.height() > MaxJpegSide)
        return {};
    // The conversion gives the three-byte rows that encodeInto declares with input_components = 3.
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    EncodeBuffer buffer;
    // Quality is clamped into 1..100: 0 becomes 1 and 150 becomes 100.
    bool ok = encodeInto(buffer, rgb, quality < 1 ? 1 : (quality > 100 ? 100 : quality));
    QByteArray bytes;
    if (ok && buffer.data != nullptr)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer.data), static_cast<qsizetype>(buffer.size));
    std::free(buffer.data); // jpeg_mem_dest's buffer outlives the compressor
    return bytes;
}

} // namespace sv::platform
