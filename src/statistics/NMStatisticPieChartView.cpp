/*
 * Builds and lays out the statistics screen's upper panel, and keeps its period, direction and
 * info strip in step with the data pushed into it. A status change of the wallet button calls
 * change(), which advances the direction and reports it through modeHandler. The period segment
 * calls dayChange(), which maps its index to a date mode and passes through updateDateTitle() to
 * dateModeHandler. setValues() feeds the donut and resets the info strip, which
 * highlightChartAtIndex() then fills and removeHightlight() clears. updateSubviewLayouts() places
 * the parts from the panel's width and height.
 */
#include "NMStatisticPieChartView.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMBasePresentNavController.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMIconImages.h"
#include "NMStaticSegment.h"
#include "NMStatisticInfoCell.h"
#include "NMWallectButton.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "PieChartView.h"
#include "ThemeManager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QLabel>
#include <QPointer>

using namespace nm;

namespace {
// Grey used for the donut when it has no slices, and for the info values after setValues() or when
// updateInfoColor() gets an invalid colour.
const QColor kEmptyGrey = QColor(85, 85, 85);

// The round face of the wallet button over the pie's middle, so the pie reads as a ring.
class RoundFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the widget's whole rect with an ellipse in the colour ColorPicker resolves for the
    // current theme version. The colour is read only here, so a theme switch needs nothing more
    // than the repaint bound in the constructor.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorPicker::fromRGB(0xF5F7F9, 0x202328).color(ThemeManager::sharedInstance().themeVersion()));
        p.drawEllipse(QRectF(rect()));
    }
};
} // namespace

// Any status other than 1 or 2, including out-of-range values, falls back to the balance key.
QString NMStatisticPieChartView::directionKey(int status)
{
    switch (status) {
    case 1: return QStringLiteral("earn");
    case 2: return QStringLiteral("cost");
    default: return QStringLiteral("balance");
    }
}

NMStatisticPieChartView::NMStatisticPieChartView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // 130 square is the portrait size; updateSubviewLayouts() resizes and places the donut.
    pie_ = new PieChartView(this);
    pie_->resize(130, 130);
    pie_->setHoleRadius(10);

    infoView_ = new QWidget(this);
    infoView_->setAttribute(Qt::WA_TranslucentBackground);
    // Three cells, filled by setInfoRows() in the order share, count, amount.
    for (int i = 0; i < 3; ++i)
        infoCells_.push_back(new NMStatisticInfoCell(infoView_));

    segment_ = new NMStaticSegment(this);
    segment_->resize(260, 38);
    segment_->setTitles({NMLocalizedString(QStringLiteral("day_s")), NMLocalizedString(QStringLiteral("month_s")),
                         NMLocalizedString(QStringLiteral("year_s"))});
    connect(segment_, &NMStaticSegment::valueChanged, this, &NMStatisticPieChartView::dayChange);
    // The callbacks hold a QPointer, so a callback that arrives after the panel is destroyed does
    // nothing.
    QPointer<NMStatisticPieChartView> weak(this);
    // A double tap on the custom segment (index 3) asks the owner for the picker with mode 0,
    // whether or not a custom period is already stored.
    segment_->doubleTapHandler = [weak](int index) {
        if (weak && index == 3 && weak->showDatePickerHandler)
            weak->showDatePickerHandler(0);
    };

    // Windows 320 wide or narrower get smaller fonts and a 44-point wallet button instead of 100.
    const bool small = DeviceProfile::current().windowSize().width() <= 320;
    modeLabel_ = new QLabel(NMLocalizedString(directionKey(0)), this);
    modeLabel_->setFont(nm_normalFontWithSize(small ? 12 : 16));
    modeLabel_->setAlignment(Qt::AlignCenter);
    dk_setTextColorPicker(modeLabel_, dk_dimTextColor());

    numberLabel_ = new QLabel(this);
    numberLabel_->setFont(nm_numberFontWithSize(24));
    numberLabel_->setAlignment(Qt::AlignCenter);
    dk_setTextColorPicker(numberLabel_, dk_commonTextColor());

    const int side = small ? 44 : 100;
    modeFace_ = new RoundFace(this);
    modeFace_->resize(side, side);
    // The face only paints, and clicks pass through it.
    modeFace_->setAttribute(Qt::WA_TransparentForMouseEvents);
    modeButton_ = new NMWallectButton(this);
    modeButton_->resize(side, side);
    modeButton_->setParticleImage(NMIconImages::image(QStringLiteral("icon_coin"), QSizeF(40, 40), QColor(0xF5, 0xA6, 0x23)));
    modeButton_->setParticleScale(0.23);
    modeButton_->setParticleScaleRange(0.02);
    // Repaints the face on a theme change, because its colour is resolved in paintEvent.
    ThemeManager::sharedInstance().bind(modeFace_, QStringLiteral("round"), [f = modeFace_](ThemeVersion) { f->update(); });
    // Every status change of the wallet button advances the direction through change().
    modeButton_->setStatusDidChangeHandler([weak](NMWallectButton *, int) {
        if (weak)
            weak->change();
    });

    dateLabel_ = new QLabel(this);
    dateLabel_->setFont(nm_normalFontWithSize(small ? 10 : 12));
    dateLabel_->setAlignment(Qt::AlignCenter);
    dk_setTextColorPicker(dateLabel_, dk_dimTextColor());

    // A stored custom period starts the panel in custom mode, and setCustomData writes the same
    // data back to the cache. Without one the panel starts on this month.
    const QVariantMap stored = NMCacheManager::sharedInstance().objectForKey(NMCacheManager::customeDateCacheKey()).toMap();
    if (!stored.isEmpty())
        setCustomData(stored);
    else
        dateMode_ = 1;
    infoColor_ = kEmptyGrey;
    // The strip shows zeros in grey until a highlight fills it.
    setInfoRows(QStringLiteral("0.00%"), QStringLiteral("0"), QStringLiteral("0.00"));
    updateSubviewLayouts();
    NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kOrientationDidChangeNotification),
                                                    [this](const Notification &) { updateSubviewLayouts(); });
    // No handler is set yet, so this loads nothing.
    updateDateTitle();
}

