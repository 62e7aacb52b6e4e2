#pragma once
// One cell of the pie panel's info strip: a caption over a value, both centred and shrunk to
// fit. The value's colour is set by the owner and cross-fades in 0.25 s.

#include <QColor>
#include <QVariantMap>
#include <QWidget>

class QLabel;

class NMStatisticInfoCell : public QWidget {
    Q_OBJECT
public:
    explicit NMStatisticInfoCell(QWidget *parent = nullptr);

    // "tag" to the caption, "value" to the value.
    void setData(const QVariantMap &data);
    QString tagText() const { return tag_; }
    QString valueText() const { return value_; }
    QColor valueColor() const { return valueColor_; }
    void setValueColor(const QColor &color, bool animated);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString tag_;
    QString value_;
    QColor valueColor_;
    QColor fromColor_;
};
