/*
 * Runs the entry screen's key pad. On the first resize with a size, the keys are built once from
 * keysMatrix() and stored in keys_ by code, and every later resize or window turn places them
 * again through keyFrame(). Clicks on a key, wallet status changes and desktop key presses
 * (keyCodeForKeyEvent() then tapKeyWithCode()) all end in keyDidTapAction(). That method gives the
 * haptic, reports to the delegate and shows or hides the confirm animation. Key colours follow the
 * in/out state and the theme, and all keys fade together while the system keyboard is up.
 */
#include "NMNumberKeyboard.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "NMIconImages.h"
#include "NMSpringLayerAnimation.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>

using namespace nm;

NMNumberKeyboard::NMNumberKeyboard(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the pad listens for turns; the destructor removes the observer for every device.
    if (DeviceProfile::current().isPad())
        NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kOrientationDidChangeNotification),
                                                        [this](const Notification &) { orientationDidChange(); });
}

NMNumberKeyboard::~NMNumberKeyboard() { NotificationCenter::defaultCenter().removeObservers(this); }

void NMNumberKeyboard::orientationDidChange()
{
    // A turn before the keys exist leaves turned_ false, so the first build still uses the layout
    // with the top margin.
    if (keys_.isEmpty())
        return;
    turned_ = true;
    layoutKeys();
}

// The map index is the key code: digit d sits at d + 1 (digitCode()), so "0" is code 1 and "9" is
// code 10. Code 0 has an empty title, and codes 18, 20 and 21 carry image names instead of text.
QMap<int, QString> NMNumberKeyboard::numberStrings()
{
    QMap<int, QString> m;
    m[0] = QString();
    for (int d = 0; d <= 9; ++d)
        m[d + 1] = QString::number(d);
    m[11] = QStringLiteral("+");
    m[12] = QStringLiteral("-");
    m[13] = QStringLiteral("\u00D7");
    m[14] = QStringLiteral("\u00F7");
    m[15] = QStringLiteral("=");
    m[16] = QStringLiteral(".");
    m[17] = QStringLiteral("C");
    m[18] = QStringLiteral("icon_cal_del");
    m[19] = QStringLiteral("+/-");
    m[20] = QStringLiteral("icon_keep_back_arrow");
    m[21] = QStringLiteral("icon_right");
    return m;
}

QVector<QVector<int>> NMNumberKeyboard::keysMatrix()
{
    // Top to bottom: back, blank, wallet, divide; 7 8 9 multiply; 4 5 6 subtract; 1 2 3 add;
    // delete, 0, point, confirm. Codes 8 to 10 are the digits 7 to 9.
    return {{20, 0, 19, 14}, {8, 9, 10, 13}, {5, 6, 7, 12}, {2, 3, 4, 11}, {18, 1, 16, 21}};
}

// Mapping is first by key code, so Qt::Key_7 gives digitCode(7) = 8. The typed text is only
// consulted when the key code matches none of the cases.
int NMNumberKeyboard::keyCodeForKeyEvent(const QKeyEvent *event)
{
    if (!event)
        return -1;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return digitCode(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Period:
        return kKeyPoint;
    case Qt::Key_Plus:
        return kKeyAdd;
    case Qt::Key_Minus:
        return kKeySubtract;
    case Qt::Key_Asterisk:
    case Qt::Key_multiply:
        return kKeyMultiply;
    case Qt::Key_Slash:
    case Qt::Key_division:
        return kKeyDivide;
    case Qt::Key_Backspace:
        return kKeyDelete;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyConfirm;
    case Qt::Key_Escape:
        return kKeyBack;
    default:
        break;
    }
    // Layouts that report other key codes still give the character.
    const QString text = event->text();
    // For example, a layout that reports an unlisted key code but the text "×" still reaches
    // multiply.
    if (text == QLatin1String("*") || text == QStringLiteral("\u00D7"))
        return kKeyMultiply;
    if (text == QLatin1String("/") || text == QStringLiteral("\u00F7"))
        return kKeyDivide;
    if (text == QLatin1String("+"))
        return kKeyAdd;
    if (text == QLatin1String("-"))
        return kKeySubtract;
    if (text == QLatin1String("."))
        return kKeyPoint;
    return -1;
}

