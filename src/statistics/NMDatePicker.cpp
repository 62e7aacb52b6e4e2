/*
 * Implements the period popup: a year selector, a month column and a day column (each starting
 * with an "all" row), a custom button, back and confirm glyph buttons, and a lazily built
 * NMDateCustomFromToEndPicker that slides in over the columns. Row 0 of a column means "all", so
 * month_ 0 picks a whole year and day_ 0 a whole month. The custom view follows customProgress_,
 * which is animated under the key "custom" through AnimationManager. setCustomProgress fades the
 * parts and layoutParts places them from that value. confirm hands the chosen span to
 * didConfirmDateHandler, then dismiss asks the owner to close through dismissHandler.
 */
#include "NMDatePicker.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "NMBasePresentNavController.h"
#include "Glossmer.h"
#include "NMDateUtil.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "WidgetOpacity.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace nm;

namespace {
// Row height in pixels, shared by cell geometry, content height, scrolling and hit tests.
constexpr int kRow = 44;
}

// ---- column

NMDatePickerTableView::NMDatePickerTableView(bool left, QWidget *parent) : QScrollArea(parent), left_(left)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is not resized by the scroll area; setRowTexts sets its height to kRow per row.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content_ = new QWidget;
    content_->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(content_);
    content_->setAutoFillBackground(false);
    // Rows follow the column's width, also when it is laid out before it is first shown.
    viewport()->installEventFilter(this);
}

// Reuses existing cells, deleting extras from the end and creating missing ones with this column's
// style and event filter. It then resizes the content and places every cell. For example, 13 texts
// give content 572 high.
void NMDatePickerTableView::setRowTexts(const QStringList &texts)
{
    while (int(cells_.size()) > texts.size()) {
        delete cells_.back();
        cells_.pop_back();
    }
    while (int(cells_.size()) < texts.size()) {
        auto *cell = new NMDatePickerCell(content_);
        if (left_)
            cell->leftStyle();
        else
            cell->rightStyle();
        cell->installEventFilter(this);
        cell->show();
        cells_.push_back(cell);
    }
    const int w = viewport()->width();
    content_->resize(w, kRow * int(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        cells_[size_t(i)]->setGeometry(0, i * kRow, w, kRow);
        cells_[size_t(i)]->setText(texts[i]);
    }
}

NMDatePickerCell *NMDatePickerTableView::cellAt(int row) const
{
    return row >= 0 && row < int(cells_.size()) ? cells_[size_t(row)] : nullptr;
}

void NMDatePickerTableView::scrollToRowMiddle(int row)
{
    // Centres the row in the viewport. For example, row 3 in a 200-high viewport gives 132 + 22 -
    // 100 = 54. The scroll bar clamps the value to its range, so rows near either end cannot be
    // centred.
    verticalScrollBar()->setValue(row * kRow + kRow / 2 - viewport()->height() / 2);
}

int NMDatePickerTableView::rowAt(const QPoint &viewportPos) const
{
    // The viewport y plus the scroll offset, divided by kRow; a point past the last row gives -1.
    const int row = (viewportPos.y() + verticalScrollBar()->value()) / kRow;
    return row >= 0 && row < int(cells_.size()) ? row : -1;
}

bool NMDatePickerTableView::eventFilter(QObject *watched, QEvent *event)
{
    // On a viewport resize every cell takes the new width and keeps its y. The event then falls
    // through to the base filter, because the viewport is not a cell.
    if (watched == viewport() && event->type() == QEvent::Resize) {
        const int w = viewport()->width();
        content_->resize(w, content_->height());
        for (NMDatePickerCell *c : cells_)
            c->setGeometry(0, c->y(), w, kRow);
    }
    auto *cell = qobject_cast<NMDatePickerCell *>(watched);
    if (!cell)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The press records the global position and the scroll value, so a drag scrolls relative
        // to where it began. A move beyond 4 pixels marks the gesture as a drag, and a release
        // after a drag selects nothing. Every mouse event on a cell is consumed.
        press_ = e->globalPosition().toPoint();
        pressScroll_ = verticalScrollBar()->value();
        dragged_ = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const int dy = e->globalPosition().toPoint().y() - press_.y();
        if (std::abs(dy) > 4)
            dragged_ = true;
        if (dragged_)
            verticalScrollBar()->setValue(pressScroll_ - dy);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragged_) {
            const auto it = std::find(cells_.begin(), cells_.end(), cell);
            if (it != cells_.end() && didSelectRow)
                didSelectRow(int(it - cells_.begin()));
        }
        return true;
    }
    default: return QScrollArea::eventFilter(watched, event);
    }
}

