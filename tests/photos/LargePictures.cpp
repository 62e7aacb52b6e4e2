/*
 * Writes very large quadrant-coloured JPEG and PNG files for tests without ever building the whole
 * picture in memory. Only two distinct pixel rows exist, one for each half, from largeQuadrantRow.
 * The JPEG path feeds them to libjpeg scanline by scanline. The PNG path deflates a 16-row band of
 * each half once and repeats the compressed bytes. It assembles the zlib stream, its Adler-32 and
 * the IDAT chunks by hand, using writeLargeChunk for the PNG framing.
 */
#include "LargePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace phototest {
namespace {

// One row of the top (false) or bottom (true) half, 3 bytes a pixel.
std::vector<unsigned char> largeQuadrantRow(int width, bool bottom)
{
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        // Colours are sampled at column x / width. With width 5, columns 0–2 (fx 0, 0.2, 0.4) take
        // the left colour and columns 3–4 take the right, so an odd width gives the left half the
        // extra column.
        const QColor c = quadrantColor(qreal(x) / width, bottom ? 0.75 : 0.25);
        row[size_t(x) * 3] = uchar(c.red());
        row[size_t(x) * 3 + 1] = uchar(c.green());
        row[size_t(x) * 3 + 2] = uchar(c.blue());
    }
    return row;
}

// Raw deflate of data with a fresh history, ended by a full flush: blocks that may follow any
// other blocks of a stream.
QByteArray deflateLargeBand(const QByteArray &data, int flush)
{
    z_stream z{};
    // Window bits of -15 select raw deflate with no zlib header or trailer. A fresh stream per
    // call means no back references into earlier data, and the full flush byte-aligns the output.
    // Compressed bands can therefore be placed one after another inside the stream writeLargePng
    // frames itself.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The output buffer is deflateBound plus a margin, so a single deflate call has room for all
    // the output.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return out;
}

void putLarge32(QFile &file, quint32 value)
{
    char b[4];
    qToBigEndian(value, b);
    file.write(b, 4);
}

void writeLargeChunk(QFile &file, const char *type, const QByteArray &data)
{
    putLarge32(file, quint32(data.size()));
    file.write(type, 4);
    file.write(data);
    // The PNG CRC covers the chunk type and data but not the length field.
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    putLarge32(file, quint32(crc));
}

} // namespace

QColor quadrantColor(qreal fx, qreal fy)
{
    if (fy < 0.5)
        return fx < 0.5 ? QColor(Qt::red) : QColor(Qt::green);
    return fx < 0.5 ? QColor(Qt::blue) : QColor(Qt::yellow);
}

void writeLargeJpeg(const QString &path, int width, int height)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // libjpeg reads in_color_space inside jpeg_set_defaults, so the colour space must be set
    // before this call.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    const std::vector<unsigned char> rows[2] = {largeQuadrantRow(width, false), largeQuadrantRow(width, true)};
    for (int y = 0; y < height; ++y) {
        // Rows from height / 2 onward use the bottom row. With height 5, rows 0–1 are top and rows
        // 2–4 are bottom.
        JSAMPROW row = const_cast<JSAMPROW>(rows[y >= height / 2 ? 1 : 0].data());
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    ASSERT_EQ(std::fclose(out), 0);
}

void writeLargePng(const QString &path, int width, int height)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    {
        char v[4];
        qToBigEndian(quint32(width), v);
        header.append(v, 4);
        qToBigEndian(quint32(height), v);
        header.append(v, 4);
        header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    }
    writeLargeChunk(file, "IHDR", header);

    // A band of 16 rows (each a filter byte and its pixels) of each half, compressed once.
    constexpr int kBand = 16;
    QByteArray bands[2];
    QByteArray packed[2];
    for (int half = 0; half < 2; ++half) {
        const std::vector<unsigned char> row = largeQuadrantRow(width, half == 1);
        // Each PNG row is a filter byte of 0 followed by 3 · width pixel bytes.
        for (int i = 0; i < kBand; ++i) {
            bands[half].append('\0');
            bands[half].append(reinterpret_cast<const char *>(row.data()), qsizetype(row.size()));
        }
        packed[half] = deflateLargeBand(bands[half], Z_FULL_FLUSH);
    }
    // The zlib stream: its header, the bands, the rows left over, an empty last block and the
    // checksum of every row.
    QByteArray stream("\x78\x01", 2);
    // The zlib trailer is the Adler-32 of the uncompressed data, so it is updated with every row's
    // bytes in file order, whichever path compressed them.
    uLong adler = adler32(0, nullptr, 0);
    int y = 0;
    auto flushStream = [&] {
        writeLargeChunk(file, "IDAT", stream);
        stream.clear();
    };
    while (y < height) {
        const int half = y >= height / 2 ? 1 : 0;
        const int end = half == 0 ? height / 2 : height;
        // Whole bands reuse the precompressed bytes, and only the remainder before a half's end is
        // compressed fresh. With height 40, each half takes one 16-row band and then 4 leftover
        // rows.
        if (end - y >= kBand) {
            stream += packed[half];
            adler = adler32(adler, reinterpret_cast<const Bytef *>(bands[half].constData()), uInt(bands[half].size()));
            y += kBand;
        } else {
            // The size of one row is the band size divided by 16, so this takes the first end − y
            // rows of the band.
            const QByteArray rows = bands[half].left(qsizetype(end - y) * (bands[half].size() / kBand));
            stream += deflateLargeBand(rows, Z_FULL_FLUSH);
            adler = adler32(adler, reinterpret_cast<const Bytef *>(rows.constData()), uInt(rows.size()));
            y = end;
        }
        // The stream is written out as an IDAT chunk once it passes 1 MiB, which keeps memory
        // bounded. PNG readers join consecutive IDAT data back into one stream.
        if (stream.size() > (1 << 20))
            flushStream();
    }
    // Finishing on empty input adds only the final deflate block, which ends the stream before the
    // Adler-32 that follows.
    stream += deflateLargeBand({}, Z_FINISH);
    char sum[4];
    qToBigEndian(quint32(adler), sum);
    stream.append(sum, 4);
    flushStream();
    writeLargeChunk(file, "IEND", {});
    ASSERT_TRUE(file.flush());
}

} // namespace phototest
