// The stretchy header and the auto fade of scroll views; the screen size check.

#include "AnimationManager.h"
#include "DeviceExtensions.h"
#include "ScrollViewExtensions.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Counts changes of the "nm_header" property.
class HeaderWatcher : public QObject {
public:
    int changes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "nm_header")
            ++changes;
        return false;
    }
};

QWidget *makeHeader(QWidget **additional)
{
    auto *header = new QWidget;
    *additional = new QWidget;
    header->setProperty("additionalView", QVariant::fromValue<QObject *>(*additional));
    return header;
}
} // namespace

TEST(ScrollViewExtensions, HeaderGoesBehindAndItsAdditionalViewFollowsTheContentTop)
{
    QWidget scroll;
    scroll.resize(375, 500);
    auto *content = new QWidget(&scroll);
    content->setGeometry(0, 0, 375, 1200);
    HeaderWatcher watcher;
    scroll.installEventFilter(&watcher);
    scroll.show(); // moves and resizes of hidden widgets are only reported once shown

    QWidget *additional = nullptr;
    QWidget *header = makeHeader(&additional);
    setNm_header(&scroll, header, content);
    EXPECT_EQ(nm_header(&scroll), header);
    EXPECT_EQ(watcher.changes, 1);
    // Additional view at the very back, the header next, the content above both.
    EXPECT_EQ(scroll.children().indexOf(additional), 0);
    EXPECT_EQ(scroll.children().indexOf(header), 1);
    EXPECT_EQ(additional->geometry(), QRect(0, -500, 375, 500));
    // Pulled down by 80: the additional view comes down with the content's top.
    content->move(0, 80);
    EXPECT_EQ(additional->geometry(), QRect(0, -420, 375, 500));
    scroll.resize(320, 400);
    EXPECT_EQ(additional->geometry(), QRect(0, -320, 320, 400));

    // The same header again changes nothing.
    setNm_header(&scroll, header, content);
    EXPECT_EQ(watcher.changes, 1);

    // A new header replaces the old one, which leaves the scroll view.
    QPointer<QWidget> oldHeader(header), oldAdditional(additional);
    QWidget *additional2 = nullptr;
    QWidget *header2 = makeHeader(&additional2);
    setNm_header(&scroll, header2, content);
    EXPECT_EQ(watcher.changes, 2);
    EXPECT_EQ(nm_header(&scroll), header2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldHeader);
    EXPECT_FALSE(oldAdditional);
    EXPECT_EQ(additional2->geometry(), QRect(0, -320, 320, 400));

    setNm_header(&scroll, nullptr);
    EXPECT_EQ(nm_header(&scroll), nullptr);
}

TEST(ScrollViewExtensions, AutoFadeFollowsTheOffsetAndScreenSizeCheck)
{
    AnimationManager::shared().reset(true);
    QScrollArea area;
    area.resize(375, 400);
    auto *page = new QWidget;
    page->resize(375, 2000);
    area.setWidget(page);
    QWidget badge;
    nm_autoFadeView(&area, &badge, 100);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(badge.graphicsEffect());
    ASSERT_TRUE(effect);
    area.verticalScrollBar()->setValue(150);
    AnimationManager::shared().advance(0.3);
    EXPECT_GT(effect->opacity(), 0);
    EXPECT_LT(effect->opacity(), 1);
    area.verticalScrollBar()->setValue(160); // still past: the fade goes on
    AnimationManager::shared().advance(0.26);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0);
    area.verticalScrollBar()->setValue(20);
    AnimationManager::shared().advance(0.55);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1);
    AnimationManager::shared().reset(false);

    EXPECT_FALSE(nm_isScreenBiggerThanSuitSize()); // 375 points at 2x
}
