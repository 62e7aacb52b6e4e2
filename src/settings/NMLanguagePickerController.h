#pragma once
// The in-app language: the five languages by their own names.

#include "NMPickerListController.h"

namespace nm {

class NMLanguagePickerController : public NMPickerListController {
    Q_OBJECT
public:
    explicit NMLanguagePickerController(QObject *parent = nullptr);

protected:
    QStringList rowTitles() const override;
    void didSelectRow(int index) override;
};

} // namespace nm
