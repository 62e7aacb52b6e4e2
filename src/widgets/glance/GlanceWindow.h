#pragma once
// One tile as a small frameless window on the desktop. It re-reads the suite when another
// program writes it, at midnight and when shown again; a drag moves it (its place is kept per
// kind), a click starts the app.

#include "GlanceKind.h"

#include <QPoint>
#include <QWidget>

namespace nm {

class SuiteWatcher;
class WidgetTodayView;
class WidgetMonthView;
class WidgetBudgetView;

class GlanceWindow : public QWidget {
    Q_OBJECT
public:
    // A press that moves further than this is a drag.
    static constexpr int kDragThreshold = 4;
    // Distance of the default places from the screen's edges and from each other.
    static constexpr int kMargin = 16;

    explicit GlanceWindow(GlanceKind kind, bool preview = false, QWidget *parent = nullptr);

    GlanceKind kind() const { return kind_; }
    bool isPreview() const { return preview_; }
    // Reads the figures (the placeholder in preview) and the desktop's appearance again.
    void refresh();
    int refreshCount() const { return refreshCount_; }

    // The tile's view: one of the three below is set.
    QWidget *view() const { return view_; }
    WidgetTodayView *todayView() const { return todayView_; }
    WidgetMonthView *monthView() const { return monthView_; }
    WidgetBudgetView *budgetView() const { return budgetView_; }

    // The program's own settings file under $XDG_CONFIG_HOME.
    static QString settingsPath();
    // The place kept for kind, if any.
    static std::optional<QPoint> savedPlace(GlanceKind kind);
    // Writes the current place; false (with a line on stderr) when it was not saved.
    bool savePlace() const;
    // The kept place clamped onto a screen, else the default corner.
    QPoint initialPlace() const;
    QPoint defaultPlace() const;

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GlanceKind kind_;
    bool preview_;
    QWidget *view_ = nullptr;
    WidgetTodayView *todayView_ = nullptr;
    WidgetMonthView *monthView_ = nullptr;
    WidgetBudgetView *budgetView_ = nullptr;
    SuiteWatcher *watcher_;
    int refreshCount_ = 0;

    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressGlobal_;
    QPoint pressWindowPos_;
};

} // namespace nm
