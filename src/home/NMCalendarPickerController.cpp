/*
 * Drives a drop-down month calendar over a host widget. The view covers the whole host, while a
 * rounded card and a content layer slide inside it by translation_. show() drops them in with a
 * spring, and a picked day, tap, swipe or Escape slides them away and reports the day through the
 * will/did callbacks. change() cross-fades between the month calendar and a lazily built
 * year/month grid, resizing the card. The animating_ flag blocks picks, switches and dismissals
 * until the current animation completes.
 */
#include "NMCalendarPickerController.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "MonthCalendarView.h"
#include "NMAmount.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMGobalModel.h"
#include "NMUsefulUtil.h"
#include "NMYearPickerView.h"
#include "NotificationCenter.h"
#include "ObjectExtensions.h"
#include "ObjectHandlerExtensions.h"
#include "PanGestureRecognizer.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "SpringAnimation.h"
#include "TapGestureRecognizer.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {

// show() and dismissWithSelectedDay() both run under this key. layoutSubviews checks kSwitchKey so
// that it leaves the card height to a running switch fade.
const QString kDropKey = QStringLiteral("calendarDrop");
const QString kSwitchKey = QStringLiteral("calendarSwitch");
constexpr double kShadowRoom = 4; // below the card's bottom edge, for its shadow
constexpr double kCardTopRoom = 20; // the card reaches this far above the view's top

ColorPicker cardColor() { return ColorPicker::fromRGB(0xFFFFFF, 0x181818); }
// Used both for the calendar's today mark and for the today button's text.
const QColor kTodayRed(0xF2, 0x5C, 0x5C);

// The card behind calendar and grid: rounded 20, a soft shadow under it.
class CalendarCard : public QWidget {
public:
    explicit CalendarCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("calendarCard"));
        dk_followTheme(this);
    }

protected:
    // The card fills the widget minus kShadowRoom at the bottom, leaving space for its shadow.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(0, 0, width(), height() - kShadowRoom);
        // Shadow: black, opacity 0.15, offset (0, 1), radius 2.
        for (int i = 2; i >= 1; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(card.translated(0, 1).adjusted(-i, -i, i, i), 20 + i, 20 + i);
            p.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.15 / (i + 1))));
        }
        QPainterPath path;
        path.addRoundedRect(card, 20, 20);
        p.fillPath(path, cardColor().current());
    }
};

// The "today" text button.
class TodayButton : public QAbstractButton {
public:
    explicit TodayButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("todayButton"));
        setFont(nm_normalFontWithSize(18));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Text is right-aligned, so when applyLanguage widens the button to the left its text stays
    // against the right edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(kTodayRed);
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text());
    }
};

// Maps the display name of the chosen language to a calendar locale. Any name not listed falls
// back to US English.
QLocale localeForLanguage(const QString &language)
{
    if (language == QStringLiteral("简体中文"))
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    if (language == QStringLiteral("繁體中文"))
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    if (language == QStringLiteral("日本語"))
        return QLocale(QLocale::Japanese, QLocale::Japan);
    if (language == QStringLiteral("Español"))
        return QLocale(QLocale::Spanish, QLocale::Spain);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// today() compares this with the calendar's current page.
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

} // namespace

// Watches the host for resizes so the view can follow it. On a pad, rotation is observed as well,
// to leave the year grid.
NMCalendarPickerController::NMCalendarPickerController(QWidget *superview, QObject *parent)
    : NMBaseController(parent), superview_(superview)
{
    if (superview_)
        superview_->installEventFilter(this);
    view(); // builds the subviews once
    if (DeviceProfile::current().isPad())
        NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kOrientationDidChangeNotification),
                                                        [this](const Notification &) { orientationDidChange(); });
}

// Drops the observer and every animation registered for this object, since their handlers capture
// this.
NMCalendarPickerController::~NMCalendarPickerController()
{
    NotificationCenter::defaultCenter().removeObservers(this);
    AnimationManager::shared().removeAll(this);
}

