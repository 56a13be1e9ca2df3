/*
 * Opens a two-message mailbox file on a RecoveryPage and checks the actions offered for a message.
 * These are the raw source window, opening a message in its own window, saving all attachments,
 * and the bar that reports blocked remote content. SetUp writes kFirst followed by kSecond into
 * one file, so the second message starts at byte kFirst.size(). Previews, source reads and saves
 * finish in the background, so tests poll with QTRY_VERIFY until the busy, reading or saving flag
 * clears. Folder answers are queued on the dialog seam beforehand, and message boxes are recorded
 * and read back through Shown().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <memory>
#include <string>

#include "engine/platform/FileIo.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/MessageSourceJob.h"
#include "gui/recovery/MessageSourceWindow.h"
#include "gui/recovery/MessageWindow.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/recovery/RemoteContentBar.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

// A message whose HTML shows one picture it carries and two from the Internet, with two
// attachments; then a plain one with a byte that is no UTF-8.
const std::string kFirst =
    "From - Mon Jan 01 00:00:00 2024\r\n"
    "From: Alice <alice@example.org>\r\n"
    "Subject: Pictures\r\n"
    "Content-Type: multipart/mixed; boundary=\"m\"\r\n"
    "\r\n"
    "--m\r\n"
    "Content-Type: multipart/related; boundary=\"r\"\r\n"
    "\r\n"
    "--r\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<p>Hi</p><img src=\"cid:pic@x\"><img src=\"http://track.example/p.gif\">"
    "<div style=\"background:url('https://cdn.example/bg.png')\"></div>\r\n"
    "--r\r\n"
    "Content-Type: image/gif; name=\"pic.gif\"\r\n"
    "Content-ID: <pic@x>\r\n"
    "Content-Disposition: inline; filename=\"pic.gif\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\r\n"
    "--r--\r\n"
    "--m\r\n"
    "Content-Type: text/plain; name=\"notes.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "aGVsbG8=\r\n"
    "--m\r\n"
    "Content-Type: application/octet-stream; name=\"../data.bin\"\r\n"
    "\r\n"
    "0123456789\r\n"
    "--m--\r\n";
// There is no Content-Type header, so the body is expected to show as plain text, with the tag and
// address left as written.
const std::string kSecond =
    "From - Mon Jan 01 00:00:01 2024\r\n"
    "From: Bob <bob@example.org>\r\n"
    "Subject: Plain\r\n"
    "\r\n"
    "caf\xE9 and <b>http://not.loaded/</b>\r\n"
    "end\r\n";

class MessageActionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The message box record is static, so it is reset to keep boxes from earlier tests out of
        // Shown().
        CMessageBox::ResetTestSeam();
        m_mailbox = m_dir.Write("Inbox", kFirst + kSecond).string();
        m_page.resize(1000, 600);
        m_page.show();
        m_page.OpenMailbox({m_mailbox, m_mailbox, MailboxKind::PickedFile});
        // Two rows, one for each message that begins with a From - separator line.
        ASSERT_EQ(m_page.List()->model()->rowCount(), 2);
    }
    // Shows the row, then waits up to five seconds for the preview to stop being busy before the
    // test reads it.
    void Select(int row) {
        m_page.List()->ShowMessage(row);
        QTRY_VERIFY_WITH_TIMEOUT(!m_page.List()->Preview()->IsBusy(), 5000);
    }

    CTempDir m_dir;
    std::string m_mailbox;
    testing_support::CShellStandIn m_shell;
    RecoveryPage m_page{m_shell, nullptr};
};

TEST_F(MessageActionsTest, ViewSourceShowsTheExactBytesWithTheirOffsetAndLength) {
    Select(1);
    // Ctrl+U on the list opens the source window as a child of the list, which is where findChild
    // looks for it.
    QTest::keyClick(m_page.List(), Qt::Key_U, Qt::ControlModifier);
    auto* window = m_page.List()->findChild<MessageSourceWindow*>();
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->IsReading(), 5000);
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->TextView()->isReadOnly());
    const QString text = window->TextView()->toPlainText();
    // The shown text is SourceText applied to exactly the second message's bytes.
    EXPECT_EQ(text, MessageSourceJob::SourceText(kSecond.data(), kSecond.size()));
    EXPECT_TRUE(text.startsWith("From - Mon Jan 01 00:00:01 2024\nFrom: Bob"))
        << "CR LF, one break";
    EXPECT_TRUE(text.contains(QString("caf") + QChar(QChar::ReplacementCharacter) + " and <b>"))
        << "a byte that is no text shows as the replacement character";
    // The offset equals kFirst.size(), because the second message begins right after the first in
    // the file.
    EXPECT_TRUE(window->InfoText().startsWith(
        QString("Offset %1, length %2 bytes").arg(kFirst.size()).arg(kSecond.size())))
        << window->InfoText().toStdString();
    // Passes if either the requested font or the font actually resolved is fixed pitch.
    EXPECT_TRUE(window->TextView()->font().fixedPitch() ||
                QFontInfo(window->TextView()->font()).fixedPitch());
    window->close();

    // The row's menu offers it with the other actions; Enter opens the message in a window.
    std::unique_ptr<QMenu> menu(m_page.List()->MakeRowMenu(0));
    QMap<QString, QAction*> actions;
    for (QAction* action : menu->actions()) {
        // Ampersands are removed so that mnemonic markers do not affect the lookup by text.
        actions.insert(action->text().remove('&'), action);
    }
    ASSERT_TRUE(actions.contains("View Source") && actions.contains("Open in Window"));
    EXPECT_TRUE(actions["View Source"]->isEnabled());
    EXPECT_EQ(actions["View Source"]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));

    QTest::keyClick(m_page.List(), Qt::Key_Return);
    auto* message = m_page.List()->findChild<MessageWindow*>();
    ASSERT_NE(message, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!message->Preview()->IsBusy(), 5000);
    EXPECT_FALSE(message->isModal());
    EXPECT_EQ(message->Header()->SubjectText(), "Plain");
    EXPECT_TRUE(message->Body()->toPlainText().contains("and <b>http://not.loaded/</b>"));

    // The window keeps its mailbox when the page opens another; a save, which takes each
    // mailbox exclusively, gets it all the same.
    const std::string other = m_dir.Write("Other", kSecond).string();
    // The page moves to another file while the message window keeps the first one, so an exclusive
    // open of the first file fails.
    m_page.OpenMailbox({other, other, MailboxKind::PickedFile});
    EXPECT_FALSE(OpenFile(m_mailbox, OpenKind::Exclusive).IsOpen()) << "held by the window";
    m_shell.ReleaseOpenedMailbox();
    EXPECT_TRUE(OpenFile(m_mailbox, OpenKind::Exclusive).IsOpen());
    message->close();
}

// A message longer than the viewer's limit is read only that far, and the line above says so
// with the whole length.
TEST_F(MessageActionsTest, ViewSourceOfAHugeMessageShowsItsStartAndTheWholeSize) {
    const std::string head = "From - Mon Jan 01 00:00:00 2024\r\nSubject: big\r\n\r\n";
    // The body runs 1000 bytes past the viewer's limit, so only the first kShownLimit bytes are
    // read.
    const std::string big = head + std::string(MessageSourceJob::kShownLimit + 1000, 'x');
    const std::string path = m_dir.Write("Big", big).string();
    m_page.OpenMailbox({path, path, MailboxKind::PickedFile});
    ASSERT_EQ(m_page.List()->model()->rowCount(), 1);
    MessageSourceWindow* window = m_page.List()->ViewSource(0);
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->IsReading(), 5000);
    // The bytes read include the header's three CR LF pairs, and each pair shows as one character,
    // so the text is kShownLimit − 3 characters long.
    EXPECT_EQ(static_cast<uint64_t>(window->TextView()->toPlainText().size()),
              MessageSourceJob::kShownLimit - 3)
        << "three CR LF pairs each show as one break";
    EXPECT_TRUE(window->InfoText().contains(QString("length %1 bytes (2.00 MiB)").arg(big.size())))
        << window->InfoText().toStdString();
    EXPECT_TRUE(window->InfoText().contains("Only the first 2.00 MiB of 2.00 MiB are shown"));
    window->close();
}

// Inline pictures belong to the body; the attachments are listed with their decoded sizes, and
// Save All writes each of them, decoded, under a safe name, numbering names that are taken and
// never writing over a file.
TEST_F(MessageActionsTest, SaveAllWritesEveryAttachmentAndNeverOverwrites) {
    Select(0);
    MessageHeaderPane* header = m_page.Header();
    // The inline picture with a Content-ID belongs to the body, so only two attachments are
    // listed, and the second keeps its raw name in the list.
    EXPECT_EQ(header->AttachmentNames(), (QStringList{"notes.txt", "../data.bin"}));
    ASSERT_EQ(header->AttachmentList()->count(), 2);
    // Sizes are the decoded ones, so the base64 part is listed by its decoded length rather than
    // its encoded length.
    EXPECT_EQ(header->AttachmentList()->item(0)->text(), "notes.txt  (5 bytes)");
    EXPECT_EQ(header->AttachmentList()->item(1)->text(), "../data.bin  (10 bytes)");
    EXPECT_FALSE(header->AttachmentList()->item(0)->icon().isNull());

    CTempDir out;
    const QString folder = QString::fromStdString(out.Path().string());
    // A file named notes.txt already exists, so the first save has to choose another name.
    out.Write("notes.txt", "theirs");
    // Two rounds save into the same folder. notes.txt is taken, so the saves go to notes (2).txt
    // and then notes (3).txt. data.bin is free the first time and becomes data (2).bin the second
    // time.
    for (int round = 0; round < 2; ++round) {
        CFileDialogs::PushFolderAnswer(folder);
        header->SaveAllAttachments();
        QTRY_VERIFY_WITH_TIMEOUT(!header->IsSavingAll(), 5000);
    }
    auto read = [&folder](const QString& name) {
        QFile file(folder + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
    };
    EXPECT_EQ(read("notes.txt"), "theirs");
    EXPECT_EQ(read("notes (2).txt"), "hello");
    EXPECT_EQ(read("notes (3).txt"), "hello");
    // The name ../data.bin is written as data.bin inside the chosen folder, and the CR LF before
    // the boundary is not part of the file.
    EXPECT_EQ(read("data.bin"), "0123456789") << "the line break is the delimiter's";
    EXPECT_EQ(read("data (2).bin"), "0123456789");
    // Exactly five files remain: the one written first and four saved, with no partial .part files
    // left over.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5) << "nothing else, no .part left";
    // One box per round; the first is informational and names the files it wrote.
    ASSERT_EQ(CMessageBox::Shown().size(), 2u);
    EXPECT_EQ(CMessageBox::Shown()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(CMessageBox::Shown()[0].text.contains("notes (2).txt, data.bin"))
        << CMessageBox::Shown()[0].text.toStdString();

    // A folder that is gone is told, and nothing is written.
    CFileDialogs::PushFolderAnswer(folder + "/gone");
    header->SaveAllAttachments();
    QTRY_VERIFY_WITH_TIMEOUT(!header->IsSavingAll(), 5000);
    ASSERT_EQ(CMessageBox::Shown().size(), 3u);
    EXPECT_EQ(CMessageBox::Shown()[2].icon, QMessageBox::Critical);
    // The missing folder is reported with a critical box and is not created.
    EXPECT_FALSE(QFileInfo::exists(folder + "/gone"));
}

// Remote pictures are never loaded: a bar says how many were blocked and lists their
// addresses on request; a message without any shows no bar.
TEST_F(MessageActionsTest, TheRemoteContentBarCountsBlockedAddresses) {
    Select(0);
    RemoteContentBar* bar = m_page.Body()->RemoteBar();
    ASSERT_TRUE(bar->isVisible());
    // Two remote addresses are counted: the img source and the background url in the style. The
    // cid picture is not counted.
    EXPECT_EQ(bar->Text(), "Remote content was blocked (2 items).");
    EXPECT_FALSE(bar->AddressesShown());
    bar->ShowButton()->click();
    EXPECT_TRUE(bar->AddressesShown());
    EXPECT_EQ(bar->Addresses(),
              (QStringList{"http://track.example/p.gif", "https://cdn.example/bg.png"}));
    auto* list = bar->findChild<QPlainTextEdit*>("remoteContentAddresses");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->toPlainText(), "http://track.example/p.gif\nhttps://cdn.example/bg.png");
    EXPECT_GE(m_page.Body()->viewport()->geometry().top(), bar->geometry().bottom())
        << "the text starts below the bar";
    // The document is asked for the image at the remote address; a width of one pixel or less
    // shows that nothing was fetched.
    const QImage image =
        m_page.Body()
            ->document()
            ->resource(QTextDocument::ImageResource, QUrl("http://track.example/p.gif"))
            .value<QImage>();
    EXPECT_LE(image.width(), 1) << "nothing was fetched";

    Select(1);
    // The plain message has no remote content, so the bar hides.
    EXPECT_FALSE(bar->isVisible());
    // With the bar hidden, the viewport starts just inside the frame again.
    EXPECT_EQ(m_page.Body()->viewport()->geometry().top(), m_page.Body()->frameWidth());
}

}  // namespace
