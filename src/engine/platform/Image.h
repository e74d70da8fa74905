#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A decoded bitmap: rows top first, 3 bytes (r, g, b) or 4 bytes (r, g, b, a) per pixel, no row padding.
class Image {
public:
    enum class PixelFormat { RGB888, RGBA8888 };
    enum class FileFormat { Unknown, PNG, JPEG };

    /// Largest picture accepted by the decoders, in pixels (width x height).
    static constexpr uint64_t kDefaultMaxPixels = 64ull * 1000 * 1000;
    /// Most scans a progressive JPEG may have, and most pixels decoded over all its scans (width x height x scans).
    static constexpr uint64_t kMaxJpegScans = 100;
    static constexpr uint64_t kMaxJpegPixelScans = 1024ull * 1000 * 1000;

    Image() = default;

    /// Decodes PNG or JPEG bytes (detected by signature) to the samples as stored (no gamma conversion). On failure
    /// returns false and lastError() says why: damaged or cut-short data, a picture above the pixel limit, or a JPEG
    /// whose scans would cost more than kMaxJpegScans / kMaxJpegPixelScans.
    bool initWithImageData(const uint8_t* data, size_t size);
    /// Reads the file through FileUtils (search paths apply) and decodes it.
    bool initWithImageFile(const std::string& name);
    /// Takes raw pixels; size must be width x height x bytes per pixel.
    bool initWithRawData(int width, int height, PixelFormat format, std::vector<uint8_t> pixels);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    PixelFormat getPixelFormat() const { return format_; }
    bool hasAlpha() const { return format_ == PixelFormat::RGBA8888; }
    int getBytesPerPixel() const { return format_ == PixelFormat::RGBA8888 ? 4 : 3; }
    const uint8_t* getData() const { return pixels_.data(); }
    uint8_t* getData() { return pixels_.data(); }
    size_t getDataLen() const { return pixels_.size(); }
    bool isPremultipliedAlpha() const { return premultiplied_; }
    const std::string& lastError() const { return error_; }

    /// Multiplies colour by alpha in place (RGBA only; no-op for RGB or when already premultiplied).
    void premultiplyAlpha();

    /// Sets the decoders' pixel limit for the process (0 restores the default).
    static void setMaxPixels(uint64_t maxPixels);
    static uint64_t getMaxPixels();
    static FileFormat detectFormat(const uint8_t* data, size_t size);
    /// The size in pixels from the file's header alone, so a caller can refuse a picture before decoding it.
    /// False with the reason when the header is unreadable or above the pixel limit.
    static bool readSize(const uint8_t* data, size_t size, int& width, int& height, std::string& error);

    /// The EXIF orientation (1 to 8) of JPEG bytes, from the first APP1 "Exif" segment before the image data; 1 when
    /// there is none or it cannot be read. Reads only inside the segment's stated length.
    static int readJpegOrientation(const uint8_t* data, size_t size);

    /// Encodes as PNG (keeps alpha when the image has it).
    bool encodePNG(std::string& out) const;
    /// Encodes as JPEG (alpha dropped), quality 1..100.
    bool encodeJPEG(std::string& out, int quality = 90) const;
    /// Saves by the path's extension (".png", ".jpg", ".jpeg"), atomically. isToRGB drops alpha for PNG.
    bool saveToFile(const std::string& path, bool isToRGB = false) const;

private:
    friend class ImageRowDecoder;
    bool decodePNG(const uint8_t* data, size_t size, bool headerOnly = false);
    bool decodeJPEG(const uint8_t* data, size_t size, bool headerOnly = false);
    bool fail(std::string message);
    /// Turns the pixels upright for an EXIF orientation (2 to 8; others change nothing).
    void applyOrientation(int orientation);

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::RGBA8888;
    bool premultiplied_ = false;
    std::vector<uint8_t> pixels_;
    std::string error_;
};

/// Decodes a JPEG row by row, top first, so that a caller can use each row as it comes without the whole bitmap in
/// memory. The same limits and damage checks as Image apply. Rows are RGB, 3 bytes per pixel.
class JpegRowReader {
public:
    JpegRowReader();
    ~JpegRowReader();
    JpegRowReader(const JpegRowReader&) = delete;
    JpegRowReader& operator=(const JpegRowReader&) = delete;

