#pragma once
// The entry drawer in its first, compact form: the expression row, the amount with its
// cost/earn badge, the category grid, and a bottom row with the tag label, the remark field,
// the date and the photo. It fills the entry display; the entry screen adds its own pieces.
// Handlers: tag label tapped (top offset for the tag popup), photo tapped (current image),
// date tapped (current date).

#include "Label.h"
#include "NMCategoryPickerView.h"

#include <QDateTime>
#include <QImage>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class NMDrawerView : public QWidget {
    Q_OBJECT
public:
    explicit NMDrawerView(QWidget *parent = nullptr);

    nm::Label *lastestExpressionLabel = nullptr; // expression, "0" and hidden at first
    nm::Label *priceLabel = nullptr;             // the amount
    nm::Label *priceRemarkLabel = nullptr;       // the " cost " / " earn " badge
    nm::Label *tagLabel = nullptr;               // category display title or the chosen tag
    nm::Label *remarkLabel = nullptr;            // mirrors the remark (or its placeholder)
    QPlainTextEdit *textView = nullptr;          // the remark input
    QWidget *colorBgView = nullptr;              // the tint behind everything
    nm::Label *imageView = nullptr;              // the photo (painted as a thumbnail)
    nm::Label *placeholderImageView = nullptr;   // the camera icon while there is no photo
    nm::Label *timeDisplayLabel = nullptr;       // the entry date
    NMCategoryPickerView *categoryPickerView = nullptr;

    // Title of the selected category (a built-in key or the user's title).
    QString tagKey;
    // YES for the expense direction.
    bool cost = true;
    void setCost(bool c) { cost = c; }

    bool isExpressionShown() const { return expressionShown_; }
    void showExpression();
    void dismissExpression();

    QDateTime date() const { return date_; }
    void setDate(const QDateTime &date);
    QImage image() const { return image_; }
    void setImage(const QImage &image);

    std::function<void(qreal topOffset)> didTapTagLabelHandler;
    std::function<void(const QImage &image)> didTapCameraHandler;
    std::function<void(const QDateTime &date)> didTapTimerHandler;

    // Called when the system keyboard of the remark starts or stops.
    std::function<void(bool editing)> remarkEditingHandler;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutViews();
    void refreshPhoto();

    bool expressionShown_ = false;
    QDateTime date_;
    QImage image_;
};
