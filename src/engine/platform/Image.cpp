/*
 * Turns PNG and JPEG bytes into 8-bit RGB or RGBA pixels and back, using libpng and libjpeg. The
 * leading bytes choose the decoder, and decoding runs either in one call through Image or in
 * slices through ImageRowDecoder, which passes PNG data to PngRowReader and JPEG data to
 * JpegRowReader. A slice decode goes open, readRows until it returns false, then take, and the
 * bytes given to open must stay alive until the last row is read. Both libraries report errors by
 * longjmp, so the decoding and encoding functions arm a setjmp before the calls that may jump and
 * turn a jump into a failed return. The process-wide pixel limit is checked from the header,
 * before a pixel buffer is allocated.
 */
#include "engine/platform/Image.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/platform/FileUtils.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace engine {
namespace {

// Atomic because a decode on one thread may read the limit while another thread changes it.
std::atomic<uint64_t> gMaxPixels{Image::kDefaultMaxPixels};

// The libjpeg error and progress structs together with the jump target. base must stay the first
// member: the callbacks get only cinfo->err, a pointer to base, and cast it back to the whole
// struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. The text is formatted into the
// struct first, because the stack frames below the setjmp are gone after the jump.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings stay quiet, except those that say image data is missing or broken: the library would fill the rest with
// grey and call it a picture.
void jpegWarning(j_common_ptr cinfo, int level) {
    // Levels of 0 and above are trace messages; only a negative level is a warning about the data.
    if (level >= 0) {
        return;
    }
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            jpegErrorExit(cinfo);
            break;
        default:
            break;
    }
}

// Every scan of a progressive file is decoded over the whole picture: a tiny file of thousands of empty scans would
// cost minutes. Called before each step of reading the scans.
void jpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // Clamped at 0 so that a negative scan number cannot become a huge unsigned value.
    const uint64_t scans = static_cast<uint64_t>(std::max(d->input_scan_number, 0));
    const uint64_t pixels = static_cast<uint64_t>(d->image_width) * d->image_height;
    // Two limits: the number of scans alone, and scans times pixels. For example, 50 scans of a
    // 4000x3000 picture count as 600 million pixel scans, though 50 may be a harmless number for a
    // small icon.
    if (scans > Image::kMaxJpegScans || scans * pixels > Image::kMaxJpegPixelScans) {
        std::snprintf(err->message, sizeof err->message,
                      "too many scans (%llu or more for %ux%u pixels; at most %llu, and %llu million pixels in all)",
                      static_cast<unsigned long long>(scans), d->image_width, d->image_height,
                      static_cast<unsigned long long>(Image::kMaxJpegScans),
                      static_cast<unsigned long long>(Image::kMaxJpegPixelScans / 1000000));
        std::longjmp(err->jump, 1);
    }
}

// Reads a PNG from memory, never past its end.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // offset never exceeds size, so the subtraction cannot wrap, while offset + length could.
    // png_error does not return, so the copy below runs only when enough bytes are left.
    if (length > src->size - src->offset) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// libpng requires that its error handler does not return. The message is copied into the string
// registered with png_create_read_struct before the jump, so the function that armed the setjmp
// can still read it.
void pngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message ? message : "unknown error";
    png_longjmp(png, 1);
}

// An empty handler rather than a null one: with null, libpng prints warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

// suffix must be given in lower case, as only the characters of s are folded, and only A to Z.
// "PHOTO.JPG" matches ".jpg".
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

// Zero restores the default limit. A change affects images whose header is checked afterwards, not
// a decode already past that check.
void Image::setMaxPixels(uint64_t maxPixels) {
    gMaxPixels = maxPixels ? maxPixels : kDefaultMaxPixels;
}
uint64_t Image::getMaxPixels() {
    return gMaxPixels;
}

// Looks only at the signature, so a match does not mean that the rest decodes. Data shorter than
// the signature is Unknown; data may be null only together with a size below 3.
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

// Leaves the image empty with the reason in error_, so a failed load does not keep the previous
// picture. It returns false so that callers can write "return fail(...)".
bool Image::fail(std::string message) {
    error_ = std::move(message);
    width_ = height_ = 0;
    pixels_.clear();
    return false;
}

