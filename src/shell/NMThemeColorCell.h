#pragma once
// One tile of the theme picker: a colour, a picture (the custom background or its placeholder)
// or nothing (a clear colour: the tile takes no clicks). A press darkens it under a cover; the
// chosen tile carries the choice mark "theme_choose" in a square at its right end, which
// springs in and out about its top-right corner.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>

namespace nm {

class Animation;

class NMThemeColorCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("NMColorItemID");

    explicit NMThemeColorCell(QWidget *parent = nullptr);
    explicit NMThemeColorCell(const QRect &frame, QWidget *parent = nullptr);
    ~NMThemeColorCell() override;

    // The last colour set other than the clear colour.
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    QImage customImage() const { return image_; }
    void setCustomImage(const QImage &image);
    // Whether the tile shows its colour / its picture.
    bool showsColor() const { return colorShown_; }
    bool showsImage() const { return imageShown_; }
    // A clear tile takes no clicks.
    bool takesClicks() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // Animated parts as they are drawn: the cover's alpha (0..1) and the mark's scale.
    double coverAlpha() const;
    double markScale() const;
    // The mark's square (side min(width, height), at x = |height - width|).
    QRectF markRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void animate(const QString &key, std::shared_ptr<Animation> animation);

    QColor color_ = Qt::white;
    QImage image_;
    QPixmap scaled_; // the picture filling the tile, at the painter's pixel ratio
    bool colorShown_ = true;
    bool imageShown_ = false;
    bool highlighted_ = false;
    bool selected_ = false;
    bool coverShown_ = false;
    bool markShown_ = false;
};

} // namespace nm
