#pragma once
// The twelve months of one year as a 3 × 4 grid, paged sideways by year from fromYear to 2118.
// It reports the tapped (year, month) and the year of the page paging settled on; it shows no
// selection. show() / dismiss() pop the items of the current page in and out.
//
//   auto *grid = new NMYearPickerView(2018, 2024, parent);
//   grid->setItemTapHandler([](int year, int month) { ... });
//   grid->setYearDidChangeHandler([](int year) { ... });

#include <QWidget>
#include <functional>

namespace nm {

class NMCommonRecycleView;

class NMYearPickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLastYear = 2118;

    // selectedYear 0 opens at fromYear.
    NMYearPickerView(unsigned fromYear, unsigned selectedYear, QWidget *parent = nullptr);

    unsigned fromYear() const { return fromYear_; }
    int year() const { return year_; }
    int countOfYear() const { return countOfYear_; }
    unsigned selectedYear() const { return selectedYear_; }
    // Turns to the year's page without animation.
    void setSelectedYear(unsigned year);
    int currentYear() const;

    void setItemTapHandler(std::function<void(int year, int month)> handler) { itemTap_ = std::move(handler); }
    void setYearDidChangeHandler(std::function<void(int year)> handler) { yearDidChange_ = std::move(handler); }

    void show();
    void dismiss();

    NMCommonRecycleView *recycleView();
    // The twelve month items of the page shown (tags 1 to 12).
    QList<QWidget *> currentItems() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *makeYearPage();

    unsigned fromYear_ = 0;
    int year_ = kLastYear;
    int countOfYear_ = 0;
    unsigned selectedYear_ = 0;
    NMCommonRecycleView *recycleView_ = nullptr;
    std::function<void(int, int)> itemTap_;
    std::function<void(int)> yearDidChange_;
};

} // namespace nm
