#pragma once

#include <QWidget>

#include "gui/controls/CWindowMessageTarget.h"

class CTxStaticWnd;
class QListWidget;

// The header pane of the recovery page (object name "attachmentView"): the previewed message's
// subject, sender, recipients and attachment names, each name with the icon of its file type.
// It only displays; nothing can be done with an attachment here.
//
// GUI thread only. WM_APP_CLEAR_ATTACHMENTS empties the pane, as Clear does.
class MessageHeaderPane final : public QWidget, public CWindowMessageTarget {
    Q_OBJECT

public:
    enum PreviewKind : int {
        kSubject = 1,
        kSender = 2,
        kRecipients = 4,
        kAttachment = 6,
    };

    explicit MessageHeaderPane(QWidget* parent = nullptr);

    // Places the pane at rect and lays out its captions and the attachment list.
    void CreatePane(const QRect& rect);
    // Shows text in the row of its kind (a subject starts a new attachment list); any kind
    // sets the row captions.
    void AddPreviewItem(const QString& text, int kind);
    void Clear();

    [[nodiscard]] QString SubjectText() const;
    [[nodiscard]] QString SenderCaption() const;
    [[nodiscard]] QString SenderText() const;
    [[nodiscard]] QString RecipientsCaption() const;
    [[nodiscard]] QString RecipientsText() const;
    [[nodiscard]] QString AttachmentCaption() const;
    [[nodiscard]] QStringList AttachmentNames() const;
    [[nodiscard]] QListWidget* AttachmentList() const { return m_attachments; }

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;

private:
    // In the order the pane creates them.
    CTxStaticWnd* m_subject;
    CTxStaticWnd* m_senderCaption;
    CTxStaticWnd* m_sender;
    CTxStaticWnd* m_recipientsCaption;
    CTxStaticWnd* m_recipients;
    CTxStaticWnd* m_attachmentCaption;
    QListWidget* m_attachments;
};

// The small icon of a file of that name, after its extension only (the file need not exist);
// never a null icon, so that every listed name shows one.
[[nodiscard]] QIcon FileTypeIcon(const QString& fileName);
