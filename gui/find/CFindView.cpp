/*
 * Builds the Find tab: a title and two labelled rows, with a Browse button that opens the
 * open-file dialog and a Find button that opens the search dialog. Both paths add paths to one
 * list, which Factory may share across tabs. After each button, the folder tree is cleared and the
 * whole list is shown again. Only the title follows later width changes.
 */
#include "gui/find/CFindView.h"

#include <QFile>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/find/CFindDlg.h"
#include "gui/find/LabelRect.h"

namespace {

// Each button reaches from 7 pixels above its row label to 23 pixels below the label's top.
constexpr int kButtonAbove = 7;
constexpr int kButtonBelow = 23;

// The button spans from left, the shared column past the widest row label, to kRowControlRight.
// For example, a label whose top is 40 gets a button from 33 to 63.
GradientButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                           const QRect& labelRect, int left) {
    auto* button = new GradientButton(parent);
    button->setObjectName(name);
    button->SetText(caption);
    button->SetFont(16, "Segoe UI", 400);
    button->setGeometry(EdgeRect(left, labelRect.top() - kButtonAbove, kRowControlRight,
                                 labelRect.top() + kButtonBelow));
    return button;
}

}  // namespace

CFindView::CFindView(QWidget* parent, SourcePanes& panes,
                     std::shared_ptr<std::vector<std::string>> chosen)
    : QWidget(parent),
      m_panes(panes),
      m_chosenFiles(chosen ? std::move(chosen) : std::make_shared<std::vector<std::string>>()) {
    setObjectName("findView");
    const int width = parent != nullptr ? parent->width() : this->width();
    m_title = MakeTabLabel(this, "findTitle",
                           "Search / Select file from disk:", LabelRect(LabelRow::Title, width));
    const QRect browseRect = LabelRect(LabelRow::First, width);
    const QRect findRect = LabelRect(LabelRow::Second, width);
    m_browseLabel = MakeTabLabel(this, "findBrowseLabel", "Browse:", browseRect);
    m_findLabel = MakeTabLabel(this, "findFindLabel", "Find:", findRect);
    // Both buttons start at the left edge FitRowLabels returns, so they line up past the two
    // labels.
    const int buttonLeft = FitRowLabels({m_browseLabel, m_findLabel});
    m_browse = MakeButton(this, "findBrowse", "Browse", browseRect, buttonLeft);
    m_find = MakeButton(this, "findFind", "Find", findRect, buttonLeft);
    connect(m_browse, &GradientButton::clicked, this, &CFindView::OnBrowse);
    connect(m_find, &GradientButton::clicked, this, &CFindView::OnFind);
    // Files chosen before this tab was built show at once; with an empty list the panes are left
    // untouched.
    if (!m_chosenFiles->empty()) {
        m_panes.ShowMailboxFiles(*m_chosenFiles);
    }
}

SourceTabFactory CFindView::Factory() {
    // One list per factory, captured by every tab it builds.
    auto chosen = std::make_shared<std::vector<std::string>>();
    return [chosen](QWidget* parent, SourcePanes& panes) {
        return new CFindView(parent, panes, chosen);
    };
}

bool CFindView::OnBrowse() {
    BrowseFiles();
    return ShowChosenFiles();
}

bool CFindView::OnFind() {
    // The dialog appends the ticked paths straight into the shared list and lives only for this
    // exec.
    CFindDlg dialog(m_chosenFiles.get(), this);
    dialog.exec();
    return ShowChosenFiles();
}

bool CFindView::ShowChosenFiles() {
    // Clearing comes first, so a cancelled dialog still rebuilds the tree; an empty list leaves it
    // cleared and returns false.
    m_panes.ClearTree();
    if (m_chosenFiles->empty()) {
        return false;
    }
    m_panes.ShowMailboxFiles(*m_chosenFiles);
    return true;
}

void CFindView::BrowseFiles() {
    const QStringList files = CFileDialogs::OpenFiles(this, "Open", kBrowseFilter);
    for (const QString& file : files) {
        m_chosenFiles->push_back(QFile::encodeName(file).toStdString());
    }
}

void CFindView::resizeEvent(QResizeEvent* event) {
    // Only the title is laid out again; the labels and buttons keep the geometry given at
    // construction.
    m_title->setGeometry(LabelWidgetRect(LabelRect(LabelRow::Title, width()), m_title->TextFont()));
    QWidget::resizeEvent(event);
}
