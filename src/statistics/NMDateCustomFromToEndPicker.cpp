/*
 * Builds the custom-range editor: two tappable date labels on either side of a "to" label, above
 * one DateWheel. didSelectedFrom_ chooses whether the wheel writes lastFromTime_ or lastEndTime_.
 * A tap on a label arrives through the event filter, recolours both labels and their underlines,
 * and turns the wheel to that side's date. Each wheel change comes back through dateChanged, which
 * updates the label text and the stored day boundary. The theme binding reapplies the wheel's text
 * colour and the label colours on every theme change.
 */
#include "NMDateCustomFromToEndPicker.h"

#include "ColorExtensions.h"
#include "DateWheel.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMDateUtil.h"
#include "NMToast.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QMouseEvent>

using namespace nm;

namespace {
const QColor kChosen(0x00, 0x7F, 0xFF);
}

// Display names that are not listed, including an empty one, fall back to the default QLocale.
QLocale NMDateCustomFromToEndPicker::localeForLanguage(const QString &language)
{
    if (language == QStringLiteral("English"))
        return QLocale(QStringLiteral("en_US"));
    if (language == QStringLiteral("简体中文"))
        return QLocale(QStringLiteral("zh_CN"));
    if (language == QStringLiteral("繁體中文"))
        return QLocale(QStringLiteral("zh_TW"));
    if (language == QStringLiteral("日本語"))
        return QLocale(QStringLiteral("ja_JP"));
    if (language == QStringLiteral("Español"))
        return QLocale(QStringLiteral("es_ES"));
    return QLocale();
}

NMDateCustomFromToEndPicker::NMDateCustomFromToEndPicker(const QDateTime &lastFromTime, const QDateTime &lastEndTime,
                                                         QWidget *parent)
    : QWidget(parent), lastFromTime_(lastFromTime), lastEndTime_(lastEndTime)
{
    dk_setBackgroundColorPicker(this, dk_popupBackgroundColor());
    const QDateTime now = QDateTime::currentDateTime();
    // An invalid from or end time is replaced separately, so passing only one of them still gives
    // a full range.
    if (!lastFromTime_.isValid())
        lastFromTime_ = NMDateUtil::nm_dateOfdayStart(now);
    if (!lastEndTime_.isValid())
        lastEndTime_ = NMDateUtil::nm_dateOfdayEnd(now);

    toLabel_ = new QLabel(NMLocalizedString(QStringLiteral("to")), this);
    toLabel_->setFont(nm_normalFontWithSize(14));
    dk_setTextColorPicker(toLabel_, dk_dimTextColor());
    fromLabel_ = new QLabel(this);
    endLabel_ = new QLabel(this);
    for (QLabel *l : {fromLabel_, endLabel_}) {
        l->setFont(nm_numberFontWithSize(18));
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    fromLine_ = new QWidget(fromLabel_);
    endLine_ = new QWidget(endLabel_);
    for (QWidget *line : {fromLine_, endLine_})
        line->setAttribute(Qt::WA_StyledBackground);

    wheel_ = new DateWheel(this);
    wheel_->setLocale(localeForLanguage(Glossmer::sharedInstance().currentLanguage()));
    // The upper bound is the day of the second before nm_maxDate, so a max date that falls exactly
    // at midnight does not admit its own day.
    wheel_->setDateBounds(NMDateUtil::nm_minDate().date(), NMDateUtil::nm_maxDate().addSecs(-1).date());
    wheel_->setTextFont(nm_normalFontWithSize(17));
    // The wheel opens on the from date because didSelectedFrom_ starts true.
    wheel_->setDate(lastFromTime_.date());
    wheel_->dateChangedHandler = [this] { dateChanged(); };
    wheel_->tickHandler = [] {
        nm_skeletonFeedback();
        SoundEffectManager::shared().playWheel();
    };

    fromLabel_->setText(lastFromTime_.toString(dateStrFormat()));
    endLabel_->setText(lastEndTime_.toString(dateStrFormat()));
    ThemeManager::sharedInstance().bind(this, QStringLiteral("customRange"), [this](ThemeVersion) {
        themeDidChange();
        colourLabels();
    });
}

bool NMDateCustomFromToEndPicker::dateRangeIsVaild() const
{
    // Compares whole seconds, and equal times count as valid. Because the end is the last second
    // of its day, a range whose from and end are the same day passes.
    return lastEndTime_.toSecsSinceEpoch() >= lastFromTime_.toSecsSinceEpoch();
}

void NMDateCustomFromToEndPicker::showCustomDateErrorMessage()
{
    NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("custom_date_error")));
}

