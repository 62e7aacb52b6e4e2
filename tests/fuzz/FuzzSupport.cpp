/*
 * Process-wide helpers for fuzz targets. setUpFolders makes a private temporary root once, points
 * HOME, the XDG folders and TMPDIR into it, and registers its removal at exit. ensureApplication
 * makes a single QCoreApplication named Nummo. Reader walks an input buffer and yields zeros past
 * the end.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace nmfuzz {

namespace {

std::string &rootPath()
{
    // Function-local static, so it is initialised on first use. It stays empty until setUpFolders
    // has made a root.
    static std::string root;
    return root;
}

void removeRoot()
{
    std::error_code ignored;
    if (!rootPath().empty())
        std::filesystem::remove_all(rootPath(), ignored);
}

} // namespace

QString setUpFolders()
{
    if (rootPath().empty()) {
        const char *base = std::getenv("TMPDIR");
        // TMPDIR is read before it is replaced below, and an empty value falls back to /tmp. For
        // example, TMPDIR=/var/t gives /var/t/nummo-fuzz-XXXXXX, and mkdtemp replaces the X's.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/nummo-fuzz-XXXXXX";
        // mkdtemp rewrites its argument in place, so it needs a writable, zero-terminated buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            fail("a temporary folder can be made", __FILE__, __LINE__);
        rootPath() = buffer.data();
        std::atexit(removeRoot);
        const QString root = QString::fromStdString(rootPath());
        const char *vars[][2] = {{"HOME", "/home"},         {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                                 {"XDG_CACHE_HOME", "/cache"}, {"XDG_RUNTIME_DIR", "/runtime"}, {"TMPDIR", "/tmp"}};
        for (const auto &v : vars) {
            const QString path = root + QLatin1String(v[1]);
            if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                          | QFileDevice::ExeOwner))
                fail("the private folders can be made", __FILE__, __LINE__);
            // Each variable is set only after its folder exists with owner-only permissions.
            qputenv(v[0], path.toUtf8());
        }
    }
    return QString::fromStdString(rootPath());
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nummo-fuzz";
    static char *argv[] = {name, nullptr};
    // Made once and never deleted, so it lives until the process exits.
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    (void)app;
}

void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    __builtin_trap();
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}

bool emptyFolder(const QString &folder)
{
    QDir dir(folder);
    bool ok = true;
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A symlink to a folder is removed as a link, and its target is left alone.
        if (info.isDir() && !info.isSymLink())
            ok = QDir(info.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(info.filePath()) && ok;
    }
    return ok;
}

uint8_t Reader::byte()
{
    return pos_ < size_ ? data_[pos_++] : 0;
}

quint32 Reader::u32()
{
    quint32 v = 0;
    // Big-endian: bytes 01 02 03 04 give 0x01020304. Past the end, zeros shift into the low bytes.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | byte();
    return v;
}

qint64 Reader::i64()
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | byte();
    // The conversion gives a negative value when the top bit is set.
    return qint64(v);
}

double Reader::f64()
{
    const qint64 bits = i64();
    double v;
    // The eight bytes are reinterpreted as a double's bits, so NaNs and infinities can come out.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray Reader::until(char separator)
{
    const size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != uint8_t(separator))
        ++pos_;
    QByteArray part(reinterpret_cast<const char *>(data_ + start), qsizetype(pos_ - start));
    // The separator is consumed but not returned, so the next read starts after it.
    if (pos_ < size_)
        ++pos_;
    return part;
}

QByteArray Reader::rest()
{
    QByteArray part(reinterpret_cast<const char *>(data_ + pos_), qsizetype(size_ - pos_));
    pos_ = size_;
    return part;
}

} // namespace nmfuzz
