/*
 * Fills and lays out the header of a category's budget detail. setModel copies the model's texts
 * into the labels, works out the icon background, the bar's progress and the overspent flag, then
 * lays out again. setElementsPosition stores the opened row's frames and switches to the start
 * layout. toEndPosition and toStartPosition flip between the two layouts and swap the name and
 * budget fonts. layoutViews is the only place geometry is set, and it runs after every model
 * change, resize and layout switch.
 */
#include "NQBudgetDetailOfCategoryInfoView.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMBudgetModel.h"
#include "NMProgressBar.h"
#include "NQBudgetDetailOfCategoryUIModel.h"
#include "NQCategoryIconView.h"
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Creates a child label of parent in the app's bold or normal font at the given size, with a
// themed text colour picker.
Label *infoLabel(qreal size, const ColorPicker &picker, QWidget *parent, bool bold = false)
{
    auto *l = new Label(parent);
    l->setFont(bold ? nm_blodFontWithSize(size) : nm_normalFontWithSize(size));
    l->setTextColorPicker(picker);
    return l;
}

// Measures the label's single-line size against a very wide bound and adds one pixel of width as
// slack over the rounded size.
QSize fit(Label *l)
{
    return l->sizeThatFits({1e6, 200}).toSize() + QSize(1, 0);
}
} // namespace

NQBudgetDetailOfCategoryInfoView::NQBudgetDetailOfCategoryInfoView(QWidget *parent) : QWidget(parent)
{
    nameLabel_ = infoLabel(20, nq_primaryTextColorPicker(), this, true);
    moneyLabel_ = infoLabel(14, nq_secondaryTextColorPicker(), this);
    iconView_ = new NQCategoryIconView(this);
    iconView_->setCornerRadius(19);
    usedMoneyLabel_ = infoLabel(24, nq_primaryTextColorPicker(), this);
    unusedMoneyLabel_ = infoLabel(24, nq_primaryTextColorPicker(), this);
    usedMarkLabel_ = infoLabel(16, nq_secondaryTextColorPicker(), this);
    unusedMarkLabel_ = infoLabel(16, nq_secondaryTextColorPicker(), this);
    progressBar_ = new NMProgressBar(this);
    progressBar_->setProgressColor(nq_mainProgressTinColor());
    progressBar_->setTrackColorPicker(nq_progressTrackColorPicker());
    progressBar_->setLineWidth(5);
}

void NQBudgetDetailOfCategoryInfoView::setModel(const NQBudgetDetailOfCategoryUIModel &m)
{
    iconView_->setIconName(m.iconName);
    // An empty or malformed hex string gives an invalid QColor, so the main green is used instead.
    // Either colour is drawn at 25% alpha and passed as both colours of the picker.
    QColor bg(m.iconColorHex);
    if (!bg.isValid())
        bg = nm_mainGreenColor();
    bg.setAlphaF(0.25f);
    iconView_->setBgColorPicker(ColorPicker(bg, bg));
    nameLabel_->setText(m.categoryName);
    // A budget whose amount is zero cents shows the localized "unsetted" text instead of the
    // amount.
    moneyLabel_->setText(NMBudgetModel::amountCents(m.budget) != 0
                             ? m.budget
                             : Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("unsetted")));
    usedMoneyLabel_->setText(m.usedBudget);
    unusedMoneyLabel_->setText(m.unusedBudget);
    usedMarkLabel_->setText(m.usedMark);
    unusedMarkLabel_->setText(m.unusedMark);
    // The bar only takes values from 0 to 1; a row 40% over budget has progress 1.4 and draws a
    // full bar. Whether the row is overspent comes from the sign of the unused amount, not from
    // the progress.
    progressBar_->setProgress(std::clamp(m.budgetProgress, 0.0, 1.0));
    over_ = NMBudgetModel::amountCents(m.unusedBudget) < 0;
    progressBar_->setProgressColor(over_ ? nq_mainProgressOverColor() : nq_mainProgressTinColor());
    layoutViews();
}

void NQBudgetDetailOfCategoryInfoView::resizeEvent(QResizeEvent *)
{
    layoutViews();
}

