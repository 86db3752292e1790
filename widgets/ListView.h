#pragma once
// The report-style list of every list screen: grid lines, whole-row selection, no in-place editing,
// no row numbers; Tab leaves it for the next control. Unless given one, its accessible name is the
// caption of the tab it sits on, else the title of its screen or dialog. Its columns take their least
// widths from the model (ListModel::LeastWidthRole of the header) and widen to their content once
// rows have come in, so that no date-time, amount or task id is cut; the last column may fill the rest
// of the width.
//
// Whatever a reply holds, measuring stays bounded: a text is measured on its first
// MeasuredCharacters characters, a column widens to MaximumColumnWidth at most, and the widths of
// texts seen before are remembered in a cache of at most WidthCacheBytes.
#include "widgets/ListModel.h"

#include <QHash>
#include <QTableView>

class QFontMetricsF;

class ListView : public QTableView {
    Q_OBJECT
public:
    static constexpr int MaximumColumnWidth = 640;
    static constexpr qsizetype MeasuredCharacters = 256;
    static constexpr qsizetype WidthCacheBytes = 256 * 1024;

    explicit ListView(const QString& objectName, QWidget* parent = nullptr);

    // Rows with a cell of several lines take the height of their tallest cell; the others 22 pixels.
    void setRowsFitContent(bool on) { m_rowsFitContent = on; }
    void setHandCursor(bool on);

    // The selected row in the view's model, or -1.
    int selectedRow() const;

    void setModel(QAbstractItemModel* model) override;

    // The bytes the cache of measured widths holds now.
    qsizetype widthCacheBytes() const { return m_textWidthBytes; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The least widths of the model's columns.
    void readLeastWidths();
    // Sizes the columns (and rows) to their content, once rows have come in, from the event loop.
    void scheduleFit();
    // What the list is called where it is shown (see above).
    QString captionAround() const;
    void fitToContents();
    struct ContentWidth {
        int width;
        bool severalLines; // some cell holds more than one line
    };
    // The width of the column's widest cell, as the view's delegate would draw it.
    ContentWidth contentWidth(int column) const;

    // The advance of a text in the column's font, remembered for the texts that come again.
    int textWidth(int column, const QString& text, const QFontMetricsF& metrics) const;

    using TextKey = QPair<int, QString>; // column, measured prefix of the text
    mutable QHash<TextKey, int> m_textWidths;
    mutable qsizetype m_textWidthBytes = 0;
    QList<int> m_leastWidths;
    bool m_rowsFitContent = false;
    bool m_fitPending = false;
};
