#pragma once
// The shared look of the settings pickers shown in the bottom-sheet popup: a title in the
// popup's bar and a plain list of 54-point rows on the popup background.

#include "NMBaseController.h"

#include <QAbstractButton>
#include <QList>

class QScrollArea;

namespace nm {

class NMPickerListController : public NMBaseController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 54;

    explicit NMPickerListController(const QString &titleKey, QObject *parent = nullptr);

    QList<QAbstractButton *> rows() const { return rows_; }
    // A tap on row index (an index outside the list does nothing).
    void tapRow(int index);

protected:
    void setupSubviews() override;
    // The texts of the rows.
    virtual QStringList rowTitles() const = 0;
    virtual void didSelectRow(int index) = 0;
    virtual QFont rowFont() const;
    // Closes the popup that shows this screen.
    void dismissPopup();
    void rebuildRows();

    QScrollArea *scroll_ = nullptr;
    QWidget *list_ = nullptr;
    QList<QAbstractButton *> rows_;
};

} // namespace nm
