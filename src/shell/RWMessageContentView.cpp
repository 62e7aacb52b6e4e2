/*
 * Builds a popover's text content by measuring the message with wrapping font metrics inside a
 * width limit, then sizing one label, and the view itself, to that measured box. items() exposes
 * that label, or nothing when the message was empty.
 */
#include "RWMessageContentView.h"

#include "FontExtensions.h"
#include "Label.h"
#include "ThemeManager.h"

#include <QFontMetricsF>

namespace nm {

RWMessageContentView::RWMessageContentView(const QString &message, QWidget *inView)
    : font_(nm_normalFontWithSize(16)),
      color_(ThemeManager::sharedInstance().isNight() ? Qt::white : Qt::black)
{
    if (message.isEmpty()) {
        resize(12, 12);
        return;
    }
    // With no view the cap is 375 - 44 = 331; the 1e6 height bound below leaves wrapping
    // unconstrained.
    const double maxW = (inView ? inView->width() : 375) - 44;
    const QRectF r = QFontMetricsF(font_).boundingRect(QRectF(0, 0, maxW, 1e6),
                                                       Qt::TextWordWrap | Qt::AlignLeft, message);
    label_ = new Label(this);
    label_->setFont(font_);
    label_->setTextColor(color_);
    label_->setTextAlignment(Qt::AlignCenter);
    label_->setNumberOfLines(0);
    label_->setText(message);
    label_->setGeometry(0, 0, int(std::ceil(r.width())), int(std::ceil(r.height())));
    resize(label_->size());
}

QList<QWidget *> RWMessageContentView::items() const
{
    if (!label_)
        return {};
    return {label_};
}

} // namespace nm
