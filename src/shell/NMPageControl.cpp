/*
 * Lays out one child dot per page in a row and fades the two affected dots when the current page
 * changes. setCount rebuilds every dot through setupChild, which places the dots using the
 * widget's width, the dot size, the spacing and the alignment as they are at that moment. The
 * setters for these values do not lay the dots out again, so they take effect only at the next
 * setCount that changes the count. setCurrentIndex fades the old dot to the normal colour and the
 * new one to the selected colour over 0.15 s. Both colours are taken from the category colour on
 * first use and then cached.
 */
#include "NMPageControl.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
// One dot: a rounded view whose colour can fade to another.
class DotView : public QWidget {
public:
    explicit DotView(QWidget *parent) : QWidget(parent) {}
    QColor color;
    void fadeTo(const QColor &to, double seconds)
    {
        // color takes the target at once and shown carries the in-between colour; once the fade
        // completes shown becomes invalid, and paintEvent falls back to color.
        const QColor from = color;
        color = to;
        auto a = BasicAnimation::make(0, 1, seconds, TimingCurve::Default);
        a->setUpdateHandler([this, from, to](double t) {
            shown = lerp(from, to, t);
            update();
        });
        a->setCompletion([this](bool) {
            shown = QColor();
            update();
        });
        AnimationManager::shared().add(this, QStringLiteral("dotColor"), a);
    }
    QColor shown;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A corner radius of half the height gives a circle when the dot is square and a pill
        // otherwise.
        path.addRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.fillPath(path, shown.isValid() ? shown : color);
    }
};
} // namespace

NMPageControl::NMPageControl(QWidget *parent) : QWidget(parent) {}

NMPageControl::~NMPageControl() = default;

QColor NMPageControl::normalColor()
{
    // The default is computed once from the theme colour of that moment, at half alpha, and then
    // kept until a setter replaces it.
    if (!normalColor_) {
        QColor c = dk_categoryColor().current();
        c.setAlphaF(0.5f);
        normalColor_ = c;
    }
    return *normalColor_;
}

QColor NMPageControl::selectedColor()
{
    if (!selectedColor_)
        selectedColor_ = dk_categoryColor().current();
    return *selectedColor_;
}

void NMPageControl::setCount(int count)
{
    // An unchanged count keeps the existing dots and their colours.
    if (count == count_)
        return;
    count_ = count;
    setupChild();
}

void NMPageControl::setupChild()
{
    // Every dot is deleted and rebuilt, so any fade running on the old dots is dropped with them.
    for (QWidget *d : std::as_const(dots_))
        delete d;
    dots_.clear();
    const double W = width();
    const double d = dotSize_.width();
    const double s = spacing_;
    const int n = count_;
    for (int i = 0; i < n; ++i) {
        auto *dot = new DotView(this);
        dot->color = i == currentIndex_ ? selectedColor() : normalColor();
        double x = 0;
        bool placed = true;
        switch (alignment_) {
        case 0: x = i * (d + s); break;
        // Centred: W = 100, n = 3, d = 5, s = 10 gives (100 - 20 - 15) / 2 = 32.5, so the dots
        // start at 32.5, 47.5 and 62.5.
        case 1: x = (W - s * (n - 1) - d * n) / 2 + i * (d + s); break;
        // Right-aligned: the last dot starts at W - (d + s), leaving one spacing after it; with W
        // = 100 it spans 85 to 90.
        case 2: x = W - (n - i) * (d + s); break;
        default: placed = false; break;
        }
        if (placed)
            dot->setGeometry(QRectF(x, (height() - dotSize_.height()) / 2, d, dotSize_.height()).toRect());
        else
            dot->setGeometry(0, 0, 0, 0);
        dot->show();
        dots_.append(dot);
    }
}

void NMPageControl::setCurrentIndex(int index)
{
    // Calls with an index past the count, the current index, or before any dots exist are ignored.
    if (index >= count_ || index == currentIndex_ || dots_.isEmpty())
        return;
    // The old index is clamped to the last dot, because the count may have shrunk since it was
    // set.
    auto *oldDot = static_cast<DotView *>(dots_[std::min(currentIndex_, int(dots_.size()) - 1)]);
    currentIndex_ = std::min(index, int(dots_.size()) - 1);
    auto *newDot = static_cast<DotView *>(dots_[index]);
    oldDot->fadeTo(normalColor(), 0.15);
    newDot->fadeTo(selectedColor(), 0.15);
}

} // namespace nm
