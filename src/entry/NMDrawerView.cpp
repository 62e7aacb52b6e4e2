/*
 * Builds and lays out the entry drawer's widgets and keeps its view state in step with them. The
 * constructor creates the child widgets, binds theme callbacks and subscribes to the tag picker's
 * notifications. layoutViews runs from each resize: it places the amount row, expression, category
 * grid and the two cards, top down on the phone and bottom up on the pad, then lays out the remark
 * editor and refreshes the photo. eventFilter handles the date taps and the editor's keys and
 * focus, and paints the badge and the photo and arrow labels. The remark editor can be moved into
 * another host widget, and the destructor deletes it there.
 */
#include "NMDrawerView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "IPadCategoryPickerView.h"
#include "NMCalculator.h"
#include "NMCategoryHelper.h"
#include "NMDateUtil.h"
#include "NMIconImages.h"
#include "NMTagPickerController.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "StringExtensions.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace nm;

namespace {

// A rounded input card on dk_inputBgColor: radius 15 with a faint shadow below on the phone,
// radius 5 without shadow on the pad.
class CardView : public QWidget {
public:
    explicit CardView(QWidget *parent, bool pad) : QWidget(parent), pad_(pad) { dk_followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (pad_) {
            p.setBrush(dk_inputBgColor().current());
            p.drawRoundedRect(QRectF(rect()), 5, 5);
            return;
        }
        // The card is one point shorter than the widget, so the 10-alpha black copy drawn first,
        // one point lower, shows only as a thin shadow line along the bottom edge.
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -1);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(r.translated(0, 1), 15, 15);
        p.setBrush(dk_inputBgColor().current());
        p.drawRoundedRect(r, 15, 15);
    }

private:
    bool pad_;
};

// The remark editor, with room above and below its text for the status bar and the buttons.
class RemarkTextView : public QPlainTextEdit {
public:
    // Makes QPlainTextEdit's protected setViewportMargins callable, so the text can be kept clear
    // of the top inset and the 44-point button bar.
    explicit RemarkTextView(QWidget *parent) : QPlainTextEdit(parent) {}
    using QPlainTextEdit::setViewportMargins;
};

// 0 compact, 1 medium (667 points high), 2 tall.
int screenClass()
{
    // Examples: 568 high gives 0, 667 and 700 give 1, 701 or 844 give 2.
    const int h = DeviceProfile::current().windowSize().height();
    if (h < 600)
        return 0;
    return h <= 700 ? 1 : 2;
}

int screenHeight() { return DeviceProfile::current().windowSize().height(); }

QString remarkPlaceholder() { return NMLocalizedString(QStringLiteral("remark")) + QStringLiteral("..."); }

// Flat buttons for the editor bar. NoFocus keeps a click on them from taking focus off the editor,
// so no FocusOut reaches the filter before the click is handled. The theme callback sets the text
// colour from the version it is given.
QPushButton *barButton(const QString &key, QWidget *parent)
{
    auto *b = new QPushButton(NMLocalizedString(key), parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(nm_normalFontWithSize(16));
    ThemeManager::sharedInstance().bind(b, QStringLiteral("barButton"), [b](ThemeVersion v) {
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                             .arg(dk_commonTextColor().color(v).name()));
    });
    return b;
}

} // namespace

// Split at a window height of 700. A 667-high phone gets 38-point cards and 10-point gaps, an
// 844-high phone 48 and 15, and the pad 32 or 44.
int NMDrawerView::cardHeight()
{
    if (DeviceProfile::current().isPad())
        return screenHeight() > 700 ? 44 : 32;
    return screenHeight() > 700 ? 48 : 38;
}
int NMDrawerView::cardGap() { return screenHeight() > 700 ? 15 : 10; }