// ---- picker

ColorPicker NMDatePicker::dimColorPicker()
{
    return ColorPicker(QColor(0, 0, 0, 89), QColor(255, 255, 255, 89));
}

NMDatePicker::NMDatePicker(QWidget *parent) : QWidget(parent)
{
    ev_ = new QWidget(this);
    ev_->setAttribute(Qt::WA_StyledBackground);
    dk_setBackgroundColorPicker(ev_, dk_popupBackgroundColor());

    yearSelector_ = new NMYearSelector(this);
    // Changing the year resets the day column, because the number of days can change.
    yearSelector_->didChangeHandler = [this](int year) {
        year_ = year;
        updateDayTableView();
    };

    tagLabel_ = new QLabel(QStringLiteral("%1  /  %2")
                               .arg(NMLocalizedString(QStringLiteral("month_s")), NMLocalizedString(QStringLiteral("day_s"))),
                           this);
    tagLabel_->setFont(nm_normalFontWithSize(18));
    tagLabel_->setAlignment(Qt::AlignCenter);
    dk_setTextColorPicker(tagLabel_, dimColorPicker());

    customButton_ = new QPushButton(NMLocalizedString(QStringLiteral("custom")), this);
    customButton_->setFlat(true);
    customButton_->setFont(nm_normalFontWithSize(14));
    customButton_->setCursor(Qt::PointingHandCursor);
    // The binding restyles the button's text colour on every theme change.
    ThemeManager::sharedInstance().bind(customButton_, QStringLiteral("title"), [b = customButton_](ThemeVersion v) {
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                             .arg(dk_dimTextColor().color(v).name(QColor::HexArgb)));
    });
    connect(customButton_, &QPushButton::clicked, this, &NMDatePicker::custom);

    monthTable_ = new NMDatePickerTableView(true, this);
    dayTable_ = new NMDatePickerTableView(false, this);
    monthTable_->didSelectRow = [this](int row) { didSelectMonth(row); };
    dayTable_->didSelectRow = [this](int row) { didSelectDay(row); };

    const QColor grey = QColor::fromRgbF(0.6, 0.6, 0.6);
    backButton_ = new FlatGlyphButton(FlatGlyphButton::Close, FlatGlyphButton::Plain, this);
    confirmButton_ = new FlatGlyphButton(FlatGlyphButton::Check, FlatGlyphButton::Plain, this);
    for (FlatGlyphButton *b : {backButton_, confirmButton_}) {
        b->resize(32, 32);
        b->setTintColor(grey);
        b->setHighlightedTintColor(dk_commonHighlightedTextColor().current());
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(backButton_, &QAbstractButton::clicked, this, &NMDatePicker::back);
    connect(confirmButton_, &QAbstractButton::clicked, this, &NMDatePicker::confirm);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("picker"), [this](ThemeVersion) { reloadColumns(); });
    // Starts on the current date until a caller passes its own.
    showWithDate({});
}

NMDateCustomFromToEndPicker *NMDatePicker::fromToEndPicker()
{
    if (!fromToEndPicker_) {
        // Created hidden on first request, so isCustomViewIn stays false until
        // showCustomDatePicker shows it.
        fromToEndPicker_ = new NMDateCustomFromToEndPicker({}, {}, this);
        fromToEndPicker_->hide();
    }
    return fromToEndPicker_;
}

