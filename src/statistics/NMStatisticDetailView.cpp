/*
 * Shows one group's records as a vertical timeline grouped by day inside a scroll area. prepare
 * sorts the day keys and computes each row's layout. setContent installs the result and resets
 * bubbles, thumbnails and entrance animations. rebuildItems turns the content into a flat list of
 * 44-high headers and rows with y offsets, and both painting and hit-testing read that list. The
 * canvas paints only items inside the dirty rect, plays each row's entrance once, and sends a tap
 * either to the photo browser, when it hits a card with a photo, or to a remark bubble. While the
 * app-wide browser is open, its decoded photo replaces that card's thumbnail.
 */
#include "NMStatisticDetailView.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMBasePresentNavController.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "MoneyText.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "NMAmount.h"
#include "NMBlurEffectView.h"
#include "NMDateUtil.h"
#include "NMFlowDetailImageView.h"
#include "RWPopoverView.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

using namespace nm;

namespace {

ColorPicker panelBackground() { return ColorPicker(Qt::white, nq_cardBGColorPicker().night()); }
ColorPicker cardBackground() { return ColorPicker(QColor(240, 240, 240), nm_greenBackgroundColor_night()); }

// One animation key per item index, registered on the canvas; setContent removes them all.
QString entranceKey(int i) { return QStringLiteral("row%1").arg(i); }

// The card behind a row's amount, title and remark, for a row at y in a list w wide.
QRectF cardFrame(const NMStatisticDetailViewCellLayout &layout, double y, double w)
{
    // The card runs from 10 left of the amount to 10 short of the list's right edge, and from 3
    // below the amount's top to 5 below the remark's bottom. Example: amount left 100 and top 0,
    // remark bottom 60, y 200, w 300 give the rect (90, 203, 200, 62).
    const QRectF number = layout.numberFrame.translated(0, y);
    const QRectF remark = layout.remarkFrame.translated(0, y);
    return QRectF(number.left() - 10, number.top() + 3, w - 10 - (number.left() - 10), remark.bottom() + 5 - (number.top() + 3));
}

// The one browser opened from the detail lists, app-wide.
QPointer<NMPhotoBrowser> &openBrowser()
{
    // A static QPointer shared by every detail view; it becomes null once the browser object is
    // destroyed.
    static QPointer<NMPhotoBrowser> browser;
    return browser;
}

} // namespace

// The painted list: headers, rows and the timeline behind them.
class NMStatisticDetailCanvas : public QWidget {
public:
    explicit NMStatisticDetailCanvas(NMStatisticDetailView *owner) : QWidget(), owner_(owner)
    {
        // Declared opaque because paintEvent fills the whole dirty rect before drawing anything.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::PointingHandCursor);
    }
    std::vector<bool> entered; // per item: the entrance has started

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Hit-testing walks the item list by y. Positions are in canvas coordinates, so scrolling
        // is already accounted for.
        const double y = e->position().y();
        for (const auto &item : owner_->items()) {
            if (y >= item.y && y < item.y + item.height) {
                if (item.header)
                    return;
                // The card of a row with a photo is the photo's own target.
                if (owner_->photoRect(item.section, item.row).contains(e->position())) {
                    owner_->openPhoto(item.section, item.row);
                    return;
                }
                nm_peekFeedback();
                owner_->handlePressAction(item.section, item.row);
                return;
            }
        }
    }

private:
    void paintHeader(QPainter &p, const NMStatisticDetailView::Item &item, ThemeVersion v);
    void paintRow(QPainter &p, const NMStatisticDetailView::Item &item, ThemeVersion v);
    NMStatisticDetailView *owner_;
};

