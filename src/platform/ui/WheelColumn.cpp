/*
 * One column of a wheel picker. A single scroll offset, clamped between the first and last text
 * rows, drives both painting and the centre-row logic. Drags set the offset directly. Clicks,
 * wheel notches and keys go through scrollToRow, which replaces any running "offset" animation.
 * Each offset change compares the new centre row with lastCenter_ to fire tickHandler. Only an
 * animated scroll that finishes fires stoppedHandler.
 */
#include "WheelColumn.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ThemeManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace nm {

WheelColumn::WheelColumn(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("wheelText"), [this](ThemeVersion) { update(); });
}

void WheelColumn::setTextColorPicker(const ColorPicker &picker)
{
    textColor_ = picker;
    update();
}

void WheelColumn::setRows(const QStringList &rows)
{
    rows_ = rows;
    lastCenter_ = -1;
    update();
}

// Keeps a row between 2 and size − 3, so the two blank rows at either end are never centred: with
// 10 rows the range is 2..7, and with five rows or fewer it is only row 2.
int WheelColumn::clampRow(int row) const
{
    return std::clamp(row, 2, std::max(2, int(rows_.size()) - 3));
}

// Row 2 sits at offset 0. With the default 54-point rows, row 5 needs offset 162.
qreal WheelColumn::offsetForRow(int row) const { return (row - 2) * rowHeight_; }

// Rounds to the nearest row: an offset of 80 with 54-point rows gives lround(1.48) = 1, so row 3.
int WheelColumn::centerRow() const
{
    return clampRow(int(std::lround(offset_ / rowHeight_)) + 2);
}

void WheelColumn::setOffset(qreal offset)
{
    // clampRow(size) yields the last text row, so dragging stops with that row centred.
    const qreal lo = offsetForRow(2), hi = offsetForRow(clampRow(int(rows_.size())));
    offset_ = std::clamp(offset, lo, hi);
    const int c = centerRow();
    // After setRows, lastCenter_ is −1, so the first offset change records the centre without a
    // tick.
    if (lastCenter_ >= 0 && c != lastCenter_ && tickHandler)
        tickHandler();
    lastCenter_ = c;
    update();
}

void WheelColumn::scrollToRow(int row, bool animated)
{
    row = clampRow(row);
    const qreal target = offsetForRow(row);
    // A running scroll is dropped first, so two animations never write offset_ at once.
    AnimationManager::shared().remove(this, QStringLiteral("offset"));
    if (!animated) {
        offset_ = target;
        // Setting lastCenter_ keeps the next setOffset from ticking for this jump. No
        // stoppedHandler runs on this path.
        lastCenter_ = row;
        scrolling_ = false;
        target_ = -1;
        update();
        return;
    }
    scrolling_ = true;
    target_ = row;
    auto anim = BasicAnimation::make(offset_, target, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double v) { setOffset(v); });
    anim->setCompletion([this](bool finished) {
        // An unfinished run leaves scrolling_, target_ and stoppedHandler to whatever replaced it.
        if (!finished)
            return;
        scrolling_ = false;
        target_ = -1;
        if (stoppedHandler)
            stoppedHandler();
    });
    AnimationManager::shared().add(this, QStringLiteral("offset"), anim);
}

void WheelColumn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font_);
    const QColor text = textColor_.current();
    const qreal mid = height() / 2.0;
    // Only rows overlapping the widget are drawn, plus one row of margin on each side.
    const int first = std::max(0, int(offset_ / rowHeight_) - 1);
    const int last = std::min(int(rows_.size()) - 1, int((offset_ + height()) / rowHeight_) + 1);
    const qreal half = std::max<qreal>(1, (height() - rowHeight_) / 2);
    for (int i = first; i <= last; ++i) {
        const qreal top = i * rowHeight_ - offset_;
        // f is a row's distance from the middle over half the free height. At f = 0, 0.35 + 0.75 =
        // 1.1 clamps to 1. At f = 1, it is 0.35.
        const qreal f = std::min<qreal>(1, std::abs(top + rowHeight_ / 2 - mid) / half);
        p.setOpacity(std::clamp<qreal>(0.35 + 0.75 * (1 - f), 0, 1));
        p.setPen(text);
        const QRectF r(leftAligned_ ? inset_ : 0, top, width() - (leftAligned_ ? inset_ : 0), rowHeight_);
        p.drawText(r, (leftAligned_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, rows_[i]);
    }
}

void WheelColumn::mousePressEvent(QMouseEvent *e)
{
    AnimationManager::shared().remove(this, QStringLiteral("offset"));
    pressY_ = e->position().y();
    pressOffset_ = offset_;
    dragged_ = false;
    // A press halts any animation and counts as scrolling until the release snaps a row into the
    // middle.
    scrolling_ = true;
    target_ = -1;
}

void WheelColumn::mouseMoveEvent(QMouseEvent *e)
{
    const qreal dy = e->position().y() - pressY_;
    // Moves of 4 points or less are treated as a click, so a small jitter does not turn the wheel.
    if (std::abs(dy) > 4)
        dragged_ = true;
    if (dragged_)
        setOffset(pressOffset_ - dy);
}

void WheelColumn::mouseReleaseEvent(QMouseEvent *e)
{
    if (dragged_) {
        scrollToRow(centerRow(), true);
        return;
    }
    // A click scrolls the clicked row into the middle.
    const int row = int((e->position().y() + offset_) / rowHeight_);
    // scrollToRow clamps the row, so a click on a blank end row centres the nearest text row.
    scrollToRow(row, true);
}

void WheelColumn::wheelEvent(QWheelEvent *e)
{
    // Deltas come in eighths of a degree, 120 per notch. Touchpad fractions accumulate: deltas of
    // 60 then 70 make one step and leave 10.
    wheelAccum_ += e->angleDelta().y();
    if (std::abs(wheelAccum_) >= 120) {
        const int steps = int(wheelAccum_ / 120);
        wheelAccum_ -= steps * 120;
        // Counting from target_ lets notches during an animation add up instead of restarting from
        // the row under the middle.
        scrollToRow((target_ >= 0 ? target_ : centerRow()) - steps, true);
    }
    e->accept();
}

void WheelColumn::keyPressEvent(QKeyEvent *e)
{
    // Like the wheel, keys build on the row a running scroll is heading for.
    const int from = target_ >= 0 ? target_ : centerRow();
    switch (e->key()) {
    case Qt::Key_Up: scrollToRow(from - 1, true); break;
    case Qt::Key_Down: scrollToRow(from + 1, true); break;
    case Qt::Key_PageUp: scrollToRow(from - 5, true); break;
    case Qt::Key_PageDown: scrollToRow(from + 5, true); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

} // namespace nm
