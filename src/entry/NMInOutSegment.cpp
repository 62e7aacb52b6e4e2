/*
 * Draws a two-title rounded switch and moves a slider between the titles. A click counts only when
 * press and release land on the same title. setCurrentIndex then starts two animations. A 0.25 s
 * ease-out animation writes the slider's x into sliderX_ on each frame and resets it to -1 on
 * completion. A spring drives the marker, and paintEvent reads its value back through markerScale.
 * Both animations are registered with the shared AnimationManager under this widget and a key.
 * Their handlers hold a QPointer, so a destroyed widget is never touched.
 */
#include "NMInOutSegment.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "EngineSpringAnimation.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMIconImages.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>

using namespace nm;

NMInOutSegment::NMInOutSegment(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The binding only asks for a repaint; paintEvent reads the theme version itself on each
    // paint.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("segment"), [this](ThemeVersion) { update(); });
}

QStringList NMInOutSegment::titles() const
{
    return {NMLocalizedString(QStringLiteral("cost")).toUpper(), NMLocalizedString(QStringLiteral("earn")).toUpper()};
}

QRectF NMInOutSegment::titleRect(int index) const
{
    // The two titles are equal, with 5-point gaps at both sides and between them: a 215-wide
    // segment gives w = 100, so title 0 spans x 5–105 and title 1 spans x 110–210.
    const qreal w = (width() - 15) / 2.0;
    return QRectF(5 + index * (w + 5), 5, w, height() - 10);
}

void NMInOutSegment::setCurrentIndex(int index)
{
    if (index == currentIndex_)
        return;
    // A move that is still running supplies its current x, so a quick second tap continues from
    // where the slider is instead of jumping back to the old title.
    const double from = sliderX_ >= 0 ? sliderX_ : titleRect(currentIndex_).x();
    currentIndex_ = index;
    auto a = BasicAnimation::make(from, titleRect(index).x(), 0.25, TimingCurve::EaseOut);
    QPointer<NMInOutSegment> self(this);
    a->setUpdateHandler([self](double v) {
        if (self) {
            self->sliderX_ = v;
            self->update();
        }
    });
    a->setCompletion([self](bool) {
        if (self) {
            self->sliderX_ = -1;
            self->update();
        }
    });
    AnimationManager::shared().add(this, QStringLiteral("slider"), a);
    // The chosen title's marker springs up from half its size.
    auto marker = EngineSpringAnimation::make(0.5, 1, 20);
    marker->setUpdateHandler([self](double) {
        if (self)
            self->update();
    });
    AnimationManager::shared().add(this, QString::fromLatin1(kMarkerAnimationKey), marker);
    update();
}

double NMInOutSegment::markerScale() const
{
    return AnimationManager::shared().value(this, QString::fromLatin1(kMarkerAnimationKey), 1.0);
}

void NMInOutSegment::mousePressEvent(QMouseEvent *event)
{
    // The press records which title is under the pointer, or -1 for neither; a press outside both
    // titles makes the release do nothing.
    pressed_ = -1;
    for (int i = 0; i < 2; ++i)
        if (titleRect(i).contains(event->position()))
            pressed_ = i;
    event->accept();
}

void NMInOutSegment::mouseReleaseEvent(QMouseEvent *event)
{
    const int tapped = pressed_;
    pressed_ = -1;
    // The release must land inside the same title that was pressed, and a disabled widget ignores
    // the tap.
    if (tapped < 0 || !titleRect(tapped).contains(event->position()) || !isEnabled())
        return;
    if (tapped != currentIndex_)
        SoundEffectManager::shared().playLightClick();
    setCurrentIndex(tapped);
    emit valueChanged();
}

void NMInOutSegment::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void NMInOutSegment::paintEvent(QPaintEvent *)
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    const bool night = v == ThemeVersion::Night;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(track, night ? QColor(0x13, 0x13, 0x13) : QColor(0xF2, 0xF2, 0xF2));
    if (night) {
        p.setPen(QPen(QColor(56, 56, 56), 1));
        p.drawPath(track);
    }
    QRectF slider = titleRect(currentIndex_);
    // While the move runs, the slider is drawn at the animated x; otherwise it stays on the
    // current title.
    if (sliderX_ >= 0)
        slider.moveLeft(sliderX_);
    QPainterPath sliderPath;
    sliderPath.addRoundedRect(slider, 8, 8);
    p.fillPath(sliderPath, night ? QColor(0x38, 0x38, 0x38) : QColor(Qt::white));
    p.setFont(nm_normalFontWithSize(14));
    const QStringList t = titles();
    for (int i = 0; i < 2; ++i) {
        const QRectF r = titleRect(i);
        const bool chosen = i == currentIndex_;
        p.setPen((chosen ? dk_commonTextColor() : dk_dimTextColor()).color(v));
        p.drawText(r, Qt::AlignCenter, t[i]);
        if (chosen) {
            const QColor dot = (i == 0 ? dk_numberColor() : dk_numberDimColor()).color(v);
            const QPixmap marker = NMIconImages::image(QStringLiteral("icon_dot_circle"), QSizeF(8, 8), dot);
            // The marker sits 15 points inside the outer edge: near the left edge of the first
            // title, near the right edge of the second.
            const qreal x = i == 0 ? r.left() + 15 : r.right() - 15 - 8;
            const qreal scale = markerScale();
            // The 8-point box is scaled about its centre: at scale 0.5 it is 4 wide, spanning x +
            // 2 to x + 6, centred on the title's middle line.
            const QRectF box = QRectF(x + 4 - 4 * scale, r.center().y() - 4 * scale, 8 * scale, 8 * scale);
            if (!marker.isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawPixmap(box, marker, QRectF(marker.rect()));
            } else {
                p.setBrush(dot);
                p.setPen(Qt::NoPen);
                p.drawEllipse(box);
            }
        }
    }
}
