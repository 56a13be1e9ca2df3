#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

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

TEST(MailBodyViewTest, KeyPressesAndRightClicksNeverReachTheBrowser) {
    CMailBodyView view;
    view.resize(300, 200);
    view.show();
    view.ShowBody("<p>one</p><p>two</p>", true);
    view.selectAll();
    ASSERT_TRUE(view.textCursor().hasSelection());
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(view.viewport(), Qt::Key_Home);
    EXPECT_TRUE(view.textCursor().hasSelection()) << "the keys were swallowed";
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(view.textCursor().hasSelection());
    EXPECT_EQ(view.toPlainText(), "one\ntwo");
}

}  // namespace
