/*
 * Keeps the one current photo library of the process behind a mutex. shared() makes a folder
 * library on first use, and setShared() swaps in another one and stops the one it replaced.
 */
#include "PhotoLibrary.h"

#include "FolderPhotoLibrary.h"

#include <QMutex>

namespace nm {
namespace {

QMutex &libraryMutex()
{
    static QMutex mutex;
    return mutex;
}

// Heap-held: a library owns worker threads, which must be stopped while the app runs.
std::shared_ptr<PhotoLibrary> &currentLibrary()
{
    static auto *library = new std::shared_ptr<PhotoLibrary>;
    return *library;
}

} // namespace

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared()
{
    QMutexLocker lock(&libraryMutex());
    auto &library = currentLibrary();
    if (!library)
        library = std::make_shared<FolderPhotoLibrary>();
    return library;
}

void PhotoLibrary::setShared(std::shared_ptr<PhotoLibrary> library)
{
    std::shared_ptr<PhotoLibrary> old;
    {
        QMutexLocker lock(&libraryMutex());
        old = std::exchange(currentLibrary(), std::move(library));
    }
    // The replaced library is stopped outside the lock, so its wait for running decodes does not
    // block other threads calling shared().
    if (old)
        old->stop();
}

void PhotoLibrary::shutdownShared()
{
    setShared(nullptr);
}

} // namespace nm
