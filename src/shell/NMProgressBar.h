#pragma once
// A rounded bar that fills from left to right (style 0) or a ring with a percentage (style 1).
// Progress is clamped to 0...1; every change animates from the current fill (ease-out, the
// given duration or kDefaultDuration). The track may follow a colour picker across themes.
#include "ColorPicker.h"
#include <QColor>
#include <QWidget>
#include <optional>

namespace nm {

class NMProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultDuration = 0.25;

    explicit NMProgressBar(QWidget *parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress) { setProgress(progress, 0); }
    void setProgress(double progress, double duration);
    // The fill as painted now (the progress layer's stroke end).
    double displayedProgress() const;

    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; update(); }
    double padding() const { return padding_; }
    void setPadding(double p) { padding_ = p; update(); }
    QColor progressColor() const { return progressColor_; }
    void setProgressColor(const QColor &c) { progressColor_ = c; update(); }
    QColor trackColor() const { return trackColor_; }
    void setTrackColor(const QColor &c) { trackColor_ = c; update(); }
    void setTrackColorPicker(const ColorPicker &picker);
    int barStyle() const { return barStyle_; }
    void setBarStyle(int style) { barStyle_ = style; update(); }
    Qt::PenCapStyle lineCap() const { return lineCap_; }
    void setLineCap(Qt::PenCapStyle cap) { lineCap_ = cap; update(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double progress_ = 0;
    double lineWidth_ = 10;
    double padding_ = 0;
    QColor progressColor_ = Qt::white;
    QColor trackColor_{0xFF, 0x50, 0x50};
    std::optional<ColorPicker> trackPicker_;
    int barStyle_ = 0;
    Qt::PenCapStyle lineCap_ = Qt::RoundCap;
};

} // namespace nm