bool Image::initWithImageData(const uint8_t* data, size_t size) {
    error_.clear();
    // Decoded files hold straight alpha; a flag left from an earlier picture would make
    // premultiplyAlpha skip this one.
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

// The encoded bytes live in a local string for the whole decode, which is long enough because the
// decoders finish before this returns.
bool Image::initWithImageFile(const std::string& name) {
    std::string bytes;
    if (!FileUtils::getInstance()->getContents(name, bytes)) {
        return fail("cannot read " + name);
    }
    return initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Takes over pixels that are tightly packed, without row padding, and have straight alpha. The
// vector must have exactly width * height * bytes per pixel: a 2x2 RGB888 image needs 12 bytes, an
// RGBA8888 one 16. The slice readers hand over their finished pixels through here as well.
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

// Works on a temporary Image, so no caller's picture is touched. On failure width and height stay
// 0 and error holds the reason; on success error is left as it was.
bool Image::readSize(const uint8_t* data, size_t size, int& width, int& height, std::string& error) {
    width = height = 0;
    Image probe;
    bool ok = false;
    // Null or empty data is sent to Unknown without calling detectFormat, which would read through
    // the pointer.
    switch (data && size ? detectFormat(data, size) : FileFormat::Unknown) {
        case FileFormat::PNG:
            ok = probe.decodePNG(data, size, true);
            break;
        case FileFormat::JPEG:
            ok = probe.decodeJPEG(data, size, true);
            break;
        case FileFormat::Unknown:
            probe.error_ = data && size ? "not a PNG or JPEG image" : "empty image data";
            break;
    }
    if (!ok) {
        error = probe.error_;
        return false;
    }
    width = probe.width_;
    height = probe.height_;
    return true;
}

bool Image::decodePNG(const uint8_t* data, size_t size, bool headerOnly) {
    if (headerOnly) {
        // Signature, then the IHDR chunk: length, "IHDR", width and height big-endian.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) {
            return fail("damaged PNG: no image header");
        }
        // PNG stores numbers with the high byte first: 00 00 01 00 is 256. Each byte is widened
        // before the shift so that a top byte of 0x80 or more does not shift into the sign bit of
        // an int.
        const auto be32 = [&](size_t at) {
            return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
                   uint32_t(data[at + 3]);
        };
        const uint64_t w = be32(16), h = be32(20);
        // The sides are held in 64 bits, so w * h cannot wrap. The 0x7fffffff bound keeps them
        // within the int members below.
        if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu || w * h > gMaxPixels) {
            return fail("image size not accepted: " + std::to_string(w) + "x" + std::to_string(h) + " pixels (limit " +
                        std::to_string(gMaxPixels.load()) + ")");
        }
        width_ = static_cast<int>(w);
        height_ = static_cast<int>(h);
        return true;
    }
    PngRowReader reader;
    if (!reader.open(data, size)) {
        return fail(reader.lastError());
    }
    // A call may cover just one pass of an interlaced file, hence the loop. It also ends on
    // damage; take then returns false because fail has dropped the state.
    while (reader.readRows(reader.getHeight())) {
    }
    return reader.take(*this) || fail(reader.lastError());
}

