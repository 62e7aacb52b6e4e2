#include "NMThemePickerController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "HexColor.h"
#include "NMCommonRecycleView.h"
#include "NMGobalModel.h"
#include "NMIconImages.h"
#include "NMPageControl.h"
#include "NMScreenRegistry.h"
#include "NMThemeColorCell.h"
#include "NMThemePhotoSheet.h"
#include "NMThemeTemplateView.h"
#include "NMToast.h"
#include "NMUserDefaults.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "SharedQueues.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace nm {

namespace {
const QString kThemeDidChange = QStringLiteral("kThemeDidChangeNotification");
const QString kCustom = QString::fromLatin1(NMUserDefaultsKeys::kCustomThemeValue);
const QString kHomeColorKey = QString::fromLatin1(NMUserDefaultsKeys::kHomeDayColor);
constexpr int kPages = 2;
constexpr double kBarHeight = 100;
constexpr double kDotsGap = 9;

QString storedValue() { return NMUserDefaults::nm_objectForKey(kHomeColorKey).toString(); }

void storeValue(const QString &text) { NMUserDefaults::nm_saveObject(text, kHomeColorKey); }

// The custom tile without a picture: the "photopicker_placeholder" image, white, in the middle.
QImage placeholderImage()
{
    QImage image(QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 255, 255, 38));
    QPainter p(&image);
    const QPixmap icon = NMIconImages::image(QStringLiteral("photopicker_placeholder"), {28, 28}, Qt::white);
    if (!icon.isNull())
        p.drawPixmap(QRectF(36, 36, 48, 48), icon, QRectF(icon.rect()));
    return image;
}

// One page of tiles, laid out at the picker's tile size and centred vertically.
class TilePage : public QWidget {
public:
    TilePage(QWidget *parent, std::function<QSizeF()> itemSize) : QWidget(parent), itemSize_(std::move(itemSize)) {}
    QList<NMThemeColorCell *> cells;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSizeF item = itemSize_();
        const qreal spacing = cells.size() > 1 ? (width() - item.width() * cells.size()) / (cells.size() - 1) : 0;
        for (int i = 0; i < cells.size(); ++i)
            cells[i]->setGeometry(
                QRectF(i * (item.width() + spacing), (height() - item.height()) / 2, item.width(), item.height()).toRect());
    }

private:
    std::function<QSizeF()> itemSize_;
};

// Every choice made on a picker counts up, so a picture that comes late knows whether the
// user has chosen anything since.
quint64 gChoices = 0;
} // namespace

// The user's choice on one picker, as work that ends after the screen has gone sees it.
struct NMThemePickerController::Choice {
    QString lastColor = colorHexStrs().first();
    // The picture is the choice: a picture that arrives or is saved becomes the background.
    bool picture = false;
    quint64 serial = 0;
    // The screen's pixel ratio when the photo was picked: the picture is stored for it.
    qreal ratio = 1;
    bool isLatest() const { return serial == gChoices; }
};

namespace {
// A picture just written: "CUSTOM" is stored when it is still the user's latest choice, never
// before a picture is there.
void pictureSaved(const NMThemePickerController::Choice &choice)
{
    if (choice.picture && choice.isLatest())
        storeValue(kCustom);
}

// What a picture save that ends after the screen has gone still does: a failure is reported
// and, when "CUSTOM" is stored with no picture to show, the last colour comes back; a written
// picture that is still the choice becomes the background.
void saveEndedWithoutScreen(bool written, const NMThemePickerController::Choice &choice)
{
    if (!written) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("theme_save_failed")));
        if (storedValue() == kCustom && NMGobalModel::sharedInstance().customImage().isNull())
            storeValue(choice.lastColor);
    } else {
        pictureSaved(choice);
    }
    NotificationCenter::defaultCenter().post(kThemeDidChange);
}

// Saves a picture off the main thread; done gets whether it was written, on the main thread.
void saveOnQueue(const QImage &image, qreal ratio, std::function<void(bool)> done)
{
    sharedQueue(NMThemePickerController::kSaveQueueLabel).async([image, ratio, done = std::move(done)] {
        const bool written = NMGobalModel::sharedInstance().saveCustomImage(image, ratio);
        runOnMainThread([written, done] { done(written); });
    });
}
} // namespace

void NMThemePickerController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NMThemePickerController"),
                                     [](const QVariantMap &) { return new NMThemePickerController; });
}

NMThemePickerController::NMThemePickerController(QObject *parent)
    : NMBaseController(parent), choice_(std::make_shared<Choice>())
{
}

NMThemePickerController::~NMThemePickerController() = default;

