/*
 * Paints one category grid cell and turns a release inside it into tapped. Each setter stores its
 * state and calls update. setSelected starts a spring animation under kScaleKey, and paintEvent
 * reads that value back from AnimationManager to scale the whole card around its centre, with each
 * animation tick repainting. The title's size comes from rowTitleSize, which takes the smallest
 * fitted size across the row's titles and caches it in rowSize_ until setRowTitles or a new base
 * size or width changes the question. A placeholder paints nothing and lets mouse input pass
 * through.
 */
#include "NMCategoryCell.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMIconImages.h"
#include "NMSpringLayerAnimation.h"
#include "PickerSetters.h"
#include "TextFitting.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace nm;

namespace {
const char *kScaleKey = "transform.scale";
}

NMCategoryCell::NMCategoryCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    dk_followTheme(this);
}

void NMCategoryCell::setImage(const QString &imageName, const QString &text)
{
    imageName_ = imageName;
    text_ = text;
    update();
}

void NMCategoryCell::setIsIncome(bool income)
{
    // While the cell is a placeholder, the income flag is left as it was, so the cell keeps its
    // earlier colour once it stops being a placeholder.
    if (isPlaceholder_)
        return;
    isIncome_ = income;
    update();
}

void NMCategoryCell::setIsPlaceholder(bool placeholder)
{
    isPlaceholder_ = placeholder;
    // Passing clicks through means a placeholder cannot receive the release that emits tapped, and
    // mouseReleaseEvent checks the flag as well.
    setAttribute(Qt::WA_TransparentForMouseEvents, placeholder);
    update();
}

void NMCategoryCell::setSelected(bool selected)
{
    // The change is measured before the field is overwritten, so only a switch from unselected to
    // selected starts the spring; selecting an already selected cell only repaints.
    const bool changed = selected != selected_;
    selected_ = selected;
    if (selected && changed) {
        auto anim = NMSpringLayerAnimation::sharedAnimManager().createSpringAnima(QString::fromLatin1(kScaleKey), 0.25,
                                                                                  0.3, 1.5, 0.85, 1.0);
        anim->setFillsForwards(false);
        anim->setUpdateHandler([this](double) { update(); });
        // The completion handler repaints once more, so the frame after the animation ends is
        // drawn at the final scale.
        anim->setCompletion([this](bool) { update(); });
        AnimationManager::shared().add(this, QString::fromLatin1(kScaleKey), anim);
    }
    update();
}

QColor NMCategoryCell::cardColor() const
{
    if (selected_)
        return isIncome_ ? nm_numberKeyboardKeyInHighedColor() : nm_numberKeyboardKeyOutHighedColor();
    // An unselected card ignores the income flag and takes only the theme's card colour, white by
    // day.
    return ThemeManager::sharedInstance().isNight() ? nq_cardBGColor_night() : QColor(Qt::white);
}

QColor NMCategoryCell::contentColor() const
{
    return selected_ ? QColor(Qt::white) : dk_categoryColor().current();
}

QRectF NMCategoryCell::cardRect() const
{
    // The inset is 5 on each side, 1 at the top and 2 at the bottom, which leaves room for the
    // shadow drawn one point lower.
    return QRectF(rect()).adjusted(5, 1, -5, -2);
}

void NMCategoryCell::paintEvent(QPaintEvent *)
{
    if (isPlaceholder_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With no animation running, the default of 1.0 draws the card unscaled.
    const double scale = AnimationManager::shared().value(this, QString::fromLatin1(kScaleKey), 1.0);
    const QPointF c = rect().center();
    // Translating to the centre, scaling and translating back scales around the cell's centre
    // instead of its top-left corner.
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);

    const QRectF card = cardRect();
    // The radius is capped at 20 or half the shorter side, so a 60x40 card gets 20 and a 60x24
    // card gets 12, a full pill.
    const qreal radius = std::min<qreal>(20, std::min(card.width(), card.height()) / 2);
    // Soft shadow one point below the card.
    QPainterPath shadow;
    shadow.addRoundedRect(card.translated(0, 1), radius, radius);
    p.fillPath(shadow, QColor(0, 0, 0, 13));
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, cardColor());

    // Windows taller than 844 lift the icon by 10 instead of 8 and leave a gap of 10 instead of 7
    // below it.
    const bool tall = height() > 0 && window() && window()->height() > 844;
    const qreal iconSide = 24;
    const qreal iconCenterY = c.y() - (tall ? 10 : 8);
    const QRectF iconRect(c.x() - iconSide / 2, iconCenterY - iconSide / 2, iconSide, iconSide);
    const QColor content = contentColor();
    const QPixmap icon = NMIconImages::image(imageName_, iconRect.size(), content, NMIconImages::Unknown::TablerOutline);
    // A null pixmap is skipped, so only the title is drawn.
    if (!icon.isNull())
        p.drawPixmap(iconRect.topLeft(), icon);

    // Windows at most 667 high use a base title size of 12 instead of 14.
    const bool medium = window() && window()->height() <= 667;
    const qreal titleWidth = card.width() - 2 * kTitleInset;
    // The row's shared size is used as the base, so every title in the row starts from the same
    // size; fitTitle may still elide a title at that size.
    const TitleFit fit = fitTitle(text_, rowTitleSize(medium ? 12 : 14, titleWidth), titleWidth);
    p.setFont(fit.font);
    p.setPen(content);
    const qreal top = iconRect.bottom() + (tall ? 10 : 7);
    // Inside the card: a white title beside a selected card would vanish on the light screen.
    const QRectF textRect(card.left() + kTitleInset, top, card.width() - 2 * kTitleInset,
                          QFontMetricsF(fit.font).height());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, fit.text);
}

NMCategoryCell::TitleFit NMCategoryCell::fitTitle(const QString &text, int pixelSize, qreal width)
{
    // Smaller first, down to kMinTitleSize; then elided at that size.
    const FittedText fit = nm_fitText(text, nm_normalFontWithSize(pixelSize), width, kMinTitleSize);
    return {fit.font, fit.text};
}

void NMCategoryCell::setRowTitles(const QStringList &titles)
{
    if (titles == rowTitles_)
        return;
    rowTitles_ = titles;
    // Resetting the cached width makes rowSize_ stop matching the last question, so the next paint
    // recomputes the shared size for the new titles.
    rowSize_.width = -1;
    update();
}

int NMCategoryCell::rowTitleSize(int pixelSize, qreal width) const
{
    // The cache is keyed on both the base size and the width, so a resize or a change of window
    // height recomputes it.
    if (rowSize_.pixelSize == pixelSize && rowSize_.width == width)
        return rowSize_.size;
    int size = pixelSize;
    // The result is the smallest fitted size of any title in the list: with base 14 and titles
    // fitting at 14, 12 and 13, it is 12. An empty list returns the base size.
    for (const QString &title : rowTitles_)
        size = std::min(size, fitTitle(title, pixelSize, width).font.pixelSize());
    rowSize_ = {pixelSize, width, size};
    return size;
}

void NMCategoryCell::mouseReleaseEvent(QMouseEvent *e)
{
    // The release must land inside the cell, so dragging off the cell before letting go emits
    // nothing.
    if (!isPlaceholder_ && rect().contains(e->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(e);
}
