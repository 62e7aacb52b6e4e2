#pragma once
// The app's top-level window: phone-shaped (375 × 667 points at the phone profile), titled
// "Nummo", holding one root widget that fills it. With the pad profile it opens at the profile's
// size (scaled down to the screen's available size, keeping its shape) and can be resized: the
// profile's window size follows it, each change between taller and wider posts the orientation
// notification once, and Ctrl+Shift+R swaps the wanted width and height (turning the device).

#include <QWidget>

namespace nm {

class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    explicit PhoneWindow(QWidget *parent = nullptr);

    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return root_; }

    // Swaps the wanted width and height and fits the result to the screen (pad only). The
    // wanted size is the profile's, or the user's last own size.
    void turn();
    // wanted, scaled down with its shape kept until it fits available (wanted when it fits
    // or available is empty).
    static QSize fittedSize(QSize wanted, QSize available);
    // The screen area windows fit in; an empty size uses the screen's (tests set one, since the
    // offscreen screen fits nothing).
    static void setAvailableSizeForTesting(QSize available);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize fitToScreen(QSize size) const;

    QWidget *root_ = nullptr;
    bool wide_ = false;
    QSize wanted_; // the size before fitting
    QSize fitted_; // what the window was last given for wanted_
};

// Posted when the pad window changes between taller and wider.
extern const char *const kOrientationDidChangeNotification;

// Registers the bundled fonts with the font database; returns how many were loaded.
int loadBundledFonts();

// The app's font families: "Rubik", then the system's sans-serif (so digits never come from the
// emoji font when Rubik is missing or unreadable), then the colour emoji font.
QStringList appFontFamilies();
// A font of appFontFamilies() at pixelSize.
QFont appFont(int pixelSize);

} // namespace nm
