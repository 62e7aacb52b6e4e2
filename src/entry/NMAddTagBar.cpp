/*
 * Draws the tag picker's bottom bar and runs its text field. Return reaches add through the
 * field's signal, and Escape reaches cancel through an event filter on the field. The field's
 * geometry is set again on every resize from the stored bottom inset.
 */
#include "NMAddTagBar.h"

#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMToast.h"
#include "StringExtensions.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

NMAddTagBar::NMAddTagBar(QWidget *parent) : QWidget(parent)
{
    input_ = new QLineEdit(this);
    input_->setFrame(false);
    input_->setFont(nm_normalFontWithSize(16));
    input_->setPlaceholderText(NMLocalizedString(QStringLiteral("add_a_new_category")));
    QPalette pal = input_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::PlaceholderText, QColor(204, 204, 204));
    input_->setPalette(pal);
    // Both the palette and the style sheet make the field transparent with white text over the
    // painted bar.
    input_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, &NMAddTagBar::add);
}

void NMAddTagBar::setBottomInset(int inset)
{
    bottomInset_ = inset;
    // The field keeps 15 on each side and ends bottomInset_ above the bar's bottom. Both sizes
    // stop at 0 on a bar that is too small.
    input_->setGeometry(15, 0, std::max(0, width() - 30), std::max(0, height() - bottomInset_));
}

void NMAddTagBar::add()
{
    const QString text = nm_trimWhitespaceAndNewline(input_->text());
    if (text.isEmpty()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("input_category_error")));
        return;
    }
    // The field loses focus before the handler runs and is cleared only after it returns.
    input_->clearFocus();
    if (inputDoneHandler)
        inputDoneHandler(text);
    input_->clear();
}

void NMAddTagBar::cancel()
{
    input_->clear();
    input_->clearFocus();
}

bool NMAddTagBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancel();
        // Returning true keeps the Escape from reaching the field.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NMAddTagBar::resizeEvent(QResizeEvent *) { setBottomInset(bottomInset_); }

void NMAddTagBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + 10);
    // Quadratic curves through the corners round only the two top corners, 10 each; the bottom
    // edge stays square.
    path.quadTo(r.topLeft(), QPointF(r.left() + 10, r.top()));
    path.lineTo(r.right() - 10, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 10));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    p.fillPath(path, QColor(0, 0, 0, 191));
}
