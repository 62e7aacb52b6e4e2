#pragma once
// A small file system that fills: a tmpfs of a few hundred kilobytes mounted on a folder for
// the life of the object (root only; tests skip with whyNot() otherwise). fill() takes every
// free byte with a filler file, release() gives the space back.

#include <QString>
#include <QStringList>

namespace nmtest {

class SmallDisk {
public:
    // Mounts a tmpfs of bytes on folder (made when missing; it must be empty).
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString whyNot() const { return whyNot_; }
    QString path() const { return folder_; }

    // Writes a filler file until the file system refuses more; true when it is full then.
    bool fill();
    // Removes the filler file.
    void release();
    qint64 freeBytes() const;
    // The files on the disk, without the filler.
    QStringList files() const;

private:
    QString folder_;
    bool mounted_ = false;
    QString whyNot_;
    int fillers_ = 0;
};

// PRAGMA integrity_check of an SQLite file, opened read-only: "ok" when it is sound.
QString integrityOf(const QString &path);

} // namespace nmtest

// Skips the running test when the small disk could not be mounted.
#define NM_REQUIRE_SMALL_DISK(disk)                                                                                  \
    if ((disk).mounted()) {                                                                                          \
    } else                                                                                                           \
        GTEST_SKIP() << (disk).whyNot().toStdString()
