#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/MessageSpan.h"

// One row of the message list: the span it shows and the header texts of a light parse.
struct MessageRow {
    size_t index = 0;  // the message's place in the opened mailbox
    MessageSpan span;
    QString from;
    QString to;
    QString subject;
    // The Date field as written, and the moment it names (empty when it names none).
    QString date;
    std::optional<int64_t> dateSeconds;
    bool hasAttachments = false;
    // Deleted in the mail program but not yet compacted away.
    bool deleted = false;
    // Read past damage (zero bytes, unreadable sectors).
    bool damaged = false;
    // A remark on a row that is not a whole message of the mailbox, shown greyed with the
    // remark as its tip; empty for an ordinary message.
    QString note;
    // Known only from the mailbox's index: no bytes to preview, save or open attachments of.
    bool indexOnly = false;
    // Not in the mailbox, but rebuilt from Thunderbird's search database: its text (without
    // attachments or formatting) is previewed and saved from there.
    bool rebuilt = false;
};

// The rows of the message list, in file order. Lives on the GUI thread; the filling worker
// hands rows over in batches (Append), so that a large mailbox fills with few model updates.
// Sorting and filtering are MessageListFilter's, over this model.
class CMessageListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { kNumber, kFrom, kTo, kSubject, kDate, kColumnCount };
    enum Role : int {
        // "Deleted", "Damaged", both joined by ", ", or empty.
        kStateRole = Qt::UserRole + 1,
    };

    explicit CMessageListModel(QObject* parent = nullptr);

    void Append(std::vector<MessageRow> rows);
    void Clear();
    [[nodiscard]] const MessageRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    [[nodiscard]] int DeletedCount() const { return m_deleted; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The date cell: the moment in local time with the year, or the field as written when it
    // names no moment.
    [[nodiscard]] static QString DateCell(const MessageRow& row);
    // The paper clip of a row with attachments.
    [[nodiscard]] static QIcon PaperClip();

signals:
    // After rows were added or removed (the count line follows it).
    void countChanged();

private:
    [[nodiscard]] QString CellText(const MessageRow& row, int rowNumber, int column) const;

    std::vector<MessageRow> m_rows;
    int m_deleted = 0;
    QIcon m_paperClip;
};