// Kept on the heap at a fixed address, since libpng holds pointers to source and error between
// calls. Its destructor frees the libpng structures, so resetting state_ is the whole cleanup.
struct PngRowReader::State {
    PngSource source{};
    std::string error;  // libpng's message, set by pngError before it jumps
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~State() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Both are defined here rather than in the class because destroying state_ needs the full State
// type.
PngRowReader::PngRowReader() = default;
PngRowReader::~PngRowReader() = default;

// Callers build the message from state_->error, so it is taken by value and stored before the
// state goes. With state_ empty, later readRows and take calls return false.
bool PngRowReader::fail(std::string message) {
    error_ = std::move(message);
    state_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
    return false;
}

// Reads the header, sets up the conversions and allocates the full picture, but decodes no rows.
// data is not copied, so it must outlive the last readRows. Opening again replaces any earlier
// decode.
bool PngRowReader::open(const uint8_t* data, size_t size) {
    error_.clear();
    state_ = std::make_unique<State>();
    State* st = state_.get();
    st->source = {data, size, 0};
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st->error, pngError, pngWarning);
    st->info = st->png ? png_create_info_struct(st->png) : nullptr;
    if (!st->info) {
        return fail("cannot start the PNG decoder");
    }
    // Each call sets its own jump: libpng's errors land in the call that made them.
    if (setjmp(png_jmpbuf(st->png))) {
        return fail("damaged PNG: " + st->error);
    }
    png_set_read_fn(st->png, &st->source, pngRead);
    // Reads the chunks up to the first image data, so the palette and transparency are known when
    // the conversions are chosen below.
    png_read_info(st->png, st->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(st->png, st->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0) {
        return fail("PNG has no pixels");
    }
    // Must come before the allocation at the end, whose size is taken straight from the file's
    // header.
    if (static_cast<uint64_t>(w) * h > gMaxPixels || w > 0x7fffffffu || h > 0x7fffffffu) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "image too large: %ux%u pixels (limit %llu)", static_cast<unsigned>(w),
                      static_cast<unsigned>(h), static_cast<unsigned long long>(gMaxPixels.load()));
        return fail(msg);
    }
    // The stored samples, as they are: no gamma or colour-space conversion (a file's gAMA chunk would otherwise
    // change every value). 16-bit samples are scaled to 8 bits, palettes and low bit depths expanded, grey widened
    // to RGB and a transparency chunk turned into alpha.
    if (depth == 16) {
        png_set_scale_16(st->png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(st->png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(st->png);
    }
    // For a palette image the tRNS chunk gives alpha per entry, so the output has 4 channels
    // instead of 3.
    if (png_get_valid(st->png, st->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(st->png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(st->png);
    }
    // Gives 1 for a plain file and 7 for an interlaced one. It has to be called before
    // png_read_update_info, and it makes libpng expect every row once per pass.
    const int passes = png_set_interlace_handling(st->png);
    // Applies the conversions to info; until then the channel count and row size would describe
    // the file's own layout.
    png_read_update_info(st->png, st->info);
    const png_byte channels = png_get_channels(st->png, st->info);
    const size_t stride = static_cast<size_t>(w) * channels;
    // The row size equals width * channels only with 8 bits per sample, so this check guarantees
    // that png_read_row stays within its row. A 100-pixel row of an opaque palette image must come
    // to 300 bytes.
    if ((channels != 3 && channels != 4) || png_get_rowbytes(st->png, st->info) != stride) {
        return fail("PNG pixel layout not supported");
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    channels_ = channels;
    next_ = 0;
    // Progress is counted in rows over all passes: an interlaced picture of 10 rows takes 70
    // steps. A tall interlaced file could overflow an int here.
    total_ = static_cast<long long>(h) * std::max(passes, 1);
    pixels_.assign(stride * h, 0);
    return true;
}

// Decodes up to rows more rows, at least one. True means that rows are left; false means either
// finished or failed, which callers tell apart with failed() or by the result of take.
bool PngRowReader::readRows(int rows) {
    if (!state_ || next_ >= total_) {
        return false;
    }
    png_structp png = state_->png;
    // Armed again in each call, as a jump into the finished frame of open would be undefined.
    // next_ is a member and so keeps its value across a jump.
    if (setjmp(png_jmpbuf(png))) {
        return fail("damaged PNG: " + state_->error);
    }
    const size_t stride = static_cast<size_t>(width_) * static_cast<size_t>(channels_);
    const long long last = std::min(total_, next_ + std::max(rows, 1));
    for (; next_ < last; ++next_) {
        // A later pass fills in the row that an earlier one began.
        png_read_row(png, pixels_.data() + stride * static_cast<size_t>(next_ % height_), nullptr);
    }
    return next_ < total_;
}

// Works once, after the last row of the last pass: it drops the state and moves the pixels into
// image, so a second call returns false.
bool PngRowReader::take(Image& image) {
    if (!state_ || next_ < total_) {
        return false;
    }
    state_.reset();
    return image.initWithRawData(width_, height_,
                                 channels_ == 4 ? Image::PixelFormat::RGBA8888 : Image::PixelFormat::RGB888,
                                 std::move(pixels_));
}

// Decodes to RGB888 and then turns the picture upright. With headerOnly it stops after the size
// and format checks and leaves the pixels empty.
bool Image::decodeJPEG(const uint8_t* data, size_t size, bool headerOnly) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    // The error manager must be in place before jpeg_create_decompress, which may already report
    // an error through it.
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
    // Set after jpeg_create_decompress, because that call zeroes the struct apart from its error
    // manager and client data.
    err.progress.progress_monitor = jpegProgress;
    cinfo.progress = &err.progress;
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
    // libjpeg cannot convert these two colour spaces to RGB; testing here gives a clear message
    // instead of a conversion error.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return fail("CMYK JPEG images are not supported");
    }
    // This is the size as stored: the EXIF turn is not applied, so for orientations 5 to 8 a full
    // decode has the two sides swapped.
    if (headerOnly) {
        width_ = static_cast<int>(cinfo.image_width);
        height_ = static_cast<int>(cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // Must lie between reading the header, which sets a default, and jpeg_start_decompress, which
    // fixes the choice. Grey files are widened as well, so 3 bytes per pixel holds below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
    pixels_.resize(stride * cinfo.output_height);
    // libjpeg advances output_scanline itself as rows are delivered, so the row address is
    // computed from it each time.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels_.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    width_ = static_cast<int>(cinfo.output_width);
    height_ = static_cast<int>(cinfo.output_height);
    // Reads on to the end of the file and can still report an error, in which case the jump
    // discards the finished pixels.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    format_ = PixelFormat::RGB888;
    // Phone cameras store the sensor's rows and say in EXIF how to turn them; the player expects the photo upright.
    applyOrientation(readJpegOrientation(data, size));
    return true;
}

// Walks the JPEG segments to the first EXIF block and returns its orientation, 1 to 8. Missing or
// malformed data gives 1, meaning upright, so bad metadata does not make a good picture fail.
int Image::readJpegOrientation(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return 1;
    }
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) {
            return 1;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // image data or end: no EXIF before it
            return 1;
        }
        // The length is big-endian and counts its own two bytes. A segment at pos 2 with length 16
        // has 14 payload bytes from offset 6, and the next marker is at 2 + 2 + 16 = 20.
        const size_t length = (static_cast<size_t>(data[pos + 2]) << 8) | data[pos + 3];
        // A length below 2 would make segSize wrap around; the second test keeps the whole segment
        // inside the data.
        if (length < 2 || pos + 2 + length > size) {
            return 1;
        }
        const uint8_t* seg = data + pos + 4;
        const size_t segSize = length - 2;
        // 14 bytes are the "Exif" mark with two zeros (6) plus the TIFF header (8), so the header
        // reads below need no further check. Other uses of this marker, such as XMP, are skipped
        // and the search goes on.
        if (marker == 0xE1 && segSize >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            const uint8_t* tiff = seg + 6;
            const size_t tiffSize = segSize - 6;
            bool little = false;
            // "II" means low byte first and "MM" high byte first, for every number in the block.
            if (tiff[0] == 'I' && tiff[1] == 'I') {
                little = true;
            } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
                return 1;
            }
            // Offsets count from the TIFF header, not from the file. Neither helper checks bounds,
            // so the range must be tested before each use.
            auto u16 = [&](size_t at) -> uint32_t {
                return little ? (tiff[at] | (tiff[at + 1] << 8)) : ((tiff[at] << 8) | tiff[at + 1]);
            };
            auto u32 = [&](size_t at) -> uint32_t {
                return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
            };
            // 42 is TIFF's fixed check value; reading anything else means that the byte order or
            // the block is wrong.
            if (u16(2) != 42) {
                return 1;
            }
            const uint32_t ifd = u32(4);
            // The directory cannot start inside the 8-byte header, and its two-byte entry count
            // must fit in the block.
            if (ifd < 8 || static_cast<size_t>(ifd) + 2 > tiffSize) {
                return 1;
            }
            const uint32_t count = u16(ifd);
            for (uint32_t i = 0; i < count; ++i) {
                // Entries of 12 bytes follow the count: with the directory at 8, entry 0 is at 10
                // and entry 1 at 22.
                const size_t entry = static_cast<size_t>(ifd) + 2 + static_cast<size_t>(i) * 12;
                // count comes from the file and may promise more entries than the block holds.
                if (entry + 12 > tiffSize) {
                    return 1;
                }
                if (u16(entry) == 0x0112) {
                    // SHORT, one value, stored in the first two bytes of the value field.
                    if (u16(entry + 2) != 3 || u32(entry + 4) != 1) {
                        return 1;
                    }
                    const uint32_t value = u16(entry + 8);
                    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
                }
            }
            return 1;
        }
        pos += 2 + length;
    }
    return 1;
}

