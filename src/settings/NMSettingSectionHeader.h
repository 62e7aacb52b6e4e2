#pragma once
// A section title of the settings list, with an optional description under it.

#include <QWidget>

class QLabel;

namespace nm {

class NMSettingSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit NMSettingSectionHeader(QWidget *parent = nullptr);
    void setTitle(const QString &title, const QString &des);
    QLabel *titleLabel() const { return titleLabel_; }
    QLabel *desLabel() const { return desLabel_; }
    // The height a description needs at a width.
    static int heightForDescription(const QString &des, int width);
    static QLabel *createADesLabel(QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutLabels();
    QLabel *titleLabel_ = nullptr;
    QLabel *desLabel_ = nullptr;
};

} // namespace nm
