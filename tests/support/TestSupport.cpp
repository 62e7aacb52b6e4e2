#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <vector>

namespace nmtest {

namespace detail {
std::vector<std::function<void()>> &resetHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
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

QStringList LogCapture::linesWith(const QStringList &texts) const
{
    std::lock_guard lock(mutex_);
    QStringList found;
    for (const QString &line : lines_)
        if (std::all_of(texts.begin(), texts.end(), [&line](const QString &text) { return line.contains(text); }))
            found.append(line);
    return found;
}

} // namespace nmtest
