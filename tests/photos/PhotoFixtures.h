#pragma once
// Pictures made at test time: small JPEGs and PNGs, a JPEG with an EXIF original date, and
// broken files.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

namespace phototest {

// Writes a w × h picture of colour at path (format from the suffix); parent folders are made.
void writePicture(const QString &path, QColor color = Qt::red, int w = 16, int h = 12);
// A JPEG carrying an EXIF DateTimeOriginal ("yyyy:MM:dd HH:mm:ss").
void writeJpegWithExifDate(const QString &path, const QByteArray &exifDate);
void writeBytes(const QString &path, const QByteArray &bytes);
// A PNG whose header claims width × height, with no pixel data worth the name.
QByteArray pngHeaderClaiming(quint32 width, quint32 height);
void setModified(const QString &path, const QDateTime &when);

} // namespace phototest
