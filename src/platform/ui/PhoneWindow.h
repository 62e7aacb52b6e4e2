#pragma once
// The app's top-level window: phone-shaped (375 × 667 points at the phone profile), titled
// "Nummo", holding one root widget that fills it. With the pad profile it opens at the profile's
// size (at most the screen's available size) and can be resized: the profile's window size
// follows it, each change between taller and wider posts the orientation notification once, and
// Ctrl+Shift+R swaps its width and height (turning the device).

#include <QWidget>

namespace nm {

class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    explicit PhoneWindow(QWidget *parent = nullptr);

    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return root_; }

    // Swaps width and height (pad only; at most the screen's available size).
    void turn();
    // wanted, at most available in each direction (wanted when available is empty).
    static QSize fittedSize(QSize wanted, QSize available);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *root_ = nullptr;
    bool wide_ = false;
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