NMDrawerView::NMDrawerView(QWidget *parent) : QWidget(parent), pad_(DeviceProfile::current().isPad())
{
    NMCalculator::setupNumberMaxLength(7);
    const bool compact = screenClass() == 0;
    // The badge font is 10 points on compact screens and on windows exactly 667 high, and 12
    // elsewhere.
    const bool smallBadge = compact || screenHeight() == 667;

    if (!pad_) {
        colorBgView = new QWidget(this);
        colorBgView->setAutoFillBackground(true);
    }

    placeholderImageView = new Label(this);
    imageView = new Label(this);
    imageView->hide();
    // Both photo labels share the paint filter and the tap. The handler gets image_, which stays a
    // null image until setImage is called.
    for (Label *l : {imageView, placeholderImageView}) {
        l->installEventFilter(this);
        connect(l, &Label::clicked, this, [this] {
            if (didTapCameraHandler)
                didTapCameraHandler(image_);
        });
    }
    // The theme callback reruns refreshPhoto, so the placeholder icon is rebuilt in the tint for
    // the current look.
    ThemeManager::sharedInstance().bind(placeholderImageView, QStringLiteral("icon"), [this](ThemeVersion) { refreshPhoto(); });

    priceLabel = new Label(QStringLiteral("0.00"), this);
    // Amount font is 58 on the pad, 38 on tall phones and 32 otherwise.
    priceLabel->setFont(nm_numberFontWithSize(pad_ ? 58 : screenClass() == 2 ? 38 : 32));
    priceLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    priceLabel->setAdjustsFontSizeToFitWidth(true);
    dk_setTextColorPicker(priceLabel, dk_commonTextColor());

    priceRemarkLabel = new Label(this);
    priceRemarkLabel->setFont(nm_normalFontWithSize(smallBadge ? 10 : 12));
    priceRemarkLabel->setTextAlignment(Qt::AlignCenter);
    priceRemarkLabel->setTextColor(nm_commonTextColor_night());
    // The filter paints the badge's rounded background before the label draws its text.
    priceRemarkLabel->installEventFilter(this);

    lastestExpressionLabel = new NMExpressionLabel(this);
    lastestExpressionLabel->setText(QStringLiteral("0"));
    lastestExpressionLabel->setFont(nm_numberFontWithSize(16));
    // Starts fully transparent to match expressionShown_ being false, so the first showExpression
    // fades it in from 0.
    lastestExpressionLabel->setAlpha(0);
    ThemeManager::sharedInstance().bind(lastestExpressionLabel, QStringLiteral("text"), [this](ThemeVersion v) {
        lastestExpressionLabel->setTextColor((pad_ ? dk_commonTextColor() : dk_dimTextColor()).color(v));
    });
    lastestExpressionLabel->updateColor((pad_ ? dk_numberKeyboardKeyOutColor() : dk_calBackgroundColorOut()).current(), false);

    categoryPickerView = pad_ ? new IPadCategoryPickerView(this) : new NMCategoryPickerView(this);
    // A grid choice plays a click and resets the tag label to that category with a cross-fade,
    // dropping any chosen tag.
    categoryPickerView->didSelectCategoryHandler = [this](const NMCategoryModel &category) {
        SoundEffectManager::shared().playLightClick();
        showCategoryTitle(category.title, true);
    };

    tagCardView = new CardView(this, pad_);
    remarkCardView = new CardView(this, pad_);

    tagLabel = new Label(tagCardView);
    tagLabel->setFont(nm_normalFontWithSize(compact ? 14 : 18));
    tagLabel->setUserInteractionEnabled(true);
    tagLabel->setCursor(Qt::PointingHandCursor);
    dk_setTextColorPicker(tagLabel, dk_categoryColor());
    connect(tagLabel, &Label::clicked, this, [this] {
        if (!didTapTagLabelHandler)
            return;
        // The sheet starts 50 points below the label, in the window's coordinates.
        const QPoint bottom = tagLabel->mapTo(window(), QPoint(0, tagLabel->height()));
        didTapTagLabelHandler(bottom.y() + 50);
    });

    // The arrow icon is kept in the nm_photo property and painted by eventFilter, not by the
    // label. This callback rebuilds it in the tint for each theme version.
    moreImageView_ = new Label(tagCardView);
    ThemeManager::sharedInstance().bind(moreImageView_, QStringLiteral("icon"), [this](ThemeVersion v) {
        moreImageView_->setProperty("nm_photo", NMIconImages::image(QStringLiteral("icon_subcategory_more"), QSizeF(18, 18),
                                                                     v == ThemeVersion::Night ? QColor(0x21394E)
                                                                                              : QColor(0xCCCCCC)));
        moreImageView_->update();
    });
    moreImageView_->installEventFilter(this);

    // The label follows the theme itself; a click on it opens the date sheet.
    timeDisplayLabel = new NMTimeDisplayLabel(remarkCardView);
    timeDisplayLabel->setCursor(Qt::PointingHandCursor);
    // eventFilter consumes mouse presses and releases on it and calls didTapTimerHandler.
    timeDisplayLabel->installEventFilter(this);

    remarkLabel = new Label(remarkPlaceholder(), remarkCardView);
    remarkLabel->setFont(nm_normalFontWithSize(compact ? 14 : 18));
    remarkLabel->setUserInteractionEnabled(true);
    remarkLabel->setCursor(Qt::IBeamCursor);
    dk_setTextColorPicker(remarkLabel, dk_dimTextColor());
    // A tap on the remark opens the editor and gives it focus, so typing can start at once.
    connect(remarkLabel, &Label::clicked, this, [this] {
        showFullTextViewWithAnimated(true);
        textView->setFocus(Qt::MouseFocusReason);
        nm_peekFeedback();
    });

    // editor_ is a guarded pointer to the same widget, so the destructor can still find it after
    // it has been moved to another host.
    auto *editor = new RemarkTextView(this);
    textView = editor;
    editor_ = editor;
    textView->setFont(nm_normalFontWithSize(18));
    textView->setFrameShape(QFrame::NoFrame);
    // The margins above and below the text are the editor's own area: opaque too.
    textView->setAutoFillBackground(true);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setPlaceholderText(remarkPlaceholder());
    textView->document()->setDocumentMargin(10);
    // The top margin clears the safe-area inset plus 5. The bottom 44 matches the bar height set
    // in layoutEditor, so text never runs under the buttons.
    editor->setViewportMargins(0, NMUsefulUtil::nm_safeAresInsetsTop() + 5, 0, 44);
    textView->installEventFilter(this);
    ThemeManager::sharedInstance().bind(textView, QStringLiteral("text"), [this](ThemeVersion v) {
        QPalette pal = textView->palette();
        pal.setColor(QPalette::Base, dk_backgroundColor().color(v));
        pal.setColor(QPalette::Window, dk_backgroundColor().color(v));
        pal.setColor(QPalette::Text, dk_commonTextColor().color(v));
        pal.setColor(QPalette::PlaceholderText, dk_dimTextColor().color(v));
        textView->setPalette(pal);
        textView->viewport()->setPalette(pal);
    });
    // The bar is a child of the editor, so it moves with it when the editor is reparented.
    editorBar_ = new QWidget(textView);
    dk_setBackgroundColorPicker(editorBar_, dk_inputBgColor());
    textViewCancelButton = barButton(QStringLiteral("cancel"), editorBar_);
    textViewDoneButton = barButton(QStringLiteral("done"), editorBar_);
    connect(textViewCancelButton, &QAbstractButton::clicked, this, [this] { textViewCancel(); });
    connect(textViewDoneButton, &QAbstractButton::clicked, this, [this] { textViewDone(); });
    // Hides the editor at start. textViewShown_ is already false, so remarkEditingHandler is not
    // called.
    dismissFullTextViewWithAnimated(false);

    auto &center = NotificationCenter::defaultCenter();
    // The destructor removes these observers, because their lambdas capture this.
    center.addObserver(this, QString::fromLatin1(kTagPickerDidSelectNotification),
                       [this](const Notification &n) { didReceiveTagSelect(n.object); });
    center.addObserver(this, QString::fromLatin1(kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification),
                       [this](const Notification &n) { didReceiveSubTagDelete(n.object); });

    setPhotoEnabled(false);
    // cost_ starts true, so the first title comes from the cost list. An empty list leaves tagKey
    // empty.
    const QString first = firstCategoryTitle();
    tagKey = first;
    refreshTagLabel();
    // Fills the date label with the current time and positions it on the card.
    setDate(QDateTime::currentDateTime());
}

