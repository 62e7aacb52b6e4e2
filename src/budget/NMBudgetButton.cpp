/*
 * Draws the budget button and its fill overlay, and feeds them figures. refresh numbers each
 * request and starts the asynchronous budget computation. Its callback reaches applyFigures, which
 * drops results from any request but the newest, then switches either to the no-budget state or to
 * setupData. setupData shows the label and the mirror, counts both labels to the rounded
 * percentage, and springs the mirror's fill to the exact share. The mirror masks itself to its
 * filled bottom part, so the grey button shows through above the fill.
 */
#include "NMBudgetButton.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "CountingLabel.h"
#include "FontExtensions.h"
#include "NMBudgetInfo.h"
#include "NMIconImages.h"
#include "NMUserDefaults.h"
#include "ObjectExtensions.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewShaker.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace nm {

namespace {
constexpr double kRadius = 15;
constexpr double kIconSide = 24;
const QColor kGrey(0x55, 0x55, 0x55);

// Both labels start at 0 and count from their current value, printing each intermediate share in
// whole percent.
CountingLabel *makeAmountLabel(QWidget *parent, const QColor &color)
{
    auto *label = new CountingLabel(parent);
    label->setFont(nm_numberFontWithSize(12));
    label->setTextColor(color);
    label->setTextAlignment(Qt::AlignCenter);
    label->setFormatBlock([](double v) { return NMBudgetButton::percentText(v); });
    label->showValue(0);
    return label;
}

QRectF topIconRect(const QSizeF &size)
{
    return {(size.width() - kIconSide) / 2, 5, kIconSide, kIconSide};
}

// A 16-tall strip whose bottom lies 15 above the widget's bottom: in a 60-tall button it spans y
// 29 to 44.
QRect labelRect(const QSize &size)
{
    const int h = 16;
    return {0, size.height() - 15 - h, size.width(), h};
}
} // namespace

QString NMBudgetButton::percentText(double share)
{
    // 0.256 becomes 25.6 and rounds to 26, and 0.125 rounds half away from zero to 13. Non-finite
    // values show 0%, and the clamp keeps the cast to qint64 in range.
    const double percent = share * 100;
    if (!std::isfinite(percent))
        return QStringLiteral("0%");
    const double clamped = std::clamp(percent, -2.0e9, 2.0e9);
    return QString::number(qint64(std::round(clamped))) + QLatin1Char('%');
}

// --- mirror

NMBudgetButtonMirror::NMBudgetButtonMirror(QWidget *parent) : QWidget(parent)
{
    // The mirror lies over the whole button; letting mouse events pass through lets clicks reach
    // the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    amountLabel_ = makeAmountLabel(this, Qt::white);
    applyMask();
}

void NMBudgetButtonMirror::setProgress(double progress)
{
    // Values outside 0 to 1 are stored as given; only fillRect clamps them.
    progress_ = std::isfinite(progress) ? progress : 0;
    applyMask();
    update();
}

QRect NMBudgetButtonMirror::fillRect() const
{
    // A progress of 0.4 on a 60-tall mirror gives h = 24, filling from y 36 to the bottom; 1.3
    // fills all of it.
    const double p = std::clamp(progress_, 0.0, 1.0);
    const int h = int(std::lround(p * height()));
    return {0, height() - h, width(), h};
}

void NMBudgetButtonMirror::applyMask()
{
    const QRect fill = fillRect();
    // An empty mask would show everything: keep one transparent pixel row instead.
    setMask(fill.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(fill));
}

void NMBudgetButtonMirror::resizeEvent(QResizeEvent *)
{
    // The same strip as the button's label, so the white label covers the grey one exactly where
    // the fill reaches.
    amountLabel_->setGeometry(labelRect(size()));
    applyMask();
}

void NMBudgetButtonMirror::paintEvent(QPaintEvent *)
{
    if (fillRect().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Clipping keeps the rounded fill and the white icon inside the filled part, matching the
    // mask.
    p.setClipRect(fillRect());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(path, nq_mainProgressTinColor());
    const QPixmap icon = NMIconImages::image(QStringLiteral("icon_budget_btn"), {kIconSide, kIconSide}, Qt::white);
    // The same rect as the button's top icon in the budget state, so the white icon lies over the
    // grey one.
    p.drawPixmap(topIconRect(size()), icon, QRectF(icon.rect()));
}

// --- button

NMBudgetButton::NMBudgetButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    amountLabel_ = makeAmountLabel(this, kGrey);
    amountLabel_->hide();
    mirror_ = new NMBudgetButtonMirror(this);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("budgetButton"), [this](ThemeVersion) { update(); });
    // Texts follow the language: refresh now and on every change.
    nm_setLanguageChangedHandler(this, [](QObject *object, const QString &) {
        static_cast<NMBudgetButton *>(object)->refresh();
    });
}

