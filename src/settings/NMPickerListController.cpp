/*
 * Base for the pickers shown in a popup. It builds a scrollable column of tappable text rows from
 * rowTitles() and routes each tap, by index, to didSelectRow(). setupSubviews creates the scroll
 * area and the list widget once and then builds the rows. rebuildRows can be called again later to
 * replace every row. Each row reads the optional "sample" and "detail" dynamic properties at paint
 * time, so these can be set on rows_ after a rebuild.
 */
#include "NMPickerListController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "ViewExtensions.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace nm {

namespace {
class PickerRow : public QAbstractButton {
public:
    PickerRow(const QString &text, const QFont &font, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(font);
        setFixedHeight(NMPickerListController::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Highlights the row while pressed. The separator runs from x 15 at height - 0.5, so a
    // one-pixel line stays inside the row.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (isDown())
            p.fillRect(rect(), dk_cellHighlightedBackgroundColor().current());
        p.setPen(dk_separatorColorForCell().current());
        p.drawLine(QPointF(15, height() - 0.5), QPointF(width(), height() - 0.5));
        p.setPen(dk_commonTextColor().current());
        // A non-empty "sample" replaces both the title and the detail. Without one, the title is
        // drawn on the left and "detail" is drawn right-aligned and dimmed, both inside the same
        // 20-point inset.
        const QString sample = property("sample").toString();
        if (!sample.isEmpty()) {
            // The currency's sample amount covers the name and the code.
            p.setFont(nm_numberFontWithSize(18));
            p.drawText(rect().adjusted(20, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, sample);
            return;
        }
        p.setFont(font());
        p.drawText(rect().adjusted(20, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QString detail = property("detail").toString();
        if (!detail.isEmpty()) {
            p.setFont(nm_normalFontWithSize(16));
            p.setPen(dk_dimTextColor().current());
            p.drawText(rect().adjusted(20, 0, -20, 0), Qt::AlignVCenter | Qt::AlignRight, detail);
        }
    }
};
} // namespace

NMPickerListController::NMPickerListController(const QString &titleKey, QObject *parent) : NMBaseController(parent)
{
    nm_popupControllerBaseUISet();
    setTitle(NMLocalizedString(titleKey));
}

QFont NMPickerListController::rowFont() const { return nm_normalFontWithSize(24); }

void NMPickerListController::setupSubviews()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, dk_popupBackgroundColor());
    scroll_ = new QScrollArea(v);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As every list of the app: no scroll bar; the wheel scrolls.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(list_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll_->setWidget(list_);
    nm_makeConstraintsEdgesEqualToSupperView(scroll_);
    rebuildRows();
}

void NMPickerListController::rebuildRows()
{
    // The cast relies on the QVBoxLayout installed in setupSubviews, so this must not run before
    // setupSubviews has created list_.
    auto *layout = static_cast<QVBoxLayout *>(list_->layout());
    // The row widgets are deleted first. The loop then removes every remaining layout item,
    // including the previous trailing stretch, so stretches do not pile up across rebuilds.
    qDeleteAll(rows_);
    rows_.clear();
    while (layout->count())
        delete layout->takeAt(0);
    const QStringList titles = rowTitles();
    for (int i = 0; i < titles.size(); ++i) {
        auto *row = new PickerRow(titles.at(i), rowFont(), list_);
        row->setObjectName(QStringLiteral("row%1").arg(i));
        // The lambda captures the index rather than the row, and tapRow checks it against rows_.
        connect(row, &QAbstractButton::clicked, this, [this, i] { tapRow(i); });
        layout->addWidget(row);
        rows_.append(row);
    }
    // The stretch keeps the 54-point rows packed at the top when the list is shorter than the
    // viewport.
    layout->addStretch(1);
}

// The feedback fires before the bounds check. For example, tapRow(-1) still gives the haptic but
// selects nothing.
void NMPickerListController::tapRow(int index)
{
    nm_peekFeedback();
    if (index < 0 || index >= rows_.size())
        return;
    didSelectRow(index);
}

// Does nothing when this screen is not inside a PopupController.
void NMPickerListController::dismissPopup()
{
    if (PopupController *popup = PopupController::popupControllerOf(this))
        popup->dismiss();
}

} // namespace nm