// Screens shorter than 600 points take the smaller key fonts in buildKeys().
bool NMNumberKeyboard::isCompactScreen() { return DeviceProfile::current().windowSize().height() < 600; }

void NMNumberKeyboard::resizeEvent(QResizeEvent *)
{
    // Builds the keys only the first time. layoutKeys() then fits them to every later size.
    layoutIfNeeded();
    layoutKeys();
}

// Example without a turn: a 360 x 310 pad gives w = 90 and h = (310 - 10) / 5 = 60. Confirm at row
// 4, column 3 is (270, 250, 90, 60), which the 10-point side inset makes (280, 250, 70, 60). After
// a turn, the safe-area bottom inset is taken off the height instead of the 10-point top margin.
QRect NMNumberKeyboard::keyFrame(int row, int column) const
{
    const auto matrix = keysMatrix();
    const int rows = matrix.size(), cols = matrix.first().size();
    const int code = matrix[row][column];
    if (turned_) {
        // Laid out again after a turn: no margin above the keys, the confirm key full width.
        const qreal B = NMUsefulUtil::nm_safeAreaInsets().bottom();
        const qreal w = qreal(width()) / cols, h = (height() - B) / rows;
        return QRectF(column * w, row * h, w, h).toRect();
    }
    const qreal w = qreal(width()) / cols, h = (height() - 10.0) / rows;
    const QRect frame = QRectF(column * w, 10 + row * h, w, h).toRect();
    return code == kKeyEqual || code == kKeyConfirm ? frame.adjusted(10, 0, -10, 0) : frame;
}

void NMNumberKeyboard::layoutKeys()
{
    // Codes in the grid that have no key in keys_ are skipped.
    const auto matrix = keysMatrix();
    for (int i = 0; i < matrix.size(); ++i)
        for (int j = 0; j < matrix[i].size(); ++j)
            if (QWidget *key = keys_.value(matrix[i][j], nullptr))
                key->setGeometry(keyFrame(i, j));
}

void NMNumberKeyboard::layoutIfNeeded()
{
    // Building waits for a real size, because the frames in buildKeys() come from width() and
    // height() at that moment.
    if (keys_.isEmpty() && width() > 0 && height() > 0)
        buildKeys();
}

