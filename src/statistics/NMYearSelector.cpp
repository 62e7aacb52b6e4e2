/*
 * Shows a year label centred between two arrow buttons and steps the year with wraparound. The
 * label's text is the year: year() parses it, and setYear writes it and lays the widget out again.
 * previous and next pick the neighbouring year or jump to the opposite bound. changeTo then sets
 * that year, slides the label in through reveal_, and reports the new year to didChangeHandler.
 */
#include "NMYearSelector.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "LabelExtensions.h"
#include "PickerSetters.h"

#include <QLabel>

using namespace nm;

NMYearSelector::NMYearSelector(QWidget *parent) : QWidget(parent)
{
    titleLabel_ = new QLabel(QStringLiteral("2018"), this);
    titleLabel_->setFont(nm_numberFontWithSize(24));
    titleLabel_->setAlignment(Qt::AlignCenter);
    dk_setTextColorPicker(titleLabel_, dk_commonTextColor());
    const QColor grey = QColor::fromRgbF(0.6, 0.6, 0.6);
    previous_ = new FlatGlyphButton(FlatGlyphButton::Back, FlatGlyphButton::Plain, this);
    next_ = new FlatGlyphButton(FlatGlyphButton::Forward, FlatGlyphButton::Plain, this);
    for (FlatGlyphButton *b : {previous_, next_}) {
        b->resize(22, 22);
        b->setTintColor(grey);
        b->setHighlightedTintColor(grey);
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(previous_, &QAbstractButton::clicked, this, &NMYearSelector::previous);
    connect(next_, &QAbstractButton::clicked, this, &NMYearSelector::next);
}

int NMYearSelector::year() const { return titleLabel_->text().toInt(); }

void NMYearSelector::setYear(int year)
{
    titleLabel_->setText(QString::number(year));
    // The new text can change the label's width, so the layout runs at once; resizeEvent ignores
    // its argument, so nullptr is enough.
    resizeEvent(nullptr);
}

void NMYearSelector::previous()
{
    const int y = year();
    // With minYear 2018, stepping back from 2019 gives 2018, and stepping back from 2018 wraps to
    // maxYear (2118 by default).
    changeTo(y > minYear ? y - 1 : maxYear, -1);
}

void NMYearSelector::next()
{
    const int y = year();
    changeTo(y < maxYear ? y + 1 : minYear, 1);
}

void NMYearSelector::changeTo(int year, int fromSide)
{
    setYear(year);
    // The new title moves in from the side of the arrow (0.25 s).
    auto anim = BasicAnimation::make(fromSide * 20.0, 0.0, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double v) {
        reveal_ = v;
        resizeEvent(nullptr);
    });
    AnimationManager::shared().add(this, QStringLiteral("reveal"), anim);
    // The handler runs as soon as the text changes, before the slide finishes.
    if (didChangeHandler)
        didChangeHandler(year);
}

void NMYearSelector::resizeEvent(QResizeEvent *)
{
    const QSize text = titleLabel_->sizeHint();
    // A 70 px minimum keeps the arrows in the same place for any title narrower than that.
    const int w = std::max(text.width(), 70);
    const QRect title((width() - w) / 2, (height() - text.height()) / 2, w, text.height());
    // Only the label moves by reveal_; the arrows below are placed from the unshifted rect, so
    // they stay still during the slide.
    titleLabel_->setGeometry(title.translated(int(reveal_), 0));
    // 11 is half the 22 px button height, which centres the arrows vertically on the title.
    const int cy = title.center().y() - 11;
    previous_->move(title.left() - 15 - 22, cy);
    // QRect::right() is left + width - 1, so the + 1 gives the true right edge; each arrow sits 15
    // px outside the title.
    next_->move(title.right() + 1 + 15, cy);
}
