#pragma once
// The theme picker's live preview of the home screen's top: the home header (in its template
// mode, showing today) over the chosen colour or picture. The background is always the day
// colour, also at night. The header comes from the view maker registered under
// kHeaderViewName; without one a plain band of the header's height stands in for it.

#include "NMScreenRegistry.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace nm {

class NMThemeTemplateView : public QWidget {
    Q_OBJECT
public:
    // The home header in template mode, showing today; its refresh re-reads the chart colours.
    static inline const QString kHeaderViewName = QStringLiteral("NMHomeHeaderView.templateMode");

    explicit NMThemeTemplateView(QWidget *parent = nullptr);
    ~NMThemeTemplateView() override;

    QColor color() const { return color_; }
    // Fades the background to color over 0.55 s; the picture goes at once.
    void setColor(const QColor &color);
    QImage image() const { return image_; }
    // A picture fades in over 0.5 s while the background fades to clear; a null image keeps
    // isImagePresented as it was.
    void setImage(const QImage &image);
    bool isImagePresented() const { return isImagePresented_; }
    // The header re-reads the stored home colour (its week chart's highlight colours).
    void refresh();
    // Screen height x 0.265 - 15.
    static qreal heighForHeader();

    QWidget *headerView() const { return header_.view; }
    QWidget *backgroundImageView() const { return imageView_; }
    // The background as drawn now (clear while a picture is shown).
    QColor currentBackgroundColor() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void animateBackground(const QColor &to);

    QColor color_;
    QImage image_;
    bool isImagePresented_ = false;
    QColor bgFrom_, bgTo_;
    QWidget *imageView_ = nullptr;
    NMScreenRegistry::MadeView header_;
};

} // namespace nm
