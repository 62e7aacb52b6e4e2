#pragma once
// The camera of the picture-taking road: whether one is there, and a capture dialog over a parent
// widget that hands back an info map with the photo under kImagePickerOriginalImage. One camera
// is current in the process: the machine's (Qt Multimedia) by default; tests install the fake.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

namespace nm {

// Keys of the info map a capture delivers.
inline constexpr const char *kImagePickerOriginalImage = "UIImagePickerControllerOriginalImage"; // QImage
inline constexpr const char *kImagePickerEditedImage = "UIImagePickerControllerEditedImage";     // QImage, optional
inline constexpr const char *kImagePickerMediaType = "UIImagePickerControllerMediaType";         // "public.image"

class Camera {
public:
    struct Handlers {
        std::function<void(const QVariantMap &info)> didFinishPicking; // the user took and kept a photo
        std::function<void()> didCancel;                               // closed without a photo
        std::function<void(const QString &error)> didFail;             // the camera would not start
    };

    virtual ~Camera() = default;

    // The current camera (GUI thread).
    static std::shared_ptr<Camera> shared();
    // Replaces the current camera (tests); nullptr goes back to the machine's camera.
    static void setShared(std::shared_ptr<Camera> camera);

    virtual bool isAvailable() const = 0;
    // Shows the capture dialog over parent (window-modal, not blocking). Exactly one handler
    // runs, on the GUI thread, after this call returns.
    virtual void present(QWidget *parent, Handlers handlers) = 0;
    // True from present() until a handler ran.
    virtual bool isPresenting() const = 0;
};

// The machine's camera: available when a video input exists; the dialog shows the live view
// with shutter, retake and use.
class SystemCamera : public Camera {
public:
    SystemCamera();
    ~SystemCamera() override;
    bool isAvailable() const override;
    void present(QWidget *parent, Handlers handlers) override;
    bool isPresenting() const override;

private:
    QPointer<QWidget> dialog_;
};

// A camera for tests, driven by the test: available or not, and what the open dialog answers.
class FakeCamera : public Camera {
public:
    void setAvailable(bool available) { available_ = available; }
    bool isAvailable() const override { return available_; }
    void present(QWidget *parent, Handlers handlers) override;
    bool isPresenting() const override { return presenting_; }

    int presentCount() const { return presentCount_; }
    QWidget *lastParent() const { return lastParent_; }
    // Answers the open dialog (queued to the GUI thread, as a real dialog would answer).
    void capture(const QImage &image);
    void cancel();
    void failToStart(const QString &error = QStringLiteral("camera_isnot_available"));

private:
    void finish(std::function<void(Handlers &)> answer);

    bool available_ = true;
    bool presenting_ = false;
    int presentCount_ = 0;
    QPointer<QWidget> lastParent_;
    Handlers handlers_;
};

} // namespace nm
