#pragma once
// The question panel of the upgrade screen (and, with its buttons hidden, its message panel):
// the "data_sync" picture, a bold title and a description justified with fixed line heights,
// and two round buttons at the bottom.

#include <QAbstractButton>
#include <QWidget>

namespace nm {

class NMUpToDateTipText;

class NMUpToDateTipView : public QWidget {
    Q_OBJECT
public:
    explicit NMUpToDateTipView(QWidget *parent = nullptr);

    // Title and description in their styles (line heights 28 and 24).
    void setTipText(const QString &tipText, const QString &desText);
    // A message as plain text, left aligned (long error texts read badly justified).
    void setMessageText(const QString &title, const QString &description);
    QString tipText() const;
    QString desText() const;
    void setButtonsHidden(bool hidden);

    QWidget *tipLabel() const;
    QWidget *desLabel() const;
    QWidget *imageView() const { return imageView_; }
    QAbstractButton *yesButton() const { return yesButton_; } // upper: closes
    QAbstractButton *noButton() const { return noButton_; }   // lower: upgrades

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();

    NMUpToDateTipText *tipLabel_ = nullptr;
    NMUpToDateTipText *desLabel_ = nullptr;
    QWidget *imageView_ = nullptr;
    QAbstractButton *yesButton_ = nullptr;
    QAbstractButton *noButton_ = nullptr;
};

} // namespace nm
