#pragma once
// A small one-line message at the top right of a container (the key window unless given): it
// slides down from y = -100 to the top safe-area inset + 15 in 0.25 s, stays for the given
// time, slides back up in 0.25 s and deletes itself. A pill: text centred, 25 points wider and
// 8 higher than the text, fully rounded ends, a 0.5-point border. Clicks pass through it.
// Colours are properties, so pickers can theme them. Motion runs on the animation clock.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class MessageBanner : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
public:
    // A banner of text sized for font, placed at y -100 in container; call show() to start.
    MessageBanner(const QString &text, const QFont &font, QWidget *container = nullptr);

    // Slides in, stays for stay seconds, slides out and goes.
    void showFor(double stay);

    QString text() const { return text_; }
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c) { textColor_ = c; update(); }
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &c) { fill_ = c; update(); }
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor &c) { border_ = c; update(); }

    static constexpr double kSlideDuration = 0.25;
    static constexpr int kHiddenY = -100;
    // The resting y in a container: top safe-area inset + 15.
    static int shownY();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void slide(int toY, std::function<void()> then);

    QString text_;
    QColor textColor_ = Qt::black;
    QColor fill_ = Qt::white;
    QColor border_ = QColor(0xCC, 0xCC, 0xCC);
};

} // namespace nm
