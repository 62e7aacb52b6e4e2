// Painting or grabbing a parent while a child is not shown yet must not leave the widgets that
// child makes on its first resize unpaintable once it is on screen.

#include "WidgetRendering.h"

#include <QImage>
#include <QLabel>

#include <functional>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Builds its children lazily, the way keypads and recycled lists do.
class LazyPanel : public QWidget {
public:
    using QWidget::QWidget;
    QWidget *child = nullptr;
    QWidget *grandchild = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (child)
            return;
        child = new QWidget(this);
        grandchild = new QWidget(child);
        child->show();
    }
};
} // namespace

TEST(WidgetRendering, ChildrenMadeDuringAnOffScreenRenderAreUpdatedOnScreen)
{
    // What a blur does (paint the parent's area into an image) and what a transition does (grab
    // the parent's picture), each while the panel is not shown yet.
    const std::function<void(QWidget *)> paints[] = {
        [](QWidget *parent) {
            QImage behind(200, 200, QImage::Format_ARGB32_Premultiplied);
            nm_render(parent, &behind, QPoint(), QRegion(0, 0, 200, 200), QWidget::DrawChildren);
        },
        [](QWidget *parent) { EXPECT_FALSE(nm_grab(parent).isNull()); },
    };
    // What is painted: the window above the panel; a shown sibling elsewhere in the window (its
    // render flushes the whole window's pending events); a sibling not shown yet (its render lays
    // out the whole window).
    enum Painted { Window, ShownSibling, HiddenSibling };
    for (const auto &paint : paints) {
        for (Painted painted : {Window, ShownSibling, HiddenSibling}) {
            SCOPED_TRACE(int(painted));
            QWidget window;
            window.resize(200, 200);
            auto *sibling = new QWidget(&window);
            sibling->setGeometry(0, 0, 50, 50);
            if (painted == HiddenSibling)
                sibling->hide();
            window.show();
            auto *holder = new QWidget(&window);
            holder->setGeometry(50, 50, 150, 150);
            holder->show();
            auto *panel = new LazyPanel(holder);
            panel->hide();
            panel->resize(100, 100);
            auto *frozen = new QWidget(panel);
            frozen->setUpdatesEnabled(false);
            auto *underFrozen = new QWidget(frozen);

            paint(painted == Window ? &window : sibling);
            panel->show();
            ASSERT_NE(panel->child, nullptr);
            EXPECT_TRUE(panel->child->updatesEnabled());
            EXPECT_TRUE(panel->grandchild->updatesEnabled());
            // What was switched off on purpose stays off, with everything below it.
            EXPECT_FALSE(frozen->updatesEnabled());
            EXPECT_FALSE(underFrozen->updatesEnabled());
        }
    }
}

// A picture of a widget shows its own background only: a label on a coloured window is
// transparent around its text, while an auto-filled or styled widget keeps its fill.
TEST(WidgetRendering, GrabKeepsTheWindowColourOutOfAWidgetWithoutItsOwnBackground)
{
    const QColor window(0x2e, 0x8b, 0x57), own(0xff, 0xee, 0x00);
    struct Case {
        const char *name;
        std::function<QWidget *(QWidget *)> make;
        QColor corner; // invalid: transparent
    } cases[] = {
        {"plain label", [](QWidget *p) { return new QLabel(QStringLiteral("Lunch"), p); }, QColor()},
        {"auto-filled",
         [own](QWidget *p) {
             auto *w = new QLabel(QStringLiteral("Lunch"), p);
             QPalette pal = w->palette();
             pal.setColor(QPalette::Window, own);
             w->setPalette(pal);
             w->setAutoFillBackground(true);
             return w;
         },
         own},
        {"styled",
         [](QWidget *p) {
             auto *w = new QWidget(p);
             w->setAttribute(Qt::WA_StyledBackground);
             w->setStyleSheet(QStringLiteral("background: #ffee00;"));
             return w;
         },
         own},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, window);
        host.setPalette(pal);
        host.resize(200, 100);
        QWidget *w = c.make(&host);
        w->setGeometry(10, 10, 120, 40);
        host.show();
        const QImage picture = nm_grab(w).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size() / picture.devicePixelRatio(), QSize(120, 40));
        const QColor corner = picture.pixelColor(1, 1);
        if (c.corner.isValid())
            EXPECT_EQ(corner.rgb(), c.corner.rgb());
        else
            EXPECT_EQ(corner.alpha(), 0) << corner.name(QColor::HexArgb).toStdString();
        // The text is in the picture all the same.
        if (qobject_cast<QLabel *>(w)) {
            bool ink = false;
            for (int y = 0; y < picture.height() && !ink; ++y)
                for (int x = 0; x < picture.width() && !ink; ++x) {
                    const QColor p = picture.pixelColor(x, y);
                    ink = p.alpha() > 0 && p.rgb() != QColor(c.corner.isValid() ? c.corner : window).rgb();
                }
            EXPECT_TRUE(ink);
        }
    }
    // A window is pictured whole, its background included.
    QWidget top;
    QPalette pal = top.palette();
    pal.setColor(QPalette::Window, window);
    top.setPalette(pal);
    top.resize(50, 50);
    top.show();
    EXPECT_EQ(nm_grab(&top).toImage().pixelColor(5, 5).rgb(), window.rgb());
}