// Rebuilds the pixels so that the stored picture stands upright, for both RGB and RGBA.
// Orientation 1, or a value outside 2 to 8, leaves the image as it is.
void Image::applyOrientation(int orientation) {
    if (orientation < 2 || orientation > 8 || pixels_.empty()) {
        return;
    }
    const int w = width_;
    const int h = height_;
    // Orientations 5 to 8 exchange rows and columns, so the output's width is the stored height.
    const bool swap = orientation >= 5;
    const int outW = swap ? h : w;
    const int outH = swap ? w : h;
    const size_t bpp = static_cast<size_t>(getBytesPerPixel());
    // A second buffer is needed, because writing in place would overwrite source pixels not yet
    // read.
    std::vector<uint8_t> out(pixels_.size());
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            int sx = x;
            int sy = y;
            // Maps each output pixel (x, y) back to its stored pixel (sx, sy). Take orientation 6
            // on a 3x2 picture: the output is 2x3, its top left comes from stored (0, 1), the
            // bottom left, and its top right from stored (0, 0), which is a quarter turn
            // clockwise.
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                default:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // 8
            }
            // The output index uses the new row length outW and the source index the old one, w;
            // they differ when the sides are swapped.
            std::memcpy(&out[(static_cast<size_t>(y) * outW + x) * bpp],
                        &pixels_[(static_cast<size_t>(sy) * w + sx) * bpp], bpp);
        }
    }
    pixels_ = std::move(out);
    width_ = outW;
    height_ = outH;
}

