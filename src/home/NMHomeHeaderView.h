#pragma once
// The home header above the receipt: the day shown, the return-to-today button and the day's
// balance. The operations the day flow calls are all here; the week line chart, the number
// loading animation and the balance popover are added here later (their calls are no-ops now).

#include "NMNummoModel.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace nm {

class Label;

class NMHomeHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit NMHomeHeaderView(QWidget *parent = nullptr);

    // The day shown (the day flow's page date).
    QDateTime date() const { return date_; }
    void updateDayWithDate(const QDateTime &date);
    // The day's totals.
    void update(const std::optional<NMNummoModel> &model);
    void updateCurrency();
    void endLoadingAnimation() {}
    void cleanLineChartData() {}
    void updateLineChart() {}
    void reloadLineChartWhenWeekStartsOnDayChanged() {}
    void hideAllSubViews();
    void show();
    void moveDown() {}
    void moveUp() {}

    QPushButton *returnButton() const { return returnButton_; }
    Label *dayLabel() const { return dayLabel_; }
    Label *balanceLabel() const { return balanceLabel_; }
    Label *detailLabel() const { return detailLabel_; }
    // A tap on a day of the week chart, as a day offset.
    std::function<void(int dayOffset)> didTapDayHandler;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void render();

    QDateTime date_;
    std::optional<NMNummoModel> model_;
    Label *dayLabel_;
    Label *balanceLabel_;
    Label *detailLabel_;
    QPushButton *returnButton_;
};

} // namespace nm
