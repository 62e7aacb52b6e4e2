#pragma once
// The passcode keypad: the ten digits in a 3 x 4 grid ("0" in the middle of the last row).
// The keys spring in with showAnimated() and shrink away with dismissAnimated(); hidden or
// faded keys, and a keypad whose input is off, take no taps.

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

namespace nm {

class NMPasswordKeyboard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kKeySize = 74;
    static constexpr qreal kLandscapeKeySize = 44;

    explicit NMPasswordKeyboard(QWidget *parent = nullptr);

    static QStringList numberStrings();

    void setNumberTappedHandler(std::function<void(const QString &)> handler) { handler_ = std::move(handler); }
    // Hide the keys right after they are built (the screen springs them in later).
    // Starts hidden (shown later by showAnimated), whether or not the keys exist yet.
    void setDismissWhenLayout(bool dismiss);
    bool loaded() const { return loaded_; }
    const QList<QAbstractButton *> &items() const { return items_; }

    void showAnimated();
    void dismissAnimated();
    // Whether the keys are shown (not dismissed).
    bool keysShown() const { return shown_; }
    // Input on or off (off during a shake or while a check runs).
    void setInputEnabled(bool enabled) { inputEnabled_ = enabled; }
    bool inputEnabled() const { return inputEnabled_; }
    // Whether a tap would reach the handler now.
    bool acceptsTaps() const { return loaded_ && shown_ && inputEnabled_; }

    // The key target: the handler (when set) with the digit, then the peek haptic.
    void numberTapped(const QString &digit);
    // A digit typed on the keyboard acts as a tap of its key.
    bool typeDigit(const QString &digit);

    // The keys' animated opacity and scale (read by the keys while painting).
    qreal keysAlpha() const;
    qreal keysScale() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void layoutKeys();

    QList<QAbstractButton *> items_;
    std::function<void(const QString &)> handler_;
    bool loaded_ = false;
    bool dismissWhenLayout_ = false;
    bool shown_ = true;
    bool inputEnabled_ = true;
    qreal alpha_ = 1;
    qreal scale_ = 1;
};

} // namespace nm
