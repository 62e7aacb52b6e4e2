#pragma once
// The upper half of the entry screen: hosts the entry drawer and owns the expression
// calculator. The entry screens forward every key text to inputString(), switch the direction
// with changeToIncomeState() and read the record's values from it when saving.

#include "NMCalculator.h"
#include "NMCategoryModel.h"
#include "NMDrawerView.h"
#include "NMSingleRecordModel.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class NMCalculatorScreen : public QWidget {
    Q_OBJECT
public:
    explicit NMCalculatorScreen(QWidget *parent = nullptr);

    NMDrawerView *drawerView() const { return drawer_; }
    NMCalculator &calculator() { return calculator_; }

    bool isIncome() const { return isIncome_; }
    bool isPositive() const { return isIncome_; }

    // One key text of the number pad ("0"-"9", ".", "+", "-", "×", "÷", "Del", "+/-").
    void inputString(const QString &key);
    void changeToIncomeState(bool income) { changeToIncomeState(income, std::nullopt); }
    void changeToIncomeState(bool income, const std::optional<NMCategoryModel> &category);
    // Fills the display from a record being edited.
    void updateContentWithModel(const NMSingleRecordModel &record);
    void updateSubTagString(const QString &text);
    void updatePriceRemarkLabelStatus();
    void setImage(const QImage &image);
    QImage image() const;
    void setDate(const QDateTime &date);
    QDateTime date() const;

    // The amount without separators ("1234.50").
    QString result() const;
    QString remark() const;
    QString tagKey() const;
    // What a saved record files as categoryTitle: the selected category's title while the tag
    // label shows that category's display title, else the tag label's text (a tag).
    QString tagStr() const;
    QString iconName() const;
    QString expression() const;
    std::optional<NMCategoryModel> selectedCategory() const;

    // The badge colour now (animated over 0.25 s towards the direction's colour).
    QColor badgeColor() const { return badgeColor_; }
    // The background colour the display took for its direction and the current theme.
    QColor backgroundColor() const;

    void setDidTapTagLabelHandler(std::function<void(qreal)> handler);
    void setDidTapCameraHandler(std::function<void(const QImage &)> handler);
    void setDidTapTimerHandler(std::function<void(const QDateTime &)> handler);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void setAmountText(const QString &amount);
    void applyBackground();
    void setBadgeColor(const QColor &c);
    void showSelectedCategoryTitle();

    NMDrawerView *drawer_ = nullptr;
    NMCalculator calculator_;
    bool isIncome_ = false;
    QColor badgeColor_;
};
