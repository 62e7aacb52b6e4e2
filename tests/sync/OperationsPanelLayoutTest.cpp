// The operations panel's title: at a quarter of the panel's height on the pad, in either shape;
// on the phone at half the height less the bottom inset.

#include "DeviceProfile.h"
#include "Label.h"
#include "NMiCloudOperationsView.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(OperationsPanelLayout, TheTitleSitsAtAQuarterOnThePad)
{
    struct Case {
        DeviceProfile::Idiom idiom;
        QSize size;
        double centre;
    };
    const Case cases[] = {
        {DeviceProfile::Idiom::Pad, {768, 1024}, 256},
        {DeviceProfile::Idiom::Pad, {1024, 768}, 192},
        {DeviceProfile::Idiom::Phone, {375, 667}, 333.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        DeviceProfile::current().setIdiom(c.idiom);
        NMiCloudOperationsView panel;
        panel.resize(c.size);
        panel.show();
        const QRect title = panel.titleLabel()->geometry();
        EXPECT_NEAR(title.y() + title.height() / 2.0, c.centre, 0.5);
        EXPECT_EQ(title.width(), c.size.width() - 30);
    }
    DeviceProfile::current().reset();
}