const QStringList &NMThemePickerController::colorHexStrs()
{
    static const QStringList strs = {QStringLiteral("#02D39A"), QStringLiteral("#FFFFFF"), QStringLiteral("#02AAEE"),
                                     QStringLiteral("#F66771"), QStringLiteral("#EDD569"), QStringLiteral("#EC9770"),
                                     QStringLiteral("#B9C6CA"), kCustom,                   QString(),
                                     QString()};
    return strs;
}

QColor NMThemePickerController::colorAt(int index) const
{
    const QString text = colorHexStrs().value(index);
    return text.isEmpty() || text == kCustom ? QColor(Qt::transparent) : colorWithHexString(text);
}

// ---- Views

NMThemeTemplateView *NMThemePickerController::templateView()
{
    if (!templateView_)
        templateView_ = new NMThemeTemplateView(view());
    return templateView_;
}

QWidget *NMThemePickerController::bottomBar()
{
    if (!bottomBar_) {
        bottomBar_ = new QWidget(view());
        bottomBar_->setObjectName(QStringLiteral("themeBottomBar"));
    }
    return bottomBar_;
}

NMCommonRecycleView *NMThemePickerController::collectionView()
{
    if (!collectionView_) {
        collectionView_ = new NMCommonRecycleView(bottomBar());
        collectionView_->setObjectName(QStringLiteral("themeTiles"));
        collectionView_->setPageCount(kPages);
        collectionView_->setViewAtIndexBlock([this](int page) { return makePage(page); });
        collectionView_->setViewsDidExchangeBlock([this](NMCommonRecycleView *, QWidget *, int) {
            const double w = collectionView_->width();
            pageControl()->setCurrentIndex(w > 0 ? int(std::ceil(collectionView_->contentOffset() / w - 1e-6)) : 0);
        });
        collectionView_->installEventFilter(this);
    }
    return collectionView_;
}

