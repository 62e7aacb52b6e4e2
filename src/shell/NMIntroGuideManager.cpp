/*
 * Shows first-run coach-mark guides on screens and a one-time drag-down tip on the pager. Each is
 * marked as seen in NMUserDefaults, so it is not shown again. The file-level counter tracks how
 * many guide views are alive. Work queued through performWhenNoIntroGuide runs when the last of
 * them is destroyed.
 */
#include "NMIntroGuideManager.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMUserDefaults.h"
#include "ObjectExtensions.h"
#include "ViewController.h"
#include "ViewExtensions.h"

#include <QLabel>
#include <QPointer>
#include <cmath>
#include <utility>
#include <vector>

namespace nm {

namespace {
// Blocks a second drag-down tip for the rest of the process, even before the seen key is saved.
bool gDragDownShown = false;
QPointer<QLabel> gDragDownTip;
// Raised when a guide view is shown and lowered when it is destroyed.
int gGuidesShown = 0;
// Actions waiting for all guides to be gone.
std::vector<std::function<void()>> gAfterGuides;

void guideWentAway()
{
    if (--gGuidesShown > 0)
        return;
    // Clamping to 0 keeps a surplus decrement from carrying over to later guides.
    gGuidesShown = 0;
    // The queue is moved out before it runs, so an action that queues work or shows a guide does
    // not change the list being walked.
    for (auto &action : std::exchange(gAfterGuides, {}))
        action();
}

std::optional<QList<NMCoachMark>> marks(const QList<QRectF> &frames, qsizetype count, const QStringList &captionKeys)
{
    // A frame count that does not match the captions gives no marks at all, rather than a partial
    // list.
    if (frames.size() != count)
        return std::nullopt;
    QList<NMCoachMark> result;
    for (qsizetype i = 0; i < count; ++i)
        result.append({frames.at(i), NMLocalizedString(captionKeys.at(i)), {}});
    return result;
}
} // namespace

QString NMIntroGuideManager::guideKeyForController(const ViewController *controller)
{
    QString name = QString::fromLatin1(controller->metaObject()->className());
    // "nm::NMHomeViewController" keeps only the part after the last "::", giving the prefix
    // followed by "NMHomeViewController".
    name = name.mid(name.lastIndexOf(QLatin1String("::")) + (name.contains(QLatin1String("::")) ? 2 : 0));
    return QString::fromLatin1(NMUserDefaultsKeys::kGuidePrefix) + name;
}

std::optional<QList<NMCoachMark>> NMIntroGuideManager::getCoachMarksForHome(const QList<QRectF> &frames)
{
    // Frames are paired with captions in this order, so the second frame gets caption 3 and the
    // third gets caption 2.
    return marks(frames, 5,
                 {QStringLiteral("1_guide_caption_of_home"), QStringLiteral("3_guide_caption_of_home"),
                  QStringLiteral("2_guide_caption_of_home"), QStringLiteral("4_guide_caption_of_home"),
                  QStringLiteral("5_guide_caption_of_home")});
}

std::optional<QList<NMCoachMark>> NMIntroGuideManager::getCoachMarksForKeep(const QList<QRectF> &frames)
{
    auto all = marks(frames, 4,
                     {QStringLiteral("1_guide_caption_of_keep"), QStringLiteral("2_guide_caption_of_keep"),
                      QStringLiteral("3_guide_caption_of_keep"), QStringLiteral("4_guide_caption_of_keep")});
    // A control that is off now comes as an empty frame: its step is left out.
    if (all)
        all->removeIf([](const NMCoachMark &mark) { return mark.ctFrame.isEmpty(); });
    return all;
}

std::optional<QList<NMCoachMark>> NMIntroGuideManager::getCoachMarksForStatic(const QList<QRectF> &frames)
{
    return marks(frames, 4,
                 {QStringLiteral("1_guide_caption_of_static"), QStringLiteral("3_guide_caption_of_static"),
                  QStringLiteral("4_guide_caption_of_static"), QStringLiteral("5_guide_caption_of_static")});
}

bool NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(ViewController *controller, int type,
                                                                   const QList<QRectF> &frames,
                                                                   std::function<void(bool)> completion)
{
    if (!controller)
        return false;
    const QString key = guideKeyForController(controller);
    // Any saved value under the key counts as seen, and nothing is shown.
    if (NMUserDefaults::nm_objectForKey(key).isValid())
        return false;
    std::optional<QList<NMCoachMark>> coachMarks;
    switch (type) {
    case Home:
        coachMarks = getCoachMarksForHome(frames);
        break;
    case Keep:
        coachMarks = getCoachMarksForKeep(frames);
        break;
    case Static:
        coachMarks = getCoachMarksForStatic(frames);
        break;
    default:
        break;
    }
    QWidget *view = controller->view();
    // Unknown types, and frame lists of the wrong length, still show a guide, just with no marks.
    auto *guide = new NMIntroGuideView(view->rect(), coachMarks.value_or(QList<NMCoachMark>()), view);
    guide->completionBlockSet([completion = std::move(completion), key](bool finished) {
        if (completion)
            completion(finished);
        // The seen flag is saved only for a finished guide, so a guide that ends without finishing
        // comes back next time. The caller's completion runs first.
        if (finished)
            NMUserDefaults::nm_saveObject(true, key);
    });
    ++gGuidesShown;
    // The counter is lowered when the guide view is destroyed, not when its completion runs.
    QObject::connect(guide, &QObject::destroyed, [] { guideWentAway(); });
    guide->start();
    return true;
}

bool NMIntroGuideManager::isShowingIntroGuide() { return gGuidesShown > 0; }

void NMIntroGuideManager::performWhenNoIntroGuide(std::function<void()> action)
{
    if (!action)
        return;
    // Runs the action right away when no guide is up; otherwise it waits in the queue.
    if (gGuidesShown > 0)
        gAfterGuides.push_back(std::move(action));
    else
        action();
}

QLabel *NMIntroGuideManager::layoutDragDownOperationGuideIfNeedInView(
    QWidget *pager, const std::function<void(ScrollHandler)> &setScrollCallback)
{
    if (!pager || gDragDownShown
        || NMUserDefaults::nm_objectForKey(QString::fromLatin1(NMUserDefaultsKeys::kDragdownOperShow)).isValid())
        return nullptr;
    gDragDownShown = true;

    auto *tip = new QLabel(pager);
    tip->setObjectName(QStringLiteral("dragDownOperationTip"));
    tip->setFont(nm_normalFontWithSize(14));
    tip->setAlignment(Qt::AlignCenter);
    QPalette pal = tip->palette();
    pal.setColor(QPalette::WindowText, nm_mainColor());
    tip->setPalette(pal);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    tip->setGeometry(QRectF(2.5, 0, pager->width() - 5, 24).toRect());
    nm_setLanguageChangedHandler(tip, [](QObject *object, const QString &) {
        static_cast<QLabel *>(object)->setText(NMLocalizedString(QStringLiteral("drag_down_operation_tip")));
    });
    tip->setText(NMLocalizedString(QStringLiteral("drag_down_operation_tip")));
    tip->show();
    tip->raise();
    nm_showWithDelay(tip, 0.25, true);

    gDragDownTip = tip;
    if (setScrollCallback) {
        // Each scroll moves the tip up by the size of the offset. Pulling past kDragDownDistance
        // saves the seen key once per tip, and learned keeps later pulls from saving again.
        setScrollCallback([weak = QPointer<QLabel>(tip), learned = false](qreal offsetY) mutable {
            if (!weak)
                return;
            setY(weak, -std::fabs(offsetY));
            if (offsetY <= -kDragDownDistance && !std::exchange(learned, true))
                NMUserDefaults::nm_saveObject(true, QString::fromLatin1(NMUserDefaultsKeys::kDragdownOperShow));
        });
    }
    return tip;
}

void NMIntroGuideManager::removeDragDownOperationGuide()
{
    // Deleting a null QPointer target does nothing, so calling this with no tip alive, or twice,
    // has no effect.
    delete gDragDownTip.data();
}

void NMIntroGuideManager::resetForTesting()
{
    // Lets the drag-down tip show again and drops any queued actions.
    gDragDownShown = false;
    gAfterGuides.clear();
}

} // namespace nm