// Safe top inset, plus the 44-point header row with month label and today button, plus the
// calendar. It gives the compact card height and the change button's bottom.
double NMCalendarPickerController::heightForCalendarView()
{
    return NMUsefulUtil::nm_safeAresInsetsTop() + 44 + kCalendarHeight;
}

void NMCalendarPickerController::setNowProvider(std::function<QDateTime()> now)
{
    // If the calendar is built, its today mark moves to the new clock at once; otherwise
    // calendar() reads now() when it builds the calendar.
    now_ = std::move(now);
    if (calendar_)
        calendar_->setToday(this->now().date());
}

// Without a provider the system clock is used.
QDateTime NMCalendarPickerController::now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

// ---- Building

void NMCalendarPickerController::setupSubviews()
{
    // Builds everything once. The view starts hidden at the host's size, or 375 by 667 when there
    // is no host.
    QWidget *v = view();
    v->setAutoFillBackground(false);
    v->setAttribute(Qt::WA_NoMousePropagation);
    v->setFocusPolicy(Qt::StrongFocus);
    v->hide();
    const int safeTop = NMUsefulUtil::nm_safeAresInsetsTop();
    const QSize screen = superview_ ? superview_->size() : QSize(375, 667);
    v->resize(screen);

    // The card is created before the content layer, so as a sibling it stacks below it.
    effectView_ = new CalendarCard(v);
    // Everything on the card; it moves with the card, which reaches above it.
    content_ = new QWidget(v);
    content_->setObjectName(QStringLiteral("calendarContent"));
    content_->setGeometry(v->rect());
    layoutCard(false);

    monthLabel_ = new QLabel(content_);
    monthLabel_->setObjectName(QStringLiteral("monthLabel"));
    monthLabel_->setFont(nm_numberFontWithSize(24));
    dk_setTextColorPicker(monthLabel_, dk_commonTextColor());
    monthLabel_->setGeometry(15, safeTop + 7, 160, 30);

    todayButton_ = new TodayButton(content_);
    nm_setGlossmerKey(todayButton_, QStringLiteral("today"));
    nm_addTouchAnimations(todayButton_);
    todayButton_->setGeometry(v->width() - 15 - 120, safeTop + 7, 120, 30);
    connect(todayButton_, &QAbstractButton::clicked, this, [this] { today(); });

    // The calendar is built here, before the change button. That puts the button above it, and it
    // means reloadCalendarTheme finds no button yet, so the button gets its disabled tints below.
    calendar();

    const QColor disabled = dk_disabledTextColor().current();
    changeButton_ = nm_flatButtonWithTarget([this] { change(); }, QRect(0, 0, 34, 34), FlatGlyphButton::CalendarDown,
                                            disabled, disabled, content_);
    changeButton_->setObjectName(QStringLiteral("changeButton"));
    changeButton_->setLineRadius(2.5);
    changeButton_->setLineThickness(5);
    changeButton_->setFocusPolicy(Qt::NoFocus);
    placeChangeButton(false);

    tap_ = new TapGestureRecognizer(v);
    // Taps never begin while the grid shows, nor inside the card (its shadow strip excluded) while
    // the calendar shows. A tap in the dimmed area below the card therefore dismisses.
    tap_->shouldBegin = [this](GestureRecognizer *) {
        if (gridShows())
            return false;
        const QPointF at = tap_->locationInView(view());
        const QRectF card(effectView_->x(), effectView_->y(), effectView_->width(), effectView_->height() - kShadowRoom);
        return !(calendarShows() && card.contains(at));
    };
    tap_->setHandler([this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::State::Ended)
            onTap();
    });
    pan_ = new PanGestureRecognizer(v);
    // The calendar keeps its own clicks and sideways drags.
    pan_->setCancelsTouchesInView(false);
    pan_->setHandler([this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::State::Changed)
            onPan();
    });

    // Both handlers receive this controller as o, so the cast recovers it.
    nm_setUserInterfaceStyleChangedHandler(this, [](QObject *o, ThemeVersion) {
        static_cast<NMCalendarPickerController *>(o)->reloadCalendarTheme();
    });
    nm_setLanguageChangedHandler(this, [](QObject *o, const QString &) {
        static_cast<NMCalendarPickerController *>(o)->applyLanguage();
    });
    refreshMonthLabel();
}

