/*
 * Sets up the phone entry screen on top of the shared base: it swaps the theme-bound background
 * for the expense tint, adds a horizontal pan that closes the screen on a fast drag to the right,
 * and places the calculator screen and the pad by one of three screen classes. The base calls its
 * hooks to click on each key, play the coin sound after a store, give peek feedback on drawer
 * taps, retint on a direction change and lay out the intro guide when the screen first appears.
 */
#include "NMKeepAccountsController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "NMIntroGuideManager.h"
#include "NMUsefulUtil.h"
#include "PanGestureRecognizer.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

using namespace nm;

namespace {

// 0 compact, 1 medium (667 points high), 2 tall.
int screenClass()
{
    const int h = DeviceProfile::current().windowSize().height();
    // The compact check wins over height: a compact screen is class 0 at any height; otherwise a
    // window 667 high gives 1 and one 812 high gives 2.
    if (NMNumberKeyboard::isCompactScreen())
        return 0;
    return h <= 700 ? 1 : 2;
}

} // namespace

void NMKeepAccountsController::registerScreen()
{
    registerMaker(QString::fromLatin1(kScreenName), [] { return new NMKeepAccountsController; });
}

NMKeepAccountsController::NMKeepAccountsController(QObject *parent) : NMKeepAccountsBaseController(parent) {}

void NMKeepAccountsController::setupSubviews()
{
    QWidget *v = view();
    // The theme binding is dropped first so that the background follows only the picker set here
    // and in directionDidChange.
    ThemeManager::sharedInstance().unbind(v, QStringLiteral("backgroundColor"));
    dk_setBackgroundColorPicker(v, dk_calBackgroundColorOut());
    NMKeepAccountsBaseController::setupSubviews();
    pan_ = new PanGestureRecognizer(v);
    pan_->shouldReceiveTouch = [this](GestureRecognizer *, QWidget *pressed) {
        // The grid, the expression and the remark editor have their own drags.
        NMDrawerView *drawer = screen()->drawerView();
        // Walks from the pressed widget up to the view, so a press anywhere inside one of these
        // three leaves the drag to it.
        for (QWidget *w = pressed; w && w != view(); w = w->parentWidget())
            if (w == drawer->categoryPickerView || w == drawer->lastestExpressionLabel || w == drawer->textView)
                return false;
        return true;
    };
    pan_->shouldBegin = [this](GestureRecognizer *) {
        // Not over the faded keys while the remark is edited.
        if (screen()->drawerView()->isTextViewShown())
            return false;
        const QPointF t = pan_->translationInView(view());
        // Begins only for a mostly sideways drag: a translation of (30, 10) begins, (10, 30) does
        // not.
        return std::abs(t.x()) > std::abs(t.y());
    };
    pan_->setHandler([this](GestureRecognizer *) {
        if (pan_->state() != GestureRecognizer::State::Began && pan_->state() != GestureRecognizer::State::Changed)
            return;
        // Closes once the rightward velocity reaches the view's width, e.g. 375 or more on a
        // 375-wide view; a leftward drag never closes.
        if (pan_->velocityInView(view()).x() >= view()->width())
            dismissSelf();
    });
}

void NMKeepAccountsController::layoutViews()
{
    QWidget *v = view();
    const int W = v->width(), H = v->height();
    int B = NMUsefulUtil::nm_safeAreaInsets().bottom();
    const int cls = screenClass();
    const double r = cls == 0 ? 0.54 : 0.495;
    // For H = 800, class 0 gives r = 0.54 and int(800 × 0.62) = 496; class 1 gives int(800 × 0.495
    // + 52) = 448; class 2 takes the window's height, not the view's, less the bottom inset and
    // the 305-high pad.
    const int screenH = cls == 0   ? int(H * (r + 0.08))
                        : cls == 1 ? int(H * 0.495 + 52)
                                   : DeviceProfile::current().windowSize().height() - B - 305;
    screen()->setGeometry(0, 0, W, screenH);
    // The fallback comes after the screen height used the real inset, so with no safe area the pad
    // sits 10 above the bottom.
    if (B == 0)
        B = 10;
    // Class 0 gives the pad the rest of the view, e.g. int(800 × 0.38) = 304 for H = 800; the pad
    // is inset 15 on each side.
    const int keyboardH = cls == 0 ? int(H * (1 - r - 0.08)) : cls == 1 ? 285 : 305;
    numberKeyboard()->setGeometry(15, H - B - keyboardH, W - 30, keyboardH);
    // Keeps the pad above the calculator screen where the two meet.
    numberKeyboard()->raise();
}

QSizeF NMKeepAccountsController::popupContentSize(qreal offsetTop)
{
    // A negative offset, such as the date sheet's default -1, gives an invalid size, which the
    // base takes as the content's own size.
    if (offsetTop < 0)
        return {};
    return {DeviceProfile::current().windowSize().width() * 0.97, view()->height() - offsetTop};
}

void NMKeepAccountsController::keyWasTaken() { SoundEffectManager::shared().playClick(); }
void NMKeepAccountsController::recordWasStored() { SoundEffectManager::shared().playCoinsHandling(); }
void NMKeepAccountsController::drawerControlTapped() { nm_peekFeedback(); }

void NMKeepAccountsController::directionDidChange(bool income)
{
    dk_setBackgroundColorPicker(view(), income ? dk_calBackgroundColorIn() : dk_calBackgroundColorOut());
}

void NMKeepAccountsController::didAppearFirstTime() { showIntroGuideIfNeeded(); }

void NMKeepAccountsController::showIntroGuideIfNeeded()
{
    // The photo, the tag, the date and the wallet key, in the screen's coordinates (it fills
    // the window); the photo's step is left out while the photo cannot be chosen.
    QWidget *v = view();
    // Maps the widget's top-left into the view; a null widget gives an empty rectangle.
    auto frameOf = [v](QWidget *w) {
        return w ? QRectF(QPointF(w->mapTo(v, QPoint(0, 0))), QSizeF(w->size())) : QRectF();
    };
    NMDrawerView *drawer = screen()->drawerView();
    // The pad is laid out first so the wallet key's frame is current.
    numberKeyboard()->layoutIfNeeded();
    NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(
        this, NMIntroGuideManager::Keep,
        {drawer->isPhotoEnabled() ? frameOf(drawer->placeholderImageView) : QRectF(), frameOf(drawer->tagLabel), frameOf(drawer->timeDisplayLabel),
         frameOf(numberKeyboard()->getViewWithNumber(NMNumberKeyboard::kKeyWallet))});
}

void NMKeepAccountsController::userInterfaceStyleDidChange(bool light)
{
    NMKeepAccountsBaseController::userInterfaceStyleDidChange(light);
    // Re-applies the current direction and category so the loaded screen takes the new style's
    // colours.
    if (isViewLoaded())
        screen()->changeToIncomeState(screen()->isIncome(), screen()->selectedCategory());
}