void NMStatisticDetailCanvas::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    p.fillRect(e->rect(), panelBackground().color(v));
    const double tx = owner_->timelineX();
    p.fillRect(QRectF(tx, 0, 2, height()), dk_timelineColor().color(v));
    const auto &items = owner_->items();
    // A change in item count resets every flag, so the rows play their entrance again.
    if (entered.size() != items.size())
        entered.assign(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &item = items[i];
        // Items entirely outside the dirty rect are skipped.
        if (item.y + item.height < e->rect().top() || item.y > e->rect().bottom())
            continue;
        if (item.header) {
            paintHeader(p, item, v);
            continue;
        }
        // Rows enter once: from 10 to the right and transparent, a spring of 1 s.
        if (!entered[i]) {
            entered[i] = true;
            auto anim = SpringAnimation::make(0.0, 1.0, 1.0, 1.0, 1.0);
            // The delay uses the row's index within its day, so the stagger restarts at each
            // header; row 5 starts 0.05 later than row 0.
            anim->setDelay(item.index * 0.01);
            anim->setUpdateHandler([this](double) { update(); });
            AnimationManager::shared().add(this, entranceKey(int(i)), anim);
        }
        // 1.0 is passed as the fallback, so a row whose animation is missing is painted fully
        // visible and in place.
        const double t = std::clamp(AnimationManager::shared().value(this, entranceKey(int(i)), 1.0), 0.0, 1.0);
        p.save();
        p.setOpacity(t);
        // At t = 0 the row is transparent and shifted 10 to the right; at t = 1 it is opaque and
        // in place.
        p.translate(10 * (1 - t), 0);
        paintRow(p, item, v);
        p.restore();
    }
}

void NMStatisticDetailCanvas::paintHeader(QPainter &p, const NMStatisticDetailView::Item &item, ThemeVersion v)
{
    const auto &content = owner_->content();
    // A section whose key has no rows paints nothing.
    const auto found = content.data.constFind(content.keys.value(item.section));
    if (found == content.data.constEnd())
        return;
    const auto &rows = found.value();
    p.fillRect(QRectF(0, item.y, width(), 44), panelBackground().color(v));
    const double tx = owner_->timelineX();
    p.fillRect(QRectF(tx, item.y, 2, 44), dk_timelineColor().color(v));
    const QPointF c(tx + 1, item.y + 22);
    p.setPen(Qt::NoPen);
    p.setBrush(dk_timelineColor().color(v));
    // A disc of radius 15 on the timeline, holding the day's row count.
    p.drawEllipse(c, 15, 15);
    p.setPen(dk_commonTextColor().color(v));
    p.setFont(nm_normalFontWithSize(12));
    p.drawText(QRectF(c.x() - 17, item.y + 5, 34, 34), Qt::AlignCenter, QString::number(rows.size()));
    // The date shown comes from the first row's creation time.
    const QString date = rows.empty() ? QString() : NMDateUtil::nm_formalDateStringFromDate(rows.front().model.createdTime);
    // The date box is the text width plus 10 and starts 20 right of the 2-wide line.
    const double dw = QFontMetricsF(p.font()).horizontalAdvance(date) + 10;
    p.setPen(dk_dimTextColor().color(v));
    p.drawText(QRectF(tx + 2 + 20, item.y, dw, 44), Qt::AlignCenter, date);
}