// Built once on first use. It fills the width minus 5 on each side, under the header row.
MonthCalendarView *NMCalendarPickerController::calendar()
{
    if (calendar_)
        return calendar_;
    QWidget *v = view();
    calendar_ = new MonthCalendarView(content_);
    calendar_->setObjectName(QStringLiteral("monthCalendar"));
    calendar_->setGeometry(5, NMUsefulUtil::nm_safeAresInsetsTop() + 44, v->width() - 10, int(kCalendarHeight));
    calendar_->setFirstWeekday(NMCacheManager::sharedInstance().weekStartsOn());
    calendar_->setHeaderHeight(0);
    calendar_->setAutoFillBackground(false);
    calendar_->setWeekdayFont(nm_numberFontWithSize(16));
    calendar_->setTitleFont(nm_numberFontWithSize(20));
    calendar_->setSubtitleFont(nm_numberFontWithSize(10));
    // Marks are rounded squares: a quarter of a circle's corner, one eighth of their height.
    calendar_->setBorderRadius(0.25);
    calendar_->setToday(now().date());
    calendar_->setMinimumDate(NMDateUtil::nm_minDate().date());
    // The last day of the book's range (its end is exclusive).
    calendar_->setMaximumDate(NMDateUtil::nm_maxDate().date().addDays(-1));
    calendar_->setSubtitleProvider([](const QDate &date) { return subtitleForDate(date); });
    connect(calendar_, &MonthCalendarView::dateSelected, this, [this](const QDate &date) { pickDate(date); });
    connect(calendar_, &MonthCalendarView::currentPageChanged, this, [this] { monthPageChanged(); });
    // Applies the theme colours. On this first call changeButton_ does not exist yet, so only the
    // calendar is coloured.
    reloadCalendarTheme();
    return calendar_;
}

// Built once on first use, with years from kFromYear up to the model's year.
NMYearPickerView *NMCalendarPickerController::yearPickerView()
{
    if (yearPickerView_)
        return yearPickerView_;
    yearPickerView_ = new NMYearPickerView(kFromYear, unsigned(NMGobalModel::sharedInstance().year()), content_);
    yearPickerView_->setObjectName(QStringLiteral("yearPicker"));
    yearPickerView_->hide();
    // A picked month becomes the calendar page without animation. The label and sound are
    // refreshed through monthPageChanged, and then the view switches back to the month calendar.
    yearPickerView_->setItemTapHandler([this](int year, int month) {
        if (animating_)
            return;
        nm_peekFeedback();
        calendar()->setCurrentPage(NMDateUtil::nm_dateWithYear(year, month, 1).date(), false);
        monthPageChanged();
        change();
    });
    // While the grid shows, the label shows the year being browsed.
    yearPickerView_->setYearDidChangeHandler([this](int year) {
        SoundEffectManager::shared().playLightSweap();
        setMonthLabelText(QString::number(year));
    });
    return yearPickerView_;
}

// Records whether the card is full, so layoutSubviews can restore the same state.
void NMCalendarPickerController::layoutCard(bool fullScreen)
{
    cardFull_ = fullScreen;
    QWidget *v = view();
    const double h = fullScreen ? v->height() : heightForCalendarView();
    setCardHeight(h);
}

// The card starts kCardTopRoom above the content's top and adds that room plus the shadow room to
// h. At translation 0 with h = 400, it spans y = -20 to 384.
void NMCalendarPickerController::setCardHeight(double h)
{
    effectView_->setGeometry(QRectF(0, contentTop() - kCardTopRoom, view()->width(), h + kCardTopRoom + kShadowRoom).toRect());
}

