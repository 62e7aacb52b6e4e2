#pragma once
// The left item of a popup's navigation bar: a cancel cross (type 0) on the first screen and a
// back arrow (any other type) on pushed screens, always drawn in its tint colour. An 18 x 44
// control that calls its action on click.

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace nm {

class PopupController;

class NMPopupLeftBarItem : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
public:
    explicit NMPopupLeftBarItem(std::function<void()> action, QWidget *parent = nullptr);

    unsigned type() const { return type_; }
    void setType(unsigned type) { setType(type, false); }
    void setType(unsigned type, bool animated);
    // The image name shown for the type.
    QString imageName() const;

    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &c);

    // Shows an item at the left of the popup's bar, tinted like the bar's icons: type 1 (back,
    // pops one screen) while the stack holds more than one screen, type 0 (cancel, dismisses)
    // otherwise.
    static NMPopupLeftBarItem *installIn(PopupController *popup);

    QSize sizeHint() const override { return {18, 44}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    unsigned type_ = 0;
    unsigned previousType_ = 0;
    QColor tint_{0x33, 0x33, 0x33};
    std::function<void()> action_;
};

} // namespace nm