void NMStatisticDetailCanvas::paintRow(QPainter &p, const NMStatisticDetailView::Item &item, ThemeVersion v)
{
    const NMStatisticDetailViewCellLayout *found = owner_->layoutAt(item.section, item.row);
    if (!found)
        return;
    const auto &layout = *found;
    const NMSingleRecordModel &m = layout.model;
    const double y = item.y;
    p.fillRect(QRectF(0, y, width(), item.height), panelBackground().color(v));
    const double tx = owner_->timelineX();
    p.fillRect(QRectF(tx, y, 2, item.height), dk_timelineColor().color(v));
    // Dot: halo and inner disc (filled when the record has a remark).
    const QPointF dot(tx + 1, y + 22);
    p.setPen(Qt::NoPen);
    p.setBrush(dk_timelineColor().color(v));
    // A halo of radius 8 and an inner disc of radius 5; the inner disc takes the text colour when
    // the record has a remark.
    p.drawEllipse(dot, 8, 8);
    p.setBrush(m.remark.isEmpty() ? dk_backgroundColor().color(v) : dk_commonTextColor().color(v));
    p.drawEllipse(dot, 5, 5);
    // Time.
    const QRectF time = layout.timeFrame.translated(0, y);
    p.setFont(nm_normalFontWithSize(12));
    p.setPen(dk_dimTextColor().color(v));
    p.drawText(time.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, NMDateUtil::nm_friendlyDateStringFromDate(m.createdTime));
    // Card over the blurred photo, under the texts.
    const QRectF number = layout.numberFrame.translated(0, y);
    const QRectF remark = layout.remarkFrame.translated(0, y);
    const QRectF card = cardFrame(layout, y, width());
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 13, 13);
    // A soft shadow made from the card's path shifted 1 down at low alpha.
    p.fillPath(cardPath.translated(0, 1), QColor(0, 0, 0, 20));
    p.fillPath(cardPath, cardBackground().color(v));
    const QImage thumb = owner_->cardImage(m);
    if (!thumb.isNull()) {
        p.save();
        p.setClipPath(cardPath);
        // The photo is scaled to cover the card, centred, clipped to the rounded path, then tinted
        // to match the theme.
        const QSizeF scaled = QSizeF(thumb.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(card.center().x() - scaled.width() / 2, card.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height()),
                    thumb);
        p.fillPath(cardPath, NMBlurEffectView::tintColor(v == ThemeVersion::Night ? NMBlurEffectView::Dark
                                                                                   : NMBlurEffectView::ExtraLight));
        p.restore();
    }
    // Amount, title and remark.
    const QFontMetricsF numberMetrics(nm_numberFontForStatsCell());
    NMStatisticDetailView::amountText(m, v).drawLine(
        p, QPointF(number.left(), number.center().y() + (numberMetrics.ascent() - numberMetrics.descent()) / 2));
    p.setFont(nm_normalFontWithSize(14));
    p.setPen(dk_commonTextColor().color(v));
    p.drawText(layout.displayTitleFrame.translated(0, y).adjusted(0, 0, 2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               m.getDisplayTitle());
    if (!m.remark.isEmpty()) {
        p.setFont(nm_normalFontWithSize(12));
        p.setPen(dk_dimTextColor().color(v));
        // The remark is elided to one line within the remark frame.
        p.drawText(remark, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(m.remark, Qt::ElideRight, remark.width()));
    }
}

NMStatisticDetailView::NMStatisticDetailView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas_ = new NMStatisticDetailCanvas(this);
    scroll_->setWidget(canvas_);
    // The view and the canvas repaint when the theme changes.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("detail"), [this](ThemeVersion) {
        update();
        canvas_->update();
    });
    NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kOrientationDidChangeNotification),
                                                    [this](const Notification &) { orientationDidChange(); });
}

void NMStatisticDetailView::orientationDidChange()
{
    // On rotation every open bubble is dismissed and the app-wide browser closes without
    // animation.
    for (auto &b : bubbles_)
        if (b)
            b->dismiss();
    bubbles_.clear();
    if (NMPhotoBrowser *browser = openBrowser())
        browser->dismissAnimated(false, {});
}

QWidget *NMStatisticDetailView::listCanvas() const { return canvas_; }

double NMStatisticDetailView::timelineX() const
{
    // Fixed at 80 in landscape; otherwise a quarter of the width minus 8. Example: a width of 400
    // gives 92.
    return NMBasePresentNavController::nm_isLandScape() ? 80 : width() / 4.0 - 8;
}

NMStatisticDetailView::Content NMStatisticDetailView::prepare(const NMStatsDataSource::DayRecords &days, double width,
                                                              bool landscape)
{
    Content c;
    // Day keys are sorted in descending, case-insensitive string order.
    c.keys = days.keys();
    std::sort(c.keys.begin(), c.keys.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) > 0;
    });
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        auto &rows = c.data[it.key()];
        rows.reserve(it.value().size());
        for (const NMSingleRecordModel &r : it.value()) {
            NMStatisticDetailViewCellLayout layout;
            // Row heights are computed here for the given width and orientation; rebuildItems
            // stacks them.
            layout.setModel(r, width, landscape);
            rows.push_back(std::move(layout));
        }
    }
    return c;
}

void NMStatisticDetailView::setContent(const Content &content)
{
    // Bubbles are closed, cached thumbnails and running entrances are dropped, and the list
    // scrolls back to the top.
    content_ = content;
    for (auto &b : bubbles_)
        if (b)
            b->close();
    bubbles_.clear();
    thumbs_.clear();
    AnimationManager::shared().removeAll(canvas_);
    static_cast<NMStatisticDetailCanvas *>(canvas_)->entered.clear();
    rebuildItems();
    scroll_->verticalScrollBar()->setValue(0);
    canvas_->update();
}

