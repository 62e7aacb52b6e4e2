/*
 * Holds one process-wide current camera, which shared() builds as a SystemCamera when none is set,
 * including after setShared(nullptr). FakeCamera records each present() call and keeps its
 * handlers. capture(), cancel() and failToStart() end the presentation and queue the chosen
 * handler to run on qApp's thread, after the test's call returns.
 */
#include "Camera.h"

#include <QApplication>

namespace nm {
namespace {

std::shared_ptr<Camera> &currentCamera()
{
    // Never freed, so the current camera outlives static destruction.
    static auto *camera = new std::shared_ptr<Camera>;
    return *camera;
}

} // namespace

std::shared_ptr<Camera> Camera::shared()
{
    auto &camera = currentCamera();
    if (!camera)
        camera = std::make_shared<SystemCamera>();
    return camera;
}

void Camera::setShared(std::shared_ptr<Camera> camera)
{
    currentCamera() = std::move(camera);
}

void FakeCamera::present(QWidget *parent, Handlers handlers)
{
    ++presentCount_;
    lastParent_ = parent;
    presenting_ = true;
    handlers_ = std::move(handlers);
}

void FakeCamera::finish(std::function<void(Handlers &)> answer)
{
    // Only an open presentation can be answered, so a second answer to the same dialog does
    // nothing.
    if (!presenting_)
        return;
    presenting_ = false;
    // presenting_ is cleared and the stored handlers are emptied before the answer runs, so a
    // handler may call present() again without its new handlers being lost.
    Handlers handlers = std::exchange(handlers_, {});
    // The handlers are copied into the queued call, which runs on the GUI thread on a later
    // event-loop turn.
    QMetaObject::invokeMethod(
        qApp, [handlers, answer = std::move(answer)]() mutable { answer(handlers); }, Qt::QueuedConnection);
}

void FakeCamera::capture(const QImage &image)
{
    finish([image](Handlers &handlers) {
        QVariantMap info;
        info.insert(QLatin1String(kImagePickerOriginalImage), image);
        info.insert(QLatin1String(kImagePickerMediaType), QStringLiteral("public.image"));
        if (handlers.didFinishPicking)
            handlers.didFinishPicking(info);
    });
}

void FakeCamera::cancel()
{
    finish([](Handlers &handlers) {
        if (handlers.didCancel)
            handlers.didCancel();
    });
}

void FakeCamera::failToStart(const QString &error)
{
    finish([error](Handlers &handlers) {
        if (handlers.didFail)
            handlers.didFail(error);
    });
}

} // namespace nm
