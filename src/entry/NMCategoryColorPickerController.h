#pragma once
// The colour picker of the category editor: the hexadecimal input at the top, the preset
// swatches below it (a click puts the swatch into the input) and the done button, which hands
// the input's colour to willDismissHandler and closes; the close button closes without
// handing anything over.

#include "NMBaseController.h"

#include <functional>

class NMColorInputView;
class NMOptionalColorScrollView;

namespace nm {
class NMReverseChangeButton;
class FlatGlyphButton;
}

class NMCategoryColorPickerController : public nm::NMBaseController {
    Q_OBJECT
public:
    explicit NMCategoryColorPickerController(QObject *parent = nullptr);

    // Puts a colour into the input (before or after the view loads).
    void setCurrentSelectedHexString(const QString &hex);
    std::function<void(const QString &hex)> willDismissHandler;

    NMColorInputView *colorInputView() const { return colorInputView_; }
    NMOptionalColorScrollView *colorScrollView() const { return colorScrollView_; }
    nm::NMReverseChangeButton *doneButton() const { return doneButton_; }
    nm::FlatGlyphButton *closeButton() const { return closeButton_; }

    void doneAction();
    void dismiss();

    void setupSubviews() override;
    bool escapePressed() override;

private:
    QString pending_;
    NMColorInputView *colorInputView_ = nullptr;
    NMOptionalColorScrollView *colorScrollView_ = nullptr;
    nm::NMReverseChangeButton *doneButton_ = nullptr;
    nm::FlatGlyphButton *closeButton_ = nullptr;
};
