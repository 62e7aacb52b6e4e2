#pragma once
// A date wheel: three snapping wheel columns (year, month, day) between a first and a last
// date, ordered and named by a locale ("December 14 2026" for en-US, "2026年 12月 14日" for
// zh-CN and ja-JP, "14 diciembre 2026" for es-ES). Black text by day, white by night; today
// has no mark. When a column stops, the day is clamped to its month and the date to the bounds
// (the columns turn back to it), and dateChangedHandler runs when the date changed.

#include "ColorPicker.h"
#include "WheelColumn.h"

#include <QDate>
#include <QLocale>
#include <QWidget>
#include <functional>

namespace nm {

class DateWheel : public QWidget {
    Q_OBJECT
public:
    explicit DateWheel(QWidget *parent = nullptr);

    void setLocale(const QLocale &locale);
    QLocale wheelLocale() const { return locale_; }
    // Both inclusive.
    void setDateBounds(const QDate &first, const QDate &last);
    QDate minimumDate() const { return min_; }
    QDate maximumDate() const { return max_; }

    QDate date() const { return date_; }
    // Clamped to the bounds; the columns turn to it (animated or at once). No handler runs.
    void setDate(const QDate &date, bool animated = false);

    void setRowHeight(qreal h);
    void setTextFont(const QFont &font);
    void setTextColorPicker(const ColorPicker &picker);

    // The columns in screen order, and by role.
    enum class Part { Year, Month, Day };
    QList<Part> order() const { return order_; }
    WheelColumn *column(Part part) const;

    std::function<void()> dateChangedHandler;
    std::function<void()> tickHandler;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuildRows();
    void rebuildDayRows();
    void showDate(bool animated);
    void columnStopped();
    void layoutColumns();
    bool cjk() const;

    QLocale locale_{QLocale::English, QLocale::UnitedStates};
    QDate min_{2018, 1, 1};
    QDate max_{2118, 12, 31};
    QDate date_ = QDate::currentDate();
    QList<Part> order_;
    WheelColumn *year_ = nullptr;
    WheelColumn *month_ = nullptr;
    WheelColumn *day_ = nullptr;
    qreal rowHeight_ = 40;
    ColorPicker band_ = ColorPicker(QColor(0, 0, 0, 18), QColor(255, 255, 255, 24));
};

} // namespace nm
