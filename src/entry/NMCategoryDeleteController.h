#pragma once
// The confirmation popup for deleting one category: a trash icon, the category's display
// title, the tip with the number of its live records, and the delete button. Delete flags the
// category and all its records as deleted and takes it out of its way's order in one
// transaction on the background worker (the loading look shows meanwhile), then calls
// didDeleteCompleteHandler, closes and posts kNMDidDeleteACategoryCompletionNotification.
// Closing the popup otherwise writes nothing; a failed write shows an error toast and keeps the
// popup.

#include "NMCategoryModel.h"
#include "ViewController.h"

#include <QVariant>
#include <functional>
#include <optional>

class QLabel;

namespace nm {
class NMReverseChangeButton;
}

inline constexpr const char *kNMDidDeleteACategoryCompletionNotification = "kNMDidDeleteACategoryCompletionNotification";

class NMCategoryDeleteController : public nm::ViewController {
    Q_OBJECT
public:
    explicit NMCategoryDeleteController(QObject *parent = nullptr);

    static void registerScreen();

    const std::optional<NMCategoryModel> &categoryModel() const { return category_; }
    void setCategoryModel(const std::optional<NMCategoryModel> &category) { category_ = category; }
    std::function<void(const QVariant &category)> didDeleteCompleteHandler;

    nm::NMReverseChangeButton *deleteButton() const { return deleteButton_; }
    QLabel *tipLabel() const { return tipLabel_; }
    QLabel *nameLabel() const { return nameLabel_; }

    void deleteAction();

protected:
    void viewDidLoad() override;

private:
    void setupUI();
    void close();

    std::optional<NMCategoryModel> category_;
    nm::NMReverseChangeButton *deleteButton_ = nullptr;
    QLabel *tipLabel_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    QLabel *iconView_ = nullptr;
    bool deleting_ = false;
};