    /// Reads the header and starts decoding (for a progressive file this decodes every scan). The bytes must stay
    /// alive until the reader is done. False with lastError() on failure.
    bool open(const uint8_t* data, size_t size);
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    /// Decodes up to count next rows into out (count x width x 3 bytes); returns the rows given, 0 at the end, or
    /// -1 on failure (lastError() says why).
    int readRows(uint8_t* out, int count);
    /// Reads the rest of the file after the last row; false when it is damaged.
    bool finish();
    const std::string& lastError() const { return error_; }

private:
    struct State;
    bool fail(std::string message);

    std::unique_ptr<State> state_;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

/// Decodes a PNG a few rows at a time, for work cut into steps between frames: the same pixels, limits and errors
/// as Image::initWithImageData, which runs one to its end. The bytes must stay alive until the reader is done.
class PngRowReader {
public:
    PngRowReader();
    ~PngRowReader();
    PngRowReader(const PngRowReader&) = delete;
    PngRowReader& operator=(const PngRowReader&) = delete;

    /// Reads the header; false with lastError() when it is damaged, has no pixels or is above the pixel limit.
    bool open(const uint8_t* data, size_t size);
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    /// Decodes up to `rows` more rows (an interlaced file is read in passes over its rows; each pass's rows count);
    /// true while rows are left. False once done or failed (failed() tells).
    bool readRows(int rows);
    bool failed() const { return !error_.empty(); }
    const std::string& lastError() const { return error_; }
    /// Hands the decoded pixels to `image` once every row is read; false (the image untouched) before that or
    /// after a failure.
    bool take(Image& image);

private:
    struct State;
    bool fail(std::string message);

    std::unique_ptr<State> state_;
    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    long long next_ = 0;  // row reads done, passes included
    long long total_ = 0;
    std::string error_;
};

/// Decodes a PNG or a JPEG a few rows at a time, for work cut into steps between frames: the image that
/// Image::initWithImageData gives (a JPEG turned upright by its EXIF orientation), with the same limits and damage
/// checks. A progressive JPEG decodes its scans in open(). The bytes must stay alive until the decoder is done.
class ImageRowDecoder {
public:
    ImageRowDecoder();
    ~ImageRowDecoder();
    ImageRowDecoder(const ImageRowDecoder&) = delete;
    ImageRowDecoder& operator=(const ImageRowDecoder&) = delete;

    /// Reads the header; false with lastError() when the bytes are no PNG or JPEG, damaged or too large.
    bool open(const uint8_t* data, size_t size);
    /// The width of the rows as stored (before a JPEG's orientation).
    int getRowWidth() const { return rowWidth_; }
    /// Decodes up to `rows` more rows; true while rows are left. False once done or failed (failed() tells).
    bool readRows(int rows);
    bool failed() const { return !error_.empty(); }
    const std::string& lastError() const { return error_; }
    /// Hands the image over once every row is read; false before that or after a failure.
    bool take(Image& image);

private:
    bool fail(std::string message);

    std::unique_ptr<PngRowReader> png_;
    std::unique_ptr<JpegRowReader> jpeg_;
    std::vector<uint8_t> jpegPixels_;
    int rowWidth_ = 0;
    int jpegRow_ = 0;
    int orientation_ = 1;
    bool done_ = false;
    std::string error_;
};

/// Encodes an image as PNG a few rows at a time, for work cut into steps between frames: the same bytes as
/// Image::encodePNG, which runs one to its end. The image must outlive the encoder.
class PngRowWriter {
public:
    explicit PngRowWriter(const Image& image);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    /// Writes up to `rows` more rows (the header before the first, the end after the last); true while rows are
    /// left. False once done or failed (failed() tells).
    bool writeRows(int rows);
    bool failed() const { return failed_; }
    /// The encoded bytes once done; empty on failure.
    std::string take();

private:
    struct State;
    const Image& image_;
    std::unique_ptr<State> state_;
    std::string out_;
    int next_ = -1;  // the next row, -1 before the header
    bool failed_ = false;
};

}  // namespace engine