// The translation rounded to whole pixels; used for both the content layer and the card, so the
// two stay aligned.
int NMCalendarPickerController::contentTop() const { return int(std::round(translation_)); }

// Called on each resize of the view. It keeps the header, calendar, grid and change button fitted
// to the new width and height.
void NMCalendarPickerController::layoutSubviews()
{
    QWidget *v = view();
    const int safeTop = NMUsefulUtil::nm_safeAresInsetsTop();
    content_->setGeometry(v->rect().translated(0, contentTop()));
    // During a switch fade the fade's handler sets the card height each frame, so the card is left
    // alone here.
    if (!AnimationManager::shared().isAnimating(this, kSwitchKey))
        layoutCard(cardFull_);
    todayButton_->move(v->width() - 15 - todayButton_->width(), todayButton_->y());
    calendar()->setGeometry(5, safeTop + 44, v->width() - 10, int(kCalendarHeight));
    if (yearPickerView_) {
        const int bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
        // The same grid frame as in change(). With safe top 20, height 667 and no bottom inset,
        // the grid spans y = 52 with height 667 - 52 - 20 = 595.
        yearPickerView_->setGeometry(0, safeTop + 32, v->width(), v->height() - (safeTop + 32) - (20 + bottomInset));
    }
    placeChangeButton(gridShows());
    // The pad's calendar is drawn again after every layout (its day cells follow the width).
    if (DeviceProfile::current().isPad())
        calendar_->reloadData();
}

void NMCalendarPickerController::orientationDidChange()
{
    // A turn takes a showing year grid back to the month.
    if (isShowing_ && gridShows())
        change();
}

// A 34 by 24 button centred across the width. Its bottom sits at the compact card's bottom, or at
// the view's bottom above the safe inset while the grid shows.
void NMCalendarPickerController::placeChangeButton(bool grid)
{
    QWidget *v = view();
    const double bottom = grid ? v->height() - NMUsefulUtil::nm_safeAreaInsets().bottom() : heightForCalendarView();
    changeButton_->setGeometry(QRectF((v->width() - 34) / 2.0, bottom - 24, 34, 24).toRect());
}

// Colours are read for the theme version at the time of the call. The today colour stays fixed,
// and the change button gets the same tint for normal and highlighted states.
void NMCalendarPickerController::reloadCalendarTheme()
{
    if (!calendar_)
        return;
    const ThemeVersion version = ThemeManager::sharedInstance().themeVersion();
    MonthCalendarView::Colors colors = calendar_->colors();
    colors.weekday = dk_dimTextColor().color(version);
    colors.title = dk_commonTextColor().color(version);
    colors.subtitle = dk_dimTextColor().color(version);
    colors.placeholder = dk_disabledTextColor().color(version);
    colors.today = kTodayRed;
    calendar_->setColors(colors);
    if (changeButton_) {
        changeButton_->setTintColor(dk_disabledTextColor().color(version));
        changeButton_->setHighlightedTintColor(dk_disabledTextColor().color(version));
    }
    calendar_->reloadData();
}

// The today button is at least 60 wide, or its text width plus 8, with its right edge kept 15 from
// the view's edge. Text 40 wide gives 60; text 80 wide gives 88.
void NMCalendarPickerController::applyLanguage()
{
    calendar()->setCalendarLocale(localeForLanguage(Glossmer::sharedInstance().currentLanguage()));
    calendar_->reloadData();
    const QFontMetrics m(todayButton_->font());
    const int w = std::max(60, m.horizontalAdvance(todayButton_->text()) + 8);
    todayButton_->setGeometry(view()->width() - 15 - w, todayButton_->y(), w, todayButton_->height());
}

// ---- Subtitles

