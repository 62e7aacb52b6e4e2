/*
 * Lays out the bottom bar: three 34-point icon buttons at the right and a budget button at the
 * left, whose height depends on whether a budget shows. A button is enabled only while its target
 * screen is registered, except the calendar button, which is always enabled. The budget button
 * reports its state through a handler, which changes its slot height and lays the bar out again.
 */
#include "NMBottomMenuBar.h"

#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "FeedbackExtensions.h"
#include "NMBudgetButton.h"
#include "NMIconImages.h"
#include "NMScreenRegistry.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace nm {

namespace {
// An icon drawn in the themed icon colour (a template image).
class IconButton : public QAbstractButton {
public:
    IconButton(const QString &imageName, QWidget *parent) : QAbstractButton(parent), imageName_(imageName)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Repaints when the theme's tint colour changes, because the icon is drawn in the current
        // themed colour on each paint.
        ThemeManager::sharedInstance().bind(this, QStringLiteral("tintColor"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A button whose screen is not there yet is drawn faint and takes no clicks.
        if (!isEnabled())
            p.setOpacity(0.3);
        // 24 points, centred low in the button (the budget button is taller).
        const qreal side = 24;
        const QPixmap icon = NMIconImages::image(imageName_, {side, side}, dk_iconColor().current());
        // For a 34 by 34 button the gap is (34 - 24) / 2 = 5, so the icon sits at (5, 5), centred.
        // A taller button keeps that same gap above its bottom edge.
        const qreal bottomGap = (std::min(width(), height()) - side) / 2;
        const QRectF target(QPointF((width() - side) / 2, height() - side - bottomGap), QSizeF(side, side));
        p.drawPixmap(target.toRect(), icon);
    }

private:
    QString imageName_;
};
} // namespace

NMBottomMenuBar::NMBottomMenuBar(QWidget *parent) : QWidget(parent)
{
    settingButton_ = buttonWithImageNamed(QStringLiteral("icon_setting"));
    connect(settingButton_, &QAbstractButton::clicked, this, [this] { setting(); });
    calendarButton_ = buttonWithImageNamed(QStringLiteral("icon_calendar"));
    statisticButton_ = buttonWithImageNamed(QStringLiteral("icon_statistic"));
    budgetButton_ = new NMBudgetButton(this);
    budgetButton_->setObjectName(QStringLiteral("icon_budget"));
    budgetButton_->setGeometry(0, 0, 48, 100);
    // The handler holds a guarded pointer, so a state report that arrives after the bar is deleted
    // does nothing.
    QPointer<NMBottomMenuBar> self(this);
    budgetButton_->onBudgetStatesChangedHandler = [self](bool hasBudget) {
        if (self)
            self->setBudgetStates(hasBudget);
    };
    resize(width(), 78);
    layoutButtons();
    updateAvailability();
}

void NMBottomMenuBar::updateAvailability()
{
    settingButton_->setEnabled(NMScreenRegistry::has(QStringLiteral("NMSettingController")));
    statisticButton_->setEnabled(NMScreenRegistry::has(QStringLiteral("NMStatisticController")));
    budgetButton_->setEnabled(NMScreenRegistry::has(QStringLiteral("NQBudgetViewController")));
    calendarButton_->setEnabled(true);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{settingButton_, calendarButton_, statisticButton_, budgetButton_})
        b->setCursor(b->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QAbstractButton *NMBottomMenuBar::buttonWithImageNamed(const QString &name)
{
    auto *button = new IconButton(name, this);
    button->setObjectName(name);
    nm_addTouchAnimations(button);
    return button;
}

void NMBottomMenuBar::setting()
{
    // Checked again because setting() is public and may be called while the screen is not
    // registered.
    if (!NMScreenRegistry::has(QStringLiteral("NMSettingController")))
        return;
    nm_peekFeedback();
    if (ViewController *top = currentViewController())
        pushSettingViewController(top);
}

void NMBottomMenuBar::setBudgetStates(bool hasBudget)
{
    budgetHeight_ = hasBudget ? 78 : 44;
    layoutButtons();
}

void NMBottomMenuBar::resizeEvent(QResizeEvent *) { layoutButtons(); }

void NMBottomMenuBar::layoutButtons()
{
    // Each button is 34 square and 5 above the bottom, with 15 between buttons. Settings is
    // rightmost, and calendar and statistics are one and two steps of 49 to its left.
    const QRect setting(width() - 15 - 34, height() - 5 - 34, 34, 34);
    settingButton_->setGeometry(setting);
    calendarButton_->setGeometry(setting.translated(-15 - 34, 0));
    statisticButton_->setGeometry(setting.translated(-2 * (15 + 34), 0));
    // The budget button's bottom lines up with the others. In the 78-high bar its top is 78 - 5 -
    // 44 = 29 without a budget and 78 - 5 - 78 = -5 with one, so it reaches above the bar.
    budgetButton_->setGeometry(15, setting.bottom() + 1 - budgetHeight_, 44, budgetHeight_);
}

} // namespace nm
