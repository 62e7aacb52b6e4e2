/*
 * Implements the banner's sizing, its slide motion on the shared animation clock and its pill
 * painting. The constructor sizes the widget from the text and parks it hidden above the top edge.
 * showFor chains slide down, wait, slide up and deleteLater through completion callbacks, each
 * guarded by a QPointer so a banner destroyed mid-sequence ends the chain.
 */
#include "MessageBanner.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "DeviceProfile.h"
#include "WindowHost.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

namespace {
const QString kSlideKey = QStringLiteral("bannerSlide");
}

// Parent is the given container, else the key window, else the active window.
MessageBanner::MessageBanner(const QString &text, const QFont &font, QWidget *container)
    : QWidget(container ? container
                        : WindowHost::keyWindow() ? static_cast<QWidget *>(WindowHost::keyWindow())
                                                  : QApplication::activeWindow()),
      text_(text)
{
    setObjectName(QStringLiteral("messageBanner"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFont(font);
    const QFontMetrics fm(font);
    const QSize fit(fm.horizontalAdvance(text), fm.height());
    // Example: text 100 wide and 17 high gives a pill of 125×25.
    const int w = fit.width() + 25, h = fit.height() + 8;
    const int parentWidth = parentWidget() ? parentWidget()->width() : DeviceProfile::current().windowSize().width();
    // Right edge 15 from the parent's right; x is fixed here, so later parent resizes do not move
    // it.
    setGeometry(parentWidth - w - 15, kHiddenY, w, h);
    hide();
}

int MessageBanner::shownY()
{
    return DeviceProfile::current().safeAreaInsets().top() + 15;
}

void MessageBanner::showFor(double stay)
{
    raise();
    show();
    QPointer<MessageBanner> self(this);
    slide(shownY(), [self, stay] {
        if (!self)
            return;
        AnimationManager::shared().after(self, stay, [self] {
            if (self)
                self->slide(kHiddenY, [self] {
                    if (self)
                        self->deleteLater();
                });
        });
    });
}

void MessageBanner::slide(int toY, std::function<void()> then)
{
    // Starts from the current y, so a slide begun mid-flight continues from where the banner is.
    auto a = BasicAnimation::make(y(), toY, kSlideDuration, TimingCurve::EaseInEaseOut);
    QPointer<MessageBanner> self(this);
    a->setUpdateHandler([self](double v) {
        if (self)
            self->move(self->x(), int(std::lround(v)));
    });
    a->setCompletion([then](bool finished) {
        // The follow-up runs only when finished is true, so an animation that ends unfinished
        // stops the sequence.
        if (finished && then)
            then();
    });
    AnimationManager::shared().add(this, kSlideKey, a);
}

void MessageBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset a quarter pixel so the 0.5-wide border, centred on the path, stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath pill;
    // A radius of half the height gives fully round ends.
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(pill, fill_);
    p.setPen(QPen(border_, 0.5));
    p.drawPath(pill);
    p.setPen(textColor_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace nm
