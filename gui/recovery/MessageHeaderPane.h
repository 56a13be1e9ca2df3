#pragma once

#include <QWidget>

#include <functional>
#include <string>

class AttachmentsSaveJob;
class CShellOpen;
class CTxStaticWnd;
class QListWidget;
class QListWidgetItem;

// The header pane of the recovery page (object name "attachmentView"): the previewed message's
// subject, then From, To, Cc (only when the message has copy recipients) and Date, and the
// names of its attachments with the icons of their file types and their decoded sizes, at least
// three rows tall. A double-click on an attachment opens a private copy with the desktop's
// handler; the context menu opens or saves it (decoded), or saves all of them into a chosen
// folder. The bytes come from the reader and the Save All job the preview hands in.
//
// Its height follows what it shows (PreferredHeight); the page places it. GUI thread only.
class MessageHeaderPane final : public QWidget {
    Q_OBJECT

public:
    enum PreviewKind : int {
        kSubject = 1,
        kSender = 2,
        kCc = 3,
        kRecipients = 4,
        kDate = 5,
        kAttachment = 6,
    };
    // The decoded bytes of the attachment at index of the shown message; false when they
    // cannot be read.
    using AttachmentReader = std::function<bool(int index, std::string& bytes)>;
    // Makes the job that writes every listed attachment into folder; the pane owns it.
    using SaveAllJobMaker = std::function<AttachmentsSaveJob*(const QString& folder)>;

    explicit MessageHeaderPane(QWidget* parent = nullptr);
    // What opens a copied attachment (it outlives the pane); without one, the desktop's handler.
    void SetOpener(CShellOpen* opener) { m_opener = opener; }

    // Places the pane at rect.
    void CreatePane(const QRect& rect);
    // Shows text in the row of its kind (a subject starts a new attachment list); any kind
    // sets the row captions.
    void AddPreviewItem(const QString& text, int kind);
    // Lists an attachment with its decoded size (none shown when size is negative: unknown).
    void AddAttachment(const QString& name, int64_t size);
    void SetAttachmentReader(AttachmentReader reader) { m_reader = std::move(reader); }
    void SetSaveAllJobMaker(SaveAllJobMaker maker) { m_saveAllMaker = std::move(maker); }
    void Clear();

    // The height that shows every row; taller while attachments are listed.
    [[nodiscard]] int PreferredHeight() const;

    // Opens the attachment at index from a private copy; saves it under a chosen path. Both
    // say what went wrong in a box.
    void OpenAttachment(int index);
    void SaveAttachment(int index);
    // Asks for a folder and writes every listed attachment into it on a worker; the outcome is
    // told in a box.
    void SaveAllAttachments();
    [[nodiscard]] bool IsSavingAll() const { return m_savingAll > 0; }
    // The folder private copies are written to (owner-only); created on first use.
    [[nodiscard]] static QString PrivateCopyFolder();
    // A file name that is safe to create from an attachment's name.
    [[nodiscard]] static QString SafeFileName(const QString& name);

    [[nodiscard]] QString SubjectText() const;
    [[nodiscard]] QString SenderCaption() const;
    [[nodiscard]] QString SenderText() const;
    [[nodiscard]] QString RecipientsCaption() const;
    [[nodiscard]] QString RecipientsText() const;
    [[nodiscard]] QString CcText() const;
    [[nodiscard]] QString DateText() const;
    [[nodiscard]] QString AttachmentCaption() const;
    // The names as the message gives them (the list adds the sizes).
    [[nodiscard]] QStringList AttachmentNames() const;
    [[nodiscard]] QListWidget* AttachmentList() const { return m_attachments; }

signals:
    // After the pane's rows changed in a way that changes PreferredHeight.
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CShellOpen* m_opener = nullptr;
    void LayOut();
    void ShowContextMenu(const QPoint& at);
    [[nodiscard]] bool ReadAttachment(int index, std::string& bytes);
    [[nodiscard]] int RowHeight() const;
    [[nodiscard]] int AttachmentListHeight() const;

    CTxStaticWnd* m_subject;
    CTxStaticWnd* m_senderCaption;
    CTxStaticWnd* m_sender;
    CTxStaticWnd* m_recipientsCaption;
    CTxStaticWnd* m_recipients;
    CTxStaticWnd* m_ccCaption;
    CTxStaticWnd* m_cc;
    CTxStaticWnd* m_dateCaption;
    CTxStaticWnd* m_date;
    CTxStaticWnd* m_attachmentCaption;
    QListWidget* m_attachments;
    AttachmentReader m_reader;
    SaveAllJobMaker m_saveAllMaker;
    int m_savingAll = 0;
};

// The small icon of a file of that name, after its extension only (the file need not exist);
// never a null icon, so that every listed name shows one.
[[nodiscard]] QIcon FileTypeIcon(const QString& fileName);
