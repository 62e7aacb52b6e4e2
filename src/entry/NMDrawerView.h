#pragma once
// The upper part of the entry screen: the amount with the photo at its left and the cost/earn
// badge above it, the expression on the tinted band, the category grid, a card with the tag
// label and a "more" arrow, a card with the entry date and the remark, and a full-size remark
// editor opened by a tap on the remark. It holds the entry's view state: the category key the
// tag label stands for (tagKey), the chosen tag (selectedTag, none = the category itself), the
// accepted remark, the expression's visibility and the last direction it was told.
// Handlers: tag label tapped (top offset for the tag sheet), photo tapped (current image), date
// tapped (current date). It follows the tag picker's select and delete notifications itself.

#include "Label.h"
#include "NMCategoryPickerView.h"
#include "NMExpressionLabel.h"
#include "NMTimeDisplayLabel.h"

#include <QDateTime>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

class NMDrawerView : public QWidget {
    Q_OBJECT
public:
    explicit NMDrawerView(QWidget *parent = nullptr);
    ~NMDrawerView() override;

    NMExpressionLabel *lastestExpressionLabel = nullptr; // expression, "0" and hidden at first
    nm::Label *priceLabel = nullptr;                     // the amount
    nm::Label *priceRemarkLabel = nullptr;               // the " cost " / " earn " badge
    nm::Label *tagLabel = nullptr;                       // category display title or the chosen tag
    nm::Label *remarkLabel = nullptr;                    // the accepted remark (or its placeholder)
    QPlainTextEdit *textView = nullptr;                  // the remark editor
    QWidget *colorBgView = nullptr;                      // the tinted band behind the amount (none on the pad)
    nm::Label *imageView = nullptr;                      // the photo
    nm::Label *placeholderImageView = nullptr;           // the photo placeholder
    nm::NMTimeDisplayLabel *timeDisplayLabel = nullptr;  // the entry date
    NMCategoryPickerView *categoryPickerView = nullptr;
    QWidget *tagCardView = nullptr;
    QWidget *remarkCardView = nullptr;
    QAbstractButton *textViewDoneButton = nullptr;
    QAbstractButton *textViewCancelButton = nullptr;

    // Title of the category the tag label stands for (a built-in key or the user's title).
    QString tagKey;
    // The chosen tag, none while the label shows the category itself.
    const std::optional<QString> &selectedTag() const { return selectedTag_; }
    void setSelectedTag(const std::optional<QString> &tag);
    // Shows category (clearing the tag) as a choice in the grid does, with a cross-fade.
    void showCategoryTitle(const QString &title, bool animated);

    // YES for the expense direction. A change resets the tag label to the first category of the
    // new direction.
    bool isCost() const { return cost_; }
    void setCost(bool cost);

    bool isShowingPrice() const { return expressionShown_; }
    bool isExpressionShown() const { return expressionShown_; }
    void showExpression();
    void dismissExpression();

    QDateTime date() const { return date_; }
    void setDate(const QDateTime &date);
    QImage image() const { return image_; }
    void setImage(const QImage &image);
    // The photo option: drawn faint and taking no clicks while photos cannot be picked.
    bool isPhotoEnabled() const { return photoEnabled_; }
    void setPhotoEnabled(bool enabled);
    // A picked photo is still being read: the photo spot is drawn faint under a turning ring
    // (and still takes clicks, to pick another).
    bool isPhotoComing() const { return photoComing_; }
    void setPhotoComing(bool coming);

    // The remark the user accepted with done (what the label shows and a save reads).
    QString remark() const { return remark_; }
    void setRemark(const QString &remark);
    bool isTextViewShown() const { return textViewShown_; }
    void showFullTextViewWithAnimated(bool animated);
    void dismissFullTextViewWithAnimated(bool animated);
    // Done (also a click elsewhere in the window) accepts the typed text; cancel (also Escape)
    // keeps the remark accepted before.
    void textViewDone();
    void textViewCancel();
    // Where the open editor lies, its bar along its bottom: over the whole drawer unless set
    // (the entry screen gives its view and the part of it that the drawer and the number keys
    // take, so that the editor covers the keys too: there is no system keyboard they make way
    // for). area is asked in host's coordinates at each layout; none means the whole host.
    QWidget *remarkEditorHost() const;
    void setRemarkEditorHost(QWidget *host, std::function<QRect()> area = {});

    std::function<void(qreal offsetTop)> didTapTagLabelHandler;
    std::function<void(const QImage &image)> didTapCameraHandler;
    std::function<void(const QDateTime &date)> didTapTimerHandler;
    // The remark editor opened (true) or closed (false).
    std::function<void(bool editing)> remarkEditingHandler;

    // Card height and gap for the window height (38/10 up to 700 points, else 48/15; the pad's
    // cards are 32 and 44 high).
    static int cardHeight();
    static int cardGap();

    // Lays the views out again (the amount label hugs its text).
    void layoutViews();

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The editor over its host, its bar at the bottom.
    void layoutEditor();
    // The amount label, the photo and its placeholder centred on it, the badge above it.
    void layoutAmountRow(int priceTop, int priceH, int placeholderLeft);
    void refreshPhoto();
    void refreshTagLabel();
    void refreshDateLabel();
    void layoutDateLabel();
    void didReceiveTagSelect(const QVariant &object);
    void didReceiveSubTagDelete(const QVariant &object);
    void fadeExpression(qreal to);
    QString firstCategoryTitle() const;

    const bool pad_; // the pad's look: cards from the bottom up, no tinted band
    bool cost_ = true;
    bool expressionShown_ = false;
    bool textViewShown_ = false;
    bool photoEnabled_ = false;
    bool photoComing_ = false;
    std::optional<QString> selectedTag_;
    QString remark_;
    QDateTime date_;
    QImage image_;
    nm::Label *moreImageView_ = nullptr;
    QWidget *editorBar_ = nullptr;
    QPointer<QWidget> editorHost_;
    std::function<QRect()> editorArea_;
    QPointer<QPlainTextEdit> editor_; // textView, also once it lives in another host
};