NMDrawerView::~NMDrawerView()
{
    NotificationCenter::defaultCenter().removeObservers(this);
    // An editor lent to another host goes with the drawer (its theme binding refers to it);
    // one its host has already deleted is gone from the pointer.
    if (editor_ && editor_->parent() != this)
        delete editor_.data();
}

QString NMDrawerView::firstCategoryTitle() const
{
    // front() is read only after the empty check.
    const auto list = cost_ ? NMCategoryHelper::userCategoryListForCosting(true) : NMCategoryHelper::userCategoryListForEarning(true);
    return list.empty() ? QString() : list.front().title;
}

// ---- Tag label

void NMDrawerView::refreshTagLabel() { tagLabel->setText(nm_tagWithTagKey(selectedTag_ ? *selectedTag_ : tagKey)); }

// Passing std::nullopt makes the label show tagKey again.
void NMDrawerView::setSelectedTag(const std::optional<QString> &tag)
{
    selectedTag_ = tag;
    refreshTagLabel();
}

void NMDrawerView::showCategoryTitle(const QString &title, bool animated)
{
    if (animated)
        nm_updateContextAnimation(tagLabel);
    tagKey = title;
    // The tag is cleared before the refresh so the label shows the new category and not the
    // previous tag.
    selectedTag_.reset();
    refreshTagLabel();
}

