#pragma once
// The settings screen: the summary card, then the sections of settings rows; a tap on a row
// runs its action, the four switches change their settings at once.

#include "NMBaseController.h"

#include <QList>

class QScrollArea;

namespace nm {

class NMSettingCell;
class NMSettingFooterView;
class NMSettingProxy;

class NMSettingController : public NMBaseController {
    Q_OBJECT
public:
    explicit NMSettingController(QObject *parent = nullptr);
    ~NMSettingController() override;

    static void registerScreen();

    NMSettingProxy *proxy() const { return proxy_; }
    NMSettingFooterView *summary() const { return summary_; }
    QScrollArea *tableView() const { return scroll_; }
    // The row cells in display order.
    QList<NMSettingCell *> cells() const { return cells_; }
    NMSettingCell *cellForKey(const QString &key) const;
    // Rebuilds the rows from the current data.
    void reloadData();
    int reloadCount() const { return reloads_; }

protected:
    void setupSubviews() override;

private:
    NMSettingProxy *proxy_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    NMSettingFooterView *summary_ = nullptr;
    QList<NMSettingCell *> cells_;
    QList<QWidget *> rowsAndHeaders_;
    int reloads_ = 0;
};

} // namespace nm
