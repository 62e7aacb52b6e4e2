#pragma once
// The app's top-level window: phone-shaped (375 × 667 points at the phone profile), titled
// "Nummo", holding one root widget that fills it.

#include <QWidget>

namespace nm {

class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    explicit PhoneWindow(QWidget *parent = nullptr);

    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return root_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *root_ = nullptr;
};

// Registers the bundled fonts with the font database; returns how many were loaded.
int loadBundledFonts();

} // namespace nm
