/*
 * Shows one page per year, each a grid of twelve month widgets, inside a recycling pager whose
 * page index is the year minus fromYear. recycleView() builds the pager lazily; it asks
 * makeYearPage for pages and calls the year-change handler when paging swaps views. Taps on a
 * month report the pager's current year and the month's nm_tag. The nm_tag property (1 to 12)
 * places items in the grid and is what currentItems sorts by.
 */
#include "NMYearPickerView.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCommonRecycleView.h"
#include "NMDateUtil.h"
#include "ObjectExtensions.h"
#include "PickerSetters.h"
#include "TapGestureRecognizer.h"
#include "ViewExtensions.h"

#include <QPainter>

namespace nm {

namespace {

// True only for a window of exactly 320 × 568, which gets the smaller fonts.
bool smallScreen() { return DeviceProfile::current().windowSize() == QSize(320, 568); }

// One month: its number in the middle and its short name 55 points below the centre.
class MonthItem : public QWidget {
public:
    MonthItem(int month, QWidget *parent) : QWidget(parent), month_(month)
    {
        dk_followTheme(this);
        nm_setLanguageChangedHandler(this, [](QObject *o, const QString &) {
            auto *item = static_cast<MonthItem *>(o);
            // name_ stays empty until this handler runs; paintEvent draws whatever it holds.
            item->name_ = NMLocalizedString(NMDateUtil::nm_monthEnWith(item->month_)).toUpper();
            item->update();
        });
    }
    int month() const { return month_; }
    QString name() const { return name_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool small = smallScreen();
        const QPointF c = QRectF(rect()).center();
        p.setFont(nm_numberFontWithSize(small ? 84 : 104));
        p.setPen(dk_commonTextColor().current());
        p.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, QString::number(month_));
        const QFont nameFont = nm_normalFontWithSize(small ? 16 : 20);
        p.setFont(nameFont);
        p.setPen(dk_dimTextColor().current());
        const double h = QFontMetricsF(nameFont).height();
        // The name's box is one line high and centred vertically on a point 55 below the middle.
        p.drawText(QRectF(0, c.y() + 55 - h / 2, width(), h), Qt::AlignHCenter | Qt::AlignVCenter, name_);
    }

private:
    int month_;
    QString name_;
};

// Twelve items in 3 columns and 4 rows of equal cells that fill the page.
class YearPage : public QWidget {
public:
    explicit YearPage(QWidget *parent = nullptr) : QWidget(parent) {}
    void resizeEvent(QResizeEvent *) override { layoutItems(); }
    void layoutItems()
    {
        const QList<QWidget *> items = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // Cells use integer sizes: a 375-wide page gives w = 125, so tag 5 (i = 4) sits in column
        // 1, row 1.
        const int w = width() / 3, h = height() / 4;
        for (QWidget *item : items) {
            const int i = item->property("nm_tag").toInt() - 1;
            // Children without nm_tag read 0, giving -1, and are skipped.
            if (i >= 0)
                item->setGeometry((i % 3) * w, (i / 3) * h, w, h);
        }
    }
};

} // namespace

NMYearPickerView::NMYearPickerView(unsigned fromYear, unsigned selectedYear, QWidget *parent)
    : QWidget(parent), fromYear_(fromYear)
{
    // year_ is kLastYear, so fromYear 2018 gives 101 pages; fromYear 0 falls back to 5.
    countOfYear_ = fromYear_ == 0 ? 5 : year_ - int(fromYear_) + 1;
    // Built here so that setSelectedYear below has a pager to turn.
    recycleView();
    setSelectedYear(selectedYear ? selectedYear : fromYear_);
}

NMCommonRecycleView *NMYearPickerView::recycleView()
{
    if (recycleView_)
        return recycleView_;
    const QSize screen = DeviceProfile::current().windowSize();
    // A view with no size yet takes the window size, which the pager's geometry then copies.
    if (size().isEmpty())
        resize(screen);
    recycleView_ = new NMCommonRecycleView(QRect(QPoint(0, 0), screen), 0, this);
    recycleView_->setPageCount(countOfYear_);
    recycleView_->setGeometry(rect());
    // The index is ignored: every page is a fresh grid, and the year it stands for comes only from
    // the pager's current page.
    recycleView_->setViewAtIndexBlock([this](int) { return makeYearPage(); });
    recycleView_->setViewsDidExchangeBlock([this](NMCommonRecycleView *, QWidget *, int) {
        if (yearDidChange_)
            yearDidChange_(currentYear());
    });
    recycleView_->build();
    return recycleView_;
}

QWidget *NMYearPickerView::makeYearPage()
{
    auto *page = new YearPage;
    page->resize(DeviceProfile::current().windowSize());
    for (int i = 0; i < 12; ++i) {
        auto *item = new MonthItem(i + 1, page);
        item->setProperty("nm_tag", i + 1);
        item->setObjectName(QStringLiteral("month%1").arg(i + 1));
        auto *tap = new TapGestureRecognizer(item);
        tap->setHandler([this, item](GestureRecognizer *g) {
            // Only a finished tap reports, and the year is read at tap time from the current page.
            if (g->state() == GestureRecognizer::State::Ended && itemTap_)
                itemTap_(currentYear(), item->property("nm_tag").toInt());
        });
    }
    page->layoutItems();
    return page;
}

void NMYearPickerView::resizeEvent(QResizeEvent *)
{
    if (!recycleView_)
        return;
    recycleView_->setGeometry(rect());
    // Re-applies the page without animation so the pager's position follows the new width.
    recycleView_->setCurrentPage(recycleView_->currentPage(), false);
}

void NMYearPickerView::setSelectedYear(unsigned year)
{
    selectedYear_ = year;
    // Example: fromYear 2018 and year 2024 give page 6; a year before fromYear clamps to page 0.
    // selectedYear_ keeps the unclamped value.
    recycleView()->setCurrentPage(std::clamp(int(year) - int(fromYear_), 0, std::max(0, countOfYear_ - 1)), false);
}

int NMYearPickerView::currentYear() const
{
    // Before the pager exists, this is fromYear.
    return int(fromYear_) + (recycleView_ ? recycleView_->currentPage() : 0);
}

QList<QWidget *> NMYearPickerView::currentItems() const
{
    QList<QWidget *> items;
    if (!recycleView_ || !recycleView_->currentView())
        return items;
    for (QWidget *w : recycleView_->currentView()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("nm_tag").toInt() > 0)
            items << w;
    // Sorted by tag so show and dismiss animate the items in month order.
    std::sort(items.begin(), items.end(),
              [](QWidget *a, QWidget *b) { return a->property("nm_tag").toInt() < b->property("nm_tag").toInt(); });
    return items;
}

void NMYearPickerView::show()
{
    for (QWidget *item : currentItems()) {
        // Calls the widget's own show, not this class's show.
        item->QWidget::show();
        nm_startShowAnimation(item);
    }
}

void NMYearPickerView::dismiss()
{
    for (QWidget *item : currentItems())
        nm_startDismissAniation(item);
}

} // namespace nm
