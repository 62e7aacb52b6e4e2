#pragma once
// The pad's entry screen: the calculator screen and the number pad as one column in the middle
// of the window, 0.75 of its shorter side wide, placed again at every layout so that a resized
// or turned window keeps it centred and whole. It shares its keys, sheets and save with the
// phone screen (NMKeepAccountsBaseController) but has no sounds, ticks, guide, swipe to close or
// direction background; its sheets are 0.97 of the column wide and reach from their offset to
// the shorter side of the window.
//
// Opened by the navigation helpers through NMScreenRegistry ("IPadKeepAccountsController", with
// the day object under "record" and, for an edit, the record under "cellRecord").

#include "NMKeepAccountsBaseController.h"

class IPadKeepAccountsController : public NMKeepAccountsBaseController {
    Q_OBJECT
public:
    static constexpr const char *kScreenName = "IPadKeepAccountsController";
    // Registers the maker with NMScreenRegistry.
    static void registerScreen();

    explicit IPadKeepAccountsController(QObject *parent = nullptr);

    // The column for a view of size: the display and, 15 points under it, the pad.
    struct Column {
        QRect display;
        QRect keyboard;
    };
    static Column columnFor(QSize size);

protected:
    void layoutViews() override;
    QSizeF popupContentSize(qreal offsetTop) override;
    qreal datePickerOffset() override;
    // The column: the display and the pad under it.
    QRect remarkEditorArea() override;

private:
    qreal shorterSide();
};