// Re-applies infoColor_ to every value, so callers set infoColor_ before calling this.
void NMStatisticPieChartView::setInfoRows(const QString &rate, const QString &count, const QString &amount)
{
    const QString keys[] = {QStringLiteral("rate"), QStringLiteral("transaction"), QStringLiteral("amount")};
    const QString values[] = {rate, count, amount};
    for (int i = 0; i < 3; ++i) {
        infoCells_[size_t(i)]->setData({{QStringLiteral("tag"), NMLocalizedString(keys[i])}, {QStringLiteral("value"), values[i]}});
        infoCells_[size_t(i)]->setValueColor(infoColor_, false);
    }
}

// values_ keeps every bar for the info strip, but a group with a zero sum gets no slice. With no
// slice left, a single grey slice of weight 1 draws the whole ring grey. Slices use absolute
// values, so expense groups show as positive shares.
void NMStatisticPieChartView::setValues(const std::vector<NMStatisticBarModel> &bars)
{
    values_ = bars;
    std::vector<PieChartView::Item> items;
    for (const NMStatisticBarModel &bar : bars)
        if (bar.cents != 0)
            items.push_back({std::abs(bar.value), bar.color});
    if (items.empty())
        items.push_back({1.0, kEmptyGrey});
    pie_->setItems(items, true);
    infoColor_ = kEmptyGrey;
    setInfoRows(QStringLiteral("0.00%"), QStringLiteral("0"), QStringLiteral("0.00"));
}

void NMStatisticPieChartView::setNumberText(const QString &text)
{
    numberLabel_->setText(text);
    updateSubviewLayouts();
}

