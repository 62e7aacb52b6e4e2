// The app's own settings: any bytes as its settings file (first byte even) or as its disk cache
// (first byte odd). The settings file is opened and every key it names read without harm; what
// QSettings could not read safely is gone from the file and nothing else changed, and a file
// over the size limit is moved aside whole and read as empty; a value set then reaches the file. The disk cache reads whole or is refused, and what it read writes back
// to bytes that read the same.

#include "FuzzSupport.h"
#include "IniSafety.h"
#include "NMCacheManager.h"
#include "UserDefaults.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace {

QString root;

QByteArray encoded(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << value;
    return bytes;
}

// The names before '=' of the file's lines, as keys to read.
QStringList keysNamed(const QByteArray &text)
{
    QStringList keys;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && keys.size() < 50)
            keys << QString::fromUtf8(line.left(equals)).trimmed();
    }
    return keys;
}

void settingsFile(const QByteArray &bytes)
{
    // A new name each time: QSettings keeps what it parsed of a file name and may take a file
    // of the same size and time for the one it saw.
    static int serial = 0;
    const QString path = root + QStringLiteral("/config/fuzz-%1.conf").arg(++serial);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            nmfuzz::fail("the settings file can be written", __FILE__, __LINE__);
    }
    // A file moved aside is kept beside it under a dated name ("fuzz-1-20261214-093005.conf").
    const auto keptAside = [&] {
        return QDir(root + QStringLiteral("/config")).entryList({QStringLiteral("fuzz-%1-*.conf").arg(serial)}, QDir::Files);
    };
    const bool tooLarge = bytes.size() > nm::kMaxSettingsFileBytes;
    {
        nm::UserDefaults defaults(path);
        if (tooLarge) {
            const QStringList kept = keptAside();
            NM_FUZZ_CHECK(!QFile::exists(path) && kept.size() == 1);
            QFile moved(root + QStringLiteral("/config/") + kept.value(0));
            NM_FUZZ_CHECK(moved.open(QIODevice::ReadOnly) && moved.readAll() == bytes);
        } else {
            QFile file(path);
            NM_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
            const QByteArray now = file.readAll();
            NM_FUZZ_CHECK(!nm::iniMayHoldUnsafeValue(now));
            NM_FUZZ_CHECK(now == (nm::iniMayHoldUnsafeValue(bytes) ? nm::iniWithoutUnsafeValues(bytes) : bytes));
        }
        for (const QString &key : keysNamed(bytes)) {
            NM_FUZZ_CHECK(!tooLarge || !defaults.hasKey(key));
            defaults.objectForKey(key);
            defaults.boolForKey(key);
            defaults.integerForKey(key);
            defaults.doubleForKey(key);
            defaults.stringForKey(key);
            defaults.dataForKey(key);
            defaults.dateForKey(key);
            defaults.hasKey(key);
        }
        NM_FUZZ_CHECK(defaults.setObject(QStringLiteral("kept"), QStringLiteral("nm_fuzz_value")));
        NM_FUZZ_CHECK(defaults.synchronize());
        NM_FUZZ_CHECK(defaults.stringForKey(QStringLiteral("nm_fuzz_value")) == QLatin1String("kept"));
    }
    QFile file(path);
    NM_FUZZ_CHECK(file.open(QIODevice::ReadOnly) && !nm::iniMayHoldUnsafeValue(file.readAll()));
    NM_FUZZ_CHECK(keptAside().size() == (tooLarge ? 1 : 0));
    NM_FUZZ_CHECK(nmfuzz::emptyFolder(root + QStringLiteral("/config")));
}

void diskCache(const QByteArray &bytes)
{
    const auto cache = NMCacheManager::decodeDiskCache(bytes);
    if (!cache)
        return;
    const auto again = NMCacheManager::decodeDiskCache(NMCacheManager::encodeDiskCache(*cache));
    NM_FUZZ_CHECK(again && again->size() == cache->size());
    for (auto it = cache->begin(); it != cache->end(); ++it)
        NM_FUZZ_CHECK(again->contains(it.key()) && encoded(again->value(it.key())) == encoded(it.value()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    root = nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        settingsFile(bytes);
    else
        diskCache(bytes);
    return 0;
}
