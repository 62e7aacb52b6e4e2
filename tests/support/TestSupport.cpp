/*
 * Shared helpers for tests. A process-wide test root and a list of reset hooks live in
 * function-local statics, and there are helpers to render a widget to PNG and to wait while
 * pumping events. Three scoped guards each restore in their destructor what their constructor
 * changed. ZoneScope swaps TZ. LogCapture routes Qt messages into itself through one installed
 * handler and still passes them on. WriteLock makes a path unwritable by chmod or by the immutable
 * attribute.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nmtest {

namespace detail {
// Function-local static, built on first use, so code that adds hooks during static initialisation
// in other files still finds it ready.
std::vector<std::function<void()>> &resetHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
// Returned by reference so the code that makes each test's folders can set it; testRoot hands out
// a copy.
QString &currentRoot()
{
    static QString root;
    return root;
}
} // namespace detail

QString testRoot()
{
    return detail::currentRoot();
}

void addResetHook(std::function<void()> hook)
{
    detail::resetHooks().push_back(std::move(hook));
}

// NM_TEST_OUTPUT overrides the folder. The image has the widget's size times scale in pixels and
// that device pixel ratio, so a 100x50 widget at 2.0 is drawn in its own coordinates onto 200x100
// pixels.
QString renderToPng(QWidget *widget, const QString &name, qreal scale)
{
    QString dir = qEnvironmentVariable("NM_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + "/test-output";
    QDir().mkpath(dir);
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    const QString path = dir + "/" + name + ".png";
    image.save(path);
    return path;
}

// The condition is tested before each round, so one that already holds returns true at once; each
// round handles events for up to 10 ms and then sleeps 1 ms.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// had_ records whether TZ existed, so the destructor can unset it again rather than leave an empty
// value; tzset makes the C time functions read the new zone.
ZoneScope::ZoneScope(const char *zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

ZoneScope::~ZoneScope()
{
    if (had_)
        qputenv("TZ", old_);
    else
        qunsetenv("TZ");
    tzset();
}

namespace {
LogCapture *gCapture = nullptr;
QtMessageHandler gPrevious = nullptr;
std::mutex gCaptureMutex;

// Appends under gCaptureMutex so a capture being destroyed on another thread is not touched, then
// forwards the message outside that lock.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(gCaptureMutex);
        if (gCapture)
            gCapture->append(message);
    }
    if (gPrevious)
        gPrevious(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    std::lock_guard lock(gCaptureMutex);
    gCapture = this;
    gPrevious = qInstallMessageHandler(&captureMessage);
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(gCaptureMutex);
    qInstallMessageHandler(gPrevious);
    gCapture = nullptr;
}

void LogCapture::append(const QString &line)
{
    std::lock_guard lock(mutex_);
    lines_.append(line);
}

// An empty texts list matches every line, since all_of over nothing is true.
QStringList LogCapture::linesWith(const QStringList &texts) const
{
    std::lock_guard lock(mutex_);
    QStringList found;
    for (const QString &line : lines_)
        if (std::all_of(texts.begin(), texts.end(), [&line](const QString &text) { return line.contains(text); }))
            found.append(line);
    return found;
}

WriteLock::WriteLock(const QString &path) : path_(path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    // Keeps the permission and special bits; for 0644 the chmod below sets 0444.
    mode_ = info.st_mode & 07777;
    if (::geteuid() != 0) {
        if (::chmod(QFile::encodeName(path).constData(), mode_ & ~0222u) == 0)
            reason = QString::fromLocal8Bit(std::strerror(EACCES));
        return;
    }
    if (setImmutable(true))
        reason = QString::fromLocal8Bit(std::strerror(EPERM));
}

WriteLock::~WriteLock()
{
    // reason is only set once the change took effect, so after a failed stat or a failed change
    // this does nothing.
    if (reason.isEmpty())
        return;
    if (::geteuid() != 0)
        ::chmod(QFile::encodeName(path_).constData(), mode_);
    else
        setImmutable(false);
}

bool WriteLock::setImmutable(bool on)
{
    // O_RDONLY also opens folders. The flags are read first so that only the immutable bit
    // changes, and SETFLAGS is skipped if reading them failed.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace nmtest
