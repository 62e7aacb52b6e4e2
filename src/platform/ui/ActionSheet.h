#pragma once
// The platform's action sheet: a list of choices that slides up from the bottom of a host
// widget over a dim, with an optional title, destructive choices in red and a separate cancel
// choice at the bottom. A tap on the dim or Escape chooses cancel.
//
//   auto *sheet = new ActionSheet(title);
//   sheet->addButton(takePhotoText);
//   sheet->addButton(cancelText, ActionSheet::Style::Cancel);
//   sheet->setHandler([](int index) { ... });   // after the sheet has gone
//   sheet->showInView(window);
//
// The handler gets the chosen button's index (cancelButtonIndex() for a cancel; -1 when the
// sheet has no cancel button). A dismissal while closing or closed does nothing. The sheet
// deletes itself once closed. Motion runs on the AnimationManager's clock; the duration is
// one setting shared by every sheet of the app.

#include "ColorPicker.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace nm {

class ActionSheet : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default, Destructive, Cancel };
    enum class State { Idle, Showing, Shown, Dismissing, Dismissed };

    static constexpr double kRowHeight = 57;
    static constexpr double kMargin = 8;
    static constexpr double kCornerRadius = 13;
    static constexpr double kPopoverWidth = 320;

    explicit ActionSheet(const QString &title = {}, QWidget *parent = nullptr);

    // Adds a choice and returns its index. A second cancel choice is refused (-1).
    int addButton(const QString &title, Style style = Style::Default);
    int numberOfButtons() const { return int(buttons_.size()); }
    QString buttonTitle(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    QString title() const { return title_; }

    void setHandler(std::function<void(int index)> handler) { handler_ = std::move(handler); }

    // Slides in over host (made to cover it); nothing unless idle.
    void showInView(QWidget *host);
    // Shows the choices as a popover beside anchor (in host's coordinates) instead: a narrow
    // card below the anchor, or above it when there is no room below, fading in and out.
    void showFromRect(const QRect &anchor, QWidget *host);
    QRect anchorRect() const { return anchor_; }
    // Slides out, then calls the handler with index.
    void dismissWithButtonIndex(int index);
    State state() const { return state_; }

    // Seconds of the slide, for every sheet (0.3 until set).
    static double animationDuration();
    static void setAnimationDuration(double seconds);

    // Where the choices sit, in the sheet's coordinates, at rest (tests and painting).
    QRectF buttonRect(int index) const;
    QRectF panelRect() const;
    // Slide progress: 0 out of sight, 1 in place.
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Button {
        QString title;
        Style style;
    };
    int buttonAt(const QPointF &p) const;
    double titleHeight() const;
    double groupHeight() const;
    void animateTo(double target, std::function<void()> done);
    QFont rowFont() const;

    QString title_;
    std::vector<Button> buttons_;
    int cancelIndex_ = -1;
    int pressed_ = -1;
    std::function<void(int)> handler_;
    State state_ = State::Idle;
    double progress_ = 0;
    QPointer<QWidget> host_;
    QRect anchor_;
};

} // namespace nm
