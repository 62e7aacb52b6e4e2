#pragma once
// What a widget shows in place of its figures when the figures file cannot be read: that it
// cannot (in the title colour), and that opening the app writes the figures again (in the hint
// colour, smaller). Wraps onto as many lines as needed.

#include <QColor>
#include <QLabel>

namespace nm {

class UnreadableNote : public QLabel {
    Q_OBJECT
public:
    UnreadableNote(int pixelSize, Qt::Alignment alignment, QWidget *parent = nullptr);

    // The two lines in the device language, as plain text.
    static QString noteText();
    void setColors(const QColor &title, const QColor &hint);

private:
    int pixelSize_;
};

} // namespace nm