void NMDrawerView::setCost(bool cost)
{
    // The same direction returns at once, so repeating a call keeps the chosen tag.
    if (cost == cost_)
        return;
    cost_ = cost;
    tagKey = firstCategoryTitle();
    selectedTag_.reset();
    refreshTagLabel();
}

void NMDrawerView::didReceiveTagSelect(const QVariant &object)
{
    // A notification without a string payload is ignored and the current tag stays.
    if (object.isNull() || !object.canConvert<QString>())
        return;
    setSelectedTag(object.toString());
}

void NMDrawerView::didReceiveSubTagDelete(const QVariant &object)
{
    const QVariantMap info = object.toMap();
    const auto &selected = categoryPickerView->selectedCategory();
    // Acts only when the deleted sub-tag belongs to the grid's selected category (primaryID
    // against tagKeyId) and is the tag being shown. The label then falls back to that category's
    // title. Example: deleting tag B of category 7 while B is shown and 7 is selected shows 7's
    // title; deleting it while C is shown changes nothing.
    if (!selected || selected->primaryID != info.value(QStringLiteral("tagKeyId")).toString())
        return;
    if (selectedTag_ && *selectedTag_ == info.value(QStringLiteral("tagKey")).toString()) {
        tagKey = selected->title;
        setSelectedTag(std::nullopt);
    }
}

// ---- Expression

void NMDrawerView::fadeExpression(qreal to)
{
    // from is the opposite end of to: a fade to 1 starts at 0 and a fade to 0 starts at 1. The
    // label jumps there first, then runs the 0.25-second ease-out.
    const qreal from = to > 0.5 ? 0 : 1;
    lastestExpressionLabel->setAlpha(from);
    auto anim = BasicAnimation::make(from, to, 0.25, TimingCurve::EaseOut);
    anim->setUpdateHandler([this](double v) { lastestExpressionLabel->setAlpha(v); });
    AnimationManager::shared().add(lastestExpressionLabel, QStringLiteral("alpha"), anim);
}

void NMDrawerView::showExpression()
{
    // The guard keeps a repeated call from restarting the fade from 0.
    if (expressionShown_)
        return;
    expressionShown_ = true;
    fadeExpression(1);
}

void NMDrawerView::dismissExpression()
{
    // Same guard as showExpression: dismissing twice does not flash the label back to 1.
    if (!expressionShown_)
        return;
    expressionShown_ = false;
    fadeExpression(0);
}

// ---- Date and photo

void NMDrawerView::setDate(const QDateTime &date)
{
    // An invalid date is ignored and the previous date is kept.
    if (!date.isValid())
        return;
    date_ = date;
    refreshDateLabel();
}

