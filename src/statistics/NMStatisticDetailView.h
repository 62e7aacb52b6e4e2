#pragma once
// The list of one ranking row's records that slides in over the ranking: days newest first,
// each under a header with its formal date and a disc with its record count, along a vertical
// timeline; each record a row with its time, amount (coloured for income or expense), title
// and remark on a card over its blurred photo. A click on a card with a photo opens the photo
// browser (one at a time from all these lists); a click elsewhere on a row with a remark shows
// the remark in a bubble (one per row). Rows enter once, 0.01 s apart. Painted as one list: only
// the rows in sight are drawn.

#include "AttributedText.h"
#include "NMStatisticDetailViewCellLayout.h"
#include "NMPhotoBrowser.h"
#include "NMStatsDataSource.h"
#include "RWPopoverView.h"
#include "ThemeVersion.h"

#include <QHash>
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
    // A row's record card in the list canvas's coordinates; empty for a header or no row.
    QRectF cardRect(int section, int row) const;
    // The card of a row whose record has a photo (where a click opens it); else empty.
    QRectF photoRect(int section, int row) const;
    // Opens the row's photo in the browser over the screen the user sees, out of its card;
    // false when nothing opened (no photo, no browser, or one from these lists still open).
    bool openPhoto(int section, int row);
    // The browser opened from these lists while it is open.
    static nm::NMPhotoBrowser *photoBrowser();
    // What a row's card paints under its blur: the loaded photo while its browser is open,
    // else the small thumbnail.
    QImage cardImage(int section, int row) const;
    // A row's amount as painted: grouped, coloured for income or expense, smaller decimals.
    static nm::AttributedText amountText(const NMSingleRecordModel &model, nm::ThemeVersion version);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    friend class NMStatisticDetailCanvas;
    void rebuildItems();
    const NMStatisticDetailViewCellLayout *layoutAt(int section, int row) const;
    const Item *itemAt(int section, int row) const;
    QImage cardImage(const NMSingleRecordModel &model) const;
    void showOnCard(const QString &md5, const QImage &image);
    // A turn of the window closes the remark bubbles and the photo browser.
    void orientationDidChange();

    Content content_;
    std::vector<Item> items_;
    QScrollArea *scroll_ = nullptr;
    QWidget *canvas_ = nullptr;
    std::atomic<double> width_{0};
    QMap<QPair<int, int>, QPointer<nm::RWPopoverView>> bubbles_;
    mutable QHash<QString, QImage> thumbs_; // by record md5, for the rows' cards
    QString browserMd5_; // the record whose photo is open
    QImage browserImage_; // its loaded photo, on its card until the browser closes
};