// The donut gets the index before the range check. An index outside values_ leaves the strip
// unchanged. The sign is written explicitly: -1250 cents shows '-' followed by the grouped text of
// 1250. The value colour is left as it is, for updateInfoColor() to set.
void NMStatisticPieChartView::highlightChartAtIndex(int index)
{
    pie_->highlightIndex(index);
    if (index < 0 || index >= int(values_.size()))
        return;
    const NMStatisticBarModel &bar = values_[size_t(index)];
    const QString amount = QString(bar.cents < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                           + NMAmount::groupedText(std::abs(bar.cents));
    setInfoRows(bar.rateText(), QString::number(bar.transactionCount), amount);
}

// Unlike setValues(), the zeroed strip is drawn in the common text colour, resolved once here,
// rather than grey.
void NMStatisticPieChartView::removeHightlight()
{
    pie_->removeHighlight();
    infoColor_ = dk_commonTextColor().current();
    setInfoRows(QStringLiteral("0.00%"), QStringLiteral("0"), QStringLiteral("0.00"));
}

// An invalid colour, such as a default QColor, falls back to grey.
void NMStatisticPieChartView::updateInfoColor(const QColor &color)
{
    infoColor_ = color.isValid() ? color : kEmptyGrey;
    for (NMStatisticInfoCell *cell : infoCells_)
        cell->setValueColor(infoColor_, true);
}

// The direction cycles 0 → 1 → 2 → 0. The button is set only when its status disagrees with the
// new value, and then the title and modeHandler follow.
void NMStatisticPieChartView::change()
{
    nm_peekFeedback();
    status_ = (status_ + 1) % 3;
    if (modeButton_->status() != status_)
        modeButton_->setStatus(status_);
    modeLabel_->setText(NMLocalizedString(directionKey(status_)));
    if (modeHandler)
        modeHandler(status_);
}

void NMStatisticPieChartView::dayChange()
{
    nm_peekFeedback();
    // Segment index to date mode: 0 today (3), 1 month (1), 2 year (2), 3 custom (0). Any other
    // index falls back to this month.
    static const int modes[] = {3, 1, 2, 0};
    const int index = segment_->currentIndex();
    dateMode_ = index >= 0 && index < 4 ? modes[index] : 1;
    updateDateTitle();
    // Choosing custom opens the picker only when no single date and neither end of a range is
    // stored yet; otherwise the stored period is reused.
    if (index == 3 && !customData_.contains(QStringLiteral("date")) && !customData_.contains(QStringLiteral("fromDate"))
        && !customData_.contains(QStringLiteral("endDate")) && showDatePickerHandler)
        showDatePickerHandler(dateMode_);
}

QString NMStatisticPieChartView::dateTitle() const
{
    const QDateTime now = QDateTime::currentDateTime();
    switch (dateMode_) {
    // A single 'date' wins over a 'fromDate'/'endDate' pair, and both are formatted with the
    // stored 'format'. With neither, or with only one end of the pair, the title is empty.
    case 0: {
        const QString format = customData_.value(QStringLiteral("format")).toString();
        if (customData_.contains(QStringLiteral("date")))
            return NMDateUtil::nm_dateStringFromDate(customData_.value(QStringLiteral("date")).toDateTime(), format);
        if (customData_.contains(QStringLiteral("fromDate")) && customData_.contains(QStringLiteral("endDate")))
            return QStringLiteral("%1 - %2").arg(
                NMDateUtil::nm_dateStringFromDate(customData_.value(QStringLiteral("fromDate")).toDateTime(), format),
                NMDateUtil::nm_dateStringFromDate(customData_.value(QStringLiteral("endDate")).toDateTime(), format));
        return {};
    }
    case 1: return NMDateUtil::nm_dateStringFromDate(now, QStringLiteral("MM/yyyy"));
    case 2: return NMDateUtil::nm_dateStringFromDate(now, QStringLiteral("yyyy"));
    case 3: return NMDateUtil::nm_dateStringFromDate(now, QStringLiteral("MM/yyyy-dd"));
    default: return {};
    }
}

void NMStatisticPieChartView::updateDateTitle()
{
    // Inverse of dayChange's table: mode 0 → index 3, 1 → 1, 2 → 2, anything else → 0. Every call
    // reports the mode to dateModeHandler, and this is how a period change reaches the owner.
    const int index = dateMode_ == 0 ? 3 : dateMode_ == 1 ? 1 : dateMode_ == 2 ? 2 : 0;
    segment_->setCurrentIndex(index);
    dateLabel_->setText(dateTitle());
    if (dateModeHandler)
        dateModeHandler(dateMode_);
}

void NMStatisticPieChartView::setCustomData(const QVariantMap &data)
{
    customData_ = data;
    // The mode switches to custom and the data is persisted before the title refresh, so
    // dateModeHandler already sees mode 0.
    dateMode_ = 0;
    NMCacheManager::sharedInstance().setObject(data, NMCacheManager::customeDateCacheKey());
    updateDateTitle();
}

QRectF NMStatisticPieChartView::infoStripFrame() const { return QRectF(infoView_->geometry()); }

void NMStatisticPieChartView::updateSubviewLayouts()
{
    // From the top: the direction title takes 0–44, the date 49–64 and the total starts at 67. The
    // segment sits 10 below the total and the donut 20 below the segment. The info strip takes the
    // bottom 54.
    const int w = width();
    modeLabel_->setGeometry(0, 0, w, 44);
    dateLabel_->setGeometry(0, 49, w, 15);
    // The total shrinks its font to fit the panel.
    QFont f = nm_numberFontWithSize(24);
    const double textW = QFontMetricsF(f).horizontalAdvance(numberLabel_->text());
    // At width 350 the limit is 320, so a text 400 wide at 24 points becomes 24 × 320 / 400 =
    // 19.2. The textW > 0 test keeps a width of 30 or less with an empty text from dividing by
    // zero.
    if (textW > w - 30 && textW > 0)
        f.setPointSizeF(f.pointSizeF() * (w - 30) / textW);
    numberLabel_->setFont(f);
    // The row height comes from the unshrunk font, so the parts below stay put however long the
    // total is.
    const int numberH = QFontMetrics(nm_numberFontWithSize(24)).height();
    numberLabel_->setGeometry(0, 67, w, numberH);
    segment_->move((w - segment_->width()) / 2, 67 + numberH + 10);
    infoView_->setGeometry(0, height() - 54, w, 54);
    for (int i = 0; i < 3; ++i)
        infoCells_[size_t(i)]->setGeometry(i * w / 3, 0, w / 3, 44);
    const bool landscape = NMBasePresentNavController::nm_isLandScape();
    // In landscape the donut is 0.325 of the smaller side, so a 350-wide panel at least as tall
    // gives int(113.75) = 113. Portrait keeps 130.
    const int pieSide = landscape ? int(0.325 * std::min(w, height())) : 130;
    // QRect::bottom() is one less than the lower edge, hence the +1 before the 20-point gap.
    pie_->setGeometry((w - pieSide) / 2, segment_->geometry().bottom() + 1 + 20, pieSide, pieSide);
    const QPoint c = pie_->geometry().center();
    // The button is centred on the donut and shifted one point right and down. The face, created
    // earlier and so stacked beneath it, copies its geometry.
    modeButton_->move(c.x() - modeButton_->width() / 2 + 1, c.y() - modeButton_->height() / 2 + 1);
    modeFace_->setGeometry(modeButton_->geometry());
}

void NMStatisticPieChartView::resizeEvent(QResizeEvent *)
{
    updateSubviewLayouts();
}
