#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "tests/support/TestSupport.h"

namespace {

void Add(MessageHeaderPane& view, const char* text, int kind) {
    view.AddPreviewItem(QString::fromUtf8(text), kind);
}

TEST(AttachmentViewTest, KindsFillTheirCaptionsAndClearEmptiesThePane) {
    MessageHeaderPane view;
    view.CreatePane(QRect(0, 0, 600, 110));
    EXPECT_EQ(view.SenderCaption(), " ");
    Add(view, "x", 9);
    EXPECT_EQ(view.SenderCaption(), "From:") << "any kind sets the row captions";
    EXPECT_EQ(view.RecipientsCaption(), "To:");
    EXPECT_EQ(view.SubjectText(), "");

    Add(view, "old.txt", 6);
    Add(view, "Subject \xC3\xA9", 1);
    EXPECT_TRUE(view.AttachmentNames().isEmpty()) << "a new subject starts a new list";
    Add(view, "Sender", 2);
    Add(view, "Recipient", 4);
    Add(view, "photo.jpg", 6);
    Add(view, "file.unknownext", 6);
    EXPECT_EQ(view.SubjectText(), QString::fromUtf8("Subject \xC3\xA9"));
    EXPECT_EQ(view.SenderText(), "Sender");
    EXPECT_EQ(view.RecipientsText(), "Recipient");
    EXPECT_EQ(view.AttachmentCaption(), "Attachments:");
    EXPECT_EQ(view.AttachmentNames(), (QStringList{"photo.jpg", "file.unknownext"}));
    EXPECT_FALSE(FileTypeIcon("file.unknownext").isNull());
    EXPECT_FALSE(FileTypeIcon("noextension").pixmap(16, 16).isNull());

    view.Clear();
    EXPECT_EQ(view.SubjectText(), "");
    EXPECT_EQ(view.SenderText(), "");
    EXPECT_EQ(view.RecipientsText(), " ");
    EXPECT_EQ(view.SenderCaption(), " ");
    EXPECT_EQ(view.AttachmentCaption(), " ");
    EXPECT_TRUE(view.AttachmentNames().isEmpty());
}

struct PlainCase {
    const char* name;
    const char* text;
    const char* html;
};

class PlainToHtmlTest : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainToHtmlTest, EscapesThenBreaksBeforeEveryLineEnd) {
    const std::optional<QString> html =
        CMailBodyView::PlainToHtml(QString::fromUtf8(GetParam().text));
    ASSERT_TRUE(html.has_value());
    EXPECT_EQ(*html, QString::fromUtf8(GetParam().html));
}

const PlainCase kPlainCases[] = {
    {"ThreeLinesBreakAfterTheFirstTwo", "one\r\ntwo\r\nthree", "one<br>\r\ntwo<br>\r\nthree"},
    {"MarkupIsShownAsText", "<script>x</script> & <b>",
     "&lt;script&gt;x&lt;/script&gt; &amp; &lt;b&gt;"},
    {"BareLineFeedBreaksToo", "a\nb\r", "a<br>\nb\r"},
    {"MixedLineEnds", "a\r\nb\nc\r\n", "a<br>\r\nb<br>\nc<br>\r\n"},
    {"IndentAndRunsOfBlanksKept", "  x  y z\n a", "&nbsp;&nbsp;x &nbsp;y z<br>\n&nbsp;a"},
    {"TabsToEightColumns", "ab\tc\n\td",
     "ab &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c<br>\n&nbsp;&nbsp;&nbsp;"
     "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;d"},
    {"ColumnsCountCharactersNotBytes", "\xC3\xA9\tx",
     "\xC3\xA9 &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x"},
};
INSTANTIATE_TEST_SUITE_P(Bodies, PlainToHtmlTest, testing::ValuesIn(kPlainCases),
                         testing_support::RowName());

TEST(MailBodyViewTest, PlainTextAtTheLimitKeepsThePreviousBody) {
    const auto limit = static_cast<qsizetype>(CMailBodyView::kPlainTextLimit);
    EXPECT_TRUE(CMailBodyView::PlainToHtml(QString(limit - 1, 'a')).has_value());
    EXPECT_FALSE(CMailBodyView::PlainToHtml(QString(limit, 'a')).has_value());
    // Two-byte characters count as the bytes they take.
    EXPECT_FALSE(CMailBodyView::PlainToHtml(QString(limit / 2, QChar(0xE9))).has_value());

    CMailBodyView view;
    view.ShowBody("first", false);
    const QString shown = view.ShownHtml();
    view.ShowBody(QString(limit, 'a'), false);
    EXPECT_EQ(view.ShownHtml(), shown);
    EXPECT_EQ(view.toPlainText(), "first");

    view.Clear();
    EXPECT_TRUE(view.ShownHtml().isEmpty());
    EXPECT_TRUE(view.toPlainText().isEmpty());

    // The page shows the spacing as written.
    view.ShowBody("| a  |   b |\n  x", false);
    EXPECT_EQ(view.toPlainText(), "| a  |   b |\n  x");
}

