#pragma once
// A swipe-row action: an image (tinted) or a title on a coloured background, a handler called
// with the button and its cell, and an optional two-tap confirmation (the swipe cell runs it).

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace nm {

class NMSwipeCell;

class NMActionButton : public QAbstractButton {
    Q_OBJECT
public:
    using Handler = std::function<void(NMActionButton *, NMSwipeCell *)>;

    static NMActionButton *actionButtonWithImageName(const QString &imageName, const QColor &color,
                                                     const QColor &backgroundColor, Handler handler);
    static NMActionButton *actionButtonWithTitle(const QString &title, const QColor &color,
                                                 Handler handler);

    bool shouldConfirm() const { return shouldConfirm_; }
    void setShouldConfirm(bool on) { shouldConfirm_ = on; }
    const Handler &handler() const { return handler_; }
    QColor color() const { return color_; }
    QString imageName() const { return imageName_; }
    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor &c) { titleColor_ = c; update(); }
    // The content is drawn left-aligned with this inset (the pinned button 0), else centred.
    void setLeftAligned(bool on, double inset) { leftAligned_ = on; inset_ = inset; update(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NMActionButton() = default;
    QString imageName_;
    QColor color_;
    QColor background_;
    QColor titleColor_ = Qt::white;
    Handler handler_;
    bool shouldConfirm_ = false;
    bool titleForm_ = false;
    bool leftAligned_ = false;
    double inset_ = 0;
};

} // namespace nm