// --- JpegRowReader ---------------------------------------------------------------------------------------------

struct JpegRowReader::State {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    bool created = false;
    bool started = false;
};

JpegRowReader::JpegRowReader() = default;

JpegRowReader::~JpegRowReader() {
    if (state_ && state_->created) {
        jpeg_destroy_decompress(&state_->cinfo);
    }
}

// Destroys the decompressor but keeps the State with both flags off, so later readRows and finish
// calls are refused and the destructor does not destroy it twice.
bool JpegRowReader::fail(std::string message) {
    error_ = std::move(message);
    if (state_ && state_->created) {
        jpeg_destroy_decompress(&state_->cinfo);
        state_->created = false;
    }
    if (state_) {
        state_->started = false;
    }
    width_ = height_ = 0;
    return false;
}

// Checks the header and starts decoding; the reader keeps pointing into data, which must live
// until finish. getWidth and getHeight then give the stored size, since this class does not apply
// the EXIF turn.
bool JpegRowReader::open(const uint8_t* data, size_t size) {
    // Replacing state_ alone would leak the memory that libjpeg allocated for an unfinished
    // picture.
    if (state_ && state_->created) {
        jpeg_destroy_decompress(&state_->cinfo);
    }
    state_ = std::make_unique<State>();
    error_.clear();
    if (!data || size == 0 || Image::detectFormat(data, size) != Image::FileFormat::JPEG) {
        return fail("not a JPEG image");
    }
    State* st = state_.get();
    st->cinfo.err = jpeg_std_error(&st->err.base);
    st->err.base.error_exit = jpegErrorExit;
    st->err.base.emit_message = jpegWarning;
    st->err.message[0] = '\0';
    if (setjmp(st->err.jump)) {
        return fail(std::string("damaged JPEG: ") + st->err.message);
    }
    jpeg_create_decompress(&st->cinfo);
    // Set only once creation has succeeded, so a jump out of jpeg_create_decompress does not make
    // fail destroy a half-made struct. It lives on the heap and is therefore reliable after a
    // jump.
    st->created = true;
    st->err.progress.progress_monitor = jpegProgress;
    st->cinfo.progress = &st->err.progress;
    jpeg_mem_src(&st->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&st->cinfo, TRUE);
    const uint64_t pixels = static_cast<uint64_t>(st->cinfo.image_width) * st->cinfo.image_height;
    if (st->cinfo.image_width == 0 || st->cinfo.image_height == 0 || pixels > Image::getMaxPixels()) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "image size not accepted: %ux%u pixels (limit %llu)", st->cinfo.image_width,
                      st->cinfo.image_height, static_cast<unsigned long long>(Image::getMaxPixels()));
        return fail(msg);
    }
    if (st->cinfo.jpeg_color_space == JCS_CMYK || st->cinfo.jpeg_color_space == JCS_YCCK) {
        return fail("CMYK JPEG images are not supported");
    }
    st->cinfo.out_color_space = JCS_RGB;
    // For a progressive file this call reads all the scans, so it can take most of the decoding
    // time, and jpegProgress may stop it here.
    jpeg_start_decompress(&st->cinfo);
    st->started = true;
    width_ = static_cast<int>(st->cinfo.output_width);
    height_ = static_cast<int>(st->cinfo.output_height);
    return true;
}