NMPageControl *NMThemePickerController::pageControl()
{
    if (!pageControl_) {
        pageControl_ = new NMPageControl(bottomBar());
        pageControl_->setGeometry(0, 0, DeviceProfile::current().windowSize().width(), 10);
        pageControl_->setAlignment(1);
        pageControl_->setNormalColor(QColor(255, 255, 255, 128));
        pageControl_->setSelectedColor(Qt::white);
        pageControl_->setCount(kPages);
        pageControl_->setCurrentIndex(0);
        pageControl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return pageControl_;
}

NMThemePhotoSheet *NMThemePickerController::photoPicker()
{
    if (photoPicker_)
        return photoPicker_;
    ViewController *made = NMScreenRegistry::make(NMThemePhotoSheet::kScreenName);
    photoPicker_ = qobject_cast<NMThemePhotoSheet *>(made);
    if (!photoPicker_) {
        delete made;
        return nullptr;
    }
    photoPicker_->setParent(this);
    QPointer<NMThemePickerController> self(this);
    std::shared_ptr<Choice> choice = choice_;
    photoPicker_->didSelectPhotoHandler = [self, choice](const QImage &thumbnail) {
        if (!self || thumbnail.isNull())
            return;
        choice->ratio = self->view()->devicePixelRatioF();
        self->largeImagePending_ = true;
        self->templateView()->setImage(thumbnail);
        if (self->customCell_)
            self->customCell_->setCustomImage(thumbnail);
    };
    photoPicker_->didFetchLargeImageCompletion = [self, choice](const QImage &image) {
        if (!self) {
            // The screen has gone: the picture is saved and shown at home unless the user has
            // chosen something since.
            if (choice->picture && choice->isLatest() && !image.isNull())
                saveOnQueue(image, choice->ratio, [choice](bool written) { saveEndedWithoutScreen(written, *choice); });
            return;
        }
        self->largeImagePending_ = false;
        if (image.isNull()) {
            self->settleCustomChoice();
            return;
        }
        if (self->templateView()->isImagePresented())
            self->templateView()->setImage(image);
        self->saveLargeImage(image);
    };
    photoPicker_->didFailLargeImageHandler = [self, choice](const QString &errorText) {
        if (!self) {
            // Nothing was stored for it: the background stays as it was.
            if (choice->picture && choice->isLatest())
                NMToast::toastErrorInfo(errorText);
            return;
        }
        self->largeImagePending_ = false;
        NMToast::toastErrorInfo(errorText);
        self->settleCustomChoice();
    };
    photoPicker_->willDismissHandler = [self] {
        if (self)
            self->settleCustomChoice(true);
    };
    return photoPicker_;
}

QWidget *NMThemePickerController::makePage(int page)
{
    auto *holder = new TilePage(nullptr, [this] { return itemSize(); });
    for (int i = 0; i < itemCount_; ++i) {
        const int index = page * itemCount_ + i;
        if (index >= numberOfItems())
            break;
        auto *cell = new NMThemeColorCell(holder);
        cell->setObjectName(NMThemeColorCell::kReuseIdentifier);
        configureCell(cell, index);
        connect(cell, &NMThemeColorCell::clicked, this, [this, index] { didSelectItem(index); });
        cells_[index] = cell;
        holder->cells << cell;
    }
    return holder;
}

void NMThemePickerController::configureCell(NMThemeColorCell *cell, int index)
{
    const QString text = colorHexStrs().value(index);
    if (text == kCustom) {
        const QImage custom = NMGobalModel::sharedInstance().customImage();
        cell->setCustomImage(custom.isNull() ? placeholderImage() : custom);
    } else {
        cell->setColor(colorAt(index));
    }
    cell->setSelected(index == selectedIndex_);
}

NMThemeColorCell *NMThemePickerController::cellAt(int index) const
{
    return index >= 0 && index < numberOfItems() ? cells_[index] : nullptr;
}

QSizeF NMThemePickerController::itemSize() const
{
    const qreal w = collectionView_ ? collectionView_->width() : 0;
    const qreal side = std::max<qreal>(0, (w - itemCount_ * (itemCount_ - 1)) / itemCount_);
    qreal height = DeviceProfile::current().isPad() ? side * 0.6 : side;
    // A tile, centred in the strip, ends kDotsGap above the page dots (as on the phone), also
    // when the pad's tiles would be taller (a wide window).
    if (collectionView_ && pageControl_) {
        const qreal dotsTop = pageControl_->y() + (pageControl_->height() - pageControl_->dotSize().height()) / 2;
        const qreal stripTop = collectionView_->y(), stripHeight = collectionView_->height();
        height = std::min(height, std::max<qreal>(0, 2 * (dotsTop - kDotsGap - stripTop) - stripHeight));
    }
    return {side, height};
}

int NMThemePickerController::currentPage() const { return collectionView_ ? collectionView_->currentPage() : 0; }

void NMThemePickerController::setCurrentPage(int page, bool animated)
{
    page = std::clamp(page, 0, kPages - 1);
    collectionView()->setCurrentPage(page, animated);
    pageControl()->setCurrentIndex(page);
}

// ---- Loading and layout

void NMThemePickerController::setupSubviews()
{
    itemCount_ = 5;
    QWidget *v = view();
    templateView();
    dk_setBackgroundColorPicker(v, dk_backgroundColor());
    bottomBar();
    collectionView();
    pageControl();
    nm_addBlurEffect(bottomBar_, 2);
    bottomBar_->raise();

    backButton_ = nm_addBackButtonWithTarget(v, [this] { backItemClick(); }, nm_shouldAdjustMarginTop(this));
    dk_setTintColorPicker(backButton_, ColorPicker::constant(Qt::white));
    auto *shadow = new QGraphicsDropShadowEffect(backButton_);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.55f));
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(6);
    backButton_->setGraphicsEffect(shadow);
    backButton_->raise();
}

void NMThemePickerController::setupDefaultData()
{
    const QString stored = storedValue();
    // Nothing stored, or a value that is not one of the tiles, marks the first tile; the value
    // stays as it is.
    int index = 0;
    if (stored == kCustom) {
        const QImage custom = NMGobalModel::sharedInstance().customImage();
        if (!custom.isNull()) {
            index = kCustomIndex;
            templateView()->setImage(custom);
        }
    } else if (const int found = colorHexStrs().indexOf(stored); found >= 0 && found < kCustomIndex) {
        index = found;
    }
    setSelectedIndex(index);
    preSelectedIndex_ = index == kCustomIndex ? 0 : index;
    choice_->lastColor = colorHexStrs().value(preSelectedIndex_);
    choice_->picture = index == kCustomIndex;
    templateView()->refresh();
    layoutSubviews();
}

void NMThemePickerController::layoutSubviews()
{
    // Resizes arrive while the views are still being made.
    if (!templateView_ || !bottomBar_ || !collectionView_ || !pageControl_ || !backButton_)
        return;
    QWidget *v = view();
    const QMargins safe = NMUsefulUtil::nm_safeAreaInsets();
    templateView()->setGeometry(v->rect());
    const int barHeight = int(kBarHeight + safe.bottom());
    bottomBar()->setGeometry(0, v->height() - barHeight, v->width(), barHeight);
    NMPageControl *dots = pageControl();
    dots->move(int(std::round(v->width() / 2.0 - dots->width() / 2.0)), barHeight - safe.bottom() - 10);
    collectionView()->setGeometry(10, 5, std::max(0, v->width() - 20), std::max(0, barHeight - 5 - 5 - safe.bottom()));
    collectionView()->build();
}

