/*
 * Writes small fixture files for photo tests: plain pictures in one colour, raw bytes, a JPEG
 * carrying an Exif original date, and a PNG whose header claims a size its pixel data cannot fill.
 * It can also set a file's modification time. The writers create missing parent directories first
 * and stop the current test function at the first failing step through gtest assertions.
 */
#include "PhotoFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace phototest {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
}

void writePicture(const QString &path, QColor color, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(image.save(path));
}

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

// The 16 × 12 JPEG is encoded in memory by Qt, and a hand-built APP1 Exif segment is then spliced
// into it.
void writeJpegWithExifDate(const QString &path, const QByteArray &exifDate)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));

    // TIFF block: IFD0 with the Exif IFD pointer, the Exif IFD with DateTimeOriginal.
    QByteArray tiff("II*\0", 4);
    // Little-endian TIFF offsets count from the "II" mark. IFD0 starts at 8 and holds one entry (2
    // + 12 + 4 bytes), so the Exif IFD pointer's value 26 is where the next IFD begins.
    put32(tiff, 8);
    put16(tiff, 1);
    put16(tiff, 0x8769);
    put16(tiff, 4);
    put32(tiff, 1);
    put32(tiff, 26);
    put32(tiff, 0);
    put16(tiff, 1);
    // This is an ASCII entry of 20 bytes at offset 44, which is 26 + 18 for the Exif IFD. The 20
    // bytes are a 19-character date and its terminator.
    put16(tiff, 0x9003);
    put16(tiff, 2);
    put32(tiff, 20);
    put32(tiff, 44);
    put32(tiff, 0);
    QByteArray date = exifDate.left(19);
    date.append('\0');
    tiff.append(date);

    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own 2 bytes and the 6-byte Exif header, but not the marker.
    const quint16 length = quint16(2 + 6 + tiff.size());
    app1.append(char(length >> 8));
    app1.append(char(length & 0xFF));
    app1.append(QByteArray("Exif\0\0", 6));
    app1.append(tiff);
    jpeg.insert(2, app1); // right after the start-of-image marker
    writeBytes(path, jpeg);
}

QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out;
        char len[4];
        qToBigEndian(quint32(data.size()), len);
        out.append(len, 4);
        out.append(type);
        out.append(data);
        const QByteArray crcInput = type + data;
        char crc[4];
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(crcInput.constData()), uInt(crcInput.size()))), crc);
        out.append(crc, 4);
        return out;
    };
    QByteArray ihdr;
    char v[4];
    qToBigEndian(width, v);
    ihdr.append(v, 4);
    qToBigEndian(height, v);
    ihdr.append(v, 4);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(6)); // RGBA
    ihdr.append(char(0));
    ihdr.append(char(0));
    ihdr.append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", ihdr);
    // A tiny compressed stream far too short for the picture claimed.
    const QByteArray raw(64, '\0');
    QByteArray packed(256, '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    packed.truncate(int(packedSize));
    png += chunk("IDAT", packed);
    png += chunk("IEND", {});
    return png;
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // The file is opened because QFileDevice::setFileTime acts on an open file. ReadWrite keeps
    // its contents in place.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace phototest