QString NMCalendarPickerController::subtitleForBalanceCents(qint64 cents)
{
    // A zero balance gives no subtitle under the day. Any other balance is padded with one space
    // on each side.
    if (cents == 0)
        return {};
    return QLatin1Char(' ') + NMAmount::plainText(cents) + QLatin1Char(' ');
}

QString NMCalendarPickerController::subtitleForDate(const QDate &date)
{
    // The day key is built from the date at noon.
    const QString dayStr = NMDateUtil::nm_dayStrWithDate(QDateTime(date, QTime(12, 0)));
    // The balance is a sum of whole cents, exact in a double.
    const double balance = NMCacheManager::sharedInstance().balanceWithDayStr(dayStr);
    return subtitleForBalanceCents(NMAmount::centsFromDouble(balance));
}

// ---- Month label

void NMCalendarPickerController::monthPageChanged()
{
    // Plays the page sound before the label changes.
    SoundEffectManager::shared().playLightSweap();
    refreshMonthLabel();
}

// The C locale keeps the digits in the same form whatever the language. The page for March shows
// "03." followed by the four-digit year.
void NMCalendarPickerController::refreshMonthLabel()
{
    // The calendar year of the page's first day (never a week-based year).
    setMonthLabelText(QLocale::c().toString(calendar()->currentPage(), QStringLiteral("MM.yyyy")));
}

void NMCalendarPickerController::setMonthLabelText(const QString &text)
{
    // Unchanged text is skipped, so no fade runs. The fade only runs while the label is visible.
    if (monthLabel_->text() == text)
        return;
    if (monthLabel_->isVisible())
        nm_updateContextAnimation(monthLabel_, QStringLiteral("fade"), QStringLiteral("fromBottom"), 0.25);
    monthLabel_->setText(text);
}

// Tests the widget's own hidden flag rather than visibility, so this holds even while the whole
// view is hidden.
bool NMCalendarPickerController::calendarShows() const { return calendar_ && !calendar_->isHidden(); }

bool NMCalendarPickerController::gridShows() const { return yearPickerView_ && !yearPickerView_->isHidden(); }

// ---- Show and dismiss

void NMCalendarPickerController::placeView()
{
    // Does nothing without a host or before the view is built.
    if (!superview_ || !isViewLoaded())
        return;
    // The view stays over the whole superview; card and content move inside it, so that the
    // card's top, above the content, is never cut off while the drop overshoots.
    QWidget *v = view();
    v->setGeometry(superview_->rect());
    content_->setGeometry(v->rect().translated(0, contentTop()));
    effectView_->move(0, contentTop() - int(kCardTopRoom));
}

void NMCalendarPickerController::setTranslation(double y)
{
    // The drop's bounce stops where the card's top would come into sight.
    translation_ = std::min(y, kCardTopRoom);
    placeView();
}

void NMCalendarPickerController::show()
{
    // Ignored while any drop, slide or switch runs.
    if (!superview_ || animating_)
        return;
    if (willShow_)
        willShow_();
    animating_ = true;
    isShowing_ = true;
    QWidget *v = view();
    if (v->parentWidget() != superview_)
        v->setParent(superview_);
    // Starts one calendar height above its resting place and springs down to 0.
    setTranslation(-kCalendarHeight);
    v->show();
    v->raise();
    if (calendarShows())
        calendar_->setFocus();
    else
        v->setFocus();
    // The today mark is on today's date, whatever day was selected or drawn before.
    calendar()->setToday(now().date());
    calendar()->selectDate(NMGobalModel::sharedInstance().selectedDay().date());
    refreshMonthLabel();
    if (gridShows())
        setMonthLabelText(QString::number(yearPickerView_->currentYear()));
    // Redrawn after the new today and selection are in place.
    calendar_->reloadData();

    auto drop = SpringAnimation::make(translation_, 0, 0.55, 0.75, 2);
    drop->setUpdateHandler([this](double y) { setTranslation(y); });
    // animating_ is cleared even when the spring is interrupted. The snap to 0 happens only for a
    // completed drop.
    drop->setCompletion([this](bool finished) {
        animating_ = false;
        if (finished)
            setTranslation(0);
    });
    AnimationManager::shared().add(this, kDropKey, drop);
}

