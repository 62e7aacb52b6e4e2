#pragma once
// The empty-state face: a rounded-square face with two eyes and a smile drawn with stroke
// animations, and a tip text under it ("none_data_for_statistic" unless set), for lists and
// charts with nothing to show. The caller sets the view's geometry (the face) before show().
//
// The face's outline and the tip reach past the view's edges (the tip hangs below it), so
// they are painted on a transparent layer in the parent that follows the view's place and
// visibility (in the view itself when it has no parent).

#include "ShapeLayer.h"

#include <QPointer>
#include <QWidget>

namespace nm {

class Label;

class NMEmptyFaceView : public QWidget {
    Q_OBJECT
public:
    explicit NMEmptyFaceView(QWidget *parent = nullptr);
    ~NMEmptyFaceView() override;

    // Line spacing 7.5; the label is as wide as fits in window width - 80, as high as needed.
    void setTipText(const QString &text);
    // Draws the face in 0.25 s (outline and smile stroke in, eyes fade in) and slides the tip
    // up into place; nothing while already showing.
    void show();
    // Strokes the face away, fades the eyes and slides the tip down and out; nothing while
    // hidden.
    void hide();
    bool showing() const { return showing_; }

    Label *tipLabel() const { return tipLabel_; }
    const ShapeLayer &face() const { return face_; }
    const ShapeLayer &leftEye() const { return leftEye_; }
    const ShapeLayer &rightEye() const { return rightEye_; }
    const ShapeLayer &mouth() const { return mouth_; }
    // How far the drawing is lifted: the tip's height above the view's, else 0.
    qreal lift() const;
    // The tip's place, in the view's coordinates, and its current opacity.
    QRectF tipFrame() const;
    qreal tipOpacity() const;

    static constexpr double kDuration = 0.25;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layer;
    void ensureLayer();
    void followView();
    void setTipOffset(qreal dy, qreal opacity);
    void buildPaths();
    void animateDrawing(qreal ShapeLayer::*stroke, double eyesFrom, double eyesTo);

    ShapeLayer face_, leftEye_, rightEye_, mouth_;
    QPointer<Label> tipLabel_;
    QPointer<Layer> layer_;
    bool showing_ = false;
    qreal tipDy_ = 0;
    qreal tipOpacity_ = 0;
};

} // namespace nm
