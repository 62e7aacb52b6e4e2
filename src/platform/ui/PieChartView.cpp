/*
 * Paints a donut chart from items_. setItems replaces the items and restarts a sweep animation
 * kept under the "sweep" key in AnimationManager. Each tick of that animation schedules a repaint.
 * paintEvent reads sweepProgress, scales each sector's start and span from sectorAngles by it, and
 * fills each sector as a ring segment. The highlight and both radii are plain fields read at paint
 * time.
 */
#include "PieChartView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
const QString kSweep = QStringLiteral("sweep");
}

PieChartView::PieChartView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PieChartView::setItems(const std::vector<Item> &items, bool animated)
{
    items_ = items;
    // The old highlight index may not match the new items, so it is cleared.
    highlighted_ = -1;
    // Any running sweep is dropped first, so an unanimated setItems paints at full sweep through
    // the 1.0 fallback.
    AnimationManager::shared().remove(this, kSweep);
    if (animated && sweepDuration_ > 0) {
        auto anim = BasicAnimation::make(0.0, 1.0, sweepDuration_, TimingCurve::EaseOut);
        anim->setUpdateHandler([this](double) { update(); });
        AnimationManager::shared().add(this, kSweep, anim);
    }
    update();
}

double PieChartView::sweepProgress() const
{
    // Returns 1.0 when no sweep is registered for this view.
    return AnimationManager::shared().value(this, kSweep, 1.0);
}

void PieChartView::highlightIndex(int index)
{
    // An index without a sector leaves no sector highlighted.
    const bool sector = index >= 0 && index < int(items_.size()) && items_[size_t(index)].value > 0;
    highlighted_ = sector ? index : -1;
    update();
}

std::vector<std::pair<double, double>> PieChartView::sectorAngles() const
{
    double total = 0;
    for (const Item &i : items_)
        total += std::max(0.0, i.value);
    std::vector<std::pair<double, double>> out;
    double start = 0;
    for (const Item &i : items_) {
        // Values 1 and 3 give a total of 4, spans 90 and 270, and starts 0 and 90; when every
        // value is zero, every span is 0.
        const double span = total > 0 ? 360.0 * std::max(0.0, i.value) / total : 0;
        out.emplace_back(start, span);
        start += span;
    }
    return out;
}

void PieChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // The radius is shrunk by selectionShift so a highlighted sector pushed outward still fits;
    // with no room outside the hole, nothing is drawn.
    const double outer = std::min(width(), height()) / 2.0 - selectionShift_;
    if (outer <= holeRadius_)
        return;
    const double progress = std::clamp(sweepProgress(), 0.0, 1.0);
    const auto angles = sectorAngles();
    for (size_t i = 0; i < items_.size(); ++i) {
        // Scaling both start and span grows the whole chart clockwise; at progress 0.5, the sector
        // starting at 90 starts at 45 and spans 135.
        double start = angles[i].first * progress;
        double span = angles[i].second * progress;
        if (span <= 0)
            continue;
        const double r = outer + (int(i) == highlighted_ ? selectionShift_ : 0);
        const QRectF outerRect(c.x() - r, c.y() - r, 2 * r, 2 * r);
        const QRectF innerRect(c.x() - holeRadius_, c.y() - holeRadius_, 2 * holeRadius_, 2 * holeRadius_);
        // Qt angles: counter-clockwise from three o'clock.
        const double qtStart = 90.0 - start;
        QPainterPath path;
        // A full-circle arc would collapse to nothing, so a single whole sector is drawn as two
        // ellipses, and the odd-even fill cuts out the hole.
        if (span >= 359.999) {
            path.addEllipse(outerRect);
            path.addEllipse(innerRect);
        } else {
            path.arcMoveTo(outerRect, qtStart);
            path.arcTo(outerRect, qtStart, -span);
            // The inner arc runs back from the end angle to the start angle, closing the ring
            // segment.
            path.arcTo(innerRect, qtStart - span, span);
            path.closeSubpath();
        }
        path.setFillRule(Qt::OddEvenFill);
        p.fillPath(path, items_[i].color.isValid() ? items_[i].color : QColor(Qt::gray));
    }
}

} // namespace nm
