/*
 * Declares a page-indicator widget that holds a page count, a current index and the layout and
 * colour settings used when its dots are built.
 */
#pragma once
// A row of round dots marking the current page of a paged view.

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QWidget>
#include <optional>

namespace nm {

class NMPageControl : public QWidget {
    Q_OBJECT
public:
    explicit NMPageControl(QWidget *parent = nullptr);
    ~NMPageControl() override;

    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    int count() const { return count_; }
    void setCount(int count);

    // Not const: the first call computes and caches a default.
    QColor normalColor();
    void setNormalColor(const QColor &c) { normalColor_ = c; }
    QColor selectedColor();
    void setSelectedColor(const QColor &c) { selectedColor_ = c; }
    int alignment() const { return alignment_; }
    // 0 is left, 1 centred, 2 right; any other value gives zero-size dots.
    void setAlignment(int a) { alignment_ = a; }
    double spacing() const { return spacing_; }
    void setSpacing(double s) { spacing_ = s; }
    QSizeF dotSize() const { return dotSize_; }
    void setDotSize(QSizeF s) { dotSize_ = s; }

    // The dot views in page order.
    const QList<QWidget *> &dots() const { return dots_; }

private:
    void setupChild();

    // Only advanced through setCurrentIndex, which clamps it to the last dot.
    int currentIndex_ = 0;
    int count_ = 0;
    std::optional<QColor> normalColor_;
    std::optional<QColor> selectedColor_;
    int alignment_ = 0;
    double spacing_ = 10;
    QSizeF dotSize_{5, 5};
    // Child widgets owned by the control and deleted and rebuilt by setupChild.
    QList<QWidget *> dots_;
};

} // namespace nm
