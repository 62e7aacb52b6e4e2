#pragma once
// Creates a new category or edits one: name field, direction segment (fixed for an existing
// category), colour row and icon row (each opening its picker), and a create button, or for
// an existing category a save button on the bar and either a delete button (its direction has
// more than 5 categories) or a hint. Refused names shake the field or the screen with the
// toasts of NMCategoryEditing's check. While open it follows the cloud's removal or update of
// the edited category.

#include "NMBaseController.h"
#include "NMCategoryModel.h"
#include "NMCategoryEditing.h"
#include "PopupController.h"

#include <QPointer>
#include <optional>

class NMCategoryAddingCell;
class NMInOutSegment;
class NMInputView;
class QAbstractButton;
class QLabel;

namespace nm {
class NMReverseChangeButton;
}

inline constexpr const char *kNMDidUpdateACategoryNotification = "kNMDidUpdateACategoryNotification";

class NMCategoryAddingController : public nm::NMBaseController {
    Q_OBJECT
public:
    explicit NMCategoryAddingController(QObject *parent = nullptr);
    ~NMCategoryAddingController() override;

    const std::optional<NMCategoryModel> &editingCategoryModel() const { return editing_; }
    void setEditingCategoryModel(const std::optional<NMCategoryModel> &category) { editing_ = category; }
    qint64 presetWay() const { return presetWay_; }
    void setPresetWay(qint64 way) { presetWay_ = way; }
    bool needDeleteButton() const { return needDeleteButton_; }
    void setNeedDeleteButton(bool need) { needDeleteButton_ = need; }

    NMInputView *nameInputView() const { return nameInputView_; }
    NMInOutSegment *segment() const { return segment_; }
    NMCategoryAddingCell *colorSelectedCell() const { return colorCell_; }
    NMCategoryAddingCell *iconSelectedCell() const { return iconCell_; }
    nm::NMReverseChangeButton *createButton() const { return createButton_; }
    QAbstractButton *saveButton() const { return saveButton_; }
    QAbstractButton *deleteButton() const { return deleteButton_; }
    QLabel *hintLabel() const { return hintLabel_; }
    nm::PopupController *popupController() const { return popupController_; }
    // The way of the segment: 1 for index 0, else 2.
    qint64 way() const;

    // The name check; the last refusal stays readable (Valid when accepted).
    bool detectTitleIsValid();
    NMCategoryEditing::TitleCheck lastCheck() const { return lastCheck_; }
    void createAction();
    // Hands the save to the background worker; the screen closes once it is stored.
    void saveAction();
    bool isSaving() const { return saving_; }
    void deleteAction();
    void openColorPicker();
    void openIconPicker();
    // Refills title, name, colour and icon from the edited category.
    void updateState();

    void setupSubviews() override;
    void setupDefaultData() override;
    void viewWillDisappear(bool animated) override;
    bool escapePressed() override;

private:
    void registerNotifications();
    void pop();
    void layoutViews();

    std::optional<NMCategoryModel> editing_;
    qint64 presetWay_ = NMCategoryModel::kWayCost;
    bool needDeleteButton_ = false;
    NMInputView *nameInputView_ = nullptr;
    NMInOutSegment *segment_ = nullptr;
    NMCategoryAddingCell *colorCell_ = nullptr;
    NMCategoryAddingCell *iconCell_ = nullptr;
    nm::NMReverseChangeButton *createButton_ = nullptr;
    QAbstractButton *saveButton_ = nullptr;
    QAbstractButton *deleteButton_ = nullptr;
    QLabel *hintLabel_ = nullptr;
    QPointer<nm::PopupController> popupController_;
    NMCategoryEditing::TitleCheck lastCheck_ = NMCategoryEditing::TitleCheck::Valid;
    bool saving_ = false;
};
