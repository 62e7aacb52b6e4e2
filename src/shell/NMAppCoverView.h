#pragma once
// The privacy cover put over the window while the app is in the background: the main colour
// by day (the night background at night) with the app's name centred 25 points above the
// middle. At most one is shown.

#include <QWidget>

namespace nm {

class NMAppCoverView : public QWidget {
    Q_OBJECT
public:
    // Replaces any earlier cover with a new one over the key window (else the app's first
    // top-level window; nothing without a window).
    static void show();
    // Removes the cover; harmless when none is shown.
    static void dismiss();
    static NMAppCoverView *current();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NMAppCoverView(QWidget *window);
};

} // namespace nm
