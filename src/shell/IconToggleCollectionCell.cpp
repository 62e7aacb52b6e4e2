/*
 * Lays out one icon-picker row by hand: a private RoundedImageView paints the preview, a Label
 * shows the name and an NMPickMarkButton shows the pick state. setItem copies an IconPickItem's
 * fields into these parts and reruns the layout, since the name's fitted size changes with its
 * text. resizeEvent centres each part vertically and gives the name whatever width lies between
 * the preview and the mark.
 */
#include "IconToggleCollectionCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "IconPickItem.h"
#include "Label.h"
#include "NMPickMarkButton.h"
#include "PickerSetters.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
constexpr double kIconSize = 44;
constexpr double kIconRadius = 8;
constexpr double kPickSize = 48;
constexpr double kInset = 16;

// The preview: the image filling a rounded square (cropped to keep its proportions).
class RoundedImageView : public QWidget {
public:
    using QWidget::QWidget;
    QImage image;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (image.isNull())
            return;
        QPainter p(this);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kIconRadius, kIconRadius);
        p.setClipPath(clip);
        // Scaled to cover the square and centred: a 100 x 50 image in 44 x 44 becomes 88 x 44
        // drawn at x = -22, and the clip removes the overflow.
        const QSizeF fill = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((width() - fill.width()) / 2, (height() - fill.height()) / 2), fill), image);
    }
};
} // namespace

IconToggleCollectionCell::IconToggleCollectionCell(QWidget *parent) : QWidget(parent)
{
    iconView_ = new RoundedImageView(this);
    name_ = new Label(this);
    name_->setTextColorPicker(dk_commonTextColor());
    name_->setFont(nm_normalFontWithSize(16));
    pick_ = new NMPickMarkButton(this);
    // Gives the cell a starting size of 375 x 74 before its owner resizes it.
    resize(375, int(kRowHeight));
}

QImage IconToggleCollectionCell::appIconImage() const
{
    // The cast holds because iconView_ is always the RoundedImageView made in the constructor.
    return static_cast<RoundedImageView *>(iconView_)->image;
}

void IconToggleCollectionCell::setItem(const IconPickItem &item)
{
    name_->setText(item.name());
    static_cast<RoundedImageView *>(iconView_)->image = item.image();
    iconView_->update();
    pick_->setChecked(item.selected());
    // Re-lays out the row by calling the handler directly; the argument is not used.
    resizeEvent(nullptr);
}

void IconToggleCollectionCell::resizeEvent(QResizeEvent *)
{
    const double h = height();
    iconView_->setGeometry(QRectF(kInset, (h - kIconSize) / 2, kIconSize, kIconSize).toRect());
    const double pickX = width() - kInset - kPickSize;
    pick_->setGeometry(QRectF(pickX, (h - kPickSize) / 2, kPickSize, kPickSize).toRect());
    const double nameX = kInset + kIconSize + 10;
    // At width 375 the mark sits at x 311 and the name starts at 70, so the name gets at most 311
    // - 10 - 70 = 231 points. The clamp keeps that width non-negative on narrow cells.
    const QSizeF fit = name_->sizeThatFits(QSizeF(std::max(0.0, pickX - 10 - nameX), h));
    name_->setGeometry(QRectF(nameX, (h - fit.height()) / 2, std::min(fit.width(), std::max(0.0, pickX - 10 - nameX)),
                              fit.height())
                           .toRect());
}

} // namespace nm
