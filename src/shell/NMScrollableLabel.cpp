/*
 * A single-line number label that scrolls sideways inside its own width. The label sits in a
 * content widget that is moved left by offset_. That offset is always clamped between 0 and the
 * text width beyond the view. Setting text lays out again and scrolls, animated, to the text's
 * end. Presses, drags and wheel events set the offset directly, and a press or an unanimated set
 * cancels the scroll animation. On devices that are not pads, a 10-wide edge widget painted in the
 * edge_ colour lies over the left side.
 */
#include "NMScrollableLabel.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Label.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace nm {

namespace {
const QString kScrollKey = QStringLiteral("scrollAni");
}

// The faded left edge, drawn over the text.
class NMScrollableLabel::Edge : public QWidget {
public:
    explicit Edge(NMScrollableLabel *owner) : QWidget(owner), owner_(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        QColor clear = owner_->edge_;
        clear.setAlpha(0);
        // The colour is solid up to half the width, then fades to clear: on a 10-wide edge, solid
        // to 5 and clear at 10.
        g.setColorAt(0, owner_->edge_);
        g.setColorAt(0.3, owner_->edge_);
        g.setColorAt(0.5, owner_->edge_);
        g.setColorAt(1, clear);
        p.fillRect(rect(), g);
    }

private:
    NMScrollableLabel *owner_;
};

NMScrollableLabel::NMScrollableLabel(QWidget *parent)
    : QWidget(parent), content_(new QWidget(this)), label_(new Label(content_))
{
    label_->setFont(nm_numberFontWithSize(18));
    label_->setTextColor(nm_dimTextColor());
    // The content ignores the mouse so presses and drags reach this widget.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

QString NMScrollableLabel::text() const
{
    return label_->text();
}

void NMScrollableLabel::setText(const QString &text)
{
    label_->setText(text);
    layoutText(true);
}

void NMScrollableLabel::updateColor(const QColor &color)
{
    edge_ = color;
    if (edgeView_)
        edgeView_->update();
}

qreal NMScrollableLabel::maximumOffset() const
{
    // For example, a 180-wide label in a 120-wide view allows 60. Shorter text allows 0.
    return std::max(0, label_->width() - width());
}

void NMScrollableLabel::layoutText(bool animated)
{
    label_->sizeToFit();
    const int w = label_->width();
    // Wider than the view: from the content's left edge; else right-aligned.
    const int x = w > width() ? 0 : width() - w;
    label_->move(x, std::max(0, (height() - label_->height()) / 2));
    // The content is at least as wide as the view so a right-aligned label is never cut off.
    content_->resize(std::max(w, width()), height());
    // Bring the whole text into view: its end when it is wider than the view.
    setContentOffset(maximumOffset(), animated);
}

void NMScrollableLabel::setContentOffset(qreal offset, bool animated)
{
    offset = std::clamp(offset, 0.0, maximumOffset());
    auto &am = AnimationManager::shared();
    // When unanimated or already at the target, any running scroll is removed before jumping.
    if (!animated || offset == offset_) {
        am.remove(this, kScrollKey);
        applyOffset(offset);
        return;
    }
    // Scrolls over 0.3 s from the current offset.
    auto a = BasicAnimation::make(offset_, offset, 0.3, TimingCurve::EaseInEaseOut);
    a->setUpdateHandler([this](double v) { applyOffset(v); });
    am.add(this, kScrollKey, a);
}

void NMScrollableLabel::applyOffset(qreal offset)
{
    offset_ = offset;
    // For example, offset 60.4 moves the content to x = -60.
    content_->move(-int(std::lround(offset)), 0);
}

void NMScrollableLabel::resizeEvent(QResizeEvent *)
{
    // The edge is made once, on the first resize, and only on devices that are not pads.
    if (!gradient_ && !DeviceProfile::current().isPad()) {
        gradient_ = true;
        edgeView_ = new Edge(this);
        edgeView_->show();
    }
    if (edgeView_) {
        // It is as tall as the view or the label, whichever is taller.
        edgeView_->setGeometry(0, 0, 10, std::max(height(), label_->height()));
        edgeView_->raise();
    }
    // A resize lays out again without animation, so the text's end shows at once.
    layoutText(false);
}

void NMScrollableLabel::mousePressEvent(QMouseEvent *event)
{
    AnimationManager::shared().remove(this, kScrollKey);
    pressX_ = event->position().x();
    // The drag's starting point and offset are kept so each move is measured from the press.
    pressOffset_ = offset_;
}

void NMScrollableLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setContentOffset(pressOffset_ - (event->position().x() - pressX_), false);
}

void NMScrollableLabel::wheelEvent(QWheelEvent *event)
{
    // Without pixel deltas, the angle delta (in 1/8 degree) is divided by 8. One 120-unit notch
    // scrolls 15 px.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    // A horizontal delta takes precedence; otherwise vertical wheel motion scrolls the text.
    const int delta = d.x() != 0 ? d.x() : d.y();
    setContentOffset(offset_ - delta, false);
    event->accept();
}

} // namespace nm