void NMDrawerView::refreshDateLabel()
{
    if (!date_.isValid())
        return;
    timeDisplayLabel->setDate(date_);
    layoutDateLabel();
}

void NMDrawerView::layoutDateLabel()
{
    // The label sizes itself to its text; its text is centred on the card.
    const int m = cardHeight();
    const int textH = timeDisplayLabel->displayLabel()->height();
    // Example: a 48-point card with 20-point text gives y = 24 - 10 - 10 = 4.
    timeDisplayLabel->move(0, m / 2 - 10 - textH / 2);
}

void NMDrawerView::setPhotoEnabled(bool enabled)
{
    photoEnabled_ = enabled;
    for (Label *l : {imageView, placeholderImageView}) {
        // update repaints through eventFilter, which draws the images at 0.35 opacity while
        // disabled.
        l->setUserInteractionEnabled(enabled);
        l->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        l->update();
    }
}

void NMDrawerView::setPhotoComing(bool coming)
{
    photoComing_ = coming;
    const QString key = QStringLiteral("photoComing");
    if (coming) {
        // A 1-second linear 0-to-1 loop that repeats forever, registered under this widget and
        // key. Each tick repaints both photo labels, and their paint reads the current value to
        // place the arc. Removing it by the same key stops it.
        auto turn = BasicAnimation::make(0, 1, 1.0, TimingCurve::Linear);
        turn->setRepeatCount(Animation::kForever);
        turn->setUpdateHandler([this](double) {
            imageView->update();
            placeholderImageView->update();
        });
        AnimationManager::shared().add(this, key, turn);
    } else {
        AnimationManager::shared().remove(this, key);
    }
    const QString tip = coming ? NMLocalizedString(QStringLiteral("photo_coming")) : QString();
    for (Label *l : {imageView, placeholderImageView}) {
        l->setToolTip(tip);
        l->update();
    }
}

void NMDrawerView::setImage(const QImage &image)
{
    image_ = image;
    refreshPhoto();
}

void NMDrawerView::refreshPhoto()
{
    // Built at device resolution. At scale 2 the pixmap is 88 by 88 pixels with ratio 2, so it
    // paints as 44 points.
    const qreal scale = devicePixelRatioF();
    if (!image_.isNull()) {
        const qreal side = 44;
        QPixmap pm(QSize(int(side * scale), int(side * scale)));
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, side, side), 5, 5);
        p.setClipPath(clip);
        // Expanding keeps the aspect ratio while filling at least the whole square, and the
        // radius-5 clip rounds the corners.
        const QImage scaled = image_.scaled(QSize(int(side * scale), int(side * scale)), Qt::KeepAspectRatioByExpanding,
                                            Qt::SmoothTransformation);
        p.drawImage(QRectF(0, 0, side, side), scaled);
        p.end();
        // eventFilter draws this pixmap from the nm_photo property.
        imageView->setProperty("nm_photo", pm);
    }
    // The placeholder is rebuilt on every call, even with a photo set, so a later null image shows
    // it in the current tint.
    const QColor tint = pad_ ? QColor(Qt::lightGray) : dk_categoryColor().current();
    placeholderImageView->setProperty("nm_photo", NMIconImages::image(QStringLiteral("photo_placeholder"), QSizeF(30, 30), tint));
    // Exactly one of the two labels is visible, chosen by whether image_ is null.
    imageView->setVisible(!image_.isNull());
    placeholderImageView->setVisible(image_.isNull());
    imageView->update();
    placeholderImageView->update();
}

// ---- Remark editor

void NMDrawerView::setRemark(const QString &remark)
{
    remark_ = remark;
    // An empty remark shows the placeholder in the dim colour; a non-empty one shows its text in
    // the common colour.
    remarkLabel->setText(remark.isEmpty() ? remarkPlaceholder() : remark);
    dk_setTextColorPicker(remarkLabel, remark.isEmpty() ? dk_dimTextColor() : dk_commonTextColor());
    textView->setPlainText(remark);
}

