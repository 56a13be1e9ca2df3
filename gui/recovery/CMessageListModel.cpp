#include "gui/recovery/CMessageListModel.h"

#include <QColor>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

CMessageListModel::CMessageListModel(QObject* parent)
    : QAbstractTableModel(parent), m_paperClip(PaperClip()) {}

QIcon CMessageListModel::PaperClip() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 80, 100), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // One wire bent into the two loops of a clip, drawn upright.
    QPainterPath wire;
    wire.moveTo(10.5, 5.5);
    wire.lineTo(10.5, 12.0);
    wire.arcTo(QRectF(5.5, 9.5, 5.0, 5.0), 0, -180);
    wire.lineTo(5.5, 3.5);
    wire.arcTo(QRectF(5.5, 1.0, 7.0, 5.0), 180, -180);
    wire.lineTo(12.5, 11.0);
    wire.moveTo(8.0, 4.5);
    wire.lineTo(8.0, 11.5);
    painter.drawPath(wire);
    painter.end();
    return QIcon(pixmap);
}

QString CMessageListModel::DateCell(const MessageRow& row) {
    if (!row.dateSeconds.has_value()) {
        return row.date;
    }
    return QDateTime::fromSecsSinceEpoch(*row.dateSeconds)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void CMessageListModel::Append(std::vector<MessageRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (const MessageRow& row : rows) {
        m_deleted += row.deleted ? 1 : 0;
    }
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
    emit countChanged();
}

void CMessageListModel::Clear() {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_deleted = 0;
    endResetModel();
    emit countChanged();
}

int CMessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CMessageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString CMessageListModel::CellText(const MessageRow& row, int rowNumber, int column) const {
    switch (column) {
        case kNumber:
            return QString::number(rowNumber + 1);
        case kFrom:
            return row.from;
        case kTo:
            return row.to;
        case kSubject:
            return row.subject;
        case kDate:
            return DateCell(row);
        default:
            return {};
    }
}

QVariant CMessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const MessageRow& row = Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return CellText(row, index.row(), index.column());
        case Qt::ToolTipRole: {
            // The whole text of a cell that may be cut off; the date as written, too.
            QString tip =
                index.column() == kDate ? row.date : CellText(row, index.row(), index.column());
            const QString state = data(index, kStateRole).toString();
            if (!state.isEmpty()) {
                tip += QStringLiteral("\n(") + state + QStringLiteral(")");
            }
            if (!row.note.isEmpty()) {
                tip += QStringLiteral("\n") + row.note;
            }
            return tip;
        }
        case Qt::DecorationRole:
            if (index.column() == kNumber && row.hasAttachments) {
                return m_paperClip;
            }
            return {};
        case Qt::ForegroundRole:
            if (row.deleted || !row.note.isEmpty()) {
                return QColor(128, 128, 128);
            }
            return {};
        case kStateRole: {
            QStringList states;
            if (row.deleted) {
                states << QStringLiteral("Deleted");
            }
            if (row.damaged) {
                states << QStringLiteral("Damaged");
            }
            return states.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

QVariant CMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const kHeadings[kColumnCount] = {"SN.", "From", "To", "Subject",
                                                        "Received Date"};
    return section >= 0 && section < kColumnCount ? QString(kHeadings[section]) : QVariant();
}
