#pragma once
// An opaque sheet over a view with an icon above a centred multi-line text; the icon and the
// text rise into place one after the other, then the sheet shakes once. dismiss() sinks them
// and removes the sheet.
//
//   auto *w = new NMPopWarningView;
//   w->iconImageView()->setPixmap(...); w->desLabel()->setText(...);
//   w->showInView(panel);   ...   w->dismiss();
#include "Label.h"
#include <QColor>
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

    // Painted state: alphas (0...1) and downward offsets of the parts; the background alpha.
    double iconAlpha() const { return iconAlpha_; }
    double textAlpha() const { return textAlpha_; }
    double iconOffset() const { return iconOffset_; }
    double textOffset() const { return textOffset_; }
    double backgroundAlpha() const { return bgAlpha_; }
    QColor backgroundColor() const { return background_; }
    bool isShaken() const { return shaken_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutParts();
    void setIcon(double alpha, double offset);
    void setText(double alpha, double offset);

    QLabel *icon_ = nullptr;
    Label *label_ = nullptr;
    QColor background_;
    double bgAlpha_ = 0;
    double iconAlpha_ = 0;
    double textAlpha_ = 0;
    double iconOffset_ = 16;
    double textOffset_ = 32;
    bool shaken_ = false;
};

} // namespace nm