// Writes up to count rows of width * 3 bytes to out, which must have room for them. Returns the
// number written, 0 once all rows have been read, or -1 on failure, after which the reader is
// unusable until the next open.
int JpegRowReader::readRows(uint8_t* out, int count) {
    if (!state_ || !state_->started) {
        return -1;
    }
    State* st = state_.get();
    // The jump target from open is no longer valid, so it is set anew before libjpeg is called.
    if (setjmp(st->err.jump)) {
        fail(std::string("damaged JPEG: ") + st->err.message);
        return -1;
    }
    const size_t stride = static_cast<size_t>(width_) * 3;
    int done = 0;
    while (done < count && st->cinfo.output_scanline < st->cinfo.output_height) {
        JSAMPROW rows[4];
        // Rows are requested in groups of up to four: a count of 10 asks for 4, 4 and 2. libjpeg
        // may deliver fewer than asked, so the loop advances by got and not by n.
        const int n = std::min(count - done, 4);
        for (int i = 0; i < n; ++i) {
            rows[i] = out + stride * static_cast<size_t>(done + i);
        }
        const auto got = static_cast<int>(jpeg_read_scanlines(&st->cinfo, rows, static_cast<JDIMENSION>(n)));
        if (got == 0) {
            fail("the image ends early");  // the source never suspends, so no rows means no more data
            return -1;
        }
        done += got;
    }
    return done;
}

// Ends a fully read picture and catches errors that appear only at the end of the data. The size
// stays valid after success, which ImageRowDecoder::take relies on.
bool JpegRowReader::finish() {
    if (!state_ || !state_->started) {
        return false;
    }
    State* st = state_.get();
    if (setjmp(st->err.jump)) {
        return fail(std::string("damaged JPEG: ") + st->err.message);
    }
    // libjpeg treats finishing early as an error; testing first gives a clearer message.
    if (st->cinfo.output_scanline < st->cinfo.output_height) {
        return fail("not every row was read");
    }
    jpeg_finish_decompress(&st->cinfo);
    jpeg_destroy_decompress(&st->cinfo);
    st->created = false;
    st->started = false;
    return true;
}

ImageRowDecoder::ImageRowDecoder() = default;
ImageRowDecoder::~ImageRowDecoder() = default;

// The message is often the lastError of a reader that is destroyed here, so it is taken by value.
bool ImageRowDecoder::fail(std::string message) {
    error_ = std::move(message);
    png_.reset();
    jpeg_.reset();
    jpegPixels_ = {};
    return false;
}

