#pragma once
// A keyboard key with a text or an image. A tap draws a ripple circle from the key's centre
// (radius 10 growing 2.5x while fading, 0.25 s), dims the title (0.4 for 0.1 s, back in 0.2 s)
// and calls a block and/or a target's method. Disabled keys show at alpha 0.35 and ignore taps.
//
//   auto *key = NMRippleButton::initWithText("7", {0, 0, 94, 54}, this, "keyTapped", parent);
//   // target slot: Q_INVOKABLE void keyTapped(nm::NMRippleButton *key);   (or no argument)
#include "Label.h"
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class TapGestureRecognizer;

class NMRippleButton : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(bool)>;

    // target is held weakly; method is the name of a slot or Q_INVOKABLE taking the key (or
    // nothing), called queued on the main thread.
    static NMRippleButton *initWithText(const QString &text, const QRectF &frame, QObject *target,
                                        const char *method, QWidget *parent = nullptr);
    static NMRippleButton *initWithImageName(const QString &imageName, const QRectF &frame,
                                             QObject *target, const char *method,
                                             QWidget *parent = nullptr);
    static NMRippleButton *initWithText(const QString &text, const QRectF &frame,
                                        Handler onCompletion, QWidget *parent = nullptr);

    Label *textLabel() const { return textLabel_; }   // null in the image form
    QLabel *imageView() const { return imageView_; } // null in the text form
    const Handler &handler() const { return handler_; }
    void setHandler(Handler h) { handler_ = std::move(h); }

    bool isRippleOn() const { return rippleOn_; }
    void setRippeEffectEnabled(bool on) { rippleOn_ = on; }
    bool isKeyEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // Stores a ripple colour; the next tap replaces it with the title's (or key) colour.
    void setRippleEffectWithColor(const QColor &c) { rippleColor_ = c; }
    QColor rippleColor() const { return rippleColor_; }

    // Painted state, for tests: the title's current alpha and the number of live ripples.
    double titleAlpha() const;
    int rippleCount() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    explicit NMRippleButton(QWidget *parent);
    void commonInitWithText(const QString &text, const QRectF &frame);
    void commonInitWithImageName(const QString &imageName, const QRectF &frame);
    void addTap();
    void handleTap();

    Label *textLabel_ = nullptr;
    QLabel *imageView_ = nullptr;
    TapGestureRecognizer *tap_ = nullptr;
    QPointer<QObject> target_;
    QByteArray method_;
    Handler handler_;
    QColor rippleColor_;
    bool rippleOn_ = false;
    bool enabled_ = true;
};

} // namespace nm
