/*
 * Checks NMBasePresentNavController::nm_isLandScape against the device idiom and the window size.
 * Only a pad whose key window is strictly wider than tall counts as landscape, so a square 800x800
 * pad does not, and neither does a phone, even at 667x375. Each case sets the idiom and makes a
 * sized WindowHost the key window; the shared DeviceProfile is reset afterwards.
 */
#include "DeviceOption.h"
#include "NMBasePresentNavController.h"
#include "WindowHost.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(LandscapeRule, OnlyAPadWindowWiderThanTallIsLandscape)
{
    struct Case {
        DeviceProfile::Idiom idiom;
        QSize window;
        bool landscape;
    };
    const Case cases[] = {
        {DeviceProfile::Idiom::Phone, {375, 667}, false},
        {DeviceProfile::Idiom::Phone, {667, 375}, false},
        {DeviceProfile::Idiom::Pad, {1024, 768}, true},
        {DeviceProfile::Idiom::Pad, {768, 1024}, false},
        {DeviceProfile::Idiom::Pad, {800, 800}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.idiom == DeviceProfile::Idiom::Pad ? "pad " : "phone ")
                                        << c.window.width() << "x" << c.window.height());
        useDeviceIdiom(c.idiom);
        WindowHost host;
        host.resize(c.window);
        host.makeKey();
        EXPECT_EQ(NMBasePresentNavController::nm_isLandScape(), c.landscape);
    }
    DeviceProfile::current().reset();
}
