#include "model/PixelArray.h"

#include "model/detail/TextFormat.h"

namespace model {

std::string PixelArray::serialize(const PixelArray& array) {
    std::string out;
    out.reserve(15 + 8 * array.getSize());
    serializeTo(array, out);
    return out;
}

void PixelArray::serializeTo(const PixelArray& array, std::string& out) {
    const Tintel c = array.getColor();
    char buf[4 * detail::kMaxIntChars];
    char* p = detail::writeText(buf, "(");
    p = detail::writeInt(p, c.r);
    p = detail::writeText(p, ",");
    p = detail::writeInt(p, c.g);
    p = detail::writeText(p, ",");
    p = detail::writeInt(p, c.b);
    p = detail::writeText(p, ")");
    out.append(buf, static_cast<size_t>(p - buf));
    for (const CellPos& pos : array.getPixelList()) {
        p = detail::writeText(buf, " (");
        p = detail::writeInt(p, pos.x);
        p = detail::writeText(p, ",");
        p = detail::writeInt(p, pos.y);
        p = detail::writeText(p, ")");
        out.append(buf, static_cast<size_t>(p - buf));
    }
}

std::unique_ptr<PixelArray> PixelArray::deserialize(std::string_view line) {
    std::unique_ptr<PixelArray> array;
    bool first = true;
    detail::forEachShortPiece(line, ' ', [&](std::string_view piece) {
        if (first) {
            first = false;
            int32_t rgb[3];
            // Without a readable colour the line has no meaning; the caller skips it.
            if (detail::scanFormat<'(', '%', ',', '%', ',', '%'>(piece, rgb) == 3) {
                array = std::make_unique<PixelArray>(
                    Tintel(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])));
                // A fair guess at the cell count: " (x,y)" takes at least 6 characters.
                array->reserve(line.size() / 8);
            }
            return;
        }
        int32_t xy[2];
        // Our writer never produces a piece that does not scan; a damaged one is skipped.
        if (array && detail::scanFormat<'(', '%', ',', '%'>(piece, xy) == 2) {
            array->addPixel({xy[0], xy[1]});
        }
    });
    return array;
}

}  // namespace model
