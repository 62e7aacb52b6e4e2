/*
 * Builds a grid of 28 day labels with a month label below them, and paints a rounded green
 * highlight behind the selected one. Every selection goes through select, which recolours all
 * labels and then either snaps the highlight or animates it over 0.25 s through the shared
 * animation manager. A mouse release on a label selects it with animation; setSelectedIndex
 * selects without. Theme changes recolour the labels through the bound handler.
 */
#include "NMBudgetBeginDayPickerView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
constexpr int kPillPadding = 16;
} // namespace

NMBudgetBeginDayPickerView::NMBudgetBeginDayPickerView(const QSize &size, QWidget *parent) : QWidget(parent)
{
    resize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    // Each of the seven columns is a seventh of the width. The 308-tall block of grid and pill is
    // centred vertically, so with a height of 400 the first row starts at 46.
    const double w = size.width() / 7.0;
    const double top = (size.height() - 308) / 2.0;
    auto *month = new Label(this);
    month->setFont(nm_normalFontWithSize(18));
    month->setTextColor(Qt::white);
    month->setText(Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("budget_beginday_month")));
    month->setTextAlignment(Qt::AlignCenter);
    labels_ << month;
    for (int d = 1; d <= 28; ++d) {
        auto *label = new Label(QString::number(d), this);
        label->setFont(nm_numberFontWithSize(18));
        label->setTextColorPicker(dk_commonTextColor());
        label->setTextAlignment(Qt::AlignCenter);
        // Day d sits in column (d-1)%7 and row (d-1)/7, each cell 44 tall: day 9 goes to column 1,
        // row 1.
        label->setGeometry(QRectF(w * ((d - 1) % 7), top + 44 * ((d - 1) / 7), w, 44).toRect());
        labels_ << label;
    }
    // The month pill fits its label with room for the rounded ends, and is at least 88 wide.
    month->sizeToFit();
    const int monthW = std::max(88, month->width() + 2 * kPillPadding);
    // Centred horizontally, 15 below the bottom of the fourth row (top + 176 + 15).
    month->setGeometry((size.width() - monthW) / 2, int(top + 4 * 44 + 15), monthW, 44);
    select(month, false);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("beginDayGrid"), [this](ThemeVersion) { recolour(); });
}

Label *NMBudgetBeginDayPickerView::labelForIndex(unsigned index) const
{
    // The unsigned comparison rejects every index past the end; labels_ holds 29 entries, so 0 to
    // 28 have labels.
    return index < unsigned(labels_.size()) ? labels_.at(int(index)) : nullptr;
}

QRect NMBudgetBeginDayPickerView::highlightRect() const
{
    return highlight_.toAlignedRect();
}

void NMBudgetBeginDayPickerView::setSelectedIndex(unsigned index)
{
    if (Label *label = labelForIndex(index))
        select(label, false);
    else
        selectedIndex_ = index;
}

void NMBudgetBeginDayPickerView::recolour()
{
    for (Label *l : labels_) {
        // The selected label is white on the pill. The month label takes the theme's colour of the
        // moment, while day labels follow the theme through the picker.
        if (l == selected_)
            l->setTextColor(Qt::white);
        else if (l == labels_.first())
            l->setTextColor(dk_commonTextColor().current());
        else
            l->setTextColorPicker(dk_commonTextColor());
    }
    update();
}

void NMBudgetBeginDayPickerView::select(Label *label, bool animated)
{
    selected_ = label;
    selectedIndex_ = unsigned(labels_.indexOf(label));
    // The month pill takes the label's own width; a day gets a 44 by 44 circle, since the corner
    // radius of 22 in paintEvent is half that side.
    const double w = selectedIndex_ == 0 ? label->width() : 44;
    const QPointF c = QRectF(label->geometry()).center();
    const QRectF target(c.x() - w / 2, c.y() - 22, w, 44);
    recolour();
    // With no previous highlight there is nothing to move from, so the first selection (from the
    // constructor) snaps. Removing the running animation stops it from overwriting the snapped
    // rect.
    if (!animated || highlight_.isNull()) {
        AnimationManager::shared().remove(this, QStringLiteral("highlight"));
        highlight_ = target;
        update();
        return;
    }
    const QRectF from = highlight_;
    auto a = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseInEaseOut);
    // The animation can outlive the view; the guarded pointer makes late updates do nothing.
    QPointer<NMBudgetBeginDayPickerView> self(this);
    a->setUpdateHandler([self, from, target](double t) {
        if (!self)
            return;
        // Corner and size move linearly with the eased t: going from a 44-wide circle at x 10 to
        // one at x 110, t 0.5 puts it at x 60.
        self->highlight_ = QRectF(from.topLeft() + (target.topLeft() - from.topLeft()) * t,
                                  from.size() + (target.size() - from.size()) * t);
        self->update();
    });
    AnimationManager::shared().add(this, QStringLiteral("highlight"), a);
}

void NMBudgetBeginDayPickerView::mouseReleaseEvent(QMouseEvent *event)
{
    for (Label *l : labels_) {
        // A release outside every label selects nothing.
        if (l->geometry().contains(event->position().toPoint())) {
            select(l, true);
            return;
        }
    }
}

void NMBudgetBeginDayPickerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(nm_mainGreenColor());
    // Only the highlight is painted here; the labels are child widgets and draw above it.
    p.drawRoundedRect(highlight_, 22, 22);
}

} // namespace nm
