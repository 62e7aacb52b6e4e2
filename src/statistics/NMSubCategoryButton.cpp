/*
 * Paints a round toggle with four rounded squares in a 2 x 2 grid and animates the bottom-right
 * square between 0 and 45 degrees. setSelected registers a spring with the shared animation
 * manager under one key. lastSquareRotation reads that spring's current value, or the resting
 * angle of the current state when none runs. paintEvent draws with that value on every repaint,
 * and the spring's update handler triggers those repaints.
 */
#include "NMSubCategoryButton.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

using namespace nm;

namespace {
const QString kRotate = QStringLiteral("rotateAni");
}

NMSubCategoryButton::NMSubCategoryButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The squares keep the colour of the version current at creation; the circle follows.
    iconColor_ = dk_circleIconColor().current();
    ThemeManager::sharedInstance().bind(this, QStringLiteral("circle"), [this](ThemeVersion) { update(); });
}

void NMSubCategoryButton::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    // Reading the angle before selected_ flips makes the new spring start where an interrupted one
    // stands, or at the old resting angle when none runs.
    const double from = lastSquareRotation();
    selected_ = selected;
    auto anim = SpringAnimation::make(from, selected ? 45.0 : 0.0, 0.5, 0.6, 0.0);
    anim->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kRotate, anim);
    update();
}

double NMSubCategoryButton::lastSquareRotation() const
{
    return AnimationManager::shared().value(this, kRotate, selected_ ? 45.0 : 0.0);
}

QList<QRectF> NMSubCategoryButton::squareFrames() const
{
    // With width 60, s = (60 - 20) / 2 = 20, so the squares start at x 8 and 32 and end at 28 and
    // 52. That leaves an 8 px margin on each side and a 4 px gap between them.
    const double s = (width() - 4 - 16) / 2.0;
    QList<QRectF> out;
    for (int i = 0; i < 4; ++i)
        out << QRectF(8 + (i % 2) * (s + 4), 8 + (i / 2) * (s + 4), s, s);
    return out;
}

void NMSubCategoryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dk_circleBtnBgColor().current());
    p.drawEllipse(QRectF(rect()));
    const QList<QRectF> squares = squareFrames();
    for (int i = 0; i < squares.size(); ++i) {
        p.save();
        const QRectF r = squares[i];
        // Index 3 is the bottom-right square (i % 2 == 1, i / 2 == 1); it turns about its own
        // centre, so its frame stays in place.
        if (i == 3) {
            p.translate(r.center());
            p.rotate(lastSquareRotation());
            p.translate(-r.center());
        }
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        p.fillPath(path, iconColor_);
        p.restore();
    }
}