void NMCalendarPickerController::dismissWithSelectedDay(const QDateTime &day)
{
    // isShowing_ is cleared at once, so a date picked during the slide is refused by pickDate.
    if (!superview_ || animating_)
        return;
    if (willDismiss_)
        willDismiss_(day);
    animating_ = true;
    isShowing_ = false;
    // Moves past the calendar, the safe top and another 88 points, which takes the card and its
    // header fully out of view.
    const double away = -(kCalendarHeight + NMUsefulUtil::nm_safeAresInsetsTop() + 88);
    auto slide = SpringAnimation::make(translation_, away, 0.55, 3.3, 10.3);
    slide->setUpdateHandler([this](double y) { setTranslation(y); });
    slide->setCompletion([this, day](bool finished) {
        animating_ = false;
        if (!finished || !isViewLoaded())
            return;
        QWidget *v = view();
        // Checked before hiding, because hiding moves focus away from the view. Only a view that
        // held focus hands it back to the host.
        const bool hadFocus = v->isAncestorOf(QApplication::focusWidget()) || v->hasFocus();
        v->hide();
        // Reset while hidden; show() sets its own starting translation again.
        setTranslation(0);
        if (hadFocus && superview_)
            superview_->setFocus();
        if (didDismiss_)
            didDismiss_(day);
    });
    AnimationManager::shared().add(this, kDropKey, slide);
}

// Re-reads the week start and redraws. The model's selected day is re-selected after the reload.
void NMCalendarPickerController::reloadCalendar()
{
    MonthCalendarView *c = calendar();
    c->setFirstWeekday(NMCacheManager::sharedInstance().weekStartsOn());
    const QDate selected = NMGobalModel::sharedInstance().selectedDay().date();
    c->setToday(now().date());
    c->reloadData();
    c->selectDate(selected);
}

void NMCalendarPickerController::pickDate(const QDate &date)
{
    // A date tapped during an animation or after dismissal is not taken; the calendar re-selects
    // the model's day without animation.
    if (animating_ || !isShowing_) {
        // Too early or too late: the mark stays on the selected day.
        calendar()->selectDate(NMGobalModel::sharedInstance().selectedDay().date(), false);
        return;
    }
    // The picked day is stored at midnight and then passed to the dismissal callbacks.
    const QDateTime day(date, QTime(0, 0));
    NMGobalModel::sharedInstance().setSelectedDay(day);
    dismissWithSelectedDay(day);
}

// ---- Calendar and grid

