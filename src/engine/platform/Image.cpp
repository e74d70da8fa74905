#include "engine/platform/Image.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/platform/FileUtils.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace engine {
namespace {

std::atomic<uint64_t> gMaxPixels{Image::kDefaultMaxPixels};

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings stay quiet, except that a file cut short is an error: the library would pad it out with grey.
void jpegWarning(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        jpegErrorExit(cinfo);
    }
}

bool endsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Image::setMaxPixels(uint64_t maxPixels) {
    gMaxPixels = maxPixels ? maxPixels : kDefaultMaxPixels;
}
uint64_t Image::getMaxPixels() {
    return gMaxPixels;
}

Image::FileFormat Image::detectFormat(const uint8_t* data, size_t size) {
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, pngSig, 8) == 0) {
        return FileFormat::PNG;
    }
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return FileFormat::JPEG;
    }
    return FileFormat::Unknown;
}

bool Image::fail(std::string message) {
    error_ = std::move(message);
    width_ = height_ = 0;
    pixels_.clear();
    return false;
}

bool Image::initWithImageData(const uint8_t* data, size_t size) {
    error_.clear();
    premultiplied_ = false;
    if (!data || size == 0) {
        return fail("empty image data");
    }
    switch (detectFormat(data, size)) {
        case FileFormat::PNG:
            return decodePNG(data, size);
        case FileFormat::JPEG:
            return decodeJPEG(data, size);
        case FileFormat::Unknown:
            break;
    }
    return fail("not a PNG or JPEG image");
}

bool Image::initWithImageFile(const std::string& name) {
    std::string bytes;
    if (!FileUtils::getInstance()->getContents(name, bytes)) {
        return fail("cannot read " + name);
    }
    return initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool Image::initWithRawData(int width, int height, PixelFormat format, std::vector<uint8_t> pixels) {
    error_.clear();
    const size_t bpp = format == PixelFormat::RGBA8888 ? 4 : 3;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * bpp) {
        return fail("raw data does not match its size");
    }
    width_ = width;
    height_ = height;
    format_ = format;
    premultiplied_ = false;
    pixels_ = std::move(pixels);
    return true;
}

bool Image::decodePNG(const uint8_t* data, size_t size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        std::string msg = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return fail(msg);
    }
    const uint64_t pixels = static_cast<uint64_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0) {
        png_image_free(&image);
        return fail("PNG has no pixels");
    }
    if (pixels > gMaxPixels) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "image too large: %ux%u pixels (limit %llu)", image.width, image.height,
                      static_cast<unsigned long long>(gMaxPixels.load()));
        png_image_free(&image);
        return fail(msg);
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // 16-bit samples without gamma information are sRGB, as every viewer shows them; the library would take them for
    // linear light and brighten the darker colours. (Set here: starting the read clears the flags.)
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        std::string msg = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return fail(msg);
    }
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    format_ = alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    pixels_ = std::move(out);
    png_image_free(&image);
    return true;
}

bool Image::decodeJPEG(const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.emit_message = jpegWarning;
    err.message[0] = '\0';
    // Pixels go straight into the member so nothing local changes between setjmp and a longjmp.
    pixels_.clear();
    if (setjmp(err.jump)) {
        std::string msg = std::string("damaged JPEG: ") + err.message;
        jpeg_destroy_decompress(&cinfo);
        return fail(msg);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const uint64_t pixels = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || pixels > gMaxPixels) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "image size not accepted: %ux%u pixels (limit %llu)", cinfo.image_width,
                      cinfo.image_height, static_cast<unsigned long long>(gMaxPixels.load()));
        jpeg_destroy_decompress(&cinfo);
        return fail(msg);
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return fail("CMYK JPEG images are not supported");
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
    pixels_.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels_.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    width_ = static_cast<int>(cinfo.output_width);
    height_ = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    format_ = PixelFormat::RGB888;
    return true;
}

void Image::premultiplyAlpha() {
    if (format_ != PixelFormat::RGBA8888 || premultiplied_) {
        return;
    }
    uint8_t* p = pixels_.data();
    for (size_t i = 0, n = pixels_.size(); i + 3 < n; i += 4) {
        const unsigned a = p[i + 3];
        p[i] = static_cast<uint8_t>((p[i] * a + 127) / 255);
        p[i + 1] = static_cast<uint8_t>((p[i + 1] * a + 127) / 255);
        p[i + 2] = static_cast<uint8_t>((p[i + 2] * a + 127) / 255);
    }
    premultiplied_ = true;
}

bool Image::encodePNG(std::string& out) const {
    if (width_ <= 0 || height_ <= 0) {
        return false;
    }
    // One pass straight into the output: the simplified writer would compress twice (size query, then write).
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    out.clear();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 hasAlpha() ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width_) * static_cast<size_t>(getBytesPerPixel());
    for (int y = 0; y < height_; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels_.data() + stride * static_cast<size_t>(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool Image::encodeJPEG(std::string& out, int quality) const {
    if (width_ <= 0 || height_ <= 0) {
        return false;
    }
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    std::vector<uint8_t> row(static_cast<size_t>(width_) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
    cinfo.image_width = static_cast<JDIMENSION>(width_);
    cinfo.image_height = static_cast<JDIMENSION>(height_);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const int bpp = getBytesPerPixel();
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = pixels_.data() + static_cast<size_t>(cinfo.next_scanline) * width_ * bpp;
        for (int x = 0; x < width_; ++x) {
            std::memcpy(&row[static_cast<size_t>(x) * 3], src + static_cast<size_t>(x) * bpp, 3);
        }
        JSAMPROW rowPtr = row.data();
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(reinterpret_cast<const char*>(buffer), bufferSize);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

bool Image::saveToFile(const std::string& path, bool isToRGB) const {
    std::string bytes;
    if (endsWithNoCase(path, ".jpg") || endsWithNoCase(path, ".jpeg")) {
        if (!encodeJPEG(bytes)) {
            return false;
        }
    } else if (endsWithNoCase(path, ".png")) {
        if (isToRGB && hasAlpha()) {
            Image rgb;
            std::vector<uint8_t> px(static_cast<size_t>(width_) * height_ * 3);
            for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) {
                std::memcpy(&px[i * 3], &pixels_[i * 4], 3);
            }
            rgb.initWithRawData(width_, height_, PixelFormat::RGB888, std::move(px));
            if (!rgb.encodePNG(bytes)) {
                return false;
            }
        } else if (!encodePNG(bytes)) {
            return false;
        }
    } else {
        return false;
    }
    return FileUtils::writeFileAtomically(path, bytes);
}

}  // namespace engine
