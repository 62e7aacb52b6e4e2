#pragma once
// The list of one ranking row's records that slides in over the ranking: days newest first,
// each under a header with its formal date and a disc with its record count, along a vertical
// timeline; each record a row with its time, amount (coloured for income or expense), title
// and remark on a card over its blurred photo. A tap on a row with a remark shows the remark in
// a bubble (one per row). Rows enter once, 0.01 s apart. Painted as one list: only the rows in
// sight are drawn.

#include "AttributedText.h"
#include "NMStatisticDetailViewCellLayout.h"
#include "NMStatsDataSource.h"
#include "RWPopoverView.h"
#include "ThemeVersion.h"

#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <atomic>
#include <vector>

class NMStatisticDetailView : public QWidget {
    Q_OBJECT
public:
    // Days (newest first) with their rows' layouts.
    struct Content {
        QStringList keys;
        QMap<QString, std::vector<NMStatisticDetailViewCellLayout>> data;
    };

    explicit NMStatisticDetailView(QWidget *parent = nullptr);

    // Keys sorted newest first and row layouts for a width; any thread.
    static Content prepare(const NMStatsDataSource::DayRecords &days, double width, bool landscape);
    // The width rows are laid out for (readable from any thread).
    double layoutWidth() const { return width_.load(); }
    // GUI thread: shows content from the top, rows entering again.
    void setContent(const Content &content);
    const Content &content() const { return content_; }
    void clear() { setContent({}); }

    bool showing = false;
    bool animating = false;
    int selectedRow = -1;

    // Geometry of the list, in the list canvas's coordinates.
    struct Item {
        bool header = false;
        int section = 0;
        int row = 0; // index within the day
        int index = 0; // index among the day's rows for the entrance delay
        double y = 0;
        double height = 0;
    };
    const std::vector<Item> &items() const { return items_; }
    QWidget *listCanvas() const;
    QScrollArea *tableView() const { return scroll_; }
    double timelineX() const;
    // A tap on a record row (its remark bubble); false for a header or a row without remark.
    bool handlePressAction(int section, int row);
    nm::RWPopoverView *openBubble(int section, int row) const;
    // A row's amount as painted: grouped, coloured for income or expense, smaller decimals.
    static nm::AttributedText amountText(const NMSingleRecordModel &model, nm::ThemeVersion version);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    friend class NMStatisticDetailCanvas;
    void rebuildItems();

    Content content_;
    std::vector<Item> items_;
    QScrollArea *scroll_ = nullptr;
    QWidget *canvas_ = nullptr;
    std::atomic<double> width_{0};
    QMap<QPair<int, int>, QPointer<nm::RWPopoverView>> bubbles_;
};