void NMStatisticDetailView::rebuildItems()
{
    items_.clear();
    double y = 0;
    for (int s = 0; s < content_.keys.size(); ++s) {
        // A header item has row -1 and height 44; each row item records its own index and its
        // layout's height.
        items_.push_back({true, s, -1, 0, y, 44});
        y += 44;
        const auto &rows = content_.data.value(content_.keys[s]);
        for (int r = 0; r < int(rows.size()); ++r) {
            items_.push_back({false, s, r, r, y, rows[size_t(r)].height});
            y += rows[size_t(r)].height;
        }
    }
    // The canvas is 1 narrower than the view because the scroll area starts at x = 1. It is at
    // least as tall as the viewport so the background fills it. Example: two days with one 80-high
    // row each give 44 + 80 + 44 + 80 = 248.
    canvas_->resize(std::max(1, width() - 1), std::max(int(std::ceil(y)), scroll_->viewport()->height()));
}

const NMStatisticDetailViewCellLayout *NMStatisticDetailView::layoutAt(int section, int row) const
{
    const auto found = content_.data.constFind(content_.keys.value(section));
    // An out-of-range section makes keys.value return an empty key, which normally finds nothing.
    if (found == content_.data.constEnd() || row < 0 || row >= int(found.value().size()))
        return nullptr;
    return &found.value()[size_t(row)];
}

const NMStatisticDetailView::Item *NMStatisticDetailView::itemAt(int section, int row) const
{
    for (const Item &item : items_)
        if (!item.header && item.section == section && item.row == row)
            return &item;
    return nullptr;
}

namespace {
QWidget *screenView(QWidget *fallback)
{
    // The host is the top controller's view, or this widget's window when there is none.
    ViewController *top = currentViewController();
    return top ? top->view() : fallback->window();
}
} // namespace

bool NMStatisticDetailView::handlePressAction(int section, int row)
{
    const NMStatisticDetailViewCellLayout *layout = layoutAt(section, row);
    const Item *item = itemAt(section, row);
    if (!layout || !item)
        return false;
    const NMSingleRecordModel &m = layout->model;
    // Only rows with a remark get a bubble, and only one bubble per row at a time.
    if (m.remark.isEmpty() || bubbles_.value({section, row}))
        return false;
    QWidget *host = screenView(this);
    // Anchored at the canvas's horizontal centre and the row's top, then mapped through global
    // coordinates into the host.
    const QPointF local(canvas_->width() / 2.0, item->y);
    const QPointF at = host->mapFromGlobal(canvas_->mapToGlobal(local));
    bubbles_[{section, row}] = RWPopoverView::showPopoverAtPoint(at, host, m.remark, nullptr);
    return true;
}

QRectF NMStatisticDetailView::cardRect(int section, int row) const
{
    const NMStatisticDetailViewCellLayout *layout = layoutAt(section, row);
    const Item *item = itemAt(section, row);
    return layout && item ? cardFrame(*layout, item->y, canvas_->width()) : QRectF();
}

QRectF NMStatisticDetailView::photoRect(int section, int row) const
{
    const NMStatisticDetailViewCellLayout *layout = layoutAt(section, row);
    // Rows without a picture give an empty rect, so a tap on them falls through to the bubble.
    if (!layout || cardImage(layout->model).isNull())
        return {};
    return cardRect(section, row);
}

QImage NMStatisticDetailView::cardImage(int section, int row) const
{
    const NMStatisticDetailViewCellLayout *layout = layoutAt(section, row);
    return layout ? cardImage(layout->model) : QImage();
}

QImage NMStatisticDetailView::cardImage(const NMSingleRecordModel &model) const
{
    if (!model.firstImageAsset)
        return {};
    // While the browser is open, its decoded photo replaces the thumbnail for the matching record.
    if (openBrowser() && !browserImage_.isNull() && model.md5 == browserMd5_)
        return browserImage_;
    // Decoded once per list, not on every paint.
    auto found = thumbs_.constFind(model.md5);
    // Each md5 is decoded once per content, including a null result; the cache is cleared in
    // setContent.
    if (found == thumbs_.constEnd())
        found = thumbs_.insert(model.md5, model.getThumbImage());
    return found.value();
}

NMPhotoBrowser *NMStatisticDetailView::photoBrowser() { return openBrowser(); }

