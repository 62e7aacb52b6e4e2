#pragma once
// The bar at the bottom of the tag picker: a text field on black at 75% with rounded top
// corners. Return (or add()) trims the text; an empty text shows "input_category_error" and
// stays, any other goes to inputDoneHandler and the field is cleared. Escape (cancel())
// clears the field and leaves it.

#include <QLineEdit>
#include <QWidget>
#include <functional>

class NMAddTagBar : public QWidget {
    Q_OBJECT
public:
    explicit NMAddTagBar(QWidget *parent = nullptr);

    QLineEdit *input() const { return input_; }
    std::function<void(const QString &text)> inputDoneHandler;
    // Stores the handler and returns the bar, for chained set-up.
    NMAddTagBar *inputDoneHandlerSet(std::function<void(const QString &text)> handler)
    {
        inputDoneHandler = std::move(handler);
        return this;
    }

    void add();
    void cancel();
    // Bottom inset of the field (the safe area).
    void setBottomInset(int inset);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *input_ = nullptr;
    int bottomInset_ = 0;
};
