/*
 * Reads a photo's EXIF block with libexif and turns its date text into a local QDateTime.
 * DateTimeOriginal in the EXIF directory is tried first, then DateTime in IFD0, and the first that
 * parses wins.
 */
#include "ExifDate.h"

#include <QFile>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

namespace nm {

QDateTime parseExifDate(const QByteArray &text)
{
    // A full date such as "2019:07:04 13:05:09" is 19 characters. left(19) drops a trailing NUL or
    // extra text, and a shorter text such as "2019:07:04" fails.
    const QByteArray trimmed = text.trimmed().left(19);
    if (trimmed.size() != 19)
        return {};
    QDateTime date = QDateTime::fromString(QString::fromLatin1(trimmed), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        return {};
    date.setTimeSpec(Qt::LocalTime);
    return date;
}

QDateTime exifOriginalDate(const QString &filePath)
{
    // The loader stops reading once it has the EXIF block, so big files cost little.
    ExifLoader *loader = exif_loader_new();
    if (!loader)
        return {};
    // encodeName converts the path to the local 8-bit file name encoding.
    exif_loader_write_file(loader, QFile::encodeName(filePath).constData());
    ExifData *data = exif_loader_get_data(loader);
    // The data holds its own reference, so the loader can be released here. The data is released
    // after the search.
    exif_loader_unref(loader);
    if (!data)
        return {};
    QDateTime date;
    const struct {
        ExifIfd ifd;
        ExifTag tag;
    } candidates[] = {{EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL}, {EXIF_IFD_0, EXIF_TAG_DATE_TIME}};
    for (const auto &candidate : candidates) {
        ExifEntry *entry = exif_content_get_entry(data->ifd[candidate.ifd], candidate.tag);
        // Only non-empty ASCII entries hold a date text, so others are skipped and the next
        // candidate is tried.
        if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size == 0)
            continue;
        date = parseExifDate(QByteArray(reinterpret_cast<const char *>(entry->data), int(entry->size)));
        if (date.isValid())
            break;
    }
    exif_data_unref(data);
    return date;
}

} // namespace nm
