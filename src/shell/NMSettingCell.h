#pragma once
// A row of the settings list: an icon, a localised title and an accessory chosen by the row
// key (a face switch, a value text or the last-sync date), on a card rounded by the row's place
// in its group (alone: all corners; first: top; last: bottom; between: none). A row can be
// inert: it then looks dimmed and takes no taps. The cloud row ("icloud_backup") shows whether
// sync is on (the app's cloud container is signed in) and then the date of the last sync;
// stopped because the cloud store's file is damaged; otherwise "unavailable". Stopped and
// unavailable are selectable for the explanation.

#include "NMSwitchDelegate.h"

#include <QVariantMap>
#include <QWidget>
#include <functional>

class QLabel;

namespace nm {

class NMSwitch;

class NMSettingCell : public QWidget, public NMSwitchDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    enum class Place { Alone, Top, Bottom, Middle };

    explicit NMSettingCell(QWidget *parent = nullptr);
    ~NMSettingCell() override;

    double margin() const { return margin_; }
    void updateMargin(double margin) { margin_ = margin; update(); }
    const QVariantMap &data() const { return data_; }
    QString key() const { return data_.value(QStringLiteral("text")).toString(); }
    // Whether the app's cloud container counts as signed in.
    static bool isCloudSignedIn();
    // The signed-in cloud's store file was found damaged: sync is stopped.
    static bool isCloudStoreDamaged();
    // The row's title key while the signed-in cloud's store stops sync (damaged, full, not
    // writable); empty while it does not.
    static QString cloudStoppedRowKey();
    // The setting "cloudURL" of this device is "off".
    static bool isSyncOffOnThisDevice();

    // Shows a row {"text", "img"}; the handler is kept only for switch rows.
    void updateContentWithDict(const QVariantMap &dict, std::function<void(NMSwitch *)> switchValueChangedHandler);
    // The card's place for row `row` of `count`.
    void updateUIWithRow(int row, int count);
    Place place() const { return place_; }
    static Place placeFor(int row, int count);

    NMSwitch *switchView() const { return switch_; }
    QWidget *accessoryView() const { return accessory_; }
    QLabel *titleLabel() const { return title_; }
    QString title() const;
    // Inert rows show dimmed and take no taps.
    void setInert(bool inert);
    bool isInert() const { return inert_; }
    bool isSelectable() const { return selectable_ && !inert_; }

    void startProgressingAnimation();
    void stopProgressingAnimation();
    bool isProgressing() const { return progressing_; }

    // NMSwitchDelegate
    void didTapNMSwitch(NMSwitch *) override;
    void valueDidChanged(NMSwitch *s, bool on) override;

signals:
    void tapped(NMSettingCell *cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setAccessory(QWidget *accessory);
    void layoutContent();
    QLabel *valueLabel(const QString &text);

    double margin_ = 10;
    QVariantMap data_;
    std::function<void(NMSwitch *)> handler_;
    QString iconName_;
    QLabel *title_ = nullptr;
    QWidget *accessory_ = nullptr;
    NMSwitch *switch_ = nullptr;
    Place place_ = Place::Alone;
    bool selectable_ = true;
    bool pressed_ = false;
    bool inert_ = false;
    bool progressing_ = false;
};

} // namespace nm
