#pragma once
// One figure card of the budget top panel: an amount above a title on a rounded dim card.

#include <QWidget>

namespace nm {

class Label;

class NQBugetInfoCard : public QWidget {
    Q_OBJECT
public:
    explicit NQBugetInfoCard(QWidget *parent = nullptr);

    Label *moneyLabel() const { return moneyLabel_; }
    Label *markLabel() const { return markLabel_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    Label *moneyLabel_;
    Label *markLabel_;
};

} // namespace nm
