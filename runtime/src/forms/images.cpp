// Pictures and icons compiled into the program. Asked to guess a format, Qt loads every image
// plugin to let each look at the data, even for a format it reads itself: the format is named from
// the data's first bytes instead, and icon files, which Qt reads only through a plugin, are decoded
// here. Buys start-up and memory: "image plugins mapped" and RSS in `./dev bench`.
#include "images.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <algorithm>

namespace forms::detail {
namespace {

// Little-endian numbers of a file, read as 0 beyond the end of the part that holds them.
class LittleEndian {
public:
    LittleEndian(const QByteArray& data, qsizetype end)
        : b_(reinterpret_cast<const uchar*>(data.constData())), end_(std::min<qsizetype>(data.size(), end)) {}
    quint32 u16(qsizetype i) const { return i >= 0 && i + 2 <= end_ ? quint32(b_[i] | b_[i + 1] << 8) : 0u; }
    quint32 u32(qsizetype i) const { return i >= 0 && i + 4 <= end_ ? u16(i) | u16(i + 2) << 16 : 0u; }

private:
    const uchar* b_;
    qsizetype end_;
};

}  // namespace

QByteArray readResource(const char* path) {
    QFile f(QString::fromUtf8(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage readImage(const QByteArray& data) {
    const char* format = data.startsWith("BM") ? "bmp" : data.startsWith("\x89PNG\r\n\x1a\n") ? "png" : nullptr;
    if (!format) return QImage::fromData(data);  // a format only a plugin reads
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);  // no plugin is asked
    return reader.read();
}

namespace {

// One image of an icon file without its file header: a bottom-up, uncompressed bitmap twice its
// height, the colours then a one-bit mask (1: transparent); 32-bit images may carry alpha instead.
QImage decodeIconBitmap(const QByteArray& data, qsizetype at, qsizetype size) {
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype end = std::min<qsizetype>(data.size(), at + size);
    const LittleEndian le(data, end);
    const quint32 header = le.u32(at), bits = le.u16(at + 14), compression = le.u32(at + 16);
    const qint32 width = qint32(le.u32(at + 4)), height = qint32(le.u32(at + 8)) / 2;
    if (header < 40 || width <= 0 || height <= 0 || width > 1024 || height > 1024 || compression != 0) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
    const quint32 colours = bits <= 8 ? (le.u32(at + 32) ? le.u32(at + 32) : 1u << bits) : 0;
    const qsizetype palette = at + header, pixels = palette + 4 * qsizetype(colours);
    const qsizetype stride = (qsizetype(width) * bits + 31) / 32 * 4, maskStride = (width + 31) / 32 * 4;
    const qsizetype mask = pixels + stride * height;
    if (colours > 256 || mask + maskStride * height > end) return {};
    auto colour = [&](quint32 i) {
        const qsizetype c = palette + 4 * qsizetype(i);
        return i < colours ? qRgb(b[c + 2], b[c + 1], b[c]) : qRgb(0, 0, 0);
    };
    QImage img(width, height, QImage::Format_ARGB32);
    bool alpha = false;
    for (int y = 0; y < height; ++y) {
        const uchar* row = b + pixels + stride * (height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bits) {
                case 1: out[x] = colour(row[x / 8] >> (7 - x % 8) & 1); break;
                case 4: out[x] = colour(row[x / 2] >> (x % 2 ? 0 : 4) & 15); break;
                case 8: out[x] = colour(row[x]); break;
                case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
                default:
                    out[x] = qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
                    alpha |= row[4 * x + 3] != 0;
            }
        }
    }
    if (alpha) return img;
    for (int y = 0; y < height; ++y) {
        const uchar* row = b + mask + maskStride * (height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) out[x] = row[x / 8] >> (7 - x % 8) & 1 ? 0 : out[x] | 0xff000000;
    }
    return img;
}

}  // namespace

QList<QImage> readIconImages(const QByteArray& data) {
    const LittleEndian le(data, data.size());
    QList<QImage> images;
    if (data.size() < 6 || le.u16(0) != 0 || le.u16(2) != 1) {
        const QImage img = readImage(data);
        if (!img.isNull()) images.append(img);
        return images;
    }
    for (quint32 i = 0, count = le.u16(4); i < count; ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        const qsizetype size = le.u32(entry + 8), at = le.u32(entry + 12);
        if (at <= 0 || size <= 0 || at + size > data.size()) return {};
        const QImage img =
            data.mid(at, 8).startsWith("\x89PNG") ? readImage(data.mid(at, size)) : decodeIconBitmap(data, at, size);
        if (img.isNull()) return {};
        images.append(img);
    }
    return images;
}

}  // namespace forms::detail