void NMDrawerView::showFullTextViewWithAnimated(bool animated)
{
    textViewShown_ = true;
    // Each open reloads the editor from the accepted remark, so text from an earlier edit does not
    // carry over.
    textView->setPlainText(remark_);
    textView->moveCursor(QTextCursor::End);
    layoutEditor();
    textView->show();
    // raise keeps the editor above its siblings in whichever host holds it.
    textView->raise();
    if (animated)
        nm_updateContextAnimation(remarkEditorHost());
    // Called on each open, even when the editor was already shown.
    if (remarkEditingHandler)
        remarkEditingHandler(true);
}

void NMDrawerView::dismissFullTextViewWithAnimated(bool animated)
{
    const bool wasShown = textViewShown_;
    textViewShown_ = false;
    // The animation runs only when a visible editor is leaving.
    if (animated && textView->isVisible())
        nm_updateContextAnimation(remarkEditorHost());
    textView->hide();
    // wasShown keeps the close handler from firing for an editor that was never open.
    if (wasShown && remarkEditingHandler)
        remarkEditingHandler(false);
}

void NMDrawerView::textViewDone()
{
    if (!textViewShown_)
        return;
    setRemark(textView->toPlainText());
    // clearFocus sends a FocusOut that queues another textViewDone. By the time it runs, the
    // dismiss below has cleared textViewShown_, so the guard above makes it do nothing.
    textView->clearFocus();
    dismissFullTextViewWithAnimated(true);
}

void NMDrawerView::textViewCancel()
{
    if (!textViewShown_)
        return;
    // Leaving without done keeps the remark accepted before.
    textView->setPlainText(remark_);
    // As in done, the queued textViewDone that clearFocus triggers finds textViewShown_ false and
    // returns, so the restored text is not accepted a second time.
    textView->clearFocus();
    dismissFullTextViewWithAnimated(true);
}