bool NMDatePicker::isCustomViewIn() const { return fromToEndPicker_ && !fromToEndPicker_->isHidden(); }

void NMDatePicker::showWithDate(const QDateTime &date)
{
    isShowCustomView_ = false;
    const QDateTime d = date.isValid() ? date : QDateTime::currentDateTime();
    int y = 0, m = 0, dd = 0;
    NMDateUtil::nm_getDateWithDate(d, &y, &m, &dd, nullptr);
    // The year is clamped to the selector's range. Month and day serve directly as row indexes:
    // row m is month m, because row 0 is "all".
    year_ = std::clamp(y, yearSelector_->minYear, yearSelector_->maxYear);
    month_ = m;
    day_ = dd;
    dayCount_ = NMDateUtil::nm_howManyDaysInThisYear(year_, month_);
    yearSelector_->setYear(year_);
    reloadColumns();
    monthTable_->scrollToRowMiddle(month_);
    dayTable_->scrollToRowMiddle(day_);
    // Again once the popup has laid the columns out.
    QTimer::singleShot(100, this, [this] {
        monthTable_->scrollToRowMiddle(month_);
        dayTable_->scrollToRowMiddle(day_);
    });
}

void NMDatePicker::reloadColumns()
{
    const QString all = NMLocalizedString(QStringLiteral("all"));
    QStringList months{all}, days{all};
    for (int m = 1; m <= 12; ++m)
        months << QString::asprintf("%02d", m);
    for (int d = 1; d <= dayCount_; ++d)
        days << QString::asprintf("%02d", d);
    monthTable_->setRowTexts(months);
    dayTable_->setRowTexts(days);
    // Every cell is reset to unselected and dim, then only the selected index is marked. An index
    // out of range marks none.
    auto mark = [](NMDatePickerTableView *table, int selected) {
        for (int i = 0; i < table->rowCount(); ++i) {
            NMDatePickerCell *cell = table->cellAt(i);
            cell->nm_unselected();
            cell->setTextColorPicker(dimColorPicker());
            if (i == selected)
                cell->nm_selected();
        }
    };
    mark(monthTable_, month_);
    mark(dayTable_, day_);
    // While the month is "all", the day column ignores the mouse and shows at 0.35. Both opacities
    // are scaled by 1 - customProgress_, so the column stays hidden while the custom view shows.
    const bool dayOn = month_ != 0;
    dayTable_->setAttribute(Qt::WA_TransparentForMouseEvents, !dayOn);
    nm_setWidgetOpacity(dayTable_, dayOn ? 1.0 - customProgress_ : 0.35 * (1.0 - customProgress_));
}

void NMDatePicker::didSelectMonth(int row)
{
    // Choosing the month that is already selected still resets the days through
    // updateDayTableView.
    if (row != month_) {
        if (NMDatePickerCell *old = monthTable_->cellAt(month_))
            old->nm_unselected();
        month_ = row;
        monthTable_->cellAt(row)->nm_selected();
    }
    updateDayTableView();
    nm_peekFeedback();
}

void NMDatePicker::didSelectDay(int row)
{
    // Ignored while the month is "all"; the day column also takes no mouse events then.
    if (month_ == 0)
        return;
    if (row != day_) {
        if (NMDatePickerCell *old = dayTable_->cellAt(day_))
            old->nm_unselected();
        day_ = row;
        dayTable_->cellAt(row)->nm_selected();
    }
    nm_peekFeedback();
}

void NMDatePicker::updateDayTableView()
{
    dayCount_ = NMDateUtil::nm_howManyDaysInThisYear(year_, month_);
    // The day returns to "all" on every change of year or month.
    day_ = 0;
    reloadColumns();
    dayTable_->scrollToRowMiddle(0);
}

