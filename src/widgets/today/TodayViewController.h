#pragma once
// The today view: today's and this month's balance as the app last wrote them into the
// app-group suite (or, when the suite cannot be read, a note that says so in their place), and
// a round button that opens record entry in the app. It refills whenever
// the suite changes, at local midnight and each time it is shown, and recolours when the theme
// manager reports a change of the desktop's appearance.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace nm {

class CostButton;
class ShrinkingLabel;
class SuiteWatcher;
class UnreadableNote;
class WidgetFigures;

class TodayViewController : public QWidget {
    Q_OBJECT
public:
    explicit TodayViewController(QWidget *parent = nullptr);

    ShrinkingLabel *expenseOfTodayLabel() const { return expenseOfTodayLabel_; }
    ShrinkingLabel *expenseOfMonthLabel() const { return expenseOfMonthLabel_; }
    CostButton *costButton() const { return costButton_; }
    SuiteWatcher *suiteWatcher() const { return watcher_; }
    UnreadableNote *unreadableNote() const { return note_; }
    bool isUnreadable() const;

    // The text figures hold under key; "$0.00" when there is none.
    static QString widgetStringForKey(const WidgetFigures &figures, const QString &key);

    // Reads both figures (one reading of the suite) and the desktop's appearance again.
    void reloadData();
    // Starts the app with the record-entry URL.
    void didTapCost();

    static constexpr int kWidth = 380;
    static constexpr int kHeight = 110;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyColors(bool dark);

    QLabel *todayCaption_ = nullptr;
    QLabel *monthCaption_ = nullptr;
    ShrinkingLabel *expenseOfTodayLabel_ = nullptr;
    ShrinkingLabel *expenseOfMonthLabel_ = nullptr;
    CostButton *costButton_ = nullptr;
    UnreadableNote *note_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    SuiteWatcher *watcher_ = nullptr;
};

} // namespace nm
