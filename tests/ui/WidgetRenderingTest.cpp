// Painting or grabbing a parent while a child is not shown yet must not leave the widgets that
// child makes on its first resize unpaintable once it is on screen.

#include "WidgetRendering.h"

#include <QImage>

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