void NMNumberKeyboard::buildKeys()
{
    const auto matrix = keysMatrix();
    const auto titles = numberStrings();
    const qreal W = width(), H = height();
    const qreal B = 0; // the phone window has no bottom inset
    const int rows = matrix.size(), cols = matrix.first().size();
    const qreal w = W / cols, h = (H - B - 10) / rows;
    const QColor c = dk_numberKeyboardKeyNormalColor().current();
    const bool compact = isCompactScreen();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const int code = matrix[i][j];
            const QRect frame = QRectF(j * w, 10 + i * h, w, h).toRect();
            // The wallet key reports through its status-change handler rather than clicked. The
            // QPointer drops reports that arrive after the pad is gone.
            if (code == kKeyWallet) {
                auto *wallet = new NMWallectButton(this);
                wallet->setGeometry(frame);
                wallet->setPositive(true);
                wallet->setParticleImage(
                    NMIconImages::image(QStringLiteral("icon_coin"), QSizeF(100, 100), nm_coinColor()));
                wallet->setParticleScale(0.23);
                wallet->setParticleScaleRange(0.02);
                wallet->setSymbolFont(nm_numberFontWithSize(16));
                wallet->setProperty("tag", code);
                QPointer<NMNumberKeyboard> self(this);
                wallet->setStatusDidChangeHandler([self](NMWallectButton *button, int) {
                    if (self)
                        self->keyDidTapAction(button);
                });
                wallet->setEnabled(true);
                wallet->show();
                keys_[code] = wallet;
                continue;
            }
            auto *key = new NMEntryKeyButton(titles.value(code), frame, this);
            key->setProperty("tag", code);
            key->setTitleColor(c);
            // Clear and delete take the small font: 14 on a compact screen, 18 otherwise. Other
            // keys take 18 or 28.
            const bool small = code == kKeyClear || code == kKeyDelete;
            key->setFont(nm_numberFontWithSize(small ? (compact ? 14 : 18) : (compact ? 18 : 28)));
            // Equal and confirm get white titles on a filled, rounded background, inset 10 points
            // on each side as in keyFrame().
            if (code == kKeyEqual || code == kKeyConfirm) {
                key->setTitleColor(Qt::white);
                key->setGeometry(frame.adjusted(10, 0, -10, 0));
                key->setBackgroundColor(nm_numberKeyboardKeyOutHighedColor());
                key->setCornerRadius(15);
            }
            if (code == kKeyBlank)
                key->setEnabled(false);
            connect(key, &QAbstractButton::clicked, this, [this, key] { keyDidTapAction(key); });
            key->show();
            keys_[code] = key;
        }
    }
    // On a theme change only the title colours are refreshed. Confirm and equal are skipped so
    // they stay white on their own background.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("keyColors"), [this](ThemeVersion) {
        const QColor normal = dk_numberKeyboardKeyNormalColor().current();
        for (auto it = keys_.begin(); it != keys_.end(); ++it)
            if (auto *k = qobject_cast<NMEntryKeyButton *>(it.value()); k && it.key() != kKeyConfirm && it.key() != kKeyEqual)
                k->setTitleColor(normal);
    });
}

NMWallectButton *NMNumberKeyboard::walletKey() const
{
    return qobject_cast<NMWallectButton *>(keys_.value(kKeyWallet, nullptr));
}

void NMNumberKeyboard::keyDidTapAction(QWidget *key)
{
    // The code comes from the "tag" property set in buildKeys().
    const int code = key->property("tag").toInt();
    if (code != kKeyBlank)
        nm_peekFeedback();
    if (delegate_) {
        // Image keys (back, confirm) report an empty text. Delete reports "Del", and the wallet
        // reports its title from numberStrings(), "+/-".
        QString text;
        if (code == kKeyWallet)
            text = numberStrings().value(kKeyWallet);
        else if (code == kKeyDelete)
            text = QStringLiteral("Del");
        else if (auto *k = qobject_cast<NMEntryKeyButton *>(key); k && !k->isImageKey())
            text = k->text();
        delegate_->nm_numberKeyboard(this, code, text);
    }
    // Equal shows the confirm animation only when setShowRightEnabled(true) was called. Every key
    // except wallet and back clears the shown state.
    if (code == kKeyEqual) {
        if (showRightEnabled_)
            showOrHideRightButton(true);
    } else if (code != kKeyWallet && code != kKeyBack) {
        showOrHideRightButton(false);
    }
}

bool NMNumberKeyboard::tapKeyWithCode(int code)
{
    // Builds the keys first, so a desktop key press before the first layout can still reach a key.
    layoutIfNeeded();
    QWidget *key = keys_.value(code, nullptr);
    if (!key || !key->isEnabled())
        return false;
    if (auto *wallet = qobject_cast<NMWallectButton *>(key)) {
        // The wallet has its own enabled() flag, checked on top of the widget's enabled state.
        if (!wallet->enabled())
            return false;
        wallet->tap();
        return true;
    }
    // click() emits clicked, which runs keyDidTapAction() through the connection made in
    // buildKeys().
    static_cast<NMEntryKeyButton *>(key)->click();
    return true;
}

bool NMNumberKeyboard::handleKeyEvent(QKeyEvent *event)
{
    const int code = keyCodeForKeyEvent(event);
    // Return or Enter held down is not repeated, so a held key presses confirm only once.
    if (code < 0 || (event->isAutoRepeat() && code == kKeyConfirm))
        return false;
    return tapKeyWithCode(code);
}

