#pragma once
// The currency: a first tap on a row shows its sample amount ("$ 1,000.00"), a second tap on
// the same row stores the code and symbol and closes the popup.

#include "NMPickerListController.h"

#include <QVariantList>

namespace nm {

class NMCurrencyPickerController : public NMPickerListController {
    Q_OBJECT
public:
    explicit NMCurrencyPickerController(QObject *parent = nullptr);

    // The currencies, sorted once per process by their localised names.
    static const QVariantList &dataList();
    // Whether row index shows its sample.
    bool isTapped(int index) const;

protected:
    QStringList rowTitles() const override;
    QFont rowFont() const override;
    void didSelectRow(int index) override;
    void setupSubviews() override;
};

} // namespace nm
