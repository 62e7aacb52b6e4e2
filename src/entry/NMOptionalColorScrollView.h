#pragma once
// The 30 preset colours of the colour picker, five a row: circles of side (width - 90) / 5
// with 15 points around them; the grid scrolls vertically. A click on a circle gives its text
// to onItemSelectedHandler.

#include <QScrollArea>
#include <QStringList>
#include <functional>

class NMOptionalColorScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit NMOptionalColorScrollView(QWidget *parent = nullptr);

    static const QStringList &colorHexStringList();
    QString currentColorHexString() const { return current_; }
    void setCurrentColorHexString(const QString &hex) { current_ = hex; }
    std::function<void(const QString &hex)> onItemSelectedHandler;

    // Swatch i's frame in the grid's content.
    QRectF swatchRect(int index) const;
    qreal swatchSide() const;
    QWidget *contentView() const { return content_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString current_ = QStringLiteral("F7514C");
    QWidget *content_ = nullptr;
};
