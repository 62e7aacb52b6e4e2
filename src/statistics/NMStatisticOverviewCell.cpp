/*
 * Draws one ranking row: title, count and right-aligned amount labels over a layer that paints the
 * dot, category icon, a dashed leader from title to count, and the bottom separator. The model
 * sets the texts, and the layout sets the amount and count widths. layoutParts places the labels
 * right to left, then reapplies the entrance offset and opacity. Highlighting tints the icon and
 * shows the dot. The entrance spring runs once per cell, and a release inside the row emits
 * clicked.
 */
#include "NMStatisticOverviewCell.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMIconImages.h"
#include "NMStatsDataSource.h"
#include "SpringAnimation.h"
#include "StringExtensions.h"
#include "ThemeManager.h"
#include "WidgetOpacity.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace nm;

namespace {
const QString kEntrance = QStringLiteral("entrance");

// Paints the dot, icon, leader and separator under the labels.
class RowContent : public QWidget {
public:
    explicit RowContent(NMStatisticOverviewCell *cell) : QWidget(cell), cell_(cell)
    {
        // Clicks pass through this layer to the cell under it, so the cell's mouseReleaseEvent
        // still fires.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const NMStatisticBarModel &m = cell_->model();
        // The dot is drawn only while visible; without its image a plain ellipse in the model
        // colour fills the same frame.
        if (cell_->dotAlpha() > 0) {
            const QRectF dot = cell_->dotFrame();
            const QPixmap img = NMIconImages::image(QStringLiteral("icon_dot_circle"), dot.size(),
                                                   m.color.isValid() ? m.color : QColor(Qt::gray));
            p.setOpacity(cell_->dotAlpha());
            if (!img.isNull())
                p.drawPixmap(dot, img, QRectF(img.rect()));
            else {
                p.setPen(Qt::NoPen);
                p.setBrush(m.color);
                p.drawEllipse(dot);
            }
        }
        const QRectF icon = cell_->iconFrame();
        const QPixmap iconImg = NMIconImages::image(nm_imageNameWithTagKey(m.iconName), icon.size(), cell_->iconTint(),
                                                    NMIconImages::Unknown::GeneralCategory);
        p.setOpacity(cell_->iconAlpha());
        if (!iconImg.isNull())
            p.drawPixmap(icon, iconImg, QRectF(iconImg.rect()));
        p.setOpacity(1);
        // Dashed leader, #EEEEEE in both themes.
        const QRectF leader = cell_->leaderFrame();
        if (leader.width() > 0) {
            QPen pen(QColor(238, 238, 238), 0.5);
            // Qt dash patterns count in pen widths, so dividing by 0.5 gives 10-point dashes and
            // 5-point gaps.
            pen.setDashPattern({10 / 0.5, 5 / 0.5});
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.drawLine(QPointF(leader.left(), leader.center().y()), QPointF(leader.right(), leader.center().y()));
        }
        // A half-point separator along the bottom, inset 15 points on each side.
        p.fillRect(QRectF(15, height() - 0.5, width() - 30, 0.5), dk_separatorColorForCell().current());
    }

private:
    NMStatisticOverviewCell *cell_;
};
} // namespace

NMStatisticOverviewCell::NMStatisticOverviewCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    // On a theme change the background is restyled: a fixed light gray by day, the card colour by
    // night. A model already set (its name not null) is applied again, rebuilding its texts and
    // layout.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("row"), [this](ThemeVersion v) {
        const QColor bg = ColorPicker(QColor(250, 250, 250), nq_cardBGColorPicker().night()).color(v);
        setStyleSheet(QStringLiteral("NMStatisticOverviewCell { background-color: %1; }").arg(bg.name()));
        if (!model_.name.isNull())
            setModel(model_);
        update();
    });
    content_ = new RowContent(this);
    tagLabel_ = new Label(content_);
    tagLabel_->setFont(nm_normalFontWithSize(14));
    tagLabel_->setTextColorPicker(dk_commonTextColor());
    // A long title shrinks down to 10 points, then is elided.
    tagLabel_->setAdjustsFontSizeToFitWidth(true);
    tagLabel_->setMinimumScaleFactor(10.0 / 14.0);
    countLabel_ = new Label(content_);
    countLabel_->setFont(nm_fontOfTransactionCountForStatsCell());
    countLabel_->setTextAlignment(Qt::AlignCenter);
    countLabel_->setTextColorPicker(dk_commonTextColor());
    numberLabel_ = new Label(content_);
    numberLabel_->setFont(nm_numberFontForStatsCell());
    numberLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(375, kHeight);
}

QColor NMStatisticOverviewCell::iconTint() const
{
    // The icon takes the model colour only while highlighted and the colour is valid; otherwise it
    // takes the common text colour.
    return iconColored_ && model_.color.isValid() ? model_.color : dk_commonTextColor().current();
}

