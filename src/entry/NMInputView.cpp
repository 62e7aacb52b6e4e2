/*
 * Keeps a frameless line edit inside padding over a painted rounded background, and refits it
 * whenever the widget resizes or the padding changes. A theme binding recolours the edit's palette
 * with a transparent base, so only the painted background shows behind the text and placeholder.
 */
#include "NMInputView.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMCategoryEditing.h"
#include "NMTextFieldClearView.h"
#include "ThemeManager.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

NMInputView::NMInputView(QWidget *parent) : QWidget(parent)
{
    textField_ = new QLineEdit(this);
    textField_->setObjectName(QStringLiteral("nameField"));
    textField_->setFrame(false);
    textField_->setFont(nm_normalFontWithSize(16));
    textField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Return only drops the focus; it does not check or submit the text.
    connect(textField_, &QLineEdit::returnPressed, textField_, [this] { textField_->clearFocus(); });
    clearView_ = new NMTextFieldClearView(textField_, kClearSide, kClearSide);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("input"), [this](ThemeVersion v) {
        QPalette pal = textField_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, dk_commonTextColor().color(v));
        pal.setColor(QPalette::PlaceholderText, dk_dimTextColor().color(v));
        textField_->setPalette(pal);
        update();
    });
}

void NMInputView::setPaddingInsets(const QMargins &insets)
{
    padding_ = insets;
    // The edit is refitted at once, because resizeEvent only runs when the widget's own size
    // changes.
    textField_->setGeometry(rect().marginsRemoved(padding_));
}

void NMInputView::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

bool NMInputView::validateInputText()
{
    const QString trimmed = NMCategoryEditing::trimmedName(textField_->text());
    // The text is written back only when trimming changed it, so an untouched field keeps its
    // cursor and undo history.
    if (trimmed != textField_->text())
        textField_->setText(trimmed);
    // The length limit is checked on the trimmed text, so separators at the ends never count
    // against it.
    return trimmed.size() <= NMCategoryEditing::kMaxTitleLength;
}

void NMInputView::resizeEvent(QResizeEvent *) { textField_->setGeometry(rect().marginsRemoved(padding_)); }

void NMInputView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.fillPath(path, dk_categoryInputBgColor().current());
}
