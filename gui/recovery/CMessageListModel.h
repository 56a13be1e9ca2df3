#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <vector>

#include "engine/mailbox/MessageSpan.h"

// One row of the message list: the span it shows and the four header texts of a light parse.
struct MessageRow {
    MessageSpan span;
    QString from;
    QString to;
    QString subject;
    QString date;
    bool hasAttachments = false;
};

// The rows of the message list. Lives on the GUI thread; the filling worker hands rows over in
// batches (Append), so that a large mailbox fills with few model resets.
class CMessageListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { kNumber, kFrom, kTo, kSubject, kDate, kColumnCount };

    explicit CMessageListModel(QObject* parent = nullptr);

    void Append(std::vector<MessageRow> rows);
    void Clear();
    [[nodiscard]] const MessageRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The paper clip of a row with attachments.
    [[nodiscard]] static QIcon PaperClip();

private:
    std::vector<MessageRow> m_rows;
    QIcon m_paperClip;
};
