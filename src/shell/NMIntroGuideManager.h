#pragma once
// Decides whether a screen's first-run guide is still due and lays it out: the home screen
// (type 0, five marks), the entry screen (type 1, four marks) and the statistics screen
// (type 2, four marks). A guide counts as seen once its overlay has faded out, under the key
// "nmud_" + the class name of the screen's controller. Also the drag-down tip of the home
// list, shown until the user has pulled the list down once.

#include "NMIntroGuideView.h"

#include <QList>
#include <QRectF>
#include <functional>
#include <optional>

class QLabel;

namespace nm {

class ViewController;

class NMIntroGuideManager {
public:
    enum GuideType { Home = 0, Keep = 1, Static = 2 };

    // The key of a controller's guide: "nmud_" + its class name (without namespace).
    static QString guideKeyForController(const ViewController *controller);

    // NO for a null controller or a guide already seen; otherwise shows the overlay over the
    // controller's view and returns YES. frames are in window coordinates, in the screen's order.
    static bool layoutIntroGuideIfNeedWithViewController(ViewController *controller, int type,
                                                         const QList<QRectF> &frames,
                                                         std::function<void(bool)> completion = {});

    // The marks of each guide, or none unless frames holds exactly 5 (home) or 4 rectangles.
    // The entry screen's guide leaves out the step of an empty frame (a control that is off).
    static std::optional<QList<NMCoachMark>> getCoachMarksForHome(const QList<QRectF> &frames);
    static std::optional<QList<NMCoachMark>> getCoachMarksForKeep(const QList<QRectF> &frames);
    static std::optional<QList<NMCoachMark>> getCoachMarksForStatic(const QList<QRectF> &frames);

    // The drag-down tip over the home pager. setScrollCallback hands the tip's scroll handler
    // to the pager, which calls it with the current page's vertical offset on every change.
    // Returns the tip, or null when it is learned, already shown in this process, or no pager.
    using ScrollHandler = std::function<void(qreal offsetY)>;
    static QLabel *layoutDragDownOperationGuideIfNeedInView(QWidget *pager,
                                                           const std::function<void(ScrollHandler)> &setScrollCallback);
    // Distance of a pull that teaches the tip: it is not shown in later runs. In this run it
    // stays on the page until removeDragDownOperationGuide() (a record landed on the page).
    static constexpr qreal kDragDownDistance = 44;
    static void removeDragDownOperationGuide();

    // Whether a coach-mark overlay shows now; action runs once none does (at once when none).
    static bool isShowingIntroGuide();
    static void performWhenNoIntroGuide(std::function<void()> action);

    static void resetForTesting();
};

} // namespace nm
