// A photo's date: the EXIF block is read by libexif, the date text by the app. A picture of any
// bytes gives a date or none and stays as it was; a date text is read only when it is exactly
// "yyyy:MM:dd HH:mm:ss", and the date prints back as that text.

#include "ExifDate.h"
#include "FuzzSupport.h"

#include <QFile>

namespace {

QString picture;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString root = nmfuzz::setUpFolders();
    // UTC has no skipped hour, so every valid text prints back as it was.
    qputenv("TZ", "UTC");
    nmfuzz::ensureApplication();
    picture = root + QStringLiteral("/tmp/picture.jpg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime parsed = nm::parseExifDate(bytes);
    if (parsed.isValid())
        NM_FUZZ_CHECK(parsed.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() == bytes.trimmed().left(19));

    {
        QFile file(picture);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            nmfuzz::fail("the picture can be written", __FILE__, __LINE__);
    }
    const QDateTime date = nm::exifOriginalDate(picture);
    if (date.isValid())
        NM_FUZZ_CHECK(date.date().year() >= 0 && date.date().year() <= 9999);
    QFile file(picture);
    NM_FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
    return 0;
}
