/*
 * Table model over fixed columns and rows of cell texts with an id, served through Qt roles.
 * Colours, bold font and icons are chosen by column index only. Subclasses change their records
 * through callbacks run inside the model's reset and insert brackets. That keeps records and rows
 * the same in number whenever views are notified.
 */
#include "widgets/ListModel.h"

#include <QColor>
#include <QFont>

// One null icon per column, so setColumnIcon can assign by index.
ListModel::ListModel(QList<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_icons(m_columns.size()) {}

void ListModel::setColumnColours(int boldGreenColumn, int redColumn) {
    m_greenColumn = boldGreenColumn;
    m_redColumn = redColumn;
    // Repaints every cell with the new colours; skipped when empty, where index(0, 0) would be
    // invalid.
    if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ListModel::setColumnIcon(int column, const QIcon& icon) {
    if (column >= 0 && column < m_icons.size()) m_icons[column] = icon;
}

// A flat table: a valid parent has no children.
int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int column = index.column();
    switch (role) {
    // Only the display text is cut to DisplayedCharacters; cellText still returns the whole text.
    case Qt::DisplayRole: return cellText(index.row(), column).left(DisplayedCharacters);
    case IdRole: return idOf(index.row());
    case Qt::TextAlignmentRole: return int(m_columns.at(column).alignment.toInt());
    case Qt::DecorationRole: return m_icons.at(column).isNull() ? QVariant() : QVariant(m_icons.at(column));
    case Qt::ForegroundRole:
        if (column == m_greenColumn) return QColor(0, 153, 0);
        if (column == m_redColumn) return QColor(255, 0, 0);
        // Once any coloured column is set, the others are painted black explicitly; for example
        // setColumnColours(2, -1) gives column 2 green and all others black.
        if (m_greenColumn >= 0 || m_redColumn >= 0) return QColor(0, 0, 0);
        return {};
    case Qt::FontRole:
        if (column == m_greenColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default: return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) return {};
    if (role == Qt::DisplayRole) return m_columns.at(section).caption;
    // The column's least width, which ListView reads when the model is set or reset.
    if (role == LeastWidthRole) return m_columns.at(section).width;
    return {};
}

QString ListModel::cellText(int row, int column) const {
    if (row < 0 || row >= m_rows.size()) return {};
    // value() yields an empty string for a column outside the row's cells.
    return m_rows.at(row).cells.value(column);
}

QString ListModel::idOf(int row) const { return row < 0 || row >= m_rows.size() ? QString() : m_rows.at(row).id; }

void ListModel::resetRows(const std::function<void()>& clearRecords) {
    beginResetModel();
    m_rows.clear();
    // The records are cleared between begin and end, so views never see rows and records differ in
    // count.
    clearRecords();
    endResetModel();
}

void ListModel::appendRow(QStringList cells, QString id, const std::function<void()>& addRecord) {
    // With 3 columns, {a, b} becomes {a, b, ""} and {a, b, c, d} becomes {a, b, c}.
    cells.resize(m_columns.size());
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append({std::move(cells), std::move(id)});
    addRecord();
    endInsertRows();
}
