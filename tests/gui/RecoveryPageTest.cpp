/*
 * Drives a recovery page through its real widgets with simulated mouse clicks, key presses and tab
 * switches, and checks what the page lists, previews and reports. The scenarios cover opening
 * mailboxes, folder trees, locked, empty, foreign, cut short or damaged files, the progress dialog
 * and its Stop button, splitters, keyboard focus and saving. A shared fixture writes a
 * three-message mailbox into a temporary directory and shows a page sized 1000 x 600. It also
 * attaches a model tester that aborts the test on any inconsistency in the list model. Message
 * boxes and file dialogs go through test seams: answers are pushed before the action that asks,
 * and shown boxes are recorded. Previews finish asynchronously, so every click is followed by a
 * poll until the preview controller is idle.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include "engine/mailbox/MailboxSplitter.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/find/CFindView.h"
#include "gui/find/CProfileView.h"
#include "gui/recovery/CDlgProgress.h"
#include "gui/recovery/CFolderTreeModel.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MailboxRunJob.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListPanel.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/OpenedMailbox.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

// Three messages, one trap each: an HTML body with an attachment, a plain body that looks like
// markup, and a message without any header the list shows.
const char kMailbox[] =
    "From - Mon Jan 01 00:00:00 2024\r\n"
    "From: Alice <alice@example.org>\r\n"
    "To: Bob <bob@example.org>\r\n"
    "Subject: Report\r\n"
    "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "plain twin\r\n"
    "--b1\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<p>Hello <b>Bob</b></p>\r\n"
    "--b1\r\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0=\r\n"
    "--b1--\r\n"
    "From - Mon Jan 01 00:00:01 2024\r\n"
    "From: Carol <carol@example.org>\r\n"
    "To: Dave <dave@example.org>,\r\n"
    " Erin <erin@example.org>\r\n"
    "Subject: Tags\r\n"
    "Date: Tue, 02 Jan 2024 10:00:00 +0000\r\n"
    "\r\n"
    "a <b>not bold</b> & more\r\n"
    "second line\r\n"
    "From - Mon Jan 01 00:00:02 2024\r\n"
    "X-Nothing: here\r\n"
    "\r\n"
    "body\r\n";

// Holds one shown page per test together with what it needs. Members are built in declaration
// order, so the shell exists before the page that keeps a reference to it, and the page exists
// before the tester that watches its list model.
class RecoveryPageTest : public testing::Test {
protected:
    // Clears the record of shown message boxes so boxes from an earlier test never count here. The
    // mailbox goes under Mail/Local Folders/Inbox so that loading the temporary directory as a
    // folder finds it as a profile mailbox. The zero wait lets the show and resize events run, so
    // geometry is settled before any test reads it.
    void SetUp() override {
        CMessageBox::ResetTestSeam();
        m_mailbox = m_dir.Write("Mail/Local Folders/Inbox", kMailbox).string();
        m_page.resize(1000, 600);
        m_page.show();
        QTest::qWait(0);
    }

    // The tests read rows and notes right after this returns, so opening has to run the whole
    // listing before it comes back.
    void Open(const std::string& path) { Open(m_page, path); }
    static void Open(RecoveryPage& page, const std::string& path) {
        // A picked file uses the same path for both fields of its reference.
        page.OpenMailbox({path, path, MailboxKind::PickedFile});
    }
    // Reads the display text of a top-level cell of the list model, such as "Unknown" for a
    // missing field.
    [[nodiscard]] QString Cell(int row, int column) const {
        return m_page.List()->model()->index(row, column).data().toString();
    }
    // Clicks the centre of the row's column-1 cell, in viewport coordinates because the view
    // paints its cells there, then waits until the preview is done.
    void ClickRow(int row) {
        MessageListView* list = m_page.List();
        const QRect rect = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        WaitForPreview();
    }
    // Polls with event processing for up to five seconds and fails the test if the preview is
    // still busy by then.
    void WaitForPreview() { QTRY_VERIFY_WITH_TIMEOUT(!m_page.List()->Preview()->IsBusy(), 5000); }
    [[nodiscard]] int HeaderHeight() const { return m_page.Header()->height(); }

    // Deleted at the end of the test together with everything written below it.
    CTempDir m_dir;
    std::string m_mailbox;
    testing_support::CShellStandIn m_shell;
    RecoveryPage m_page{m_shell, nullptr};
    // Fatal mode stops the test at the first model rule the list model breaks, for example on a
    // reset or row change.
    QAbstractItemModelTester m_tester{m_page.List()->model(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// Checks headings, cell text, the attachment icon, palette, column widths and the message count.
TEST_F(RecoveryPageTest, OpeningAMailboxListsItsRowsWithUnknownForMissingFields) {
    Open(m_mailbox);
    QAbstractItemModel* model = m_page.List()->model();
    // The three separator lines give three rows.
    ASSERT_EQ(model->rowCount(), 3);
    const QStringList headings = {"SN.", "From", "To", "Subject", "Received Date"};
    for (int c = 0; c < headings.size(); ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), headings[c]);
    }
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 1), "Alice <alice@example.org>");
    EXPECT_EQ(Cell(0, 3), "Report");
    // The To field continues on a line that starts with a space. That fold must be joined into one
    // line, with the comma kept.
    EXPECT_EQ(Cell(1, 2), "Dave <dave@example.org>, Erin <erin@example.org>")
        << "a folded field shows on one line";
    // The third message has none of From, To, Subject or Date, so columns 1 to 4 all show the
    // placeholder.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(Cell(2, c), "Unknown") << "column " << c;
    }
    // Only the first message has an attachment, so only its number cell carries a decoration.
    EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isNull()) << "paper clip";
    EXPECT_TRUE(model->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(m_page.List()->alternatingRowColors());
    // The alternate row colour is checked as an exact RGB value.
    EXPECT_EQ(m_page.List()->palette().color(QPalette::AlternateBase), QColor(232, 232, 244));
    const QFontMetrics metrics(m_page.List()->font());
    // Sixteen pixels beyond the width of "1000000" leave room for the paper clip icon next to the
    // number.
    EXPECT_GE(m_page.List()->columnWidth(0), metrics.horizontalAdvance("1000000") + 16)
        << "a seven-digit number fits beside the paper clip";
    // The Date field with its weekday and zone is shown short, year first, and the field as
    // written stays in the tooltip.
    EXPECT_EQ(Cell(0, 4), "2024-01-01 10:00") << "the date with its year";
    EXPECT_EQ(model->index(0, 4).data(Qt::ToolTipRole).toString(),
              "Mon, 01 Jan 2024 10:00:00 +0000")
        << "the field as written";
    EXPECT_GE(m_page.List()->columnWidth(4), metrics.horizontalAdvance(Cell(0, 4)));
    // The count line under the list uses the row count.
    EXPECT_EQ(m_page.ListPanel()->CountText(), "3 messages");
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

// The first message is multipart, with a plain part, an HTML part and a named attachment.
TEST_F(RecoveryPageTest, ClickingARowFillsTheHeaderAndShowsHtmlBeforePlain) {
    Open(m_mailbox);
    ClickRow(0);
    MessageHeaderPane* header = m_page.Header();
    EXPECT_EQ(header->SubjectText(), "Report");
    EXPECT_EQ(header->SenderCaption(), "From:");
    EXPECT_EQ(header->SenderText(), "Alice <alice@example.org>");
    EXPECT_EQ(header->RecipientsCaption(), "To:");
    EXPECT_EQ(header->RecipientsText(), "Bob <bob@example.org>");
    EXPECT_EQ(header->AttachmentCaption(), "Attachments:");
    // The date line joins the short form and the raw field, separated by two spaces.
    EXPECT_EQ(header->DateText(), "2024-01-01 10:00  (Mon, 01 Jan 2024 10:00:00 +0000)");
    EXPECT_EQ(header->AttachmentNames(), QStringList{"report.pdf"});
    // Each attachment item carries an icon.
    EXPECT_FALSE(header->AttachmentList()->item(0)->icon().isNull());
    EXPECT_TRUE(m_page.Body()->ShownHtml().contains("<b>Bob</b>"));
    // With both an HTML and a plain part present, only the HTML part is shown.
    EXPECT_FALSE(m_page.Body()->ShownHtml().contains("plain twin"));
    // The header is measured with attachments showing, so it can be compared with the shorter
    // header for the second message.
    const int tall = HeaderHeight();
    EXPECT_EQ(tall, header->PreferredHeight());
    // The attachment list is at least three text lines tall and ends inside the header, so no row
    // of it is cut off.
    EXPECT_GE(header->AttachmentList()->height(),
              3 * header->AttachmentList()->fontMetrics().height())
        << "three rows of attachments show";
    EXPECT_LE(header->AttachmentList()->geometry().bottom(), tall);

    ClickRow(1);
    EXPECT_EQ(header->SubjectText(), "Tags");
    EXPECT_TRUE(header->AttachmentNames().isEmpty());
    // With no attachments the caption becomes a single space, not an empty string.
    EXPECT_EQ(header->AttachmentCaption(), " ");
    EXPECT_LT(HeaderHeight(), tall) << "no attachment: the short header";
    EXPECT_EQ(HeaderHeight(), header->PreferredHeight());
    // The body starts on the pixel right below the header, so shrinking the header leaves no gap.
    EXPECT_EQ(m_page.Body()->geometry().top(), m_page.Header()->geometry().bottom() + 1);
    const QString body = m_page.Body()->ShownHtml();
    // A plain body is escaped and not read as markup: <, > and & become entities, and each line
    // ending keeps its CRLF after an inserted <br>.
    EXPECT_TRUE(body.contains("a &lt;b&gt;not bold&lt;/b&gt; &amp; more<br>\r\nsecond line<br>"))
        << body.toStdString();
    // The visible text shows the tags literally, which proves the escaping reached the document.
    EXPECT_EQ(m_page.Body()->toPlainText().left(22), "a <b>not bold</b> & mo");
}

// The fixture message has alternative and related parts plus one attachment; its HTML points at an
// image by cid.
TEST_F(RecoveryPageTest, AMessageShowsItsInlineImageAndListsOnlyItsAttachments) {
    const std::string message = testing_support::ReadFile(
        testing_support::FixturePath("eml/alternative-related-attachment.eml"));
    ASSERT_FALSE(message.empty());
    // A separator line is put in front so the single message reads as a one-message mailbox.
    Open(m_dir.Write("one", "From - Mon Jan 01 00:00:00 2024\n" + message).string());
    ASSERT_EQ(m_page.List()->model()->rowCount(), 1);
    ClickRow(0);
    // The image the HTML refers to belongs to the body, so only the real attachment is listed.
    EXPECT_EQ(m_page.Header()->AttachmentNames(), QStringList{"attached.png"})
        << "the picture the HTML shows is the body's";
    const QString cid = "cid:part1.inline@example.org";
    ASSERT_TRUE(m_page.Body()->ShownHtml().contains(cid));
    // The image must be registered as a document resource under the cid URL. A width above 1 shows
    // real decoded pixels rather than an empty image.
    const QImage image = m_page.Body()
                             ->document()
                             ->resource(QTextDocument::ImageResource, QUrl(cid))
                             .value<QImage>();
    EXPECT_GT(image.width(), 1) << "the image carried in the message is shown";
}

// Runs the preview through the keys at both ends of the list.
TEST_F(RecoveryPageTest, UpOnTheFirstRowAndDownOnTheLastChangeNothing) {
    Open(m_mailbox);
    MessageListView* list = m_page.List();
    ClickRow(0);
    ASSERT_EQ(list->currentIndex().row(), 0);
    // The body is emptied first, so any preview started by Up would fill it again.
    m_page.Body()->Clear();
    QTest::keyClick(list, Qt::Key_Up);
    WaitForPreview();
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(m_page.Body()->ShownHtml().isEmpty()) << "no preview ran";

    QTest::keyClick(list, Qt::Key_Down);
    WaitForPreview();
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(m_page.Header()->SubjectText(), "Tags") << "Down previews the row below";
    QTest::keyClick(list, Qt::Key_Down);
    WaitForPreview();
    // The third message has no Subject, so the header shows the placeholder.
    EXPECT_EQ(m_page.Header()->SubjectText(), "Unknown");
    // The header is emptied first: an empty subject after Down on the last row proves no preview
    // ran.
    m_page.Header()->Clear();
    QTest::keyClick(list, Qt::Key_Down);
    WaitForPreview();
    EXPECT_EQ(list->currentIndex().row(), 2);
    EXPECT_EQ(m_page.Header()->SubjectText(), "");
}

// Only the find factory is given, so tab 1 gets a page and tab 0 gets none.
TEST_F(RecoveryPageTest, SwitchingTabsEmptiesTreeListAndPanes) {
    int built = 0;
    SourceTabFactories tabs;
    // Counts how often the find page is built; one tab switch must build it exactly once.
    tabs.find = [&](QWidget* parent, SourcePanes&) {
        ++built;
        return new QWidget(parent);
    };
    // This page is separate from the fixture's, with its own factories.
    RecoveryPage page(m_shell, nullptr, std::move(tabs));
    page.resize(1000, 600);
    page.show();
    page.Tree()->LoadFolder(m_dir.Path().string());
    Open(page, m_mailbox);
    MessageListView* list = page.List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 1)).center());
    QTRY_VERIFY_WITH_TIMEOUT(!list->Preview()->IsBusy(), 5000);
    // The tree, list and preview all hold something before the switch, so each emptiness check
    // below means something.
    ASSERT_GT(page.Tree()->model()->rowCount(), 0);

    page.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(page.Tree()->model()->rowCount(), 0);
    EXPECT_EQ(page.List()->model()->rowCount(), 0);
    EXPECT_EQ(page.Header()->SubjectText(), "");
    EXPECT_TRUE(page.Header()->AttachmentNames().isEmpty());
    EXPECT_TRUE(page.Body()->ShownHtml().isEmpty());
    // The page lets go of the opened mailbox as well as emptying its views.
    EXPECT_EQ(page.Mailbox(), nullptr) << "the mailbox is let go";
    EXPECT_EQ(built, 1);
    ASSERT_NE(page.SourcePage(), nullptr);
    // The source page sits 2 px in from the tab widget's sides and 25 px down, 95 px tall: for
    // example 436 px wide inside a 440 px tab widget.
    EXPECT_EQ(page.SourcePage()->geometry(),
              QRect(2, 25, page.findChild<QWidget*>("sourceTabs")->width() - 4, 95));

    page.Tabs()->setCurrentIndex(0);
    // Leaving the find tab drops its page, and tab 0 has no factory.
    EXPECT_EQ(page.SourcePage(), nullptr) << "no factory for the tab: it is empty";
}

// Files picked on the Find tab stay picked across a visit to Profiles, and picks of one name
// show the folder they come from.
TEST_F(RecoveryPageTest, FindTabPicksKeepTheirFoldersAndSurviveATabSwitch) {
    // Two of the three picks are both named Inbox, in different folders; the third, Sent, has a
    // unique name.
    const QString first = QString::fromStdString(m_mailbox);
    const QString second =
        QString::fromStdString(m_dir.Write("old/Mail/pop.example.com/Inbox", kMailbox).string());
    const QString sent = QString::fromStdString(m_dir.Write("old/Sent", kMailbox).string());
    SourceTabFactories tabs;
    // A plain widget is enough to stand in for the profiles page during the round trip.
    tabs.profiles = [](QWidget* parent, SourcePanes&) { return new QWidget(parent); };
    tabs.find = CFindView::Factory();
    RecoveryPage page(m_shell, nullptr, std::move(tabs));
    page.resize(1000, 600);
    page.show();
    // Collects the labels of the items under the tree's first top-level item.
    const auto shown = [&page] {
        QStringList names;
        const QAbstractItemModel* model = page.Tree()->model();
        const QModelIndex root = model->index(0, 0);
        for (int row = 0; row < model->rowCount(root); ++row) {
            names << model->index(row, 0, root).data().toString();
        }
        return names;
    };
    page.Tabs()->setCurrentIndex(1);
    // Queues the file dialog's answer before the click that opens it.
    CFileDialogs::PushFilesAnswer({first, second, sent});
    QTest::mouseClick(page.SourcePage()->findChild<GradientButton*>("findBrowse"), Qt::LeftButton);
    // The start of each folder and as much of its end as tells the two apart.
    const auto picked = [&shown] {
        const QStringList names = shown();
        // Both Inbox labels keep the start of their folder and elide the middle with an ellipsis.
        // This leaves the last folder name, which differs between the two; Sent is unique and
        // needs no folder.
        return names.size() == 3 && names[0].startsWith("Inbox \u2014 ") &&
               names[0].endsWith(QDir::toNativeSeparators("/\u2026/Local Folders")) &&
               names[1].startsWith("Inbox \u2014 ") &&
               names[1].endsWith(QDir::toNativeSeparators("/\u2026/pop.example.com")) &&
               names[2] == "Sent";
    };
    EXPECT_TRUE(picked()) << shown().join(" | ").toStdString();

    // The profiles tab shows an empty tree, and returning to find must rebuild the same three
    // items from the picks it kept.
    page.Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(shown().isEmpty());
    page.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(picked()) << shown().join(" | ").toStdString();
    // The cast succeeds only if the find tab's page is the factory's CFindView.
    auto* find = qobject_cast<CFindView*>(page.SourcePage());
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->ChosenFiles().size(), 3u);
}

TEST_F(RecoveryPageTest, ALockedMailboxIsNamedInTheErrorWithARetry) {
    // A separate descriptor takes an exclusive non-blocking flock, so the page's own attempt to
    // lock finds the file in use. O_CLOEXEC keeps the descriptor out of any child process.
    const int holder = ::open(m_mailbox.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    Open(m_mailbox);
    EXPECT_EQ(m_page.List()->model()->rowCount(), 0);
    // The lock is reported as a state of the page: a note above the list plus a Retry button, not
    // a message box.
    EXPECT_TRUE(CMessageBox::Shown().empty()) << "a state of the page, not a modal loop";
    EXPECT_TRUE(m_page.ListNote().startsWith(QString::fromStdString(m_mailbox)))
        << m_page.ListNote().toStdString();
    EXPECT_TRUE(m_page.ListNote().contains("in use")) << m_page.ListNote().toStdString();
    EXPECT_TRUE(m_page.RetryButton()->isVisibleTo(&m_page));
    // No progress dialog remains and no mailbox is held once the failed run ends.
    EXPECT_EQ(m_page.Progress(), nullptr) << "the run is over";
    EXPECT_EQ(m_page.Mailbox(), nullptr);

    // Still locked: Retry says so again.
    m_page.RetryButton()->click();
    EXPECT_EQ(m_page.List()->model()->rowCount(), 0);
    EXPECT_TRUE(m_page.RetryButton()->isVisibleTo(&m_page));

    // Unlocked, Retry lists the mailbox and the note goes.
    ::close(holder);
    m_page.RetryButton()->click();
    EXPECT_EQ(m_page.List()->model()->rowCount(), 3);
    // A successful retry clears the note and hides the button.
    EXPECT_EQ(m_page.ListNote(), "");
    EXPECT_FALSE(m_page.RetryButton()->isVisibleTo(&m_page));
}

// A file with no messages gets a note instead of an error box, and the next successful open clears
// the note.
TEST_F(RecoveryPageTest, AFileWithoutMessagesSaysSo) {
    // Blanks only: text of any kind would be kept as a message of its own.
    Open(m_dir.Write("notes.txt", " \r\n\n").string());
    EXPECT_EQ(m_page.List()->model()->rowCount(), 0);
    EXPECT_EQ(m_page.ListNote(), "This file holds no messages.");
    EXPECT_TRUE(CMessageBox::Shown().empty());
    Open(m_mailbox);
    EXPECT_EQ(m_page.ListNote(), "");
}

TEST_F(RecoveryPageTest, AFileThatIsNotMailShowsWhyInPlaceOfAList) {
    // The file starts with bytes the page recognises as an image, and the expected note names that
    // kind of file.
    Open(m_dir.Write("Mail/Local Folders/Photo", "\xFF\xD8\xFF\xE0 JFIF picture").string());
    EXPECT_EQ(m_page.List()->model()->rowCount(), 0);
    EXPECT_EQ(m_page.ListNote(), "not a mailbox: the file looks like a JPEG image");
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

// Thunderbird's Inbox (31 messages) cut short beside its whole index: the messages past the
// cut are listed after the mailbox's own from the index, greyed, and preview as their note.
TEST_F(RecoveryPageTest, MessagesOnlyTheIndexRemembersFollowTheMailboxsRows) {
    const std::filesystem::path from =
        testing_support::FixturePath("indexes/profile/Mail/Local Folders");
    const std::filesystem::path inbox = m_dir.Path() / "Cut" / "Inbox";
    std::filesystem::create_directories(inbox.parent_path());
    std::filesystem::copy_file(from / "Inbox", inbox);
    std::filesystem::copy_file(from / "Inbox.msf", inbox.string() + ".msf");
    // 20000 bytes ends 87 bytes into the message that starts at 19913.
    std::filesystem::resize_file(inbox, 20000);  // inside the message that starts at 19913
    Open(inbox.string());

    const QString note = "only in the index: the message text is lost";
    QAbstractItemModel* model = m_page.List()->model();
    ASSERT_EQ(model->rowCount(), 31);
    int firstLost = -1;
    // Whether a row is lost is read from its subject tooltip. Once one lost row is seen, every
    // later row must be lost too, so the index-only rows form one block at the end. Only those
    // rows set a foreground colour, which greys them.
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool lost = model->index(row, 3).data(Qt::ToolTipRole).toString().endsWith(note);
        if (lost && firstLost < 0) {
            firstLost = row;
        }
        EXPECT_EQ(lost, firstLost >= 0) << "row " << row << ": the lost ones come last";
        EXPECT_EQ(model->index(row, 1).data(Qt::ForegroundRole).isValid(), lost) << row;
    }
    // Greater than 0 requires at least one row to come from the mailbox itself before the lost
    // ones.
    ASSERT_GT(firstLost, 0);
    // A lost row still has the sender and subject the index remembers.
    EXPECT_NE(Cell(firstLost, 1), "Unknown");
    EXPECT_NE(Cell(firstLost, 3), "Unknown");
    EXPECT_TRUE(m_page.ListNote().isEmpty()) << m_page.ListNote().toStdString();

    ClickRow(0);
    // A row from the mailbox previews its real body, not the note, so the next check shows that
    // only lost rows get it.
    ASSERT_NE(m_page.Body()->toPlainText(), note);
    ClickRow(firstLost);
    EXPECT_EQ(m_page.Header()->SubjectText(), Cell(firstLost, 3));
    EXPECT_EQ(m_page.Header()->SenderText(), Cell(firstLost, 1));
    EXPECT_TRUE(m_page.Header()->AttachmentNames().isEmpty());
    // A lost row's preview takes sender and subject from the index, has no attachments, and shows
    // the note as its whole body.
    EXPECT_EQ(m_page.Body()->toPlainText(), note);
}

// Thunderbird's Inbox gone, its index left: the tree offers it with its note, and opening it
// lists every message the index remembers as index-only.
TEST_F(RecoveryPageTest, AMailboxOnlyItsIndexRemembersIsInTheTreeAndListsTheIndexRows) {
    CTempDir profile;
    const std::filesystem::path local = profile.Path() / "Mail" / "Local Folders";
    std::filesystem::create_directories(local);
    std::filesystem::copy_file(
        testing_support::FixturePath("indexes/profile/Mail/Local Folders/Inbox.msf"),
        local / "Inbox.msf");
    FolderTreeView* tree = m_page.Tree();
    tree->LoadFolder(profile.Path().string());
    // The tree nests the loaded folder, Mail, Local Folders and then Inbox, each the first child
    // of the one before.
    const QModelIndex mail = tree->model()->index(0, 0, tree->model()->index(0, 0));
    const QModelIndex inbox = tree->model()->index(0, 0, tree->model()->index(0, 0, mail));
    // The item label adds the note to the name after an em dash.
    ASSERT_EQ(inbox.data().toString(),
              QStringLiteral("Inbox \u2014 only its index remains: the message texts are lost"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inbox).center());

    ASSERT_NE(m_page.Mailbox(), nullptr);
    const QString note = "only in the index: the message text is lost";
    QAbstractItemModel* model = m_page.List()->model();
    EXPECT_EQ(model->rowCount(), 31);
    for (int row = 0; row < model->rowCount(); ++row) {
        // No mailbox text exists, so every row is index-only and still has a subject from the
        // index.
        EXPECT_TRUE(model->index(row, 3).data(Qt::ToolTipRole).toString().endsWith(note)) << row;
        EXPECT_NE(Cell(row, 3), "Unknown") << row;
    }
    EXPECT_TRUE(m_page.ListNote().isEmpty()) << m_page.ListNote().toStdString();
    ClickRow(0);
    EXPECT_EQ(m_page.Header()->SubjectText(), Cell(0, 3));
    EXPECT_EQ(m_page.Body()->toPlainText(), note);
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

// Checks room at the smallest size, growth on a larger page, and that a dragged splitter position
// carries over to a new page.
TEST_F(RecoveryPageTest, SplittersGiveTheTreeAndTheListRoomAndGrowWithThePage) {
    // The smallest window leaves the page about 1000 x 575.
    m_page.resize(1000, 575);
    QTest::qWait(0);
    EXPECT_GE(m_page.Tree()->width(), 250) << "folder names are not clipped";
    QTableView* list = m_page.List();
    const int rowHeight = list->verticalHeader()->defaultSectionSize();
    // At least twelve rows of the default row height fit in the list viewport.
    EXPECT_GE(list->viewport()->height(), 12 * rowHeight) << "a dozen rows at least";
    EXPECT_EQ(m_page.Body()->geometry().top(), m_page.Header()->geometry().bottom() + 1);

    const int listHeight = list->height();
    const int treeHeight = m_page.Tree()->height();
    m_page.resize(1600, 900);
    QTest::qWait(0);
    EXPECT_GT(list->height(), listHeight);
    EXPECT_GT(m_page.Tree()->height(), treeHeight);
    EXPECT_GT(list->width(), 1100);
    // The body reaches the last pixel row of the preview area, so growth in height goes to it.
    EXPECT_EQ(m_page.Body()->geometry().bottom(),
              m_page.findChild<QWidget*>("previewArea")->height() - 1);

    // Where the user drags the splitters is where the next page starts.
    m_page.SideSplitter()->setSizes({400, 1200});
    emit m_page.SideSplitter()->splitterMoved(400, 1);
    // A page built afterwards starts with the saved side splitter, 400 px for the tree.
    RecoveryPage next(m_shell, nullptr);
    next.resize(1600, 900);
    next.show();
    QTest::qWait(0);
    EXPECT_EQ(next.SideSplitter()->sizes().value(0), 400);
}

// Clicking a mailbox in the tree opens it as a profile mailbox, not a picked file.
TEST_F(RecoveryPageTest, ClickingAMailboxInTheTreeListsIt) {
    const std::string folder = m_dir.Path().string();
    FolderTreeView* tree = m_page.Tree();
    tree->LoadFolder(folder);
    const QModelIndex mail = tree->model()->index(0, 0, tree->model()->index(0, 0));
    const QModelIndex inbox = tree->model()->index(0, 0, tree->model()->index(0, 0, mail));
    ASSERT_EQ(inbox.data().toString(), "Inbox");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inbox).center());
    ASSERT_NE(m_page.Mailbox(), nullptr);
    EXPECT_EQ(m_page.Mailbox()->Ref().path, m_mailbox);
    EXPECT_EQ(m_page.Mailbox()->Ref().kind, MailboxKind::ProfileMailbox);
    EXPECT_EQ(m_page.List()->model()->rowCount(), 3);
}

// Once listed whole, a mailbox's item tells how many messages it holds, deleted ones named.
TEST_F(RecoveryPageTest, AListedMailboxShowsItsCountInTheTree) {
    // The first of Trash's two messages has a status header that the page counts as deleted, as
    // the expected label "2, 1 deleted" shows.
    m_dir.Write("Mail/Local Folders/Trash",
                "From - Mon Jan 01 00:00:00 2024\r\nX-Mozilla-Status: 0009\r\nSubject: gone\r\n"
                "\r\nx\r\nFrom - Mon Jan 01 00:00:01 2024\r\nSubject: kept\r\n\r\ny\r\n");
    FolderTreeView* tree = m_page.Tree();
    tree->LoadFolder(m_dir.Path().string());
    // Local Folders sits two levels below the loaded folder. Inbox and Trash are its first and
    // second children.
    const QModelIndex local =
        tree->model()->index(0, 0, tree->model()->index(0, 0, tree->model()->index(0, 0)));
    const QModelIndex inbox = tree->model()->index(0, 0, local);
    const QModelIndex trash = tree->model()->index(1, 0, local);
    ASSERT_EQ(trash.data().toString(), "Trash") << "nothing is counted before it is listed";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(trash).center());
    EXPECT_EQ(trash.data().toString(), "Trash (2, 1 deleted)");
    EXPECT_EQ(inbox.data().toString(), "Inbox");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inbox).center());
    // A mailbox with no deleted messages shows only its total.
    EXPECT_EQ(inbox.data().toString(), "Inbox (3)");
    EXPECT_EQ(trash.data().toString(), "Trash (2, 1 deleted)") << "a count stays once known";
    // Reloading the same folder rebuilds the items with no counts.
    tree->LoadFolder(m_dir.Path().string());
    EXPECT_EQ(tree->model()->index(0, 0, local).data().toString(), "Inbox")
        << "a new load forgets the counts";
}

// Two runs of the same mailbox: one left to finish and one stopped before the dialog's loop
// starts.
TEST_F(RecoveryPageTest, TheProgressDialogShowsTheRunWholeAndStopsAtOnceWithoutAsking) {
    {
        // The block ends the first job and dialog before the second pair is made.
        MailboxRunJob job(MailboxRef{m_mailbox, m_mailbox, MailboxKind::PickedFile});
        CDlgProgress dialog(job, &m_page);
        EXPECT_EQ(dialog.windowTitle(), "Recovery is in progress");
        EXPECT_EQ(dialog.PercentText(), "0%");
        EXPECT_EQ(dialog.CountText(), "");
        EXPECT_EQ(dialog.findChild<CTxStaticWnd*>("progressSourcePath")->Text(),
                  QString::fromStdString(m_mailbox));
        // Rejecting before the run ends does not close the dialog.
        dialog.reject();
        EXPECT_FALSE(dialog.IsClosable()) << "only the end of the job makes it closable";
        // exec returns only after the job ends, and the end is what makes the dialog closable.
        dialog.exec();
        EXPECT_TRUE(dialog.IsClosable());
        EXPECT_EQ(dialog.ProgressValue(), 100) << "split and listed whole";
        EXPECT_EQ(dialog.PercentText(), "100%");
        EXPECT_EQ(dialog.CountText(), "3 messages listed");
        EXPECT_EQ(dialog.StatusText(), "Displaying email information. Please wait...");
        // The listed mailbox is handed out once, through TakeMailbox.
        ASSERT_NE(job.TakeMailbox(), nullptr);
        EXPECT_EQ(job.Outcome(), MailboxRunOutcome::Listed);
        EXPECT_FALSE(job.ListingStopped());
    }

    MailboxRunJob job(MailboxRef{m_mailbox, m_mailbox, MailboxKind::PickedFile});
    CDlgProgress dialog(job, &m_page);
    // Drops any record from the first run, so the check after Stop sees only what Stop showed.
    CMessageBox::ResetTestSeam();
    // Stop sets the request at once and asks for no confirmation.
    dialog.StopButton()->click();
    EXPECT_TRUE(job.StopRequested());
    EXPECT_TRUE(CMessageBox::Shown().empty()) << "nothing to answer while the worker runs on";
    dialog.exec();
    const std::shared_ptr<OpenedMailbox> mailbox = job.TakeMailbox();
    ASSERT_NE(mailbox, nullptr);
    // The split checks the request at its first progress report, so fewer than all three messages
    // get listed.
    EXPECT_LT(mailbox->With([](MailboxMessages& messages) { return messages.Count(); }), 3u)
        << "stopped at its first report";
    EXPECT_TRUE(job.ListingStopped());
    // A stopped run's progress stays below 100.
    EXPECT_LT(dialog.ProgressValue(), 100) << "a stopped run does not claim its end";
}

TEST_F(RecoveryPageTest, TheProgressDialogShowsALongPathWholeOnOneLineWithItsFileName) {
    const std::string path =
        "/home/ann/.thunderbird/Profiles/abcd.default/Mail/Local Folders/"
        "Archives.sbd/2023.sbd/Projects.sbd/Inbox";
    // The path is only shown; the dialog is never run, so no file is read.
    MailboxRunJob job(MailboxRef{path, path, MailboxKind::PickedFile});
    CDlgProgress dialog(job, &m_page);
    const auto* label = dialog.findChild<CTxStaticWnd*>("progressSourceLabel");
    const auto* shown = dialog.findChild<CTxStaticWnd*>("progressSourcePath");
    const auto* status = dialog.findChild<CTxStaticWnd*>("progressStatus");
    // The label is at least as wide as its text, colon included, and ends where the path begins.
    EXPECT_GE(label->width(), QFontMetrics(label->TextFont()).horizontalAdvance("Source File :"))
        << "the colon is not cut off";
    EXPECT_LE(label->geometry().right(), shown->geometry().left());
    EXPECT_LE(shown->geometry().right(), dialog.width());
    EXPECT_LE(shown->geometry().bottom(), status->geometry().top()) << "no half-hidden line";
    EXPECT_EQ(shown->Text(), QString::fromStdString(path));
    // The full path is kept as the text, while the shown line is cut at the start so it ends with
    // "/Inbox" and fits the label's width.
    const QString line = shown->ShownText();
    EXPECT_TRUE(line.endsWith("/Inbox")) << line.toStdString();
    EXPECT_LE(QFontMetrics(shown->TextFont()).horizontalAdvance(line), shown->width());
}

// 4000 equal-sized messages, so half of the bytes hold about half of the messages.
TEST_F(RecoveryPageTest, StoppingHalfWayListsTheMessagesFoundSoFar) {
    std::string mailbox;
    constexpr int kMessages = 4000;
    for (int i = 0; i < kMessages; ++i) {
        mailbox +=
            "From - Mon Jan 01 00:00:00 2024\r\nSubject: " + std::to_string(i) + "\r\n\r\nbody\r\n";
    }
    const std::string path = m_dir.Write("Big", mailbox).string();
    // The engine's split, held once past half-way until the dialog asks it to stop.
    class CHoldPastHalf final : public ProgressSink {
    public:
        explicit CHoldPastHalf(ProgressSink& sink) : m_sink(sink) {}
        void OnProgress(int percent) override {
            m_sink.OnProgress(percent);
            while (percent >= 50 && !m_sink.StopRequested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        [[nodiscard]] bool StopRequested() const override { return m_sink.StopRequested(); }

    private:
        ProgressSink& m_sink;
    };
    // No source tabs. The last argument replaces the page's split so the holding sink can wrap the
    // progress sink the page passes in.
    RecoveryPage page(m_shell, nullptr, {},
                      [](MailboxMessages& messages, const std::string& file, ProgressSink& progress,
                         std::string& reason) {
                          CHoldPastHalf holding(progress);
                          return messages.Open(file, &holding, reason);
                      });
    // Clicks Stop once the split has passed half-way, from inside the dialog's modal loop.
    QTimer stopper;
    bool clicked = false;
    // Fires with every empty event queue, also inside the dialog's modal loop. It stops once, when
    // the dialog's bar reaches the value that 50 percent of the split maps to.
    QObject::connect(&stopper, &QTimer::timeout, &page, [&] {
        CDlgProgress* progress = page.Progress();
        if (!clicked && progress != nullptr &&
            progress->ProgressValue() >= MailboxRunJob::SplitPercent(50)) {
            clicked = true;
            progress->OnStop();
        }
    });
    stopper.start(0);
    // Returns only after the stopped run has listed what it found.
    Open(page, path);
    stopper.stop();
    ASSERT_TRUE(clicked);
    const int rows = page.List()->model()->rowCount();
    // Stopping at half or later leaves at least 2000 rows and fewer than 4000.
    EXPECT_GE(rows, kMessages / 2);
    EXPECT_LT(rows, kMessages);
    // Subjects count up from 0, so a last subject of rows − 1 shows the rows are a prefix in file
    // order.
    EXPECT_EQ(page.List()->model()->index(rows - 1, 3).data().toString(), QString::number(rows - 1))
        << "the rows are the first ones";
    // Half of the bytes held half of the messages: the estimate is of the whole mailbox.
    const QString note = page.ListNote();
    const QRegularExpressionMatch mark =
        QRegularExpression("^Stopped after ([0-9,]+) of about ([0-9,]+) messages\\.$").match(note);
    ASSERT_TRUE(mark.hasMatch()) << note.toStdString();
    EXPECT_EQ(QLocale(QLocale::English).toInt(mark.captured(1)), rows);
    const int estimate = QLocale(QLocale::English).toInt(mark.captured(2));
    // The estimate must fall within 10 percent of 4000, that is 3600 to 4400.
    EXPECT_GE(estimate, kMessages * 9 / 10);
    EXPECT_LE(estimate, kMessages * 11 / 10);
}

// The list and every preview read through the one open of the split: a mailbox locked by
// another program after it was opened still lists and previews.
TEST_F(RecoveryPageTest, ListAndPreviewsReadTheMailboxThroughItsOneOpen) {
    Open(m_mailbox);
    ASSERT_EQ(m_page.List()->model()->rowCount(), 3);
    // A second descriptor tries for the lock. Failing shows the page still holds the file after
    // listing, and previews work all the same.
    const int holder = ::open(m_mailbox.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    EXPECT_NE(::flock(holder, LOCK_EX | LOCK_NB), 0) << "the page holds the mailbox open";
    ClickRow(1);
    EXPECT_EQ(m_page.Header()->SubjectText(), "Tags");
    ClickRow(0);
    EXPECT_EQ(m_page.Header()->SubjectText(), "Report");
    // A save lets go of it until the next preview.
    m_shell.ReleaseOpenedMailbox();
    EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ::close(holder);
    // The next preview opens the mailbox again after the holder has closed.
    ClickRow(1);
    EXPECT_EQ(m_page.Header()->SubjectText(), "Tags");
}

TEST_F(RecoveryPageTest, UnreadableSectorsAreNamedAboveTheListAndTheirMessageMarked) {
    std::string mailbox;
    for (int i = 0; i < 3; ++i) {
        // Each message is 1049 bytes: a 33-byte separator line, a 12-byte subject line, a blank
        // line, and 1000 copies of one letter plus CRLF. So message 0 spans bytes 0 to 1048.
        mailbox += "From - Mon Jan 01 00:00:00 2024\r\nSubject: " + std::to_string(i) + "\r\n\r\n" +
                   std::string(1000, 'a' + static_cast<char>(i)) + "\r\n";
    }
    const std::string path = m_dir.Write("Damaged", mailbox).string();
    // The split reads through a disk that cannot read the second sector, inside the first
    // message's body.
    RecoveryPage page(m_shell, nullptr, {},
                      [mailbox](MailboxMessages& messages, const std::string& file,
                                ProgressSink& progress, std::string& reason) {
                          testing_support::CMemoryReader reader(mailbox);
                          // The note expects 512 unreadable bytes at offset 512, which lies wholly
                          // inside message 0's body.
                          reader.FailRange(512, 1024);
                          // The in-memory reader stands in for the file, and its size takes the
                          // place of the file size.
                          return messages.Open(file, reader, reader.Size(), &progress, reason);
                      });
    Open(page, path);
    ASSERT_EQ(page.List()->model()->rowCount(), 3);
    // Only the message whose bytes overlap the failed range is marked damaged.
    EXPECT_TRUE(page.List()->Model()->Row(0).damaged);
    EXPECT_FALSE(page.List()->Model()->Row(1).damaged);
    EXPECT_FALSE(page.List()->Model()->Row(2).damaged);
    EXPECT_TRUE(page.ListNote().contains("512 bytes unreadable at offset 512"))
        << page.ListNote().toStdString();
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

// Attachment names are passed as a list, never joined and split again: names holding '#'
// and '?' each stay one attachment, and Open and Save act on the one clicked.
TEST_F(RecoveryPageTest, AttachmentNamesWithHashAndQuestionMarkOpenAndSaveTheRightFile) {
    // Two attachments whose names hold '#' and '?', characters that end the path part of a URL.
    const std::string path =
        m_dir
            .Write("Attachments",
                   "From - Mon Jan 01 00:00:00 2024\r\n"
                   "Subject: Two files\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
                   "\r\n"
                   "--b\r\n"
                   "Content-Type: text/plain\r\n"
                   "\r\n"
                   "see attached\r\n"
                   "--b\r\n"
                   "Content-Type: application/pdf\r\n"
                   "Content-Disposition: attachment; filename=\"Invoice #42.pdf\"\r\n"
                   "\r\n"
                   "invoice bytes\r\n"
                   "--b\r\n"
                   "Content-Type: text/plain\r\n"
                   "Content-Disposition: attachment; filename=\"Why?.txt\"\r\n"
                   "\r\n"
                   "because\r\n"
                   "--b--\r\n")
            .string();
    Open(path);
    ClickRow(0);
    MessageHeaderPane* header = m_page.Header();
    ASSERT_EQ(header->AttachmentNames(), (QStringList{"Invoice #42.pdf", "Why?.txt"}));

    const std::vector<QUrl>& opened = m_shell.desktop.opened;
    header->OpenAttachment(1);
    ASSERT_EQ(opened.size(), 1u);
    QFile copy(opened[0].toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "because");

    CTempDir out;
    const QString target = QString::fromStdString((out.Path() / "invoice.pdf").string());
    // The answer is queued before the save asks for a target.
    CFileDialogs::PushFolderAnswer(target);
    // Saving the first attachment writes its bytes to the answered path.
    header->SaveAttachment(0);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "invoice bytes");
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

// Save asks the shell for the ticked mailboxes; the page is their source while it exists.
TEST_F(RecoveryPageTest, ThePageIsTheShellsSourceOfTickedMailboxes) {
    // A second mailbox, so ticking the folder selects more than one.
    m_dir.Write("Mail/Local Folders/Sent", "From - a\r\nSubject: s\r\n\r\nx\r\n");
    const std::string folder = m_dir.Path().string();
    FolderTreeView* tree = m_page.Tree();
    tree->LoadFolder(folder);
    // Nothing is ticked right after loading.
    EXPECT_TRUE(m_shell.CheckedMailboxes().empty());
    // Tick the folder "Local Folders": both mailboxes below it.
    const QModelIndex root = tree->model()->index(0, 0);
    const QModelIndex mail = tree->model()->index(0, 0, root);
    const QModelIndex local = tree->model()->index(0, 0, mail);
    ASSERT_EQ(local.data().toString(), "Local Folders");
    // Clicks the tick box, not the label, so the click ticks rather than opens; ticking a folder
    // ticks every mailbox below it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->TickBoxRect(local).center());
    const std::vector<MailboxRef> ticked = m_shell.CheckedMailboxes();
    ASSERT_EQ(ticked.size(), 2u);
    // The shell's answer comes from the page's tree.
    EXPECT_EQ(ticked, tree->CheckedMailboxes());
}

// Building a page registers it with the shell as the source of ticks, and destroying it removes
// that registration.
TEST(RecoveryPageSource, WithoutThePageNothingIsTicked) {
    testing_support::CShellStandIn shell;
    { RecoveryPage page(shell, nullptr); }
    EXPECT_FALSE(shell.checkedSource);
    EXPECT_TRUE(shell.CheckedMailboxes().empty());
}

}  // namespace
namespace {

// Tab walks the page as it reads: the tabs, the source page's controls (made after the panes),
// the tree, the filter bar, the list and the body, which hands Tab on instead of swallowing it.
TEST_F(RecoveryPageTest, TabWalksThePageInReadingOrder) {
    // The profiles page is a real CProfileView, so its controls take part in the tab order.
    SourceTabFactories tabs;
    tabs.profiles = [](QWidget* parent, SourcePanes& panes) {
        return new CProfileView(parent, panes);
    };
    RecoveryPage page(m_shell, nullptr, std::move(tabs));
    page.resize(1000, 600);
    page.show();
    // Focus moves with Tab only in the active window, so the test waits until the page is active.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.Tabs()->setFocus();
    QStringList visited;
    // Nine Tabs from the tab bar pass through every stop and come back to the tab bar.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // "Look in…" ends the title row, above the lists.
    EXPECT_EQ(visited, (QStringList{"profileLookIn", "profileUserList", "profileProfileList",
                                    "treeFldrView", "messageFilter", "deletedFilter",
                                    "listCtrlView", "mailBodyView", "sourceTabBar"}));
}

}  // namespace

namespace {

// A list with rows is no trap: Tab and Shift+Tab leave it for the panes beside it without
// moving the selection, and F6 goes round every shown pane, the attachments included.
TEST_F(RecoveryPageTest, TabAndF6MoveFromPaneToPaneOnceTheListHasRows) {
    // The list needs rows and a current row, so Tab has something it could wrongly move.
    Open(m_mailbox);
    ClickRow(0);
    m_page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_page));
    MessageListView* list = m_page.List();
    list->setFocus();
    const auto focused = [] {
        const QWidget* widget = QApplication::focusWidget();
        return widget != nullptr ? widget->objectName() : QString("(none)");
    };

    // Tab from the list goes to the next pane, not to the next row.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(focused(), "mailBodyView");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "listCtrlView");
    // Shift+Tab from the list goes back to the filter bar's last control.
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "deletedFilter");
    EXPECT_EQ(list->currentIndex().row(), 0) << "Tab moved no row";

    list->setFocus();
    QStringList visited;
    // F6 skips the filter bar's second control and visits the attachment list, since the first
    // message has one. Five presses go round once back to the list.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        visited << focused();
    }
    EXPECT_EQ(visited, (QStringList{"mailBodyView", "attachmentList", "treeFldrView",
                                    "messageFilter", "listCtrlView"}));
    // Shift+F6 goes round the other way.
    QTest::keyClick(list, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "messageFilter");
}

}  // namespace

namespace {

// Save As writes the message's bytes as the mailbox holds them, separator line included, and
// a target that cannot be written is told and leaves nothing behind; the row's menu also copies
// its subject and sender.
TEST_F(RecoveryPageTest, SaveAsWritesOneMessageByteForByteAndTheMenuCopiesItsHeaders) {
    Open(m_mailbox);
    MessageListView* list = m_page.List();
    const std::string mailbox = kMailbox;
    // The second message runs from its separator line up to the third message's separator line.
    const size_t start = mailbox.find("From - Mon Jan 01 00:00:01");
    const size_t end = mailbox.find("From - Mon Jan 01 00:00:02");
    ASSERT_NE(end, std::string::npos);

    // The menu is built for row 1, and the test owns it and deletes it.
    std::unique_ptr<QMenu> menu(list->MakeRowMenu(1));
    QMap<QString, QAction*> actions;
    for (QAction* action : menu->actions()) {
        // Action texts lose their '&' accelerator markers so they can be looked up by their
        // visible words.
        actions.insert(action->text().remove('&'), action);
    }
    ASSERT_TRUE(actions.contains("Save As...") && actions.contains("Copy Subject") &&
                actions.contains("Copy From"));
    actions["Copy Subject"]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Tags");
    actions["Copy From"]->trigger();
    // The copied sender must equal the From cell's display text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Cell(1, CMessageListModel::kFrom));

    CTempDir out;
    const QString target = QString::fromStdString((out.Path() / "Tags.eml").string());
    // Clearing the recorded titles lets the test check that exactly one dialog was asked for.
    CFileDialogs::AskedTitles().clear();
    CFileDialogs::PushFolderAnswer(target);
    ASSERT_TRUE(actions["Save As..."]->isEnabled());
    actions["Save As..."]->trigger();
    // Saving runs in the background, so the test polls until the view reports it has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!list->IsSaving(), 5000);
    EXPECT_EQ(CFileDialogs::AskedTitles(), QStringList{"Save Message As"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the message exactly as stored, separator line and CRLF endings included.
    EXPECT_EQ(saved.readAll().toStdString(), mailbox.substr(start, end - start));
    EXPECT_TRUE(CMessageBox::Shown().empty());

    // The directory does not exist, so writing there fails.
    const QString unwritable = QString::fromStdString((out.Path() / "no/such/dir.eml").string());
    CFileDialogs::PushFolderAnswer(unwritable);
    list->SaveMessageAs(0);
    QTRY_VERIFY_WITH_TIMEOUT(!list->IsSaving(), 5000);
    // The failure is shown in exactly one box, and no partial file remains at the target.
    EXPECT_EQ(CMessageBox::Shown().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

}  // namespace
