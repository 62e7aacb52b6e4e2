/*
 * Lays out a settings section header: a 16-point title above an optional word-wrapped, justified
 * 12-point description, both in the theme's dim text colour. setTitle makes the description label
 * the first time it gets text and hides it when the text is empty. layoutLabels stacks the labels
 * upward from the bottom edge, resizeEvent grows the header when the description outgrows the
 * height it was given, and heightForDescription measures with a temporary label so a height can be
 * asked for before any header exists.
 */
#include "NMSettingSectionHeader.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "ThemeManager.h"

#include <QLabel>

namespace nm {

namespace {
void dim(QLabel *label)
{
    // The colour is set inside the theme binding, so the label picks up the dim colour of each
    // theme version it is switched to.
    ThemeManager::sharedInstance().bind(label, QStringLiteral("textColor"), [label](ThemeVersion v) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, dk_dimTextColor().color(v));
        label->setPalette(pal);
    });
}
} // namespace

NMSettingSectionHeader::NMSettingSectionHeader(QWidget *parent) : QWidget(parent)
{
    titleLabel_ = new QLabel(this);
    titleLabel_->setFont(nm_normalFontWithSize(16));
    dim(titleLabel_);
}

QLabel *NMSettingSectionHeader::createADesLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(nm_normalFontWithSize(12));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    dim(label);
    return label;
}

int NMSettingSectionHeader::heightForDescription(const QString &des, int width)
{
    QLabel *label = createADesLabel(nullptr);
    label->setText(des);
    // The text is measured at six sevenths of the width; for example, width 350 measures at 300,
    // and a 40-pixel text gives 40 + 44 + 10 = 94.
    const int h = label->heightForWidth(width - width / 7);
    delete label;
    return h + 44 + 10;
}

void NMSettingSectionHeader::setTitle(const QString &title, const QString &des)
{
    titleLabel_->setText(title);
    if (!des.isEmpty()) {
        if (!desLabel_)
            desLabel_ = createADesLabel(this);
        desLabel_->setText(des);
        desLabel_->show();
    } else if (desLabel_) {
        desLabel_->hide();
    }
    layoutLabels();
}

void NMSettingSectionHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height asked for before the list was laid out may be short of what the description
    // takes at the width it got.
    if (desLabel_ && desLabel_->isVisibleTo(this) && width() > 0) {
        const int needed = heightForDescription(desLabel_->text(), width());
        // The height only ever grows here; a description that needs less keeps the larger height.
        if (needed > height())
            setFixedHeight(needed);
    }
    layoutLabels();
}

void NMSettingSectionHeader::layoutLabels()
{
    const int w = std::max(0, width() - 30);
    // Worked example: height 100 and a 30-pixel description put the description at y 55, and the
    // title's bottom at 45.
    int bottom = height() - 15;
    if (desLabel_ && desLabel_->isVisibleTo(this)) {
        const int h = desLabel_->heightForWidth(w);
        desLabel_->setGeometry(15, bottom - h, w, h);
        bottom = desLabel_->y() - 10;
    }
    const int th = titleLabel_->sizeHint().height();
    titleLabel_->setGeometry(15, bottom - th, w, th);
}

} // namespace nm