void NMCalendarPickerController::change()
{
    // Switches between month calendar and grid with a 0.25 fade. Interrupted fades only clear
    // animating_.
    if (animating_)
        return;
    animating_ = true;
    QWidget *v = view();
    const int safeTop = NMUsefulUtil::nm_safeAresInsetsTop();
    const int bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
    auto &clock = AnimationManager::shared();
    // Going to the grid: the card jumps to full height at once, the grid fades in over the
    // calendar, and the calendar is hidden and the label shows the year only when the fade
    // finishes.
    if (!gridShows()) {
        NMYearPickerView *grid = yearPickerView();
        grid->setGeometry(0, safeTop + 32, v->width(), v->height() - (safeTop + 32) - (20 + bottomInset));
        nm_setWidgetOpacity(grid, 0);
        grid->QWidget::show();
        placeChangeButton(true);
        changeButton_->setGlyphType(FlatGlyphButton::CalendarUp, true);
        layoutCard(true);
        grid->show();
        v->setFocus();
        auto fade = BasicAnimation::make(0, 1, 0.25);
        fade->setUpdateHandler([this](double t) {
            nm_setWidgetOpacity(calendar_, 1 - t);
            nm_setWidgetOpacity(yearPickerView_, t);
        });
        fade->setCompletion([this](bool finished) {
            animating_ = false;
            if (!finished)
                return;
            nm_setWidgetOpacity(calendar_, 1);
            nm_setWidgetOpacity(yearPickerView_, 1);
            calendar_->hide();
            setMonthLabelText(QString::number(yearPickerView_->currentYear()));
        });
        clock.add(this, kSwitchKey, fade);
    } else {
        MonthCalendarView *c = calendar();
        c->setGeometry(5, safeTop + 44, v->width() - 10, int(kCalendarHeight));
        nm_setWidgetOpacity(c, 0);
        c->show();
        placeChangeButton(false);
        changeButton_->setGlyphType(FlatGlyphButton::CalendarDown, true);
        yearPickerView_->dismiss();
        c->setFocus();
        const double fullH = v->height(), cardH = heightForCalendarView();
        // Set now, so that a layout after the fade restores the compact card.
        cardFull_ = false;
        auto fade = BasicAnimation::make(0, 1, 0.25);
        fade->setUpdateHandler([this, fullH, cardH](double t) {
            nm_setWidgetOpacity(calendar_, t);
            nm_setWidgetOpacity(yearPickerView_, 1 - t);
            setCardHeight(fullH + (cardH - fullH) * t);
        });
        fade->setCompletion([this](bool finished) {
            animating_ = false;
            if (!finished)
                return;
            nm_setWidgetOpacity(calendar_, 1);
            nm_setWidgetOpacity(yearPickerView_, 1);
            layoutCard(false);
            yearPickerView_->hide();
            refreshMonthLabel();
        });
        clock.add(this, kSwitchKey, fade);
    }
    // The grid is created later than these siblings, so they are raised again to stay above it.
    changeButton_->raise();
    todayButton_->raise();
    monthLabel_->raise();
}

void NMCalendarPickerController::today()
{
    // From the grid, it switches back and turns to today's month. On today's month, it picks today
    // and dismisses. Otherwise it only turns the page, so a second press picks the day.
    if (animating_)
        return;
    MonthCalendarView *c = calendar();
    if (gridShows()) {
        change();
        c->setToday(now().date());
        c->setCurrentPage(now().date(), true);
        return;
    }
    if (firstOfMonth(now().date()) == c->currentPage()) {
        nm_peekFeedback();
        pickDate(c->today());
        return;
    }
    c->setToday(now().date());
    c->setCurrentPage(now().date(), true);
}

// ---- Gestures and keys

void NMCalendarPickerController::onTap() { dismiss(); }

void NMCalendarPickerController::onPan()
{
    // Runs on each change of the pan. Only swipes faster than 300 points per second act, and
    // animating_ in change() and dismiss turns repeated calls into no-ops.
    const double vy = pan_->velocityInView(view()).y();
    // A fast swipe down opens the grid. A fast swipe up leaves the grid if it shows and otherwise
    // dismisses.
    if (vy > 300) {
        if (!gridShows())
            change();
    } else if (vy < -300) {
        if (calendarShows() && !gridShows())
            dismiss();
        else if (gridShows())
            change();
        else
            dismiss();
    }
}

bool NMCalendarPickerController::eventFilter(QObject *watched, QEvent *event)
{
    // Host resizes reposition the view only while it is visible, and they are never consumed.
    if (watched == superview_) {
        if (event->type() == QEvent::Resize && isViewLoaded() && view()->isVisible())
            placeView();
        return false;
    }
    // The view goes with the superview; it is not made again.
    if (!isViewLoaded())
        return false;
    // The view is resized in setupSubviews before the change button exists. The guard keeps
    // layoutSubviews from running on a half-built view.
    if (watched == view() && event->type() == QEvent::Resize && changeButton_)
        layoutSubviews();
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            dismiss();
        // Keys stop here: the home screen behind does not page while the calendar shows.
        return true;
    }
    return NMBaseController::eventFilter(watched, event);
}

} // namespace nm