void NMDatePicker::confirm()
{
    // In the custom view an invalid range keeps the popup open with the error toast. A valid range
    // fades out and is passed as both pairs with the day format.
    if (isCustomViewIn()) {
        NMDateCustomFromToEndPicker *range = fromToEndPicker();
        if (!range->dateRangeIsVaild()) {
            range->showCustomDateErrorMessage();
            return;
        }
        dismissCustomDatePicker(true);
        if (didConfirmDateHandler)
            didConfirmDateHandler(range->fromTime(), range->endTime(), range->fromTime(), range->endTime(),
                                  QStringLiteral("MM/yyyy-dd"));
        dismiss();
        return;
    }
    // Before closing, the day column is made clickable and opaque again, whatever its month state.
    dayTable_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    nm_setWidgetOpacity(dayTable_, 1);
    // An "all" row becomes 1 so a real date can be built. Month_ 0 spans the whole of year_ with
    // "yyyy"; month 3 with day 0 spans March with "MM/yyyy".
    const QDateTime date = NMDateUtil::nm_dateWithYear(year_, month_ == 0 ? 1 : month_, day_ == 0 ? 1 : day_);
    QDateTime start, end;
    QString format;
    if (month_ == 0) {
        start = NMDateUtil::nm_dateOfYearStart(date);
        end = NMDateUtil::nm_dateOfYearEnd(date);
        format = QStringLiteral("yyyy");
    } else if (day_ == 0) {
        start = NMDateUtil::nm_dateOfMonthStart(date);
        end = NMDateUtil::nm_dateOfMonthEnd(date);
        format = QStringLiteral("MM/yyyy");
    } else {
        start = NMDateUtil::nm_dateOfdayStart(date);
        end = NMDateUtil::nm_dateOfdayEnd(date);
        format = QStringLiteral("MM/yyyy-dd");
    }
    // The first argument is the day start of the built date, and the second is an invalid
    // QDateTime.
    if (didConfirmDateHandler)
        didConfirmDateHandler(NMDateUtil::nm_dateOfdayStart(date), QDateTime(), start, end, format);
    dismiss();
}

void NMDatePicker::back()
{
    // Back first closes the custom view, and only otherwise closes the popup.
    if (isCustomViewIn())
        dismissCustomDatePicker(false);
    else
        dismiss();
}

void NMDatePicker::custom()
{
    if (isCustomViewIn())
        return;
    nm_peekFeedback();
    showCustomDatePicker();
}

void NMDatePicker::dismiss()
{
    if (dismissHandler)
        dismissHandler();
}

void NMDatePicker::showCustomDatePicker()
{
    isShowCustomView_ = true;
    NMDateCustomFromToEndPicker *range = fromToEndPicker();
    // The range starts transparent. The animation runs from the current customProgress_ to 1, so a
    // reversal that is only partly done continues without a jump. On completion the range is
    // raised above the columns.
    nm_setWidgetOpacity(range, 0);
    range->show();
    // The glyph changes to back while the custom view shows, and dismissCustomDatePicker sets
    // close again.
    backButton_->setGlyphType(FlatGlyphButton::Back, true);
    auto anim = BasicAnimation::make(customProgress_, 1.0, 0.25, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double p) { setCustomProgress(p); });
    anim->setCompletion([this](bool) { fromToEndPicker()->raise(); });
    AnimationManager::shared().add(this, QStringLiteral("custom"), anim);
}

