/*
 * Tests of the owner-drawn controls. Mouse clicks and Return or Enter on gradient and picture
 * buttons, and clicks on the tick box, reach their clicked signals, while a disabled button stays
 * silent and focus changes how each control draws. Further tests cover GradientButton's widening
 * rule over a table of rects, the greying of a disabled picture, the banner's four picture buttons
 * with their placement and command signals, and the hyperlink's open, visited colour and clicked
 * signal. CProbeWindow records clicks only from controls that exist when Listen runs, so each test
 * builds its controls first and calls Listen afterwards.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "gui/controls/CTxButton.h"
#include "gui/controls/CTxCtrlCheckBox.h"
#include "gui/controls/CTxHeaderCtrl.h"
#include "gui/controls/CTxHoverButton.h"
#include "gui/controls/CXHyperLink.h"
#include "gui/controls/GradientButton.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

// A window that records each clicked signal of the owner-drawn controls made in it before
// Listen: the control's object name, and for a tick box its state after the click.
class CProbeWindow : public QWidget {
public:
    // ticked is always false for a hover button; for a tick box it is GetCheck read when the
    // signal arrives.
    struct Click {
        QString name;
        bool ticked;
    };

    CProbeWindow() { resize(400, 300); }
    // findChildren searches recursively, so controls inside nested widgets, such as the button in
    // the group, are connected too. Controls made after this call are not connected.
    void Listen() {
        for (CTxHoverButton* button : findChildren<CTxHoverButton*>()) {
            // The window is the connection's context, so the lambdas are disconnected when it is
            // destroyed.
            connect(button, &CTxHoverButton::clicked, this, [this, button] {
                received.push_back({button->objectName(), false});
            });
        }
        for (CTxCtrlCheckBox* box : findChildren<CTxCtrlCheckBox*>()) {
            connect(box, &CTxCtrlCheckBox::clicked, this, [this, box] {
                received.push_back({box->objectName(), box->GetCheck()});
            });
        }
    }

    std::vector<Click> received;
};

TEST(OwnerDrawnControls, AMouseClickEmitsClickedAtOnce) {
    CProbeWindow parent;
    auto* text = new GradientButton(&parent);
    text->setObjectName("text");
    text->setGeometry(10, 10, 100, 30);
    auto* picture = new CTxButton(&parent);
    picture->setObjectName("picture");
    picture->CreateImage(120, 10, &parent, 173);
    parent.Listen();
    parent.show();

    // Both signals are recorded, in click order, before the size check runs, with no event-loop
    // wait in between.
    QTest::mouseClick(text, Qt::LeftButton);
    QTest::mouseClick(picture, Qt::LeftButton);

    ASSERT_EQ(parent.received.size(), 2u);
    EXPECT_EQ(parent.received[0].name, "text");
    EXPECT_EQ(parent.received[1].name, "picture");
}

TEST(OwnerDrawnControls, ADisabledButtonReportsNothing) {
    CProbeWindow parent;
    auto* text = new GradientButton(&parent);
    text->setGeometry(10, 10, 100, 30);
    text->Enable(false);
    parent.Listen();
    parent.show();
    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_TRUE(parent.received.empty());
}

// The keyboard's place must show: each owner-drawn control that Tab reaches draws differently
// with the focus, and Return presses a focused button, one inside a group box too.
TEST(OwnerDrawnControls, FocusIsDrawnAndReturnPressesTheFocusedButton) {
    CProbeWindow parent;
    auto* text = new GradientButton(&parent);
    text->setObjectName("text");
    text->setGeometry(10, 10, 100, 30);
    text->SetText("OK");
    auto* picture = new CTxButton(&parent);
    picture->CreateImage(120, 10, &parent, 173);
    auto* box = new CTxCtrlCheckBox(&parent);
    box->setGeometry(10, 90, 200, 24);
    box->SetText("Tick");
    auto* group = new QWidget(&parent);
    group->setGeometry(220, 90, 120, 40);
    auto* nested = new GradientButton(group);
    nested->setObjectName("nested");
    nested->setGeometry(0, 0, 100, 30);
    parent.Listen();
    parent.show();
    parent.activateWindow();
    // hasFocus holds only in the active window, so the test waits for activation before the focus
    // checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));

    // For each control, focus first goes to the parent so the control draws unfocused, and that
    // image is grabbed; then the control gets Tab focus and is grabbed again. Any difference in
    // pixels counts as a drawn focus frame.
    for (QWidget* control : std::initializer_list<QWidget*>{text, picture, box}) {
        EXPECT_NE(control->focusPolicy() & Qt::TabFocus, 0) << "Tab cannot reach it";
        parent.setFocus();
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_NE(control->grab().toImage(), plain) << "no focus frame is drawn";
    }

    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);
    nested->setFocus();
    // Key_Enter on a button inside a plain child widget must press it just as Key_Return does on a
    // direct child.
    QTest::keyClick(nested, Qt::Key_Enter);
    // Polls the event loop for up to two seconds until both key presses have produced clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return parent.received.size() == 2; }, 2000));
    EXPECT_EQ(parent.received[0].name, "text");
    EXPECT_EQ(parent.received[1].name, "nested");
}

TEST(OwnerDrawnControls, ACheckBoxClickSendsTheNewTickState) {
    CProbeWindow parent;
    auto* box = new CTxCtrlCheckBox(&parent);
    box->setObjectName("box");
    box->setGeometry(10, 10, 200, 24);
    parent.Listen();
    parent.show();

    // The first click ticks and the second unticks, and received records the state after each.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);

    ASSERT_EQ(parent.received.size(), 2u);
    EXPECT_EQ(parent.received[0].name, "box");
    EXPECT_TRUE(parent.received[0].ticked);
    EXPECT_FALSE(parent.received[1].ticked);
    EXPECT_FALSE(box->GetCheck());
    box->SetCheck(true);
    // SetCheck changes the state without emitting clicked, so the count stays at two.
    EXPECT_EQ(parent.received.size(), 2u) << "SetCheck is silent";
}

// One case of WidenedRect; name labels the parameterised case. The rects are x, y, width, height.
struct WideningRow {
    const char* name;
    QRect rect;
    int textWidth;
    bool alignRight;
    QRect expected;
};

class GradientButtonWidening : public testing::TestWithParam<WideningRow> {};

TEST_P(GradientButtonWidening, GrowsToTheCaptionPlus20AndAtLeast80) {
    const WideningRow& row = GetParam();
    EXPECT_EQ(GradientButton::WidenedRect(row.rect, row.textWidth, row.alignRight), row.expected);
}

// Worked rows: text 100 + 20 = 120 exceeds width 50, so the width becomes 120 with x kept at 10.
// Aligned right, the right edge 10 + 50 = 60 is kept, so x = 60 − 120 = −60. A caption of 30 needs
// 50, so it is raised to the minimum of 80. A width equal to 30 + 20 stays as it is, and 200
// already exceeds 120.
INSTANTIATE_TEST_SUITE_P(
    Table, GradientButtonWidening,
    testing::Values(
        WideningRow{"NarrowGrowsRightToText", {10, 5, 50, 30}, 100, false, {10, 5, 120, 30}},
        WideningRow{
            "NarrowGrowsLeftWhenAlignedRight", {10, 5, 50, 30}, 100, true, {-60, 5, 120, 30}},
        WideningRow{"ShortCaptionGetsTheMinimum80", {10, 5, 40, 30}, 30, false, {10, 5, 80, 30}},
        WideningRow{"FitsTextPlus20Exactly", {10, 5, 50, 30}, 30, false, {10, 5, 50, 30}},
        WideningRow{"WideButtonKeepsItsWidth", {10, 5, 200, 30}, 100, true, {10, 5, 200, 30}}),
    testing_support::RowName());

TEST(PictureButton, DisabledPictureKeepsTheBackgroundAndGreysTheRest) {
    QImage picture(3, 2, QImage::Format_ARGB32);
    const QRgb background = qRgba(0, 0, 0, 0);
    // A fully transparent fill: pixels left at this value must come back unchanged, while the two
    // coloured pixels are greyed.
    picture.fill(background);
    picture.setPixel(1, 0, qRgb(200, 100, 50));
    picture.setPixel(2, 1, qRgba(10, 115, 159, 128));

    const QImage grey = CTxButton::GreyDisabledPicture(picture);

    EXPECT_EQ(grey.pixel(0, 0), background);
    EXPECT_EQ(grey.pixel(0, 1), background);
    // 0.3 * 200 + 0.59 * 100 + 0.11 * 50 + 0.5 = 125.0
    EXPECT_EQ(grey.pixel(1, 0), qRgb(125, 125, 125));
    // 3 + 67.85 + 17.49 + 0.5 = 88.84: truncated, alpha kept
    EXPECT_EQ(grey.pixel(2, 1), qRgba(88, 88, 88, 128));
}

TEST(Banner, PlacesFourPictureButtonsAndForwardsTheirCommands) {
    QWidget view;
    view.resize(1000, 100);
    CTxHeaderCtrl banner(&view);
    using Command = CTxHeaderCtrl::Command;
    std::vector<Command> commands;
    QObject::connect(&banner, &CTxHeaderCtrl::backClicked,
                     [&] { commands.push_back(Command::Back); });
    QObject::connect(&banner, &CTxHeaderCtrl::nextClicked,
                     [&] { commands.push_back(Command::Next); });
    QObject::connect(&banner, &CTxHeaderCtrl::saveClicked,
                     [&] { commands.push_back(Command::Save); });
    QObject::connect(&banner, &CTxHeaderCtrl::helpClicked,
                     [&] { commands.push_back(Command::Help); });
    const Command order[] = {Command::Back, Command::Next, Command::Save, Command::Help};
    for (int i = 0; i < 4; ++i) {
        CTxButton* button = banner.Button(order[i]);
        ASSERT_NE(button, nullptr);
        // Buttons of 72×75 at y = 15 start at x = 10 and step 75 apart: Back at 10, Next at 85,
        // Save at 160, Help at 235.
        EXPECT_EQ(button->geometry(), QRect(10 + 75 * i, 15, 72, 75));
    }
    view.show();
    // Clicking out of placement order shows that each button drives its own signal.
    for (const Command command : {Command::Save, Command::Back, Command::Help, Command::Next}) {
        QTest::mouseClick(banner.Button(command), Qt::LeftButton);
    }
    EXPECT_EQ(commands,
              (std::vector<Command>{Command::Save, Command::Back, Command::Help, Command::Next}));
}

TEST(HyperLink, AClickOpensTheAddressMarksItVisitedAndEmitsClicked) {
    QWidget parent;
    auto* link = new CXHyperLink(&parent);
    link->SetURL("https://example.org/mailvane");
    EXPECT_EQ(link->Text(), "https://example.org/mailvane") << "an empty text shows the address";
    testing_support::CDesktopRecorder desktop;
    // The opener receives the open request, so opened lists each address the link tried to open.
    link->SetOpener(&desktop);
    const std::vector<QUrl>& opened = desktop.opened;
    int clicked = 0;
    QObject::connect(link, &CXHyperLink::clicked, &parent, [&] { ++clicked; });
    parent.show();
    // Colour before the click; the click must switch it to the visited colour.
    EXPECT_EQ(link->CurrentColour(), QColor(0, 0, 238));

    QTest::mouseClick(link, Qt::LeftButton);

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.org/mailvane"));
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->CurrentColour(), QColor(85, 26, 139));
    EXPECT_EQ(clicked, 1);
}

}  // namespace
