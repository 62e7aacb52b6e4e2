#pragma once
// The upper panel of the statistics screen (350 high): the direction title and the wallet
// button that cycles balance -> earn -> cost, the period's date title, the total, the period
// segment (day, month, year, custom), the donut of the groups' shares and the three-cell info
// strip (share, count, amount) of the highlighted group. A custom period is stored under
// customeDateCacheKey. Changes of direction and period are reported through modeHandler and
// dateModeHandler; showDatePickerHandler asks the owner for the period picker.

#include "NMStatisticPieChartPanel.h"

#include <QColor>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class NMWallectButton;
class NMStaticSegment;
class NMStatisticInfoCell;
namespace nm {
class PieChartView;
}

class NMStatisticPieChartView : public QWidget, public NMStatisticPieChartPanel {
    Q_OBJECT
public:
    static constexpr int kHeight = 350;

    explicit NMStatisticPieChartView(QWidget *parent = nullptr);

    // NMStatisticPieChartPanel
    int dateMode() const override { return dateMode_; }
    int status() const override { return status_; }
    void setValues(const std::vector<NMStatisticBarModel> &bars) override;
    void setNumberText(const QString &text) override;

    const std::vector<NMStatisticBarModel> &values() const { return values_; }
    QVariantMap customData() const { return customData_; }
    void setCustomData(const QVariantMap &data);
    void highlightChartAtIndex(int index);
    void removeHightlight();
    void updateInfoColor(const QColor &color);
    void change();
    void dayChange();
    void updateDateTitle();
    QString dateTitle() const;
    static QString directionKey(int status);

    nm::PieChartView *pieView() const { return pie_; }
    NMStaticSegment *dateView() const { return segment_; }
    QLabel *numberLabel() const { return numberLabel_; }
    QLabel *modeLabel() const { return modeLabel_; }
    QLabel *dateLabel() const { return dateLabel_; }
    NMWallectButton *modeButton() const { return modeButton_; }
    const std::vector<NMStatisticInfoCell *> &infoCells() const { return infoCells_; }
    QRectF infoStripFrame() const;

    std::function<void(int status)> modeHandler;
    std::function<void(int dateMode)> dateModeHandler;
    std::function<void(int dateMode)> showDatePickerHandler;
    NMStatisticPieChartView &modeHandlerSet(std::function<void(int)> h) { modeHandler = std::move(h); return *this; }
    NMStatisticPieChartView &dateModeHandlerSet(std::function<void(int)> h) { dateModeHandler = std::move(h); return *this; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void setInfoRows(const QString &rate, const QString &count, const QString &amount);
    void updateSubviewLayouts();

    int status_ = 0;
    int dateMode_ = 1;
    QVariantMap customData_;
    std::vector<NMStatisticBarModel> values_;
    QColor infoColor_;
    nm::PieChartView *pie_ = nullptr;
    NMStaticSegment *segment_ = nullptr;
    QLabel *modeLabel_ = nullptr;
    QLabel *numberLabel_ = nullptr;
    QLabel *dateLabel_ = nullptr;
    NMWallectButton *modeButton_ = nullptr;
    QWidget *modeFace_ = nullptr;
    QWidget *infoView_ = nullptr;
    std::vector<NMStatisticInfoCell *> infoCells_;
};