void NMDateCustomFromToEndPicker::colourLabels()
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    const QColor dim = dk_dimTextColor().color(v);
    auto paint = [](QLabel *label, QWidget *line, const QColor &c) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, c);
        label->setPalette(pal);
        line->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name(QColor::HexArgb)));
    };
    // The side being edited gets kChosen and the other side the dim theme colour. Each colour goes
    // both to the label's text palette and to its 1-pixel underline through a style sheet.
    paint(fromLabel_, fromLine_, didSelectedFrom_ ? kChosen : dim);
    paint(endLabel_, endLine_, didSelectedFrom_ ? dim : kChosen);
}

void NMDateCustomFromToEndPicker::didSelectDateLabelWithIsFrom(bool isFrom)
{
    didSelectedFrom_ = isFrom;
    colourLabels();
    // The wheel turns to the stored date of the side just chosen, so the next wheel change edits
    // that side.
    wheel_->setDate((isFrom ? lastFromTime_ : lastEndTime_).date(), true);
}

void NMDateCustomFromToEndPicker::dateChanged()
{
    // The wheel's day is anchored at 12:00 before the day-start and day-end helpers take their
    // boundaries from it.
    const QDateTime picked = NMDateUtil::nm_localDateTime(wheel_->date(), QTime(12, 0));
    const QString text = wheel_->date().toString(dateStrFormat());
    // Changes to the from date are not checked here; an end earlier than the from date is caught
    // only when the end is edited, or by the caller through dateRangeIsVaild.
    if (didSelectedFrom_) {
        fromLabel_->setText(text);
        lastFromTime_ = NMDateUtil::nm_dateOfdayStart(picked);
        return;
    }
    endLabel_->setText(text);
    lastEndTime_ = NMDateUtil::nm_dateOfdayEnd(picked);
    // For example, with the from date on the 10th and the end wheel turned to the 8th: the error
    // toast shows, the wheel returns to the 10th, and the end becomes the last second of the 10th.
    if (!dateRangeIsVaild()) {
        showCustomDateErrorMessage();
        // The range falls back to the from day alone.
        wheel_->setDate(lastFromTime_.date(), true);
        endLabel_->setText(lastFromTime_.date().toString(dateStrFormat()));
        lastEndTime_ = NMDateUtil::nm_dateOfdayEnd(lastFromTime_);
    }
}

void NMDateCustomFromToEndPicker::themeDidChange()
{
    // Black by day, white by night; today is drawn like any other day.
    wheel_->setTextColorPicker(ColorPicker(Qt::black, Qt::white));
    wheel_->update();
}

void NMDateCustomFromToEndPicker::resizeEvent(QResizeEvent *)
{
    const bool pad = DeviceProfile::current().isPad();
    const int wheelH = pad ? 300 : 200;
    // The wheel is centred vertically, moved 50 down on non-pad devices. The row height is a fifth
    // of the wheel height (200 gives 40), so five rows fit.
    const int top = (height() - wheelH) / 2 + (pad ? 0 : 50);
    wheel_->setGeometry(0, top, width(), wheelH);
    wheel_->setRowHeight(wheelH / 5.0);
    const QSize to = toLabel_->sizeHint();
    // The "to" label sits 25 above the wheel. The from and end labels sit 15 to its left and
    // right, each centred on its middle line; right() + 1 is the label's left plus its width.
    const QRect toRect((width() - to.width()) / 2, top - 25 - to.height(), to.width(), to.height());
    toLabel_->setGeometry(toRect);
    const QSize from = fromLabel_->sizeHint(), end = endLabel_->sizeHint();
    fromLabel_->setGeometry(toRect.left() - 15 - from.width(), toRect.center().y() - from.height() / 2, from.width(),
                            from.height());
    endLabel_->setGeometry(toRect.right() + 1 + 15, toRect.center().y() - end.height() / 2, end.width(), end.height());
    // Each underline is a child of its label and fills the label's last pixel row.
    fromLine_->setGeometry(0, fromLabel_->height() - 1, fromLabel_->width(), 1);
    endLine_->setGeometry(0, endLabel_->height() - 1, endLabel_->width(), 1);
}

bool NMDateCustomFromToEndPicker::eventFilter(QObject *watched, QEvent *event)
{
    // A button release on either label selects that side and is consumed; all other events go to
    // the base filter.
    if (event->type() == QEvent::MouseButtonRelease && (watched == fromLabel_ || watched == endLabel_)) {
        didSelectDateLabelWithIsFrom(watched == fromLabel_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
