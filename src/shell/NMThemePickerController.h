#pragma once
// The home colour and background picker, pushed from the settings' theme row. A live preview of
// the home screen's top fills the screen; a blurred bar at the bottom holds ten tiles, five a
// page over two pages: seven colours, the custom picture and two empty tiles. Each click stores
// its tile's text under "nm_UserDefaultHomeDayColor" at once ("CUSTOM" only once there is a
// picture); leaving the screen posts kThemeDidChangeNotification, on which the home screen
// re-reads it.
//
// The custom tile opens the photo sheet ("NMThemePhotoPicker", made on first need and kept).
// A picked photo shows its thumbnail at once; its full-size picture is saved on the queue
// "com.nummo.theme.save", never on the main thread, and "CUSTOM" is stored when it is written
// and still the user's latest choice, also when it comes after the screen has gone (then the
// change is posted again). The stored value never names a picture that is not there: when the
// sheet closes without a picture (none saved and none on its way), or a save or fetch fails
// with no earlier picture, the last colour chosen comes back. Without a sheet, the custom tile
// shows a saved picture when there is one and does nothing when there is none.

#include "NMBaseController.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace nm {

class FlatGlyphButton;
class NMCommonRecycleView;
class NMPageControl;
class NMThemeColorCell;
class NMThemePhotoSheet;
class NMThemeTemplateView;

class NMThemePickerController : public NMBaseController {
    Q_OBJECT
public:
    static inline const QString kSaveQueueLabel = QStringLiteral("com.nummo.theme.save");
    static constexpr int kCustomIndex = 7;

    static void registerScreen();
    struct Choice;

    explicit NMThemePickerController(QObject *parent = nullptr);
    ~NMThemePickerController() override;

    // The tile texts, in tile order.
    static const QStringList &colorHexStrs();

    int itemCount() const { return itemCount_; }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    // The last colour tile chosen.
    int preSelectedIndex() const { return preSelectedIndex_; }

    NMThemeTemplateView *templateView();
    QWidget *bottomBar();
    NMCommonRecycleView *collectionView();
    NMPageControl *pageControl();
    // The sheet, made on first use; null when no photo sheet is registered.
    NMThemePhotoSheet *photoPicker();
    FlatGlyphButton *backButton() const { return backButton_; }

    // The tile of an index once its page is laid out (null before).
    NMThemeColorCell *cellAt(int index) const;
    int numberOfItems() const { return int(colorHexStrs().size()); }
    // Width (collection width - itemCount x (itemCount - 1)) / itemCount; as high, or 0.6 x on
    // the pad, never so high that a tile reaches within 9 points of the page dots.
    QSizeF itemSize() const;
    // The current page of the tiles.
    int currentPage() const;
    void setCurrentPage(int page, bool animated = true);

    void didSelectItem(int index);
    void showPhotoPicker();
    void backItemClick();

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool escapePressed() override;

protected:
    void setupSubviews() override;
    void setupDefaultData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makePage(int page);
    void configureCell(NMThemeColorCell *cell, int index);
    void layoutSubviews();
    QColor colorAt(int index) const;
    // Puts the mark, the stored value and the preview in line with the pictures there are
    // (sheetClosing: the sheet is about to close, the choice ends).
    void settleCustomChoice(bool sheetClosing = false);
    void saveLargeImage(const QImage &image);
    void customImageSaveEnded(bool written);

    int itemCount_ = 5;
    int selectedIndex_ = 0;
    int preSelectedIndex_ = 0;
    QPointer<NMThemeColorCell> customCell_;
    NMThemeColorCell *cells_[10] = {};
    NMThemeTemplateView *templateView_ = nullptr;
    QWidget *bottomBar_ = nullptr;
    NMCommonRecycleView *collectionView_ = nullptr;
    NMPageControl *pageControl_ = nullptr;
    FlatGlyphButton *backButton_ = nullptr;
    NMThemePhotoSheet *photoPicker_ = nullptr;
    // A photo was picked in the sheet and its full-size picture has not come yet.
    bool largeImagePending_ = false;
    int savesRunning_ = 0;
    bool onScreen_ = false;
    // The user's choice, shared with a picture that comes or is saved after the screen has gone.
    std::shared_ptr<Choice> choice_;
};

} // namespace nm
