#pragma once
// A blur of whatever lies behind the view (its ancestors' own painting and the siblings below
// it on every level up to the window), softened by applyBlurWithCrop with a style's tint.
// Styles as the blur styles: 0 extra light, 1 light, 2 dark. Transparent for the mouse.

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int style_;
};

} // namespace nm
