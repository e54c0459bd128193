/*
 * Turns a float picture into the bytes of a PNG, JPEG or TGA held in memory. The encoders read
 * pixels through Image::Get and round them to bytes with ToByte; PNG and JPEG rows then go to
 * libpng and libjpeg, while the TGA is laid out by hand. Both libraries demand that a fatal-error
 * callback does not return, so the callbacks here save the message and longjmp to the setjmp in
 * the encoder, which turns it into `error` and an empty result.
 */
#include "codecs.h"

#include <cmath>
#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace assetgen {

uint8_t ToByte(float v) {
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 instead of
    // reaching lround.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // Rounds to nearest: 0.5 gives 127.5 and so 128.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

namespace {

struct PngSink {
    Bytes* out;
};

void PngWrite(png_structp png, png_bytep data, png_size_t len) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + len);
}

// Nothing to flush in a vector, but the function has to exist: given a null flush callback, libpng
// falls back to its stdio one, which would treat the sink as a FILE.
void PngFlush(png_structp) {}

struct PngErr {
    std::string message;
    jmp_buf jump;
};

void PngErrorFn(png_structp png, png_const_charp msg) {
    auto* e = static_cast<PngErr*>(png_get_error_ptr(png));
    // The text is copied before the jump, so the encoder can still read it after libpng's frames
    // are gone.
    e->message = msg ? msg : "libpng error";
    longjmp(e->jump, 1);
}

void PngWarnFn(png_structp, png_const_charp) {}

}  // namespace

Bytes EncodePng(const Image& img, bool withAlpha, std::string& error) {
    Bytes out;
    if (img.Empty()) {
        error = "empty picture";
        return out;
    }
    const int w = img.Width(), h = img.Height(), ch = withAlpha ? 4 : 3;
    // Widened to size_t before multiplying, so a large picture does not overflow int.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * ch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            RGBA c = img.Get(x, y);
            uint8_t* p = &rows[(static_cast<size_t>(y) * w + x) * ch];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
            if (withAlpha) p[3] = ToByte(c.a);
        }
    PngErr err;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, PngErrorFn, PngWarnFn);
    if (!png) {
        error = "png_create_write_struct failed";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "png_create_info_struct failed";
        return {};
    }
    std::vector<png_bytep> rowPtrs(h);
    // The pointers lead into `rows`, which therefore must not be resized until png_write_image has
    // run.
    for (int y = 0; y < h; ++y) rowPtrs[y] = &rows[static_cast<size_t>(y) * w * ch];
    PngSink sink{&out};
    // Errors raised by the libpng calls below land here. `png` and `info` got their values before
    // setjmp and are not reassigned before a jump, so they can still be destroyed; whatever
    // PngWrite had already put in `out` is discarded.
    if (setjmp(err.jump)) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed: " + err.message;
        return {};
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 9 is zlib's strongest level; it costs time, not quality, as PNG is lossless.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rowPtrs.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

struct JpegErr {
    // Must stay the first member: libjpeg knows only the address of `mgr`, and JpegErrorExit casts
    // that address back to the whole JpegErr.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which prints the message and ends the process.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

}  // namespace

Bytes EncodeJpeg(const Image& img, int quality, std::string& error) {
    if (img.Empty()) {
        error = "empty picture";
        return {};
    }
    const int w = img.Width(), h = img.Height();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            RGBA c = img.Get(x, y);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
        }
    jpeg_compress_struct cinfo;
    JpegErr jerr;
    // Zeroed so that jpeg_destroy_compress finds a null memory manager and does nothing if
    // creation itself fails.
    std::memset(&cinfo, 0, sizeof(cinfo));
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it. jpeg_std_error fills in the defaults, so the two overrides come after it.
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = JpegErrorExit;
    jerr.mgr.emit_message = JpegSilence;
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (mem) free(mem);
        error = std::string("JPEG encoding failed: ") + jerr.message;
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    // Set before jpeg_set_defaults, which picks the file's colour space and fills comp_info from
    // it; the sampling factors below are changed after that call for the same reason.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full-resolution colour: lettering and thin lines keep their colour edges.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    // Builds Huffman tables from this picture instead of using the standard ones: an extra pass
    // for a smaller file with the same pixels.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied only after jpeg_finish_compress, which writes the last bytes and sets `mem` and
    // `memSize` to their final values. The buffer comes from malloc inside libjpeg and belongs to
    // the caller, hence the free.
    Bytes out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

Bytes EncodeTga(const Image& img, bool withAlpha) {
    const int w = img.Width(), h = img.Height(), bpp = withAlpha ? 4 : 3;
    // The 18-byte header starts zeroed, so fields not set below mean no ID text, no colour map and
    // an origin at 0, 0. An empty picture yields the header alone.
    Bytes out(18 + static_cast<size_t>(w) * h * bpp);
    out[2] = 2;  // uncompressed true colour
    // Sizes are 16-bit, low byte first: a width of 300 is stored as 44, 1. Width and height must
    // therefore stay below 65536.
    out[12] = static_cast<uint8_t>(w & 0xFF);
    out[13] = static_cast<uint8_t>((w >> 8) & 0xFF);
    out[14] = static_cast<uint8_t>(h & 0xFF);
    out[15] = static_cast<uint8_t>((h >> 8) & 0xFF);
    out[16] = static_cast<uint8_t>(bpp * 8);
    out[17] = withAlpha ? 8 : 0;  // alpha bits; origin bottom-left
    size_t o = 18;
    // Starts at the last picture row because the file's first row is the bottom one; within a
    // pixel the order is blue, green, red.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            RGBA c = img.Get(x, y);
            out[o++] = ToByte(c.b);
            out[o++] = ToByte(c.g);
            out[o++] = ToByte(c.r);
            if (withAlpha) out[o++] = ToByte(c.a);
        }
    return out;
}

}  // namespace assetgen