void NMDatePicker::dismissCustomDatePicker(bool confirming)
{
    backButton_->setGlyphType(FlatGlyphButton::Close, true);
    NMDateCustomFromToEndPicker *range = fromToEndPicker();
    // When confirming, the progress animation is cancelled and only the range fades, under its own
    // key, while the columns keep their current opacity.
    if (confirming) {
        // The columns stay hidden; only the range fades while the popup closes.
        AnimationManager::shared().remove(this, QStringLiteral("custom"));
        auto anim = BasicAnimation::make(nm_widgetOpacity(range), 0.0, 0.25, TimingCurve::EaseInEaseOut);
        anim->setUpdateHandler([range](double p) { nm_setWidgetOpacity(range, p); });
        anim->setCompletion([range](bool) { range->hide(); });
        AnimationManager::shared().add(range, QStringLiteral("fade"), anim);
        return;
    }
    auto anim = BasicAnimation::make(customProgress_, 0.0, 0.25, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double p) { setCustomProgress(p); });
    // Hidden only when finished, so reopening the custom view before the fade-out ends leaves the
    // range shown.
    anim->setCompletion([this](bool finished) {
        if (finished)
            fromToEndPicker()->hide();
    });
    AnimationManager::shared().add(this, QStringLiteral("custom"), anim);
}

// One value drives the transition: the range gets opacity p, the other parts 1 - p, and the day
// column also keeps its 0.35 factor while the month is "all". layoutParts then slides the parts.
void NMDatePicker::setCustomProgress(double p)
{
    customProgress_ = p;
    if (fromToEndPicker_)
        nm_setWidgetOpacity(fromToEndPicker_, p);
    for (QWidget *w : std::initializer_list<QWidget *>{tagLabel_, yearSelector_, monthTable_, customButton_})
        nm_setWidgetOpacity(w, 1 - p);
    nm_setWidgetOpacity(dayTable_, (month_ == 0 ? 0.35 : 1.0) * (1 - p));
    layoutParts();
}

void NMDatePicker::layoutParts()
{
    const int w = width(), h = height();
    const int screenW = DeviceProfile::current().windowSize().width();
    const int bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
    ev_->setGeometry(rect());
    const int selH = 64;
    // The year selector slides up by its own height as the progress reaches 1.
    yearSelector_->setGeometry(0, int(-selH * customProgress_), w, selH);
    const QSize tag = tagLabel_->sizeHint();
    tagLabel_->setGeometry((w - tag.width()) / 2, selH + 5, tag.width(), tag.height());
    // In a wide pad window the columns and the custom button keep clear of the sides.
    const bool landscape = NMBasePresentNavController::nm_isLandScape();
    // In landscape the side margin is nm_safeAresInsetsTop; otherwise it is 0.
    const int side = landscape ? NMUsefulUtil::nm_safeAresInsetsTop() : 0;
    const QSize custom = customButton_->sizeHint();
    customButton_->setGeometry(w - 15 - side - custom.width(), (selH - custom.height()) / 2, custom.width(),
                               custom.height());
    const int buttonTop = h - 12 - bottomInset - 32;
    const int cx = w / 2;
    // The buttons sit a quarter of the window width on either side of the centre, offset by 16
    // (half their width of 32). With w and screenW both 400, back is at 84 and confirm at 284.
    backButton_->move(int(cx - 0.25 * screenW - 16), buttonTop);
    confirmButton_->move(int(cx + 0.25 * screenW - 16), buttonTop);
    const int top = selH + 5 + tag.height() + 15;
    // Each column is at least one row high.
    const int colH = std::max(kRow, buttonTop - 15 - top);
    // The month column gets the floored half and the day column the rest; a width of 375 gives 187
    // and 188.
    const int half = (w - 2 * side) / 2;
    const int dayW = w - 2 * side - half;
    // At progress 1 the month column moves left by side + half, so its right edge reaches 0. The
    // day column moves right by side + dayW, so its left edge reaches w.
    monthTable_->setGeometry(side + int(-(side + half) * customProgress_), top, half, colH);
    dayTable_->setGeometry(side + half + int((side + dayW) * customProgress_), top, dayW, colH);
    // The range fills the popup above the buttons, with a 10-pixel gap.
    if (fromToEndPicker_)
        fromToEndPicker_->setGeometry(0, 0, w, buttonTop - 10);
}

void NMDatePicker::resizeEvent(QResizeEvent *)
{
    // Layout runs first, so setRowTexts in reloadColumns uses the columns' new viewport widths.
    layoutParts();
    reloadColumns();
}
