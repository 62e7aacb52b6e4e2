#pragma once
// The app's on/off switch: a rounded track with a round face that carries two eyes and a mouth.
// A toggle slides the face, recolours the track, lets the eyes run out of the face and back in
// from the other side, and opens a smile and blinks (on) or flattens the mouth (off). `on`
// changes only when the toggle's last animation ends; taps meanwhile are ignored. Track and eye
// colours come from colour pickers and follow the theme. The geometry is taken once, from the
// frame given at creation.

#include "ColorPicker.h"
#include "NMAnimationManager.h"
#include "NMEyesLayer.h"

#include <QWidget>
#include <map>
#include <memory>
#include <vector>

namespace nm {

class Animation;
class NMSwitchDelegate;
class TapGestureRecognizer;

class NMSwitch : public QWidget {
    Q_OBJECT
public:
    explicit NMSwitch(const QRectF &frame, QWidget *parent = nullptr);
    ~NMSwitch() override;

    bool on() const { return on_; }
    void setOn(bool on);
    void setOn(bool on, bool animated);

    ColorPicker onColorPicker() const { return onPicker_; }
    void setOnColorPicker(const ColorPicker &picker);
    ColorPicker offColorPicker() const { return offPicker_; }
    void setOffColorPicker(const ColorPicker &picker);
    QColor faceColor() const { return faceColor_; }
    void setFaceColor(const QColor &color);
    double animationDuration() const { return duration_; }
    void setAnimationDuration(double seconds);

    NMSwitchDelegate *delegate() const { return delegate_; }
    void setDelegate(NMSwitchDelegate *d) { delegate_ = d; }

    bool isAnimating() const { return isAnimating_; }
    double paddingWidth() const { return padding_; }
    double circleFaceRadius() const { return radius_; }
    double moveDistance() const { return moveDistance_; }
    double faceLayerWidth() const { return faceWidth_; }
    const NMAnimationManager &animationManager() const { return *manager_; }

    // What is painted now (model values with the running animations applied).
    QColor currentTrackColor() const;
    QPointF currentFaceCenter() const;
    double currentEyesTranslation() const;
    double currentMouthOffSet() const;
    QRectF currentEyeRect() const;
    QColor eyeColor() const { return eyes_.eyeColor; }
    bool isLiking() const { return eyes_.isLiking; }
    // Keys of the animations on the switch now.
    QStringList animationKeys() const;

    // The tap action (also what a click runs).
    void handleTapSwitch();

signals:
    void tapped();
    void animationStopped();
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Running {
        NMAnimationManager::Animation desc;
        std::shared_ptr<Animation> anim;
        int order;
    };
    void themeDidChange();
    void run(const QString &key, NMAnimationManager::Animation desc,
             std::function<void()> onFinished = {});
    const Running *latest(const QString &keyPath) const;
    void removeAllAnimations();
    void startMouth(bool onBefore);
    void eyesOutEnded(bool turningOn);
    void eyesInEnded(bool turningOn);
    void eyesBackEnded(bool turningOn);
    QColor colorFor(bool on) const;

    bool on_ = false;
    ColorPicker onPicker_ = ColorPicker::fromRGB(0x49B6EB, 0x49B6EB);
    ColorPicker offPicker_ = ColorPicker::fromRGB(0xD3CFCF, 0xD3CFCF);
    QColor faceColor_ = Qt::white;
    double duration_;
    NMSwitchDelegate *delegate_ = nullptr;
    bool isAnimating_ = false;
    double padding_;
    double radius_;
    double moveDistance_;
    double faceWidth_;
    std::unique_ptr<NMAnimationManager> manager_;
    QColor trackColor_;
    QPointF faceCenter_;
    NMEyesLayer eyes_;
    bool faceClips_ = false;
    std::map<QString, Running> running_;
    int order_ = 0;
    quint64 generation_ = 0;
    TapGestureRecognizer *tap_ = nullptr;
};

} // namespace nm