void NMStatisticOverviewCell::setModel(const NMStatisticBarModel &model)
{
    model_ = model;
    // A model without a key gets its title from a key built from its name alone.
    tagLabel_->setText(NMStatsDataSource::displayTitle(model.key.isEmpty() ? NMStatisticGroupKey{model.name, {}} : model.key));
    nm_setNumber(numberLabel_, NMAmount::plainText(model.cents), model.cents >= 0);
    countLabel_->setText(QString::number(model.transactionCount));
    layoutParts();
    content_->update();
}

void NMStatisticOverviewCell::setLayout(const NMStatisticBarLayout &layout)
{
    layout_ = layout;
    layoutParts();
}

QRectF NMStatisticOverviewCell::dotFrame() const { return QRectF(15, (kHeight - 12) / 2.0, 12, 12); }

QRectF NMStatisticOverviewCell::iconFrame() const
{
    const QSizeF s = layout_.iconFrame.size();
    return QRectF(37, (kHeight - s.height()) / 2.0, s.width(), s.height());
}

QRectF NMStatisticOverviewCell::leaderFrame() const
{
    // The leader starts 15 after the title's right edge, plus 1 because QRect::right is inclusive,
    // and ends 15 before the count; its width clamps to 0 when they meet.
    const double left = tagLabel_->geometry().right() + 1 + 15;
    const double right = countLabel_->geometry().left() - 15;
    return QRectF(left, 0, std::max(0.0, right - left), kHeight);
}

void NMStatisticOverviewCell::layoutParts()
{
    content_->resize(size());
    const int w = width();
    // The amount column takes the wider of the shared layout width and the label's own need, so
    // rows line up unless one amount is longer.
    const double numberW = std::max(layout_.numberFrame.width(), double(numberLabel_->sizeHint().width()));
    const QRect number(int(w - 15 - numberW), 0, int(std::ceil(numberW)), kHeight);
    numberLabel_->setGeometry(number);
    const int countW = int(std::ceil(layout_.transactionFrame.width()));
    // E.g. width 375, amount 80, count 30: the amount starts at 280, the count at 235, and the
    // title ends by 220.
    const QRect count(number.left() - 15 - countW, 0, countW, kHeight);
    countLabel_->setGeometry(count);
    // The title ends before the count, so a long one never covers it.
    const int titleLeft = int(iconFrame().right()) + 15;
    const int titleMax = count.left() - 15 - titleLeft;
    const int titleW = std::max(0, std::min(tagLabel_->sizeHint().width(), titleMax));
    tagLabel_->setGeometry(titleLeft, 0, titleW, kHeight);
    // The resized layer gets the current entrance offset and opacity again.
    applyEntrance();
}

void NMStatisticOverviewCell::nm_setHightlighted(bool highlighted)
{
    highlighted_ = highlighted;
    iconColored_ = highlighted;
    // A highlighted row shows its dot and a full-opacity icon; an unhighlighted one hides the dot
    // and halves the icon's opacity.
    iconAlpha_ = highlighted ? 1.0 : 0.5;
    dotAlpha_ = highlighted ? 1.0 : 0.0;
    content_->update();
}

void NMStatisticOverviewCell::resetNormalStatus()
{
    // The neutral state singles out no row, so each row shows its dot and a full-opacity icon in
    // the text colour.
    highlighted_ = false;
    iconColored_ = false;
    iconAlpha_ = 1;
    dotAlpha_ = 1;
    content_->update();
}

double NMStatisticOverviewCell::entranceProgress() const
{
    return AnimationManager::shared().value(this, kEntrance, 1.0);
}

void NMStatisticOverviewCell::showAnimationIfNeededWithDelay(double delay)
{
    // Later calls return at once while the flag stays set.
    if (alreadyShowAnimation)
        return;
    alreadyShowAnimation = true;
    auto anim = SpringAnimation::make(0.0, 1.0, 1.0, 1.0, 1.0);
    anim->setDelay(delay);
    anim->setUpdateHandler([this](double) { applyEntrance(); });
    // Completion reapplies too, so the layer ends where the final progress puts it.
    anim->setCompletion([this](bool) { applyEntrance(); });
    AnimationManager::shared().add(this, kEntrance, anim);
    applyEntrance();
}

void NMStatisticOverviewCell::applyEntrance()
{
    const double t = entranceProgress();
    // The content slides down from 10 points above: progress 0 gives y −10, 0.5 gives −5, 1 gives
    // 0. Opacity is clamped because a spring can overshoot.
    content_->move(0, int(std::lround(-10 * (1 - t))));
    nm_setWidgetOpacity(content_, std::clamp(t, 0.0, 1.0));
}

void NMStatisticOverviewCell::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
}

void NMStatisticOverviewCell::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void NMStatisticOverviewCell::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a release inside the row emits, so dragging off the row cancels the click.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}
