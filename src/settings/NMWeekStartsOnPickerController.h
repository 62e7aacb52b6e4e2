#pragma once
// The first weekday of the week charts and calendars: Sunday (1) to Saturday (7).

#include "NMPickerListController.h"

namespace nm {

class NMWeekStartsOnPickerController : public NMPickerListController {
    Q_OBJECT
public:
    explicit NMWeekStartsOnPickerController(QObject *parent = nullptr);

protected:
    QStringList rowTitles() const override { return dataList_; }
    void didSelectRow(int index) override;

private:
    QStringList dataList_;
};

} // namespace nm
