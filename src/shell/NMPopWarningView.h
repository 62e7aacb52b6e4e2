#pragma once
// An opaque sheet over a view with an icon above a centred multi-line text; the icon and the
// text rise into place one after the other, then the sheet shakes once. dismiss() sinks them
// and removes the sheet. The sheet's colour follows the theme while it shows. A text taller
// than the sheet starts under its top edge and scrolls (wheel or drag), with a thin bar at the
// right; setReservedMargins keeps the text clear of the owner's buttons over the sheet.
//
//   auto *w = new NMPopWarningView;
//   w->iconImageView()->setPixmap(...); w->desLabel()->setText(...);
//   w->showInView(panel);   ...   w->dismiss();
#include "Label.h"
#include <QColor>
#include <QMargins>
#include <QLabel>
#include <QWidget>

namespace nm {

class NMPopWarningView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kIconDelay = 0.5;
    static constexpr double kTextDelay = 0.65;
    static constexpr double kDuration = 0.25;

    explicit NMPopWarningView(QWidget *parent = nullptr);

    QLabel *iconImageView(); // 32 x 32, its bottom 10 points above the text
    Label *desLabel();       // regular 18, common text colour, centred, any number of lines

    void showInView(QWidget *view);
    void dismiss();

    // Bands along the sheet's edges that its icon and text stay out of (buttons of the owner
    // laid over the sheet); the safe-area insets are the owner's to add.
    QMargins reservedMargins() const { return reserved_; }
    void setReservedMargins(const QMargins &margins);
    // How far the text is scrolled up, and the most it can be (0 when it fits).
    int scrollOffset() const { return scroll_; }
    int maximumScrollOffset() const;
    void setScrollOffset(int offset);

    // Painted state: alphas (0...1) and downward offsets of the parts; the background alpha.
    double iconAlpha() const { return iconAlpha_; }
    double textAlpha() const { return textAlpha_; }
    double iconOffset() const { return iconOffset_; }
    double textOffset() const { return textOffset_; }
    double backgroundAlpha() const { return bgAlpha_; }
    QColor backgroundColor() const;
    bool isShaken() const { return shaken_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layoutParts();
    void setIcon(double alpha, double offset);
    void setText(double alpha, double offset);

    // Where the icon and the text live: the sheet less its reserved margins, clipping them.
    QRect contentRect() const;
    int contentHeight() const;

    QWidget *content_ = nullptr;
    QLabel *icon_ = nullptr;
    Label *label_ = nullptr;
    QMargins reserved_;
    int scroll_ = 0;
    int dragStartOffset_ = 0;
    double bgAlpha_ = 0;
    double iconAlpha_ = 0;
    double textAlpha_ = 0;
    double iconOffset_ = 16;
    double textOffset_ = 32;
    bool shaken_ = false;
};

} // namespace nm
