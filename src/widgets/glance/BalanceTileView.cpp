/*
 * Shows a fixed square tile with a cost figure at the top and an earn figure at the bottom, over a
 * faint one-line caption along the bottom edge. The four figure labels sit in a vertical layout
 * whose stretch pushes them apart, while the caption and the unreadable note are placed by hand in
 * resizeEvent. setUnreadable swaps the figures for the note, and the dark flag picks every colour
 * through applyColors, which the constructor and setDark both call.
 */
#include "BalanceTileView.h"

#include "ShrinkingLabel.h"
#include "TileMetrics.h"
#include "UnreadableNote.h"
#include "WidgetColors.h"
#include "WidgetStrings.h"

#include <QPainter>
#include <QVBoxLayout>

namespace nm {

namespace {

ShrinkingLabel *makeLabel(QWidget *parent, const QFont &font)
{
    auto *label = new ShrinkingLabel(parent);
    label->setTextFont(font);
    return label;
}

} // namespace

BalanceTileView::BalanceTileView(int captionSize, const QString &costLabelKey, QWidget *parent) : QWidget(parent)
{
    setFixedSize(tile::kSide, tile::kSide);

    // Made first, so the figures are painted over it.
    caption_ = makeLabel(this, tile::systemFont(captionSize));
    caption_->setAlignment(Qt::AlignRight);

    costTitle_ = makeLabel(this, tile::systemFont(14));
    costTitle_->setText(WidgetStrings::text(costLabelKey));
    costAmount_ = makeLabel(this, tile::rubikFont(24));
    earnTitle_ = makeLabel(this, tile::systemFont(12));
    earnTitle_->setText(WidgetStrings::text(QStringLiteral("earn")));
    earnAmount_ = makeLabel(this, tile::rubikFont(14));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(tile::kPadding, tile::kPadding, tile::kPadding, tile::kPadding);
    layout->setSpacing(0);
    layout->addWidget(costTitle_);
    layout->addSpacing(2);
    layout->addWidget(costAmount_);
    layout->addStretch(1);
    layout->addWidget(earnTitle_);
    layout->addSpacing(2);
    layout->addWidget(earnAmount_);
    // Left out of the layout; made last, it lies over the other labels and covers the padded area
    // when shown.
    note_ = new UnreadableNote(14, Qt::AlignLeft | Qt::AlignVCenter, this);
    applyColors();
}

void BalanceTileView::setDark(bool dark)
{
    // Same value: no recolouring and no repaint.
    if (dark == dark_)
        return;
    dark_ = dark;
    applyColors();
    update();
}

QString BalanceTileView::caption() const
{
    return caption_->text();
}

QString BalanceTileView::costText() const
{
    return costAmount_->text();
}

QString BalanceTileView::earnText() const
{
    return earnAmount_->text();
}

void BalanceTileView::setFigures(const QString &caption, const QString &cost, const QString &earn)
{
    caption_->setText(caption);
    costAmount_->setText(cost);
    earnAmount_->setText(earn);
}

bool BalanceTileView::isUnreadable() const
{
    // isHidden rather than isVisible, so the answer is right before the tile itself is shown.
    return !note_->isHidden();
}

void BalanceTileView::setUnreadable(bool unreadable)
{
    // Titles and amounts hide together; the caption stays in both states.
    for (QWidget *figure : {costTitle_, costAmount_, earnTitle_, earnAmount_})
        figure->setVisible(!unreadable);
    note_->setVisible(unreadable);
}

void BalanceTileView::applyColors()
{
    QColor faint = WidgetColors::captionColor();
    // The caption is 10 % opaque in both themes, unlike the other colours, which follow dark_.
    faint.setAlphaF(0.1f);
    caption_->setColor(faint);
    costTitle_->setColor(WidgetColors::wbMainGreen(dark_));
    costAmount_->setColor(WidgetColors::wbMainText(dark_));
    earnTitle_->setColor(WidgetColors::systemGray());
    earnAmount_->setColor(WidgetColors::wbSecondaryText(dark_));
    note_->setColors(WidgetColors::wbMainGreen(dark_), WidgetColors::systemGray());
}

void BalanceTileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), WidgetColors::wdBackgroundColor(dark_));
}

void BalanceTileView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // One line along the bottom edge, right-aligned, shrinking to the width.
    const int height = caption_->sizeHint().height();
    caption_->setGeometry(tile::kCaptionPadding, this->height() - tile::kCaptionPadding - height,
                          width() - 2 * tile::kCaptionPadding, height);
    note_->setGeometry(rect().adjusted(tile::kPadding, tile::kPadding, -tile::kPadding, -tile::kPadding));
}

} // namespace nm
