#include "widgets/ListView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QtMath>
#include <optional>

ListView::ListView(const QString& objectName, QWidget* parent) : QTableView(parent) {
    setObjectName(objectName);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab and Shift+Tab go on to the controls around the list (the search, the paging buttons, a
    // dialog's buttons); the arrow keys move within it.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

void ListView::readLeastWidths() {
    m_leastWidths.clear();
    if (!model()) return;
    for (int column = 0; column < model()->columnCount(); ++column)
        m_leastWidths.append(model()->headerData(column, Qt::Horizontal, ListModel::LeastWidthRole).toInt());
}

void ListView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    readLeastWidths();
    for (int column = 0; column < m_leastWidths.size(); ++column)
        if (m_leastWidths[column] > 0) setColumnWidth(column, m_leastWidths[column]);
    if (!model) return;
    connect(model, &QAbstractItemModel::headerDataChanged, this, &ListView::readLeastWidths);
    // A proxy given its source later comes with its columns then.
    connect(model, &QAbstractItemModel::modelReset, this, &ListView::readLeastWidths);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListView::scheduleFit);
    connect(model, &QAbstractItemModel::modelReset, this, &ListView::scheduleFit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ListView::scheduleFit);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListView::scheduleFit);
}

void ListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_textWidths.clear();
        m_textWidthBytes = 0;
    }
    QTableView::changeEvent(event);
}

void ListView::showEvent(QShowEvent* event) {
    if (accessibleName().isEmpty()) setAccessibleName(captionAround());
    QTableView::showEvent(event);
}

QString ListView::captionAround() const {
    for (const QWidget* inner = this; inner->parentWidget(); inner = inner->parentWidget()) {
        const QWidget* outer = inner->parentWidget();
        // A tab's page sits in the tab widget's stack.
        if (const auto* tabs = qobject_cast<const QTabWidget*>(outer->parentWidget())) {
            const int tab = tabs->indexOf(const_cast<QWidget*>(inner)); // only compared
            if (tab >= 0) return tabs->tabText(tab).remove(u'&');
        }
        if (!outer->windowTitle().isEmpty()) return outer->windowTitle();
    }
    return {};
}

void ListView::setHandCursor(bool on) { viewport()->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor); }

int ListView::selectedRow() const {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Rows come in one at a time while a reply is read: the columns are sized once, from the event loop,
// before the rows are painted.
void ListView::scheduleFit() {
    if (m_fitPending) return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_fitPending) fitToContents();
    });
}

void ListView::fitToContents() {
    m_fitPending = false;
    if (!model()) return;
    const int columns = model()->columnCount();
    bool severalLines = false;
    // A last column that fills the rest of the list keeps this width where there is no rest.
    for (int column = 0; column < columns; ++column) {
        const ContentWidth content = contentWidth(column);
        severalLines = severalLines || content.severalLines;
        const int least = m_leastWidths.value(column);
        setColumnWidth(column, qMax(least, qMin(content.width, MaximumColumnWidth)));
    }
    // Rows of one line keep the default height.
    if (m_rowsFitContent && severalLines) resizeRowsToContents();
}

int ListView::textWidth(int column, const QString& text, const QFontMetricsF& metrics) const {
    // Only a prefix is measured: it is wider than any column may be.
    const QString measured = text.left(MeasuredCharacters);
    const TextKey key{column, measured};
    auto known = m_textWidths.constFind(key);
    if (known != m_textWidths.cend()) return *known;
    // An entry costs its text and the hash's own share.
    const qsizetype entryBytes = measured.size() * qsizetype(sizeof(QChar)) + 64;
    if (m_textWidthBytes + entryBytes > WidthCacheBytes) {
        m_textWidths.clear();
        m_textWidthBytes = 0;
    }
    m_textWidthBytes += entryBytes;
    return *m_textWidths.insert(key, qCeil(metrics.horizontalAdvance(measured)));
}

// What sizeHintForColumn gives, for much less: the delegate lays out every cell's text to measure
// it, while all that varies between the cells of a column is the text. So the rest (margins, the
// picture, the grid line) is measured once with the delegate on a short cell, and each text by its
// advance in the column's font, remembered for the texts that come again (states, names, the "操作"
// hint); a short cell of several lines is measured by the delegate, a long one line by line.
ListView::ContentWidth ListView::contentWidth(int column) const {
    const QAbstractItemModel* model = this->model();
    const int rows = model->rowCount();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const auto delegateWidth = [&](const QModelIndex& index) {
        return itemDelegateForIndex(index)->sizeHint(option, index).width();
    };
    QList<QString> texts;
    texts.reserve(rows);
    for (int row = 0; row < rows; ++row) texts.append(model->index(row, column).data().toString());
    if (rows == 0) return {0, false};

    const QVariant font = model->index(0, column).data(Qt::FontRole);
    const QFontMetricsF metrics(font.isValid() ? qvariant_cast<QFont>(font).resolve(this->font()) : this->font());
    // The frame: what the delegate adds to a text of one line.
    std::optional<int> frame;
    for (int row = 0; row < rows && !frame; ++row) {
        const QString& text = texts[row];
        if (text.size() <= MeasuredCharacters && !text.contains(u'\n'))
            frame = delegateWidth(model->index(row, column)) - qCeil(metrics.horizontalAdvance(text));
    }
    if (!frame) frame = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);

    int widest = 0;
    bool severalLines = false;
    for (int row = 0; row < rows; ++row) {
        const QString& text = texts[row];
        if (!text.contains(u'\n')) {
            widest = qMax(widest, *frame + textWidth(column, text, metrics));
            continue;
        }
        severalLines = true;
        if (text.size() <= MeasuredCharacters) {
            widest = qMax(widest, delegateWidth(model->index(row, column)));
            continue;
        }
        for (const QString& line : text.left(MeasuredCharacters * 8).split(u'\n'))
            widest = qMax(widest, *frame + textWidth(column, line, metrics));
    }
    return {showGrid() ? widest + 1 : widest, severalLines};
}