TEST(MailBodyViewTest, HtmlLoadsOnlyImagesCarriedInTheMessage) {
    testing_support::CTempDir dir;
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QString onDisk =
        QString::fromStdString(dir.Write("local.png", png.toStdString()).string());
    const QString sources[] = {onDisk, "file://" + onDisk, "local.png", "http://127.0.0.1:9/t.png"};

    CMailBodyView view;
    view.resize(400, 300);
    view.show();
    std::vector<std::string> asked;
    QString html = "<img src=\"cid:part1@x\">";
    for (const QString& source : sources) {
        html += "<img src=\"" + source + "\">";
    }
    view.ShowBody(html, true, [&](std::string_view cid, std::string& bytes) {
        asked.emplace_back(cid);
        if (cid != "part1@x") {
            return false;
        }
        bytes = png.toStdString();
        return true;
    });
    // Painting runs the image handler, which reads the disk itself when it gets no image.
    view.grab();
    ASSERT_FALSE(asked.empty());
    for (const std::string& cid : asked) {
        EXPECT_EQ(cid, "part1@x");
    }
    QTextDocument* document = view.document();
    auto sizeOf = [document](const QString& source) {
        return document->resource(QTextDocument::ImageResource, QUrl(source))
            .value<QImage>()
            .size();
    };
    EXPECT_EQ(sizeOf("cid:part1@x"), QSize(4, 3));
    for (const QString& source : sources) {
        EXPECT_NE(sizeOf(source), QSize(4, 3)) << source.toStdString();
    }
}

TEST(MailBodyViewTest, StyleSheetsOnTheDiskAreNotRead) {
    testing_support::CTempDir dir;
    const QString css =
        "file://" + QString::fromStdString(dir.Write("red.css", "p { color: red }").string());
    // Both forms make a plain QTextDocument read the file and paint the paragraph red.
    const QString bodies[] = {
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + css +
            "\"></head><body><p>x</p></body></html>",
        "<style>@import url(\"" + css + "\");</style><p>x</p>",
    };
    for (const QString& body : bodies) {
        CMailBodyView view;
        view.ShowBody(body, true);
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::End);
        EXPECT_NE(cursor.charFormat().foreground().color(), QColor(Qt::red)) << body.toStdString();
    }
}

// The body is for reading and copying: Ctrl+A and Ctrl+C reach the clipboard, the page keys
// scroll, a right click keeps the selection, and other keys neither edit nor move anything.
TEST(MailBodyViewTest, SelectAllAndCopyReachTheClipboardAndPageKeysScroll) {
    CMailBodyView view;
    view.resize(300, 120);
    view.show();
    QString html;
    for (int i = 0; i < 60; ++i) {
        html += QStringLiteral("<p>line %1</p>").arg(i);
    }
    view.ShowBody(html, true);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // A window-wide Copy elsewhere does not take the keys from the body.
    int stolen = 0;
    QShortcut windowCopy(QKeySequence::Copy, &view);
    QObject::connect(&windowCopy, &QShortcut::activated, [&stolen] { ++stolen; });
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.toPlainText());
    EXPECT_EQ(stolen, 0);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("line 0\nline 1\n"));

    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), bar->maximum() - bar->pageStep());
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    QTest::keyClick(&view, Qt::Key_X);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(view.textCursor().hasSelection());
    EXPECT_EQ(view.toPlainText(), QGuiApplication::clipboard()->text());
}

// The context menu copies what is selected and the address of the link under the mouse;
// clicking that link shows the same message still.
TEST(MailBodyViewTest, TheContextMenuCopiesTheSelectionAndALinkAddressButOpensNothing) {
    CMailBodyView view;
    view.resize(300, 200);
    view.show();
    view.ShowBody("<p><a href=\"https://example.org/x?a=1\">a link</a> and text</p>", true);
    const auto actions = [](QMenu& menu) {
        QMap<QString, QAction*> byName;
        for (QAction* action : menu.actions()) {
            byName.insert(action->text().remove('&'), action);
        }
        return byName;
    };
    QTextCursor start(view.document());
    start.movePosition(QTextCursor::NextCharacter);
    const QPoint onLink = view.cursorRect(start).center();
    std::unique_ptr<QMenu> menu(view.MakeContextMenu(onLink));
    auto byName = actions(*menu);
    ASSERT_TRUE(byName.contains("Copy") && byName.contains("Select All") &&
                byName.contains("Copy Link Address"));
    EXPECT_FALSE(byName["Copy"]->isEnabled()) << "nothing is selected";
    byName["Copy Link Address"]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.org/x?a=1");

    byName["Select All"]->trigger();
    menu.reset(view.MakeContextMenu(QPoint(290, 190)));
    byName = actions(*menu);
    EXPECT_FALSE(byName["Copy Link Address"]->isEnabled()) << "no link there";
    ASSERT_TRUE(byName["Copy"]->isEnabled());
    byName["Copy"]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a link and text");

    const QString shown = view.ShownHtml();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.source().isEmpty());
    EXPECT_EQ(view.toPlainText(), "a link and text");
    EXPECT_EQ(view.ShownHtml(), shown);
}

}  // namespace
