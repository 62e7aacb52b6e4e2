#pragma once
// The 300-point header of the budget main screen: the period and its remaining days, the total
// as a counting amount with an edit button, a bar of the spent share (red when overspent) with
// the spent amount above and the rest below, and a horizontal strip of four figure cards.
// It shows the texts it is given (the main presenter's base-info parameters).

#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace nm {

class CountingLabel;
class FlatGlyphButton;
class Label;
class NMProgressBar;
class NQBugetInfoCard;

class NQBudgetTopInfoView : public QWidget {
    Q_OBJECT
public:
    explicit NQBudgetTopInfoView(QWidget *parent = nullptr);

    void setupData(const QVariantMap &params);
    std::function<void()> editButtonActionHandler;

    Label *dateLabel() const { return dateLabel_; }
    Label *markLabel() const { return markLabel_; }
    CountingLabel *moneyLabel() const { return moneyLabel_; }
    QWidget *editButton() const { return editButton_; }
    NMProgressBar *progressBar() const { return progressBar_; }
    Label *usedMarkLabel() const { return usedMarkLabel_; }
    Label *remainMarkLabel() const { return remainMarkLabel_; }
    QScrollArea *infoScrollView() const { return infoScrollView_; }
    const QList<NQBugetInfoCard *> &infoCards() const { return infoCards_; }
    double progress() const { return progress_; }
    bool isOver() const { return over_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutViews();
    // The total's label and the pencil at its right.
    void placeMoneyLabel();
    void createInfoCardsIfNeeded(const QVariantMap &params);
    void updateInfoCards(const QVariantMap &params);

    Label *dateLabel_;
    Label *markLabel_;
    CountingLabel *moneyLabel_;
    QWidget *editButton_ = nullptr;
    NMProgressBar *progressBar_;
    Label *usedMarkLabel_;
    Label *remainMarkLabel_;
    QScrollArea *infoScrollView_;
    QWidget *strip_;
    QList<NQBugetInfoCard *> infoCards_;
    bool dataLoaded_ = false;
    double progress_ = 0;
    bool over_ = false;
};

} // namespace nm
