/*
 * Presents a modal capture dialog over the default video input and reports the outcome through
 * Camera::Handlers. The dialog stacks two pages: the live viewfinder with a shutter, and the
 * captured still with Retake and Use. imageCaptured switches to the still, while Retake or a
 * capture error returns to live. Every exit goes through finish, which runs once, stops the
 * camera, schedules the dialog's deletion and posts at most one handler call to the application's
 * event loop. SystemCamera keeps the dialog in dialog_, and isPresenting reports whether that
 * pointer is still set.
 */
#include "Camera.h"

#include <QApplication>
#include <QCamera>
#include <QCameraDevice>
#include <QDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace nm {
namespace {

// The capture dialog: the live view with a shutter; after a shot, the photo with retake and use.
class CameraDialog : public QDialog {
public:
    CameraDialog(QWidget *parent, Camera::Handlers handlers)
        : QDialog(parent), handlers_(std::move(handlers))
    {
        setObjectName(QStringLiteral("NMCameraDialog"));
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
        // Without a parent the dialog takes a fixed 375x667 size.
        resize(parent ? parent->size() : QSize(375, 667));

        pages_ = new QStackedWidget(this);
        viewfinder_ = new QVideoWidget;
        shot_ = new QLabel;
        shot_->setAlignment(Qt::AlignCenter);
        shot_->setStyleSheet(QStringLiteral("background: black"));
        pages_->addWidget(viewfinder_);
        pages_->addWidget(shot_);

        cancel_ = new QPushButton(tr("Cancel"));
        shutter_ = new QPushButton(tr("Take Photo"));
        retake_ = new QPushButton(tr("Retake"));
        use_ = new QPushButton(tr("Use Photo"));
        cancel_->setObjectName(QStringLiteral("cancel"));
        shutter_->setObjectName(QStringLiteral("shutter"));
        retake_->setObjectName(QStringLiteral("retake"));
        use_->setObjectName(QStringLiteral("use"));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(cancel_);
        buttons->addStretch();
        buttons->addWidget(retake_);
        buttons->addWidget(shutter_);
        buttons->addWidget(use_);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 8);
        layout->addWidget(pages_, 1);
        layout->addLayout(buttons);

        // The session ties the camera, the capture and the viewfinder output together; as a
        // member, it lives exactly as long as the dialog.
        camera_ = new QCamera(QMediaDevices::defaultVideoInput(), this);
        capture_ = new QImageCapture(this);
        session_.setCamera(camera_);
        session_.setImageCapture(capture_);
        session_.setVideoOutput(viewfinder_);

        connect(cancel_, &QPushButton::clicked, this, [this] { finish(Result::Cancel); });
        connect(shutter_, &QPushButton::clicked, this, [this] {
            // A press while the capture is not ready is ignored rather than queued.
            if (capture_->isReadyForCapture())
                capture_->capture();
        });
        connect(retake_, &QPushButton::clicked, this, [this] { showLive(); });
        connect(use_, &QPushButton::clicked, this, [this] { finish(Result::Use); });
        connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) {
            image_ = image;
            // Only the shown pixmap is scaled, to the label's size at capture time; image_ keeps
            // full resolution for Use.
            shot_->setPixmap(QPixmap::fromImage(image).scaled(shot_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pages_->setCurrentWidget(shot_);
            setButtons(false);
        });
        // Any camera error ends the dialog as a failure.
        connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
            if (error != QCamera::NoError)
                finish(Result::Fail);
        });
        // A failed capture only returns to the live view; nothing is reported to the handlers.
        connect(capture_, &QImageCapture::errorOccurred, this,
                [this](int, QImageCapture::Error, const QString &) { showLive(); });
        showLive();
    }

    void begin()
    {
        camera_->start();
        // The failure is queued so present returns before the dialog finishes and deletes itself.
        if (!camera_->isAvailable())
            QMetaObject::invokeMethod(this, [this] { finish(Result::Fail); }, Qt::QueuedConnection);
    }

protected:
    // Escape and closing the window reach reject, so both end as Cancel.
    void reject() override { finish(Result::Cancel); }

private:
    enum class Result { Use, Cancel, Fail };

    void showLive()
    {
        // Clearing the image means a later Use can never return an earlier shot.
        image_ = QImage();
        pages_->setCurrentWidget(viewfinder_);
        setButtons(true);
    }
    void setButtons(bool live)
    {
        shutter_->setVisible(live);
        retake_->setVisible(!live);
        use_->setVisible(!live);
    }
    void finish(Result result)
    {
        // Several errors, or a click after an error, can all call finish; only the first call
        // counts.
        if (done_)
            return;
        done_ = true;
        camera_->stop();
        // Moves the handlers out, so the dialog keeps no callbacks once it has finished.
        Camera::Handlers handlers = std::exchange(handlers_, {});
        const QImage image = image_;
        hide();
        deleteLater();
        // Answer after the dialog has gone, as the caller expects.
        QMetaObject::invokeMethod(
            qApp, [handlers, image, result] {
                // Use without a captured image falls through to didCancel, and so does Fail when
                // no didFail is set.
                if (result == Result::Use && !image.isNull() && handlers.didFinishPicking) {
                    QVariantMap info;
                    info.insert(QLatin1String(kImagePickerOriginalImage), image);
                    info.insert(QLatin1String(kImagePickerMediaType), QStringLiteral("public.image"));
                    handlers.didFinishPicking(info);
                } else if (result == Result::Fail && handlers.didFail) {
                    handlers.didFail(QStringLiteral("camera_isnot_available"));
                } else if (handlers.didCancel) {
                    handlers.didCancel();
                }
            },
            Qt::QueuedConnection);
    }

    Camera::Handlers handlers_;
    QStackedWidget *pages_;
    QVideoWidget *viewfinder_;
    QLabel *shot_;
    QPushButton *cancel_, *shutter_, *retake_, *use_;
    QCamera *camera_;
    QImageCapture *capture_;
    QMediaCaptureSession session_;
    QImage image_;
    bool done_ = false;
};

} // namespace

SystemCamera::SystemCamera() = default;

SystemCamera::~SystemCamera()
{
    // Deleting the dialog directly does not run finish, so no handler is called for a dialog still
    // open at this point.
    delete dialog_.data();
}

bool SystemCamera::isAvailable() const
{
    // Available means at least one video input is listed; the dialog itself always opens the
    // default input.
    return !QMediaDevices::videoInputs().isEmpty();
}

bool SystemCamera::isPresenting() const
{
    return !dialog_.isNull();
}

void SystemCamera::present(QWidget *parent, Handlers handlers)
{
    if (!isAvailable()) {
        // Posted rather than called directly, so the failure arrives after present returns, just
        // as it does on the dialog path.
        QMetaObject::invokeMethod(
            qApp, [handlers] {
                if (handlers.didFail)
                    handlers.didFail(QStringLiteral("camera_isnot_available"));
            },
            Qt::QueuedConnection);
        return;
    }
    auto *dialog = new CameraDialog(parent, std::move(handlers));
    dialog_ = dialog;
    dialog->show();
    // The camera starts only after the dialog is shown.
    dialog->begin();
}

} // namespace nm