// Creates the one reader that fits the data; which pointer is set later tells readRows and take
// the format. A PNG gathers its pixels inside its reader, while a JPEG's rows go into jpegPixels_.
bool ImageRowDecoder::open(const uint8_t* data, size_t size) {
    error_.clear();
    png_.reset();
    jpeg_.reset();
    jpegRow_ = 0;
    done_ = false;
    if (!data || size == 0) {
        return fail("empty image data");
    }
    switch (Image::detectFormat(data, size)) {
        case Image::FileFormat::PNG:
            png_ = std::make_unique<PngRowReader>();
            if (!png_->open(data, size)) {
                return fail(png_->lastError());
            }
            rowWidth_ = png_->getWidth();
            return true;
        case Image::FileFormat::JPEG:
            jpeg_ = std::make_unique<JpegRowReader>();
            if (!jpeg_->open(data, size)) {
                return fail(jpeg_->lastError());
            }
            rowWidth_ = jpeg_->getWidth();
            // Read now, while data is at hand, and applied in take, because turning the picture
            // needs all of its rows.
            orientation_ = Image::readJpegOrientation(data, size);
            jpegPixels_.assign(static_cast<size_t>(jpeg_->getWidth()) * static_cast<size_t>(jpeg_->getHeight()) * 3, 0);
            return true;
        case Image::FileFormat::Unknown:
            break;
    }
    return fail("not a PNG or JPEG image");
}

// True means call again; false means finished or failed, and take succeeds only in the first case.
// For an interlaced PNG, rows counts the rows of each pass, so it needs more calls than its height
// suggests.
bool ImageRowDecoder::readRows(int rows) {
    if (done_ || failed() || (!png_ && !jpeg_)) {
        return false;
    }
    if (png_) {
        const bool more = png_->readRows(rows);
        // The PNG reader returns false for both the end and an error, so failure has to be ruled
        // out before done_ is set.
        if (png_->failed()) {
            return fail(png_->lastError());
        }
        done_ = !more;
        return more;
    }
    const int height = jpeg_->getHeight();
    // At least one row and no more than are left: with 10 rows, 8 of them read, a request for 5
    // becomes 2. Without the upper bound the row pointers could leave jpegPixels_.
    const int want = std::min(std::max(rows, 1), height - jpegRow_);
    const int got =
        jpeg_->readRows(jpegPixels_.data() + static_cast<size_t>(jpegRow_) * static_cast<size_t>(rowWidth_) * 3, want);
    if (got < 0) {
        return fail(jpeg_->lastError());
    }
    jpegRow_ += got;
    if (jpegRow_ < height) {
        return true;
    }
    // Done in the same call as the last row, so that damage found at the end is reported before
    // done_ allows take.
    if (!jpeg_->finish()) {
        return fail(jpeg_->lastError());
    }
    done_ = true;
    return false;
}

// Moves the finished picture into image. done_ is cleared first, so a second call returns false.
bool ImageRowDecoder::take(Image& image) {
    if (!done_ || failed()) {
        return false;
    }
    done_ = false;
    if (png_) {
        const bool ok = png_->take(image);
        png_.reset();
        return ok;
    }
    // The height must be read before the reader is released.
    const int height = jpeg_->getHeight();
    jpeg_.reset();
    if (!image.initWithRawData(rowWidth_, height, Image::PixelFormat::RGB888, std::move(jpegPixels_))) {
        return false;
    }
    // Phone cameras store the sensor's rows and say in EXIF how to turn them, as Image's own decode does.
    image.applyOrientation(orientation_);
    return true;
}

// Multiplies the colours by alpha once; the flag makes further calls do nothing. RGB images return
// early, as they have no alpha.
void Image::premultiplyAlpha() {
    if (format_ != PixelFormat::RGBA8888 || premultiplied_) {
        return;
    }
    uint8_t* p = pixels_.data();
    for (size_t i = 0, n = pixels_.size(); i + 3 < n; i += 4) {
        const unsigned a = p[i + 3];
        // Adding 127 rounds to the nearest value. For colour 200 and alpha 128: (25600 + 127) /
        // 255 = 100. Alpha 255 leaves the colour unchanged and alpha 0 makes it 0.
        p[i] = static_cast<uint8_t>((p[i] * a + 127) / 255);
        p[i + 1] = static_cast<uint8_t>((p[i + 1] * a + 127) / 255);
        p[i + 2] = static_cast<uint8_t>((p[i + 2] * a + 127) / 255);
    }
    premultiplied_ = true;
}