quint64 NMBudgetButton::refresh()
{
    // The counter is raised before the computation starts, so a result from an earlier call finds
    // a newer number in applyFigures and is dropped.
    const quint64 generation = ++generation_;
    QPointer<NMBudgetButton> self(this);
    // The guarded pointer lets a result that arrives after the button is destroyed be ignored.
    NMBudgetInfo::computeAsync([self, generation](std::shared_ptr<const NMBudgetInfo> info) {
        if (self)
            self->applyFigures(generation, *info);
    });
    return generation;
}

bool NMBudgetButton::applyFigures(quint64 generation, const NMBudgetInfo &info)
{
    if (generation != generation_)
        return false;
    applied_ = generation;
    // A missing budget, or one of zero or less, leaves no share to compute, so it shows as no
    // budget.
    if (!info.hasBudgetObject || info.budgetCents <= 0) {
        unBudgetStateSet();
        return true;
    }
    // Spending 4500 cents on a 6000-cent budget gives 0.75. The labels show spentPercent, while
    // the fill uses this exact share.
    const double share = double(info.expenseOfMonthCents) / double(info.budgetCents);
    setupData(share, info.spentPercent(), info.expenseOfMonthCents <= info.budgetCents);
    return true;
}

void NMBudgetButton::setupData(double spentShare, qint64 spentPercent, bool withinBudget)
{
    // The label and the mirror are shown and hidden together, so checking one is enough.
    if (amountLabel_->isHidden()) {
        amountLabel_->show();
        mirror_->show();
    }
    showsBudget_ = true;
    layoutParts();
    update();
    if (onBudgetStatesChangedHandler)
        onBudgetStatesChangedHandler(true);

    progress_ = std::isfinite(spentShare) ? spentShare : 0;
    // The labels end on the budget's one rounded percentage; the fill follows the exact share.
    const double shownShare = double(spentPercent) / 100.0;
    amountLabel_->countFromCurrentValueTo(shownShare);
    // Being within budget re-arms the tip flag. The first over-budget result after that clears the
    // flag and shakes, so later refreshes that stay over budget do not shake again. A hidden
    // button clears the flag without shaking.
    if (withinBudget) {
        NMUserDefaults::setBudgetOverCostTip(true);
    } else if (NMUserDefaults::needBudgetOverCostTip()) {
        NMUserDefaults::setBudgetOverCostTip(false);
        if (isVisible())
            ViewShaker(this).shake(1.25);
    }
    // The spring starts from the mirror's current progress, so a refresh that lands during the
    // animation carries on from there. It begins after 0.25 s.
    auto spring = SpringAnimation::make(mirror_->progress(), progress_, 2.0, 0.7, 3.0);
    spring->setDelay(0.25);
    QPointer<NMBudgetButtonMirror> mirror(mirror_);
    spring->setUpdateHandler([mirror](double v) {
        if (mirror)
            mirror->setProgress(v);
    });
    // The mirror's white label counts to the same value, keeping it in step with the grey label
    // beneath it.
    mirror_->amountLabel()->countFromCurrentValueTo(shownShare);
    AnimationManager::shared().add(mirror_, QStringLiteral("progressAni"), spring);
}

void NMBudgetButton::unBudgetStateSet()
{
    progress_ = 0;
    showsBudget_ = false;
    // Stopping the spring keeps a running animation from moving the hidden mirror's fill later.
    AnimationManager::shared().remove(mirror_, QStringLiteral("progressAni"));
    amountLabel_->hide();
    mirror_->hide();
    layoutParts();
    update();
    if (onBudgetStatesChangedHandler)
        onBudgetStatesChangedHandler(false);
}

double NMBudgetButton::mirrorProgress() const
{
    return mirror_->progress();
}

QRectF NMBudgetButton::iconRect() const
{
    // In the budget state the icon sits 5 below the top. Otherwise it is centred: a 24 icon in a
    // 60 by 60 button lands at (18, 18).
    if (showsBudget_)
        return topIconRect(size());
    return {(width() - kIconSide) / 2.0, (height() - kIconSide) / 2.0, kIconSide, kIconSide};
}

void NMBudgetButton::layoutParts()
{
    mirror_->setGeometry(rect());
    amountLabel_->setGeometry(labelRect(size()));
}

void NMBudgetButton::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void NMBudgetButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool night = ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Night;
    // A hairline border, light and translucent in the night theme, dark and faint otherwise.
    QColor border = night ? QColor::fromRgbF(0.933f, 0.933f, 0.933f, 0.33f) : QColor::fromRgbF(0.333f, 0.333f, 0.333f, 0.15f);
    QPainterPath path;
    // The path is inset by half the 0.5 pen width so the whole stroke stays inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kRadius, kRadius);
    p.setPen(QPen(border, 0.5));
    p.drawPath(path);
    const QPixmap icon = NMIconImages::image(QStringLiteral("icon_budget_btn"), {kIconSide, kIconSide}, kGrey);
    p.drawPixmap(iconRect(), icon, QRectF(icon.rect()));
}

} // namespace nm
