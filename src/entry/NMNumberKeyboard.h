#pragma once
// The 5 x 4 key pad of the entry screen. Keys carry the shared key codes (numberStrings());
// a tap gives the peek haptic and reports (pad, code, text) to the delegate: digits, ".",
// operators and "+/-" send their titles, delete sends "Del", back (20) and confirm (21) send
// no text. The wallet key (19) flips expense/income itself before it reports.
// On the pad a turn of the window lays the keys out again without the margin above them and
// without the confirm key's side inset.
// Desktop keys: digits, ".", "+", "-", "*", "/", Backspace, Return/Enter and Escape press the
// matching key (keyCodeForKeyEvent()).

#include "NMEntryKeyButton.h"
#include "NMWallectButton.h"

#include <QMap>
#include <QVector>
#include <QWidget>

class QKeyEvent;
class NMNumberKeyboard;

class NMNumberKeyboardDelegate {
public:
    virtual ~NMNumberKeyboardDelegate() = default;
    virtual void nm_numberKeyboard(NMNumberKeyboard *keyboard, int code, const QString &numberStr) = 0;
};

class NMNumberKeyboard : public QWidget {
    Q_OBJECT
public:
    enum KeyCode {
        kKeyBlank = 0,
        kKeyAdd = 11,
        kKeySubtract = 12,
        kKeyMultiply = 13,
        kKeyDivide = 14,
        kKeyEqual = 15,
        kKeyPoint = 16,
        kKeyClear = 17,
        kKeyDelete = 18,
        kKeyWallet = 19,
        kKeyBack = 20,
        kKeyConfirm = 21,
    };
    static int digitCode(int digit) { return digit + 1; }

    explicit NMNumberKeyboard(QWidget *parent = nullptr);
    ~NMNumberKeyboard() override;

    // code -> title; a title containing "icon" is an image name.
    static QMap<int, QString> numberStrings();
    // Rows top to bottom of codes left to right.
    static QVector<QVector<int>> keysMatrix();
    // The code of the pad key a desktop key stands for; -1 when none.
    static int keyCodeForKeyEvent(const QKeyEvent *event);

    NMNumberKeyboardDelegate *delegate() const { return delegate_; }
    void setDelegate(NMNumberKeyboardDelegate *delegate) { delegate_ = delegate; }

    bool inState() const { return inState_; }
    void changeInState();
    void changeOutState();
    void setWallectPositive(bool positive);
    bool isWalletInIncomeState() const;
    bool isShowingRight() const { return isShowingRight_; }
    void showOrHideRightButton(bool show);
    bool showRightEnabled() const { return showRightEnabled_; }
    void setShowRightEnabled(bool enabled) { showRightEnabled_ = enabled; }

    // The key view of a code, or nullptr (keys exist after the first layout).
    QWidget *getViewWithNumber(int code) const { return keys_.value(code, nullptr); }
    const QMap<int, QWidget *> &keys() const { return keys_; }
    NMWallectButton *walletKey() const;
    // Builds the keys now when they are not built yet and the pad has a size.
    void layoutIfNeeded();

    // Presses the key of code as a tap would; false when no enabled key has that code.
    bool tapKeyWithCode(int code);
    // Handles a desktop key press; true when it pressed a pad key.
    bool handleKeyEvent(QKeyEvent *event);

    // The remark's text input opened or closed: the keys fade out or back in (0.25 s); the pad
    // takes no input while they are out.
    void systemKeyboardWillShow();
    void systemKeyboardWillHide();
    double keysOpacity() const;

    static bool isCompactScreen();
    // True once a turn of the pad's window laid the keys out again.
    bool isTurned() const { return turned_; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildKeys();
    // Places the keys for the pad's size (the size may change after they are built).
    void layoutKeys();
    QRect keyFrame(int row, int column) const;
    void keyDidTapAction(QWidget *key);
    void recolor(bool income);
    void fadeKeys(double to);
    void orientationDidChange();

    NMNumberKeyboardDelegate *delegate_ = nullptr;
    QMap<int, QWidget *> keys_;
    bool inState_ = false;
    bool isShowingRight_ = false;
    bool showRightEnabled_ = false;
    bool turned_ = false;
    double keysOpacity_ = 1;
};
