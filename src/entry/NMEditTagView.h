#pragma once
// The rename bar of the tag picker: a black 76-point bar that slides up at the bottom of its
// parent with a text field and an "OK" button. OK or Return slides it out and then hands the
// text to finishedHandler (once); leaving the field any other way (Escape, focus elsewhere)
// slides it out without calling it. Motion runs on the AnimationManager's clock (0.25 s).

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

class NMEditTagView : public QWidget {
    Q_OBJECT
public:
    NMEditTagView(const QRect &frame, QWidget *parentView, std::function<void(const QString &)> finishedHandler);

    QLineEdit *input() const { return input_; }
    QPushButton *completionButton() const { return completionButton_; }
    std::function<void(const QString &)> finishedHandler;

    // Adds the bar to its parent with text and slides it in.
    void showWithText(const QString &text);
    void show();
    void setInputText(const QString &text) { input_->setText(text); }
    void finish();
    void keyboardWillDismiss();
    bool isShowing() const { return showing_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void slideOut(std::function<void()> done);

    QPointer<QWidget> parentView_;
    QLineEdit *input_ = nullptr;
    QPushButton *completionButton_ = nullptr;
    bool showing_ = false;
    bool closing_ = false;
};