bool NMDrawerView::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of another host arrive here; the drawer's own resize goes through layoutViews.
    if (watched == editorHost_ && event->type() == QEvent::Resize)
        layoutEditor();
    if (watched == timeDisplayLabel) {
        // Both press and release are consumed, so the label itself sees neither. The handler fires
        // only for a release inside the label's rect, and it gets the current date.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (timeDisplayLabel->rect().contains(mouse->position().toPoint()) && didTapTimerHandler)
                didTapTimerHandler(date_);
            return true;
        }
    }
    if (watched == textView) {
        if (event->type() == QEvent::FocusOut && textViewShown_ && textView->isVisible()) {
            // A click elsewhere in the window ends the editing and keeps what was typed; another
            // window taking the keys leaves the editor open for when it comes back.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(this, [this] { if (!textView->hasFocus()) textViewDone(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Escape cancels and Control with Return or Enter accepts. A plain Return passes
            // through to the editor and adds a line.
            if (k->key() == Qt::Key_Escape) {
                textViewCancel();
                return true;
            }
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
                textViewDone();
                return true;
            }
        }
    }
    if (event->type() == QEvent::Paint) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w == priceRemarkLabel) {
            // The badge's rounded background, then its text.
            QPainter p(w);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(w->palette().color(QPalette::Window));
            p.drawRoundedRect(QRectF(w->rect()), 5, 5);
            // false lets the label paint its text over this background.
            return false;
        }
        if (w == imageView || w == placeholderImageView || w == moreImageView_) {
            const QPixmap pm = w->property("nm_photo").value<QPixmap>();
            if (!pm.isNull()) {
                QPainter p(w);
                // The arrow is never faded. The photo labels are drawn at 0.35 while photos are
                // off or one is still coming.
                if (w != moreImageView_ && (!photoEnabled_ || photoComing_))
                    p.setOpacity(0.35);
                const QSizeF s = pm.deviceIndependentSize();
                // deviceIndependentSize centres by points: a 44-point pixmap at ratio 2 fills a
                // 44-point label with no offset.
                p.drawPixmap(QPointF((w->width() - s.width()) / 2, (w->height() - s.height()) / 2), pm);
            }
            if (w != moreImageView_ && photoComing_) {
                // A quarter arc turning once a second on a faint full ring.
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                // The ring is the label's smaller side less 6, for example 38 across in a 44-point
                // label, centred on it.
                const qreal side = std::min(w->width(), w->height()) - 6;
                QRectF ring(0, 0, side, side);
                ring.moveCenter(QRectF(w->rect()).center());
                const QColor c = dk_commonTextColor().current();
                const double turn = AnimationManager::shared().value(this, QStringLiteral("photoComing"), 0);
                p.setPen(QPen(QColor(c.red(), c.green(), c.blue(), 60), 3));
                p.drawEllipse(ring);
                p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
                // Qt angles are sixteenths of a degree, counter-clockwise from three o'clock. As
                // turn goes from 0 to 1, the start moves clockwise from twelve o'clock, and the
                // -90 span draws a clockwise quarter. At turn 0.25 the start is 0, so the arc runs
                // from three to six o'clock.
                p.drawArc(ring, int(90 * 16 - turn * 360 * 16), -90 * 16);
            }
            // true skips the label's own paint, so the drawing above is all it shows.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Layout

void NMDrawerView::resizeEvent(QResizeEvent *) { layoutViews(); }

void NMDrawerView::layoutViews()
{
    const int W = width();
    const int m = cardHeight(), g = cardGap();
    int tagTop = 0;
    if (pad_) {
        // From the bottom up: the date and remark card, the tag card, the grid, the expression,
        // the amount. A low drawer (a wide window) narrows the gaps between them so that the
        // badge above the amount stays below the top inset.
        const int badgeAbove = 18 - 5;
        // Example with 44-point cards and 15-point gaps: natural is 384 points.
        const int natural = 10 + m + g + m + g + 124 + 15 + 25 + 15 + 64 + badgeAbove;
        const int room = height() - NMUsefulUtil::nm_safeAreaInsets().top();
        // The shortfall is divided by 4, rounding up, and capped at 10. Room 344 gives (40 + 3) /
        // 4 = 10, room 383 gives 1, and any room of 384 or more gives 0.
        const int shrink = std::clamp((natural - room + 3) / 4, 0, 10);
        // Card gaps lose at most g - 5 and row gaps at most 10, so with g of 10 or 15 neither
        // falls below 5.
        const int cardGapHere = g - std::min(shrink, g - 5), rowGap = 15 - shrink;
        const int remarkTop = height() - 10 - m;
        tagTop = remarkTop - cardGapHere - m;
        const int gridTop = tagTop - cardGapHere - 124;
        categoryPickerView->setGeometry(5, gridTop, W - 10, 124);
        const int exprTop = gridTop - rowGap - 25;
        lastestExpressionLabel->setGeometry(15, exprTop, W - 30, 25);
        // The amount row is 64 high above the expression. Passing 25 puts the placeholder at the
        // photo's x, where layoutAmountRow makes it 44 square.
        layoutAmountRow(exprTop - rowGap - 64, 64, 25);
    } else {
        const int T = NMUsefulUtil::nm_safeAresInsetsTop();
        const int cls = screenClass();
        // Tall phones get a 50-point amount row and others 44, starting 10 points below the top
        // inset.
        const int priceH = cls == 2 ? 50 : 44;
        const int priceTop = T + 10;
        layoutAmountRow(priceTop, priceH, 31);
        const int exprTop = priceTop + priceH;
        lastestExpressionLabel->setGeometry(15, exprTop, W - 30, 25);
        // The band behind the amount and the expression reaches 10 points further on windows over
        // 844 high. lower() keeps it behind its siblings.
        const int bandBottom = exprTop + 25 + (screenHeight() > 844 ? 10 : 0);
        colorBgView->setGeometry(0, 0, W, bandBottom);
        colorBgView->lower();
        // Grid height by screen class: 124 compact, 168 medium, 183 tall.
        const int gridH = cls == 0 ? 124 : cls == 1 ? 168 : 183;
        categoryPickerView->setGeometry(0, bandBottom + 5, W, gridH);
        tagTop = bandBottom + 5 + gridH + g;
    }

    tagCardView->setGeometry(15, tagTop, W - 30, m);
    // The tag label leaves 24 points on the right for the 22-point arrow. The arrow sits 5 from
    // the card's right edge and is centred vertically: (48 - 22) / 2 = 13 on a 48-point card.
    tagLabel->setGeometry(10, 0, tagCardView->width() - 20 - 24, m);
    moreImageView_->setGeometry(tagCardView->width() - 5 - 22, (m - 22) / 2, 22, 22);

    // On the pad the remark card is the bottom one, 10 above the drawer's bottom edge. On the
    // phone it follows the tag card by one gap.
    remarkCardView->setGeometry(15, pad_ ? height() - 10 - m : tagTop + m + g, W - 30, m);
    layoutDateLabel();
    // The remark starts at x 145, leaving the card's left part to the date label at x 0.
    remarkLabel->setGeometry(135 + 10, 0, remarkCardView->width() - 145 - 10, m);

    // Laid out here too, because the editor covers the drawer when no other host is set.
    layoutEditor();
    // Rerun on each layout so the photo's pixmap matches the current device pixel ratio.
    refreshPhoto();
}

// The drawer hosts the editor when no host is set, or when the set host has been deleted and
// QPointer has turned null.
QWidget *NMDrawerView::remarkEditorHost() const { return editorHost_ ? editorHost_.data() : const_cast<NMDrawerView *>(this); }

void NMDrawerView::setRemarkEditorHost(QWidget *host, std::function<QRect()> area)
{
    // A null host drops the area too, so the editor covers the whole drawer.
    editorArea_ = host ? std::move(area) : std::function<QRect()>();
    // The filter moves with the host, so only the current host's resizes re-lay the editor. The
    // drawer never filters itself.
    if (editorHost_ && editorHost_ != this)
        editorHost_->removeEventFilter(this);
    editorHost_ = host;
    if (host && host != this)
        host->installEventFilter(this);
    // setParent hides a widget, so its visibility is read before the move and restored after it.
    const bool shown = textView->isVisible();
    textView->setParent(remarkEditorHost());
    textView->setVisible(shown);
    layoutEditor();
}

void NMDrawerView::layoutEditor()
{
    // Example: a 375-wide, 600-high area puts the bar at y 556, with cancel at x 10 and done at x
    // 275, each 90 wide.
    textView->setGeometry(editorArea_ ? editorArea_() : remarkEditorHost()->rect());
    const int w = textView->width();
    editorBar_->setGeometry(0, textView->height() - 44, w, 44);
    textViewCancelButton->setGeometry(10, 0, 90, 44);
    textViewDoneButton->setGeometry(w - 100, 0, 90, 44);
}

void NMDrawerView::layoutAmountRow(int priceTop, int priceH, int placeholderLeft)
{
    // The label hugs its text, at least 5 points right of the photo.
    const int W = width();
    const int priceMinLeft = 25 + 44 + 5;
    // Adds 4 points of slack to the measured text width.
    const qreal textW = widthForString(priceLabel->text(), priceLabel->font()) + 4;
    // Example: a 375-wide drawer with 100-point text gives max(74, 256) = 256. A long amount stops
    // at 74, which is 5 right of the photo's 25 + 44.
    const int priceLeft = std::max(priceMinLeft, int(W - 15 - textW));
    priceLabel->setGeometry(priceLeft, priceTop, W - 15 - priceLeft, priceH);
    const int centreY = priceTop + priceH / 2;
    // The pad passes 25 and gets a 44-point placeholder. The phone passes 31 and gets a 32-point
    // one, centred at 47 like the 44-point photo at 25.
    const int placeholderSide = placeholderLeft == 25 ? 44 : 32;
    placeholderImageView->setGeometry(placeholderLeft, centreY - placeholderSide / 2, placeholderSide, placeholderSide);
    imageView->setGeometry(25, centreY - 22, 44, 44);
    // The 18-high badge keeps its current width and starts 13 points above the amount, aligned
    // with its left edge.
    priceRemarkLabel->setGeometry(priceLeft, priceTop + 5 - 18, priceRemarkLabel->width(), 18);
}