// Runs the row writer to its end in one go. If encoding fails, out is left empty.
bool Image::encodePNG(std::string& out) const {
    PngRowWriter writer(*this);
    while (writer.writeRows(height_)) {
    }
    out = writer.take();
    return !writer.failed();
}

// One pass straight into the output: the simplified writer would compress twice (size query, then write).
struct PngRowWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Frees info along with png, and runs on success and failure alike.
    ~State() { png_destroy_write_struct(&png, &info); }
};

PngRowWriter::PngRowWriter(const Image& image) : image_(image), state_(std::make_unique<State>()) {
    failed_ = image.getWidth() <= 0 || image.getHeight() <= 0;
    // Null handlers select libpng's own, which print the message and then jump to the setjmp armed
    // in writeRows.
    state_->png = failed_ ? nullptr : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    state_->info = state_->png ? png_create_info_struct(state_->png) : nullptr;
    // info is null for an empty image and when either creation fails, so this one test covers all
    // three cases.
    failed_ = state_->info == nullptr;
}

PngRowWriter::~PngRowWriter() = default;

// Writes the header on the first call, then at least one row per call, and the end chunk together
// with the last row. True means that rows remain; false means finished or failed. next_ is
// negative before the header, the next row while writing, and height + 1 once finished.
bool PngRowWriter::writeRows(int rows) {
    const int height = image_.getHeight();
    if (failed_ || next_ > height) {
        return false;
    }
    png_structp png = state_->png;
    // Each call sets its own jump: libpng's errors land in the call that made them.
    if (setjmp(png_jmpbuf(png))) {
        failed_ = true;
        // A broken file must not be handed out, so what was written so far is dropped.
        out_.clear();
        return false;
    }
    if (next_ < 0) {
        // libpng keeps the address of out_ across calls, so the writer must stay in place until it
        // has finished.
        png_set_write_fn(
            png, &out_,
            [](png_structp p, png_bytep data, png_size_t length) {
                static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
            },
            nullptr);
        png_set_IHDR(png, state_->info, static_cast<png_uint_32>(image_.getWidth()), static_cast<png_uint_32>(height),
                     8, image_.hasAlpha() ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, state_->info);
        next_ = 0;
    }
    const size_t stride = static_cast<size_t>(image_.getWidth()) * static_cast<size_t>(image_.getBytesPerPixel());
    const int last = std::min(height, next_ + std::max(rows, 1));
    for (; next_ < last; ++next_) {
        png_write_row(png, const_cast<png_bytep>(image_.getData() + stride * static_cast<size_t>(next_)));
    }
    if (next_ < height) {
        return true;
    }
    png_write_end(png, nullptr);
    // One past height, so that a further call returns at once instead of writing a second end
    // chunk.
    next_ = height + 1;
    return false;
}

// The result is a complete PNG only after writeRows has returned false without failing. It is
// moved out, so it can be taken once.
std::string PngRowWriter::take() {
    return failed_ ? std::string() : std::move(out_);
}

// Encodes in memory as RGB; alpha is dropped, not blended. out is changed only on success.
bool Image::encodeJPEG(std::string& out, int quality) const {
    if (width_ <= 0 || height_ <= 0) {
        return false;
    }
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    // libjpeg allocates and enlarges this buffer, and it belongs to the caller, who frees it with
    // free.
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    // Created before the setjmp, so a jump does not skip its destructor.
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
    // Derives its settings from in_color_space, which must therefore be set first, and resets the
    // quality, which must follow.
    jpeg_set_defaults(&cinfo);
    // Out-of-range values are clamped: 0 becomes 1 and 150 becomes 100.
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
    // Only after jpeg_finish_compress are the last bytes flushed and bufferSize final.
    out.assign(reinterpret_cast<const char*>(buffer), bufferSize);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

// The extension picks the format, ignoring case; an unknown one returns false and writes nothing.
// The image is encoded in memory first, so an encoding failure leaves an existing file untouched.
// isToRGB matters only for PNG, as JPEG output has no alpha anyway.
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
                // Copies the three colour bytes and skips the fourth, alpha: pixel 2 goes from
                // offset 8 to offset 6.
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
