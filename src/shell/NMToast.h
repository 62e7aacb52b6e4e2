#pragma once
// Transient messages and the blocking loading indicator, over the app's progress HUD.
// Toasts (information, error, success) hide by themselves and let clicks through, except on the
// card of a toast with an action, which takes them; the loading indicator swallows every click
// on its container until dismissLoading(). Any call replaces what the HUD shows. Texts are
// shown as given (callers pass localised texts).

#include <QString>
#include <functional>

class QWidget;

namespace nm {

class NMToast {
public:
    enum Kind { Info = 0, Error = 1, Success = 2 };

    static void toastInfo(const QString &text) { toastInfo(text, Info); }
    static void toastInfo(const QString &text, int type);
    static void toastErrorInfo(const QString &text) { toastInfo(text, Error); }
    static void toastSuccessInfo(const QString &text) { toastInfo(text, Success); }
    // A toast whose card takes the clicks on it: actionTitle stands under the text, a click on
    // it runs action and hides the toast, a click elsewhere on the card only hides it. Clicks
    // beside the card still reach the screen.
    static void toastWithAction(const QString &text, int type, const QString &actionTitle,
                                std::function<void()> action);
    static void showLoadingWithInfo(const QString &text);
    static void showLoading();
    static void dismissLoading();
    // The end of a write shown with the loading indicator: the indicator goes, and a failed
    // write says so ("save_record_failed"). Returns ok.
    static bool endLoadingOfWrite(bool ok);

    static void setShowContainer(QWidget *container);
    static void clearContainer();

    // HUD styles: white card with #333333 text, or #383838 with white text.
    static void lightMode();
    static void darkMode();

    // A small banner at the top right of the key window (MessageBanner): regular font 14,
    // common text colour on the background colour, border #CCCCCC by day and #555555 at
    // night; it stays as long as a toast of the same text would.
    static void topMessage(const QString &text);

    // Called before the first toast; sets font, border and images once per process.
    static void configure();
};

} // namespace nm
