#pragma once
// A form row of the category editor: a bold title over a small explanation at the left and a
// 74-point box at the right, filled with the chosen colour and a white arrow (type 1) or
// showing the chosen icon on dk_categoryInputBgColor (type 0). A click calls handler.

#include <QWidget>
#include <functional>

class NMCategoryAddingCell : public QWidget {
    Q_OBJECT
public:
    enum Type { Icon = 0, Color = 1 };

    explicit NMCategoryAddingCell(QWidget *parent = nullptr);

    int type() const { return type_; }
    void setType(int type);
    QString hexString() const { return hexString_; }
    void setHexString(const QString &hex);
    QString iconName() const { return iconName_; }
    void setIconName(const QString &name);
    void setTitle(const QString &title);
    QString title() const { return title_; }
    void setInfo(const QString &info);
    QString info() const { return info_; }
    // The box at the right.
    QRect rightViewRect() const { return QRect(width() - 74, 3, 74, height() - 6); }

    std::function<void()> handler;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int type_ = Icon;
    QString hexString_ = QStringLiteral("F7514C");
    QString iconName_;
    QString title_;
    QString info_;
    bool pressed_ = false;
};
