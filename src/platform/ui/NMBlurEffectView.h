#pragma once
// A blur of whatever lies behind the view (its ancestors' own painting and the siblings below
// it on every level up to the window), softened by the blur routine under a style's tint.
// Styles as the blur styles: 0 extra light, 1 light, 2 dark. Transparent for the mouse.
//
// The blurred picture is kept and reused while only the view itself changes (its opacity, its
// repaints); it is taken again when the view moves or resizes, is shown again, the theme
// changes, an animation steps something that lies behind it, or refresh() is called.

#include <QWidget>

namespace nm {

class NMBlurEffectView : public QWidget {
    Q_OBJECT
public:
    enum Style { ExtraLight = 0, Light = 1, Dark = 2 };

    explicit NMBlurEffectView(int style, QWidget *parent = nullptr);
    int style() const { return style_; }
    // The veil drawn over the blurred picture (and alone when there is nothing to blur).
    static QColor tintColor(int style);
    // The picture behind view, at its size and the given pixel ratio, without view itself.
    static QImage grabBehind(const QWidget *view, qreal pixelRatio);
    // behind blurred at a quarter of size (points) under the style's veil.
    static QImage soften(const QImage &behind, const QSize &size, int style);
    // Takes the picture behind again at the next paint.
    void refresh();
    // True when w (or the widget of an effect) is painted behind this view.
    bool liesBehind(const QObject *object) const;
    // How many times the picture behind was taken (for tests).
    int blurCount() const { return blurCount_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void animationsTicked();
    int style_;
    QImage blurred_;
    bool dirty_ = true;
    int blurCount_ = 0;
};

} // namespace nm