bool NMThemePickerController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutSubviews();
    if (watched == collectionView_ && event->type() == QEvent::Wheel) {
        // A wheel or trackpad swipe turns the page.
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        const int d = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        if (d != 0)
            setCurrentPage(currentPage() + (d < 0 ? 1 : -1));
        return true;
    }
    return NMBaseController::eventFilter(watched, event);
}

// ---- Choosing

void NMThemePickerController::setSelectedIndex(int index)
{
    selectedIndex_ = index;
    for (int i = 0; i < numberOfItems(); ++i)
        if (cells_[i])
            cells_[i]->setSelected(i == index);
}

void NMThemePickerController::didSelectItem(int index)
{
    const QString text = colorHexStrs().value(index);
    if (text.isEmpty())
        return;
    customCell_ = nullptr;
    if (text == kCustom) {
        const QImage custom = NMGobalModel::sharedInstance().customImage();
        NMThemePhotoSheet *sheet = photoPicker();
        // Nothing to choose from: neither a sheet nor a saved picture.
        if (!sheet && custom.isNull())
            return;
        customCell_ = cellAt(index);
        if (sheet)
            showPhotoPicker();
        if (!custom.isNull())
            templateView()->setImage(custom);
    } else {
        preSelectedIndex_ = index;
        choice_->lastColor = text;
        templateView()->setColor(colorAt(index));
    }
    choice_->picture = text == kCustom;
    choice_->serial = ++gChoices;
    setSelectedIndex(index);
    // "CUSTOM" only with a picture to show; a picture still to come stores it once saved.
    if (text != kCustom || !NMGobalModel::sharedInstance().customImage().isNull())
        storeValue(text);
    templateView()->refresh();
}

void NMThemePickerController::showPhotoPicker()
{
    if (NMThemePhotoSheet *sheet = photoPicker())
        sheet->showInViewController(this);
}

void NMThemePickerController::settleCustomChoice(bool sheetClosing)
{
    // A picture on its way settles it when it arrives.
    if (largeImagePending_ || savesRunning_ > 0)
        return;
    const QImage custom = NMGobalModel::sharedInstance().customImage();
    if (NMThemeColorCell *cell = cellAt(kCustomIndex))
        cell->setCustomImage(custom.isNull() ? placeholderImage() : custom);
    if (selectedIndex_ != kCustomIndex && storedValue() != kCustom)
        return;
    if (!custom.isNull()) {
        templateView()->setImage(custom);
        templateView()->refresh();
        return;
    }
    templateView()->setColor(colorAt(preSelectedIndex_));
    // While the sheet is open the user is still choosing; closing it settles the mark.
    if (!sheetClosing && photoPicker_ && photoPicker_->isShown())
        return;
    choice_->picture = false;
    setSelectedIndex(preSelectedIndex_);
    storeValue(colorHexStrs().value(preSelectedIndex_));
    templateView()->refresh();
}

void NMThemePickerController::saveLargeImage(const QImage &image)
{
    ++savesRunning_;
    QPointer<NMThemePickerController> self(this);
    std::shared_ptr<Choice> choice = choice_;
    saveOnQueue(image, view()->devicePixelRatioF(), [self, choice](bool written) {
        if (self)
            self->customImageSaveEnded(written);
        else
            saveEndedWithoutScreen(written, *choice);
    });
}

void NMThemePickerController::customImageSaveEnded(bool written)
{
    --savesRunning_;
    if (!written)
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("theme_save_failed")));
    else
        pictureSaved(*choice_);
    if (NMThemeColorCell *cell = cellAt(kCustomIndex); written && cell && !largeImagePending_)
        cell->setCustomImage(NMGobalModel::sharedInstance().customImage());
    if (!written)
        settleCustomChoice();
    // The home screen has already read the setting when the screen went.
    if (!onScreen_)
        NotificationCenter::defaultCenter().post(kThemeDidChange);
}

// ---- Leaving

void NMThemePickerController::backItemClick() { nm_popAction(this); }

bool NMThemePickerController::escapePressed()
{
    if (photoPicker_ && photoPicker_->isShown())
        photoPicker_->dismiss();
    else
        backItemClick();
    return true;
}

void NMThemePickerController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    onScreen_ = true;
}

void NMThemePickerController::viewDidDisappear(bool animated)
{
    NMBaseController::viewDidDisappear(animated);
    onScreen_ = false;
    NotificationCenter::defaultCenter().post(kThemeDidChange);
}

} // namespace nm