void NMNumberKeyboard::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyEvent(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void NMNumberKeyboard::recolor(bool income)
{
    inState_ = income;
    const QColor c = dk_numberKeyboardKeyNormalColor().current();
    // Codes 1 to 10 are the digit keys. Confirm and equal take the income or expense fill.
    for (int code = 1; code <= 10; ++code)
        if (auto *k = qobject_cast<NMEntryKeyButton *>(keys_.value(code, nullptr))) {
            nm_updateContextAnimation(k);
            k->setTitleColor(c);
        }
    for (int code : {int(kKeyConfirm), int(kKeyEqual)})
        if (auto *k = qobject_cast<NMEntryKeyButton *>(keys_.value(code, nullptr))) {
            nm_updateContextAnimation(k);
            k->setBackgroundColor(income ? nm_numberKeyboardKeyInHighedColor() : nm_numberKeyboardKeyOutHighedColor());
            k->setCornerRadius(15);
        }
}

void NMNumberKeyboard::changeInState() { recolor(true); }
void NMNumberKeyboard::changeOutState() { recolor(false); }

void NMNumberKeyboard::setWallectPositive(bool positive)
{
    layoutIfNeeded();
    // Positive sets status 2 and otherwise status 1. isWalletInIncomeState() is true only for
    // status 1.
    if (auto *w = walletKey())
        w->setStatus(positive ? 2 : 1);
}

bool NMNumberKeyboard::isWalletInIncomeState() const
{
    auto *w = walletKey();
    return w && w->status() == 1;
}

void NMNumberKeyboard::showOrHideRightButton(bool show)
{
    // Repeated calls with the same value do nothing. Hiding only clears the flag and starts no
    // animation.
    if (show == isShowingRight_)
        return;
    isShowingRight_ = show;
    if (!show)
        return;
    layoutIfNeeded();
    if (auto *w = walletKey())
        w->setEnabled(true);
    QWidget *confirm = keys_.value(kKeyConfirm, nullptr);
    if (!confirm)
        return;
    confirm->raise();
    confirm->show();
    auto &maker = NMSpringLayerAnimation::sharedAnimManager();
    // The confirm key is raised and shown, then given a spring on scale and one on opacity, keyed
    // by name on the key.
    auto scale = maker.createSpringAnima(QStringLiteral("transform.scale"), 0.25, 0.3, 1.0, 0.85, 1.0);
    auto opacity = maker.createSpringAnima(QStringLiteral("opacity"), 0.55, 1.0, 0.3, 0, 1.0);
    // Back to the key's own look when they end.
    scale->setFillsForwards(false);
    opacity->setFillsForwards(false);
    scale->setUpdateHandler([confirm](double) { confirm->update(); });
    scale->setCompletion([confirm](bool) { confirm->update(); });
    opacity->setUpdateHandler([confirm](double) { confirm->update(); });
    AnimationManager::shared().add(confirm, QStringLiteral("scaleAni"), scale);
    AnimationManager::shared().add(confirm, QStringLiteral("opacityAni"), opacity);
}

double NMNumberKeyboard::keysOpacity() const { return keysOpacity_; }

void NMNumberKeyboard::fadeKeys(double to)
{
    // The fade starts from the current keysOpacity_, so a show right after a hide reverses from
    // wherever the fade has reached.
    auto anim = BasicAnimation::make(keysOpacity_, to, 0.25, TimingCurve::Default);
    anim->setUpdateHandler([this](double v) {
        keysOpacity_ = v;
        for (QWidget *k : std::as_const(keys_))
            nm_setWidgetOpacity(k, v);
    });
    AnimationManager::shared().add(this, QStringLiteral("keysAlpha"), anim);
}

// Keys faded out take no clicks: the pad is off from the start of the fade out until the keys
// come back.
void NMNumberKeyboard::systemKeyboardWillShow()
{
    setEnabled(false);
    fadeKeys(0);
}

void NMNumberKeyboard::systemKeyboardWillHide()
{
    setEnabled(true);
    fadeKeys(1);
}
