#pragma once
// The placeholder shown in place of the day's balance while a page has no data yet: the text
// ("0.00") as one label per character, each bobbing 5 points up and down, one after another.

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

namespace nm {

class Label;

class NMNumberLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit NMNumberLoadingView(QWidget *parent = nullptr);

    QString loadingNumberStr() const { return text_; }
    void setLoadingNumberStr(const QString &text);
    QFont textFont() const { return font_; }
    void setTextFont(const QFont &font);
    QColor textColor() const { return color_; }
    // Applies to labels made afterwards.
    void setTextColor(const QColor &color) { color_ = color; }
    const QList<Label *> &elements() const { return elements_; }

    void start();
    void stop();
    bool isAnimating() const { return animating_; }
    // The vertical offset of a character label now (0 at rest, -5 at the top of a bob).
    qreal bobOffset(int index) const;

private:
    void addAnimationTo(Label *label);

    QString text_;
    QFont font_;
    QColor color_{Qt::black};
    QList<Label *> elements_;
    QList<quint64> pending_;
    bool animating_ = false;
};

} // namespace nm
