#pragma once
// The original date of a photo from its EXIF data (DateTimeOriginal, else DateTime).

#include <QDateTime>
#include <QString>

namespace nm {

// Invalid when the file has no such date or cannot be read.
QDateTime exifOriginalDate(const QString &filePath);
// Parses an EXIF date text "YYYY:MM:DD HH:MM:SS" as local time; invalid when malformed.
QDateTime parseExifDate(const QByteArray &text);

} // namespace nm
