#pragma once
// Shared pieces of the fuzz targets: private folders for the process, the Qt application, a
// check that stops the run, and a small reader that splits an input into typed parts.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace nmfuzz {

// Points HOME and the XDG folders at a fresh temporary root (removed at exit) and returns it.
// Safe to call more than once: the first call decides.
QString setUpFolders();
// A QCoreApplication for the process, made once.
void ensureApplication();

// Prints what broke and traps, so that libFuzzer and the replay both stop on it.
[[noreturn]] void fail(const char *what, const char *file, int line);

// Every regular file below root (paths relative to it, sorted).
QStringList filesBelow(const QString &root);
// Removes everything inside folder, keeping the folder; false when something stayed.
bool emptyFolder(const QString &folder);

// Reads an input front to back; every read succeeds (zeros and empty texts past the end).
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return pos_ >= size_; }
    size_t remaining() const { return size_ - pos_; }
    uint8_t byte();
    quint32 u32();
    qint64 i64();
    double f64();
    // Bytes up to the next separator (not included) or the end.
    QByteArray until(char separator);
    QByteArray rest();

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace nmfuzz

#define NM_FUZZ_CHECK(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            nmfuzz::fail(#condition, __FILE__, __LINE__);                                                              \
    } while (0)
