#pragma once
// The brand entrance played over the passcode screen: on the main colour a mouth lets a tongue
// drop out, snaps shut and closes to a point while the app's name slides down and fades. It
// posts "kLaunchAnimationWillStartNotification" and "kLaunchAnimationDidEndNotification".
// With special effects off the view stays empty, but the notifications and the completion
// still come. One-shot: after its entrance it is hidden and its tongue and name are gone.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class NMBrandImageView;

inline const QString kLaunchAnimationWillStartNotification = QStringLiteral("kLaunchAnimationWillStartNotification");
inline const QString kLaunchAnimationDidEndNotification = QStringLiteral("kLaunchAnimationDidEndNotification");

class NMLaunchAnimationView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kContentWidth = 135;
    static constexpr qreal kLipHeight = 12;

    explicit NMLaunchAnimationView(const QRect &frame, QWidget *parent = nullptr);

    void showEntranceAnimationWithCompletion(std::function<void(bool finished)> completion);

    QWidget *contentView() const { return contentView_; }
    QWidget *posMouth() const { return posMouth_; }
    NMBrandImageView *mouthShadow() const { return mouthShadow_; }
    NMBrandImageView *tongueView() const { return tongueView_; }
    NMBrandImageView *appNameView() const { return appNameView_; }
    qreal alpha() const { return alpha_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSubviews();
    void closeMouth(std::function<void(bool)> completion);
    void finish(bool finished, const std::function<void(bool)> &completion);
    qreal screenHeight() const;

    QPointer<QWidget> contentView_;
    QPointer<QWidget> posMouth_;
    QPointer<NMBrandImageView> mouthShadow_;
    QPointer<NMBrandImageView> tongueView_;
    QPointer<NMBrandImageView> appNameView_;
    qreal alpha_ = 1;
    qreal nameOffset_ = 0;
};

} // namespace nm
