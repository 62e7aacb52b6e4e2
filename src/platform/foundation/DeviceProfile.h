#pragma once
// What the app knows of the device it runs on: idiom, window size in points, safe-area insets
// and scale. Defaults describe the phone-shaped window; tests and the iPad layout change them.

#include <QMargins>
#include <QSize>

namespace nm {

class DeviceProfile {
public:
    enum class Idiom { Phone, Pad };

    static DeviceProfile &current();

    Idiom idiom() const { return idiom_; }
    bool isPad() const { return idiom_ == Idiom::Pad; }
    QSize windowSize() const { return windowSize_; }
    QMargins safeAreaInsets() const { return insets_; } // top 20, bottom 0 on the phone window
    qreal scale() const { return scale_; }

    void setIdiom(Idiom idiom) { idiom_ = idiom; }
    void setWindowSize(QSize size) { windowSize_ = size; }
    void setSafeAreaInsets(QMargins insets) { insets_ = insets; }
    void setScale(qreal scale) { scale_ = scale; }
    void reset();

private:
    Idiom idiom_ = Idiom::Phone;
    QSize windowSize_{375, 667};
    QMargins insets_{0, 20, 0, 0};
    qreal scale_ = 2.0;
};

} // namespace nm