bool NMStatisticDetailView::openPhoto(int section, int row)
{
    // Only one browser can be open across the app at a time.
    if (openBrowser())
        return false;
    const NMStatisticDetailViewCellLayout *layout = layoutAt(section, row);
    const QRectF card = photoRect(section, row);
    if (!layout || card.isEmpty())
        return false;
    // The card's picture shows at once; the photo is decoded off the GUI thread at no more
    // than the browser asks for, and shows on the card too until the browser has closed.
    const QByteArray bytes = layout->model.firstImageAsset->storedData();
    const QSize pixels = NMFlowDetailImageView::imageSize(bytes);
    // Stops when the stored bytes give no usable image size.
    if (!pixels.isValid() || pixels.isEmpty())
        return false;
    const QString md5 = layout->model.md5;
    // The card copy is decoded at twice the card's size. Example: a 200×62 card gives 400×124.
    const QSize onCard = (card.size() * 2).toSize();
    QPointer<NMStatisticDetailView> self(this);
    NMPhotoBrowserItem item;
    item.thumbView = canvas_;
    item.thumbRect = card;
    item.thumbImage = cardImage(section, row);
    item.largeImageSize = pixels;
    // The browser calls this loader with the largest size it needs. The smaller card copy is
    // queued to qApp's thread, where the QPointer is checked before the view is used.
    item.largeImageLoader = [bytes, self, md5, onCard](const QSize &most) {
        QImage image = NMFlowDetailImageView::decodeScaled(bytes, most, 1);
        QImage small = image.scaled(onCard, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QMetaObject::invokeMethod(
            qApp, [self, md5, small] {
                if (self)
                    self->showOnCard(md5, small);
            },
            Qt::QueuedConnection);
        return image;
    };
    NMPhotoBrowser *browser = NMPhotoBrowser::make({item});
    if (!browser)
        return false;
    // Registered before presenting, so another tap returns false until the dismiss completion
    // clears it.
    openBrowser() = browser;
    browserMd5_ = md5;
    browserImage_ = {};
    // Clears the shared pointer even when this view is gone, then brings back the thumbnail if the
    // view still exists.
    browser->setDismissCompletion([self] {
        openBrowser().clear();
        if (!self)
            return;
        // The thumbnail again.
        self->browserMd5_.clear();
        self->browserImage_ = {};
        self->canvas_->update();
    });
    browser->presentFromView(canvas_, screenView(this), true, {});
    return true;
}

void NMStatisticDetailView::showOnCard(const QString &md5, const QImage &image)
{
    // Only while that photo's browser is still open.
    if (!openBrowser() || md5 != browserMd5_ || image.isNull())
        return;
    browserImage_ = image;
    canvas_->update();
}

AttributedText NMStatisticDetailView::amountText(const NMSingleRecordModel &model, ThemeVersion version)
{
    // Positive records use the dim number colour; all others use the regular number colour.
    return nm_moneyAttributedText(NMAmount::groupedText(model.cents()), nm_numberFontForStatsCell(),
                                  (model.positive ? dk_numberDimColor() : dk_numberColor()).color(version));
}

RWPopoverView *NMStatisticDetailView::openBubble(int section, int row) const
{
    return bubbles_.value({section, row});
}

void NMStatisticDetailView::resizeEvent(QResizeEvent *)
{
    width_ = width();
    // The scroll area starts 1 in from the left, past the separator, and 20 down, below the
    // painted timeline stub.
    scroll_->setGeometry(1, 20, width() - 1, std::max(0, height() - 20));
    // The items are rebuilt because the canvas width follows the view's width.
    rebuildItems();
}

void NMStatisticDetailView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    // Only the top-right corner is rounded.
    QPainterPath path;
    const QRectF r(rect());
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 20, r.top());
    // A quadratic curve with a 20-point reach rounds only the top-right corner.
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 20));
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.fillPath(path, panelBackground().color(v));
    p.fillRect(QRectF(0, 0, 1, height()), dk_separatorColorForCell().color(v));
    // The timeline's stub in the top 20, shifted 1 to the right to line up with the canvas, which
    // starts at x = 1.
    p.fillRect(QRectF(timelineX() + 1, 0, 2, 20), dk_timelineColor().color(v));
}