void NQBudgetDetailOfCategoryInfoView::setElementsPosition(const NQBudgetCategoryCellsPositionInfo &position, int top)
{
    position_ = position;
    top_ = top;
    hasPosition_ = true;
    // Giving positions always returns the view to the start layout, even after toEndPosition.
    endLayout_ = false;
    layoutViews();
}

void NQBudgetDetailOfCategoryInfoView::toEndPosition()
{
    endLayout_ = true;
    // Restores the fonts the labels were created with, undoing the row fonts that toStartPosition
    // set.
    nameLabel_->setFont(nm_blodFontWithSize(20));
    moneyLabel_->setFont(nm_normalFontWithSize(14));
    layoutViews();
}

void NQBudgetDetailOfCategoryInfoView::toStartPosition()
{
    // Without row positions there is no start layout to go back to, so the call does nothing.
    if (!hasPosition_)
        return;
    endLayout_ = false;
    nameLabel_->setFont(position_.titleFont);
    moneyLabel_->setFont(position_.numberFonts);
    layoutViews();
}

void NQBudgetDetailOfCategoryInfoView::layoutViews()
{
    const int W = width();
    // endLayout_ starts as true, so a header that never got positions always uses the end layout.
    // The figures and the bar are shown only in the end layout.
    const bool start = !endLayout_ && hasPosition_;
    for (QWidget *w : {static_cast<QWidget *>(usedMoneyLabel_), static_cast<QWidget *>(unusedMoneyLabel_),
                       static_cast<QWidget *>(usedMarkLabel_), static_cast<QWidget *>(unusedMarkLabel_),
                       static_cast<QWidget *>(progressBar_)})
        w->setVisible(!start);
    if (start) {
        // The row frames are in card coordinates; shifting them up by top_ puts them in this
        // view's coordinates. For example, a title at y 120 with top_ 80 lands at y 40. Only each
        // frame's origin is used: the labels keep their fitted size and the icon stays 64×64.
        const QPointF shift(0, -top_);
        QSize s = fit(nameLabel_);
        nameLabel_->setGeometry(QRect(position_.titleFrame.translated(shift).topLeft().toPoint(), s));
        s = fit(moneyLabel_);
        moneyLabel_->setGeometry(QRect(position_.numberFrame.translated(shift).topLeft().toPoint(), s));
        iconView_->setGeometry(QRect(position_.iconFrame.translated(shift).topLeft().toPoint(), QSize(64, 64)));
        return;
    }
    // End layout, from the top: the name centred at y 0, the budget 3 below it, then the icon 36
    // below that at x 16. bottom() + 1 is the first pixel below a widget, so a 24-high name puts
    // the budget at y 27.
    QSize s = fit(nameLabel_);
    nameLabel_->setGeometry((W - s.width()) / 2, 0, s.width(), s.height());
    s = fit(moneyLabel_);
    moneyLabel_->setGeometry((W - s.width()) / 2, nameLabel_->geometry().bottom() + 1 + 3, s.width(), s.height());
    const QRect icon(16, moneyLabel_->geometry().bottom() + 1 + 36, 64, 64);
    iconView_->setGeometry(icon);
    s = fit(usedMoneyLabel_);
    usedMoneyLabel_->setGeometry(icon.right() + 1 + 16, icon.top() + 3, s.width(), s.height());
    s = fit(unusedMoneyLabel_);
    // The unused column always starts 44 right of the centre, however wide the used amount is.
    unusedMoneyLabel_->setGeometry(W / 2 + 44, icon.top() + 3, s.width(), s.height());
    s = fit(usedMarkLabel_);
    // The used mark's bottom sits 3 above the icon's bottom edge, and the unused mark shares that
    // bottom line.
    usedMarkLabel_->setGeometry(usedMoneyLabel_->x(), icon.bottom() + 1 - 3 - s.height(), s.width(), s.height());
    s = fit(unusedMarkLabel_);
    unusedMarkLabel_->setGeometry(unusedMoneyLabel_->x(), usedMarkLabel_->geometry().bottom() + 1 - s.height(), s.width(),
                                  s.height());
    // The bar spans the width with 16 margins on each side, 36 below the icon.
    progressBar_->setGeometry(16, icon.bottom() + 1 + 36, W - 32, 5);
}

} // namespace nm
