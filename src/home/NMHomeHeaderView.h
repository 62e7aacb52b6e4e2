#pragma once
// The top band of the home screen: the month and day of the page shown, the day's balance as a
// counting amount (no sign; its colour tells the direction), a return-to-today button whenever
// the page is not today, and the week chart of the seven days of the week holding the day.
// The week's daily expense totals are read on the GUI thread's own connection, and only when the
// week changes; within a week only the shown day's value is replaced.

#include "NMNummoModel.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace nm {

class BouncyButton;
class NMBalanceLabel;
class Label;
class NMNumberLoadingView;
class ZTInfiniteLineChart;

class NMHomeHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit NMHomeHeaderView(QWidget *parent = nullptr);
    ~NMHomeHeaderView() override;

    // The day shown (the day flow's page date); a null date is ignored.
    QDateTime date() const { return date_; }
    void updateDayWithDate(const QDateTime &date);
    // The day's totals: the balance and the week chart. Skipped only when the day and both
    // totals are unchanged.
    void update(const std::optional<NMNummoModel> &model);
    void updateCurrency();
    void updateLineChart();
    void cleanLineChartData() { weekDays_.clear(); }
    void reloadLineChartWhenWeekStartsOnDayChanged();
    // Signed index of the last highlighted chart point for today's key: its place in the week,
    // -1 before the week (a future week), 6 after it (a past week); 0 without a week.
    int getLineChartHighlightedIndexWithCurrentDay(const QString &dayKey) const;
    // The calendar hides the balance popover / shows it again unless switched off.
    void moveDown();
    void moveUp();
    // Loading look: the bobbing "0.00" in place of the balance (starts after 0.5 s).
    void startLoadingAnimation();
    void endLoadingAnimation();
    // Passcode look: every subview 32 points up and transparent / back; over duration with the
    // mouth's spring, or at once.
    void hideAllSubViews(double duration = 0);
    void show(double duration = 0);
    // The theme preview: the day colours for the month text and the balance, also at night.
    void templateMode();
    // Registers the maker of the theme preview's header: a header in template mode showing
    // today, whose refresh re-reads the week chart's highlight colours.
    static void registerTemplateViewMaker();

    Label *monthAndDateLabel() const { return monthAndDateLabel_; }
    NMBalanceLabel *coutingLabel() const { return coutingLabel_; }
    NMBalanceLabel *balanceLabel() const { return coutingLabel_; }
    BouncyButton *returnButton() const { return returnButton_; }
    NMNumberLoadingView *loadingView() const { return loadingView_; }
    ZTInfiniteLineChart *lineChart() const { return lineChart_; }
    const std::optional<NMNummoModel> &model() const { return model_; }
    QStringList weekDays() const { return weekDays_; }
    // How many times the week totals were read from the database.
    int weekQueryCount() const { return weekQueryCount_; }
    // Whether the return button is shown (or on its way in).
    bool returnButtonShown() const { return returnShown_; }
    // 0 shown .. 1 hidden (the passcode look).
    qreal hiddenProgress() const { return hidden_; }
    // A tap on another day of the week chart, as a day offset.
    std::function<void(int dayOffset)> didTapDayHandler;

    // The month text of a date ("JUN.12", with ",2023" in another year than today's).
    static QString monthTextWithDate(const QDateTime &date, const QDateTime &today);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutSubviews();
    void updateDateWithDate(const QDateTime &date, const QString &subType);
    void showReturnToCurrentDayButton();
    void dismissReturnToCurrentDayButton();
    void placeReturnButton();
    void beginLoading();
    void setHiddenProgress(qreal p);
    void animateHidden(qreal to, double duration);
    void applyWeekValues(const QStringList &week, const std::vector<double> &values);
    // The expense totals of the week's days, in its order.
    static std::vector<double> weekExpenses(const QStringList &week);
    QString todayKey() const;

    QDateTime date_;
    std::optional<NMNummoModel> model_;
    QStringList weekDays_;
    int weekQueryCount_ = 0;
    bool returnShown_ = false;
    bool templateMode_ = false;
    qreal hidden_ = 0;
    quint64 loadingStart_ = 0;
    QWidget *contentView_ = nullptr;
    Label *monthAndDateLabel_ = nullptr;
    NMBalanceLabel *coutingLabel_ = nullptr;
    BouncyButton *returnButton_ = nullptr;
    NMNumberLoadingView *loadingView_ = nullptr;
    ZTInfiniteLineChart *lineChart_ = nullptr;
};

} // namespace nm
