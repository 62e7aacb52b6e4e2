/*
 * Shows the preset colours as a grid of circles inside a scroll area. The private Swatches widget
 * is the scrolled content: it paints each colour at the owner's swatchRect() and maps a click back
 * to the swatch under it. resizeEvent() keeps the content as wide as the viewport and tall enough
 * for the last row, and the hidden scroll bars leave scrolling to drags or the wheel.
 */
#include "NMOptionalColorScrollView.h"

#include "HexColor.h"

#include <QMouseEvent>
#include <QPainter>

using namespace nm;

namespace {
class Swatches : public QWidget {
public:
    // Created without a parent; setWidget() in the owner's constructor reparents it into the
    // scroll area.
    explicit Swatches(NMOptionalColorScrollView *owner) : QWidget(nullptr), owner_(owner) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QStringList &list = NMOptionalColorScrollView::colorHexStringList();
        for (int i = 0; i < list.size(); ++i) {
            p.setBrush(colorWithHexString(list[i]));
            p.drawEllipse(owner_->swatchRect(i));
        }
    }
    // Accepting the press makes the release come back to this widget.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const QStringList &list = NMOptionalColorScrollView::colorHexStringList();
        // The first swatch whose square frame contains the release point wins. A release between
        // circles selects nothing.
        for (int i = 0; i < list.size(); ++i)
            if (owner_->swatchRect(i).contains(e->position())) {
                if (owner_->onItemSelectedHandler)
                    owner_->onItemSelectedHandler(list[i]);
                return;
            }
    }

private:
    NMOptionalColorScrollView *owner_;
};
} // namespace

const QStringList &NMOptionalColorScrollView::colorHexStringList()
{
    static const QStringList list{
        "F7514C", "47bdf9", "fce863", "57EAB2", "859499", "E5D5F7", "8797FA", "F82A93", "fc7deb", "131415",
        "2687FB", "e0861a", "009ad6", "fdb933", "ea66a6", "905d1d", "1d953f", "81006E", "d93a49", "006178",
        "d1c7b7", "9d9087", "b76f40", "444693", "c77eb5", "40835e", "aa2116", "426ab3", "63434f", "ed1941",
    };
    return list;
}

NMOptionalColorScrollView::NMOptionalColorScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    content_ = new Swatches(this);
    content_->setObjectName(QStringLiteral("swatches"));
    setWidget(content_);
}

// Five circles and six 15-point gaps fill the width: a 390-point viewport gives (390 - 90) / 5 =
// 60.
qreal NMOptionalColorScrollView::swatchSide() const { return (viewport()->width() - 90) / 5.0; }

QRectF NMOptionalColorScrollView::swatchRect(int i) const
{
    const qreal d = swatchSide();
    // Index 7 with d = 60 falls in column 2, row 1: (165, 90, 60, 60).
    return QRectF(15 + (i % 5) * (d + 15), 15 + (i / 5) * (d + 15), d, d);
}

void NMOptionalColorScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const int n = int(colorHexStringList().size());
    // With 30 colours and d = 60, the last circle ends at 15 + 5 × 75 + 60 = 450, so the content
    // is 465 tall.
    content_->resize(viewport()->width(), int(swatchRect(n - 1).bottom() + 15));
}
