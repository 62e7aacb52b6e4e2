/*
 * Draws the theme picker's preview: a background colour that fades between colours through the
 * shared AnimationManager under the key "bgColor", a picture layer that fades a new picture in
 * over the old one, and a header view from the screen registry kept on top of both. setColor fades
 * to a colour and drops the picture at once; setImage fades the background to clear while the
 * picture fades in. Painting reads the animation's value on each frame, so the colour drawn now is
 * also where the next fade starts.
 */
#include "NMThemeTemplateView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "ImageExtensions.h"

#include <QPainter>

namespace nm {

namespace {
const QString kBackgroundKey = QStringLiteral("bgColor");
const QString kFadeKey = QStringLiteral("ani");
constexpr double kTemplateColorDuration = 0.55;
constexpr double kFadeDuration = 0.5;

// The picture filling the view (aspect fill, centred, clipped), drawn at the screen's pixel
// ratio; a new picture fades in over the one before.
class BackgroundImageView : public QWidget {
public:
    explicit BackgroundImageView(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ~BackgroundImageView() override { AnimationManager::shared().removeAll(this); }

    QImage image() const { return image_; }
    void setImage(const QImage &image, bool fade)
    {
        // The old pixmap is kept as the bottom layer only for a fade, and only until the fade
        // completes.
        previous_ = fade ? current_ : QPixmap();
        image_ = image;
        // The scaled pixmap is rebuilt lazily in paintEvent, at the device's pixel ratio.
        current_ = QPixmap();
        if (fade) {
            auto a = BasicAnimation::make(0, 1, kFadeDuration, TimingCurve::EaseInEaseOut);
            a->setUpdateHandler([this](double) { update(); });
            a->setCompletion([this](bool) {
                previous_ = QPixmap();
                update();
            });
            AnimationManager::shared().add(this, kFadeKey, a);
        } else {
            // With the fade animation removed, paint reads the default 1.0, so the new picture is
            // drawn fully opaque at once.
            AnimationManager::shared().remove(this, kFadeKey);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal dpr = p.device()->devicePixelRatioF();
        // The cached pixmap is rebuilt when it is missing or when its pixel ratio no longer
        // matches the device's.
        if (!image_.isNull() && (current_.isNull() || current_.devicePixelRatio() != dpr))
            current_ = nm_aspectFillPixmap(image_, size(), dpr);
        const double t = AnimationManager::shared().value(this, kFadeKey, 1.0);
        // The old layer is drawn opaque underneath only while the fade runs; the new one goes over
        // it at opacity t.
        if (!previous_.isNull() && t < 1)
            p.drawPixmap(QRectF(rect()), previous_, QRectF(previous_.rect()));
        if (!current_.isNull()) {
            p.setOpacity(std::clamp(t, 0.0, 1.0));
            p.drawPixmap(QRectF(rect()), current_, QRectF(current_.rect()));
        }
    }
    void resizeEvent(QResizeEvent *) override
    {
        // Both caches are dropped on resize; only the current one can be rebuilt from image_, so a
        // fade under way loses its old layer.
        current_ = QPixmap();
        previous_ = QPixmap();
    }

private:
    QImage image_;
    QPixmap current_;
    QPixmap previous_;
};

// From clear, only the alpha changes (no dark passage through transparent black).
QColor fadeStart(const QColor &from, const QColor &to)
{
    // From clear to red, the start is red at alpha 0, so halfway the colour is half-transparent
    // red rather than a dark blend.
    if (from.alpha() == 0) {
        QColor c = to;
        c.setAlpha(0);
        return c;
    }
    return from;
}
} // namespace

NMThemeTemplateView::NMThemeTemplateView(QWidget *parent) : QWidget(parent)
{
    color_ = dk_homeBackgroundColor().day();
    // Start and target are equal, so before any animation the background is the day colour.
    bgFrom_ = bgTo_ = color_;
    imageView_ = new BackgroundImageView(this);
    imageView_->setObjectName(QStringLiteral("themeTemplateImageView"));
    imageView_->hide();
    header_ = NMScreenRegistry::makeView(kHeaderViewName, this);
    // No registered header maker: a plain band takes the header's place and gets the header
    // geometry in resizeEvent.
    if (!header_.view) {
        header_.view = new QWidget(this);
        header_.view->setObjectName(QStringLiteral("themeTemplateHeaderBand"));
    }
    // A picture of the home screen: nothing in it reacts to the mouse.
    header_.view->setAttribute(Qt::WA_TransparentForMouseEvents);
    header_.view->show();
    header_.view->raise();
}

NMThemeTemplateView::~NMThemeTemplateView() { AnimationManager::shared().removeAll(this); }

qreal NMThemeTemplateView::heighForHeader()
{
    // For a window 800 high: 800 x 0.265 - 15 = 197.
    return DeviceProfile::current().windowSize().height() * 0.265 - 15;
}

QColor NMThemeTemplateView::currentBackgroundColor() const
{
    // With no animation under the key, t is 1 and the result is bgTo_.
    const double t = AnimationManager::shared().value(this, kBackgroundKey, 1.0);
    return lerp(fadeStart(bgFrom_, bgTo_), bgTo_, std::clamp(t, 0.0, 1.0));
}

void NMThemeTemplateView::animateBackground(const QColor &to)
{
    // Starting from the colour drawn now lets a fade that is cut short carry on from where it was
    // instead of jumping.
    bgFrom_ = currentBackgroundColor();
    bgTo_ = to;
    auto a = BasicAnimation::make(0, 1, kTemplateColorDuration);
    a->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kBackgroundKey, a);
    update();
}

void NMThemeTemplateView::setColor(const QColor &color)
{
    color_ = color;
    isImagePresented_ = false;
    animateBackground(color);
    // The picture is cleared without a fade.
    static_cast<BackgroundImageView *>(imageView_)->setImage({}, false);
    imageView_->hide();
}

void NMThemeTemplateView::setImage(const QImage &image)
{
    // A null image still replaces image_ and still fades the background to clear.
    if (!image.isNull())
        isImagePresented_ = true;
    image_ = image;
    animateBackground(Qt::transparent);
    static_cast<BackgroundImageView *>(imageView_)->setImage(image, true);
    imageView_->show();
}

void NMThemeTemplateView::refresh()
{
    if (header_.refresh)
        header_.refresh();
}

void NMThemeTemplateView::resizeEvent(QResizeEvent *)
{
    imageView_->setGeometry(rect());
    if (header_.view)
        header_.view->setGeometry(QRectF(0, 0, width(), heighForHeader()).toRect());
}

void NMThemeTemplateView::paintEvent(QPaintEvent *)
{
    const QColor bg = currentBackgroundColor();
    // A fully clear background is not filled, so nothing is painted under the picture layer.
    if (bg.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), bg);
}

} // namespace nm
