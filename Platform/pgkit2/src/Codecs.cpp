/*
 * Compresses page data in memory, with zlib for general bytes and libjpeg for pixel rows. Both
 * encoders return an empty vector on failure, so callers test for emptiness instead of catching a
 * codec error. libjpeg reports fatal errors through a callback that must not return, so encodeJpeg
 * jumps back to its own cleanup code.
 */
#include "Codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

namespace pgk {

std::vector<uint8_t> deflateBytes(const uint8_t* data, std::size_t size) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> out(bound);
    // `bound` goes in as the capacity and comes back as the length used, which the resize then
    // applies.
    if (compress2(out.data(), &bound, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(bound);
    return out;
}

namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
void onJpegError(j_common_ptr cinfo) {
    // The cast holds only while `mgr` is the first member of JpegError.
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
void silent(j_common_ptr, int) {}
}  // namespace

std::vector<uint8_t> encodeJpeg(const uint8_t* rows, int width, int height, std::size_t stride,
                                int components, int quality, int xdpi, int ydpi) {
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    err.mgr.emit_message = silent;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Nothing with a destructor lives between setjmp and the last libjpeg call.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Blue-first input is read as it stands, without a swapped copy. The colour space must be set
    // before jpeg_set_defaults, which derives its settings from it.
    cinfo.in_color_space = components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Unit 1 means dots per inch. This follows jpeg_set_defaults, which would reset the density;
    // the fields hold 16 bits, hence the cap.
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(xdpi > 65535 ? 65535 : xdpi);
    cinfo.Y_density = static_cast<UINT16>(ydpi > 65535 ? 65535 : ydpi);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + static_cast<std::size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The memory destination leaves its buffer to the caller, so it outlives the destroy call and
    // is freed after the copy.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace pgk
