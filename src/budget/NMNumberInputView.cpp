/*
 * Builds the four-by-three pad on the first resize that gives it a real size. Each key's text, and
 * each desktop key mapped to the same text, goes through a calculator made on first use. That
 * calculator edits the bound label's text in place. input reads the label, lets the calculator
 * rewrite the string, writes it back, and then gives feedback and a click sound. handleSheetKey is
 * a static helper that a sheet's keyPressEvent can call, so Escape, Return/Enter and typing behave
 * the same on every sheet that holds a pad.
 */
#include "NMNumberInputView.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Label.h"
#include "NMCalculator.h"
#include "NMNumberKeyboard.h"
#include "NMPopupView.h"
#include "NMRippleButton.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Key codes for each visible row, top to bottom. Each code looks up the key's title in
// NMNumberKeyboard::numberStrings() and becomes the key's object name and its entry in keys_. Code
// 18 is the delete key, which types "Del".
const int kRows[4][3] = {{8, 9, 10}, {5, 6, 7}, {2, 3, 4}, {1, 16, 18}};
constexpr int kDeleteCode = 18;

// The rounded face behind a key (radius 20), themed.
class KeyFace : public QWidget {
public:
    // The face ignores the mouse, so taps reach the key raised above it. The theme binding
    // repaints it, which reads picker_.current() again for the new theme.
    KeyFace(const ColorPicker &picker, QWidget *parent) : QWidget(parent), picker_(picker)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ThemeManager::sharedInstance().bind(this, QStringLiteral("keyFace"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(picker_.current());
        p.drawRoundedRect(QRectF(rect()), 20, 20);
    }

private:
    ColorPicker picker_;
};
} // namespace

NMNumberInputView::NMNumberInputView(QWidget *parent) : QWidget(parent), numberColorPicker_(dk_commonTextColor())
{
}

NMNumberInputView::~NMNumberInputView() = default;

void NMNumberInputView::bindValueLabel(Label *label)
{
    label_ = label;
}

// Made on first use, so a pad that never gets input never allocates a calculator.
NMCalculator *NMNumberInputView::cal()
{
    if (!cal_)
        cal_ = std::make_unique<NMCalculator>();
    return cal_.get();
}

void NMNumberInputView::resizeEvent(QResizeEvent *)
{
    // Builds once only. keys_ stays non-empty afterwards, so later resizes neither move nor
    // rebuild the keys. A zero-sized layout is skipped so cells are never computed from a zero
    // width.
    if (keys_.isEmpty() && width() > 0 && height() > 0)
        buildKeys();
}

void NMNumberInputView::buildKeys()
{
    const QMap<int, QString> titles = NMNumberKeyboard::numberStrings();
    // 13-point side margins (26 in all) leave three equal columns. For example, width 386 gives
    // cellW (386 - 26) / 3 = 120. Each frame then shrinks 5 points per side horizontally and 3
    // vertically.
    const double cellW = (width() - 26) / 3.0;
    // Rows start 10 below the top; the widget is that much taller than the four rows, so the
    // last row is not cut off.
    const double cellH = (height() - kTopOffset) / 4.0;
    const ColorPicker keyBackground = ColorPicker::fromRGB(0xF6F6F6, 0x21394E);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int code = kRows[r][c];
            const QString title = titles.value(code);
            const QRectF frame = QRectF(13 + c * cellW, kTopOffset + r * cellH, cellW, cellH).adjusted(5, 3, -5, -3);
            const QString keyText = code == kDeleteCode ? QStringLiteral("Del") : title;
            // The handler captures the key text, not the title, so the delete key types "Del"
            // whatever its title is.
            auto handler = [this, keyText](bool) { input(keyText); };
            // Titles containing "icon" are image names and get an image key with no handler.
            // setHandler on the next line gives every key the same handler, whichever way it was
            // made.
            NMRippleButton *key = title.contains(QLatin1String("icon"))
                                      ? NMRippleButton::initWithImageName(title, frame, nullptr, nullptr, this)
                                      : NMRippleButton::initWithText(title, frame, handler, this);
            key->setHandler(handler);
            key->setRippeEffectEnabled(true);
            key->setObjectName(QStringLiteral("key_%1").arg(code));
            if (Label *l = key->textLabel()) {
                l->setFont(nm_numberFontWithSize(24));
                l->setTextColorPicker(numberColorPicker_);
            }
            // The face is made after its key, so key->raise() is needed to put the key back above
            // it.
            auto *face = new KeyFace(keyBackground, this);
            face->setGeometry(frame.toRect());
            face->show();
            key->raise();
            key->show();
            keys_.insert(code, key);
        }
    }
}

void NMNumberInputView::input(const QString &keyText)
{
    // With no bound label, a key does nothing: no feedback, no sound.
    if (!label_)
        return;
    nm_peekFeedback();
    QString text = label_->text();
    cal()->inputString(keyText, text);
    label_->setText(text);
    SoundEffectManager::shared().playClick();
}

bool NMNumberInputView::handleKey(QKeyEvent *event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        input(QStringLiteral("Del"));
        return true;
    }
    // Accepts a single ASCII character only. Non-ASCII digits that isDigit accepts are rejected,
    // and so is multi-character text such as an input method's commit.
    if (text.size() == 1 && (text.at(0).isDigit() || text == QLatin1String(".")) && text.at(0).unicode() < 128) {
        input(text);
        return true;
    }
    return false;
}

bool NMNumberInputView::handleSheetKey(NMPopupView *sheet, NMNumberInputView *pad, QKeyEvent *event,
                                       const std::function<void()> &confirm, bool typing)
{
    // A hidden sheet takes no keys. Returning false lets the caller pass the event on.
    if (!sheet->isShowed())
        return false;
    if (event->key() == Qt::Key_Escape) {
        sheet->dismiss();
        return true;
    }
    // Return and Enter are consumed even when confirm is empty.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (confirm)
            confirm();
        return true;
    }
    // With typing off, or with no pad, every other key returns false.
    return typing && pad && pad->handleKey(event);
}

} // namespace nm
