#include "gui/find/CFindDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <mutex>

#include "engine/platform/DriveLetters.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/DialogUnits.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/find/CSearchAnimation.h"
#include "gui/find/LabelRect.h"

// The folder being walked, broken anywhere so that a long path shows as much as fits.
class CFolderLabel : public QWidget {
public:
    using QWidget::QWidget;

    void SetText(const QString& text) {
        m_text = text;
        update();
    }
    [[nodiscard]] QString Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, m_text);
    }

private:
    QString m_text;
};

namespace {

// Item data of a row: column 0 holds the item value (0 or 1) and the state image, column 2 the
// full path as the bytes the file system gave.
constexpr int kItemValueRole = Qt::UserRole;
constexpr int kStateImageRole = Qt::UserRole + 1;
constexpr int kPathBytesRole = Qt::UserRole + 2;

constexpr int kStateImageSide = 13;

const QString kLastNameKey = QStringLiteral("findDialog/lastName");
const QString kLastPlaceKey = QStringLiteral("findDialog/lastPlace");

constexpr int kTemplateWidth = 463;
constexpr int kTemplateHeight = 316;

QString DisplayText(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Rows reported on the GUI thread itself go straight into the list.
class CRowSink final : public SearchSink {
public:
    explicit CRowSink(std::function<void(const FindHit&)> addRow) : m_addRow(std::move(addRow)) {}
    void OnFolder(const std::string&) override {}
    void OnHit(const FindHit& hit) override { m_addRow(hit); }

private:
    std::function<void(const FindHit&)> m_addRow;
};

// Paints the state image of column 0 in front of the file name, over the row's background.
class CStateImageDelegate : public QStyledItemDelegate {
public:
    CStateImageDelegate(const std::array<QImage, 4>& images, QObject* parent)
        : QStyledItemDelegate(parent), m_images(images) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem textOption = option;
        initStyleOption(&textOption, index);
        const QRect image = CFindDlg::StateImageRect(option.rect);
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : nullptr;
        if (style != nullptr) {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &textOption, painter, widget);
        }
        const int state = index.data(kStateImageRole).toInt();
        if (state >= 1 && state <= static_cast<int>(m_images.size())) {
            painter->drawImage(image, m_images[static_cast<size_t>(state - 1)]);
        }
        textOption.rect.setLeft(image.right() + 4);
        textOption.backgroundBrush = Qt::NoBrush;
        textOption.state &= ~QStyle::State_HasFocus;
        if (style != nullptr) {
            // The panel is already drawn; only the text goes on top.
            const QRect textRect = textOption.rect.adjusted(2, 0, -2, 0);
            painter->save();
            painter->setFont(textOption.font);
            painter->setPen(textOption.palette.color(textOption.state & QStyle::State_Selected
                                                         ? QPalette::HighlightedText
                                                         : QPalette::Text));
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                              textOption.fontMetrics.elidedText(textOption.text, Qt::ElideMiddle,
                                                                textRect.width()));
            painter->restore();
        }
    }

private:
    std::array<QImage, 4> m_images;
};

}  // namespace

CFindDlg::Places CFindDlg::SystemPlaces() {
    // Windows names its drives by letter; other systems list their mount points.
    std::vector<std::string> roots = DriveLetterRoots();
    if (roots.empty()) {
        roots = ListDriveRoots();
    }
    return {std::move(roots), IdentityFilesFolder()};
}

CFindDlg::CFindDlg(std::vector<std::string>* targetList, QWidget* parent, Places places,
                   SearchJob::Runner search)
    : QDialog(parent),
      m_targetList(targetList),
      m_places(std::move(places)),
      m_search(std::move(search)) {
    setObjectName("findDialog");
    setWindowTitle("Search");
    m_firstSize = QSize(DialogUnitsToPixels(kTemplateWidth, 6, 4),
                        DialogUnitsToPixels(kTemplateHeight, 13, 8));
    setMinimumSize(m_firstSize);
    resize(m_firstSize);
    setSizeGripEnabled(true);
    QPalette white = palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        white.setColor(role, Qt::white);
    }
    setPalette(white);
    setAutoFillBackground(true);

    BuildControls();
    // The results widen and deepen with the dialog; what is beside or below them moves along.
    m_anchors = {
        {m_banner, {}, true, false, false, false},
        {m_optionGroup, {}, true, false, false, false},
        {m_currentFolder, {}, true, false, false, false},
        {m_animation, {}, false, false, true, false},
        {m_resultGroup, {}, true, true, false, false},
        {m_resultList, {}, true, true, false, false},
        {m_searchButton, {}, false, false, true, true},
        {m_okButton, {}, false, false, true, true},
        {m_cancelButton, {}, false, false, true, true},
    };
    for (Anchor& anchor : m_anchors) {
        anchor.first = anchor.widget->geometry();
    }
    FillDriveList();
    RestoreLastSearch();
    ListIdentityFiles();
    UpdateResultTitle();
    connect(m_searchButton, &GradientButton::clicked, this, &CFindDlg::StartOrStopSearch);
    connect(m_okButton, &GradientButton::clicked, this, &CFindDlg::AcceptChecked);
    connect(m_cancelButton, &GradientButton::clicked, this, &CFindDlg::reject);
}

// During a run only when the dialog is torn down from outside (its parent goes): the job is
// stopped and joined with it.
CFindDlg::~CFindDlg() = default;

void CFindDlg::BuildControls() {
    const QFont groupFont = MakeFont(22, 400);
    const QFont labelFont = MakeFont(18, 400);

    m_banner = new QLabel(this);
    m_banner->setObjectName("findBanner");
    m_bannerImage = LoadPicture(166);
    m_banner->setPixmap(QPixmap::fromImage(m_bannerImage));
    m_banner->setGeometry(DialogRect(0, 0, 467, 62));
    m_banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_optionGroup = new QGroupBox("Search option", this);
    m_optionGroup->setObjectName("findOptionGroup");
    m_optionGroup->setFont(groupFont);
    m_optionGroup->setGeometry(DialogRect(6, 67, 449, 65));

    m_driveLabel = new QLabel("Select a drive", this);
    m_driveLabel->setObjectName("findDriveLabel");
    m_driveLabel->setFont(labelFont);
    // The labels reach to their boxes: the substitute face is wider than the template's.
    m_driveLabel->setGeometry(DialogRect(15, 88, 89, 13));

    m_driveList = new QComboBox(this);
    m_driveList->setObjectName("findDriveList");
    connect(m_driveList, &QComboBox::activated, this, &CFindDlg::OnRootChosen);
    // A folder's path may be longer than the box: the whole of it on hover.
    connect(m_driveList, &QComboBox::currentTextChanged, m_driveList, &QWidget::setToolTip);
    // The template's height is that of the opened list; the closed box is one line.
    const QRect driveRect = DialogRect(105, 88, 118, 113);
    m_driveList->setGeometry(driveRect.x(), driveRect.y(), driveRect.width(),
                             DialogRect(105, 88, 118, 13).height());

    m_fileNameLabel = new QLabel("Enter file name", this);
    m_fileNameLabel->setObjectName("findFileNameLabel");
    m_fileNameLabel->setFont(labelFont);
    m_fileNameLabel->setGeometry(DialogRect(15, 110, 89, 12));

    m_fileNameEdit = new QLineEdit(this);
    m_fileNameEdit->setObjectName("findFileName");
    m_fileNameEdit->setGeometry(DialogRect(105, 110, 118, 12));

    m_animation = new CSearchAnimation(this);
    m_animation->setObjectName("findAnimation");
    m_animation->setGeometry(DialogRect(419, 90, 30, 24));
    m_animation->hide();

    m_currentFolder = new CFolderLabel(this);
    m_currentFolder->setObjectName("findCurrentFolder");
    m_currentFolder->setFont(labelFont);
    m_currentFolder->setGeometry(DialogRect(236, 80, 180, 45));
    m_currentFolder->SetText("Static");
    m_currentFolder->hide();

    m_resultGroup = new QGroupBox(this);
    m_resultGroup->setObjectName("findResultGroup");
    m_resultGroup->setFont(groupFont);
    m_resultGroup->setGeometry(DialogRect(6, 142, 449, 140));

    const QImage strip = LoadPicture(152);
    for (size_t i = 0; i < m_checkImages.size(); ++i) {
        m_checkImages[i] =
            strip.copy(static_cast<int>(i) * kStateImageSide, 0, kStateImageSide, kStateImageSide);
    }
    m_resultList = new QTableWidget(0, 3, this);
    m_resultList->setObjectName("findResultList");
    m_resultList->setGeometry(DialogRect(13, 160, 433, 116));
    m_resultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultList->setShowGrid(true);
    m_resultList->setWordWrap(false);
    // Paths differ at their ends ("…/ann/…/Inbox", "…/bob/…/Inbox"): cut them in the middle.
    m_resultList->setTextElideMode(Qt::ElideMiddle);
    m_resultList->verticalHeader()->hide();
    m_resultList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_resultList->horizontalHeader()->setHighlightSections(false);
    m_resultList->setItemDelegateForColumn(0, new CStateImageDelegate(m_checkImages, this));
    m_resultList->setFont(labelFont);
    m_resultList->horizontalHeader()->setFont(labelFont);
    m_resultList->verticalHeader()->setDefaultSectionSize(QFontMetrics(labelFont).height() + 6);
    m_resultList->setHorizontalHeaderLabels({"File Name", "Size", "Path"});
    const int quarter = width() / 4;
    m_resultList->setColumnWidth(0, quarter);
    m_resultList->setColumnWidth(1, quarter);
    // The path takes what the list has left, so that it is cut visibly rather than scrolled.
    m_resultList->setColumnWidth(2, quarter);
    m_resultList->horizontalHeader()->setStretchLastSection(true);
    m_resultList->viewport()->installEventFilter(this);

    const auto makeButton = [this](const char* name, const QString& caption, int pixelHeight,
                                   const QRect& rect) {
        auto* button = new GradientButton(this);
        button->setObjectName(name);
        button->SetText(caption);
        button->SetFont(pixelHeight, "Segoe UI", 400);
        button->setGeometry(rect);
        return button;
    };
    m_searchButton = makeButton("findSearch", "Search", 20, DialogRect(189, 288, 81, 24));
    m_okButton = makeButton("findOk", "OK", 18, DialogRect(281, 288, 81, 24));
    m_cancelButton = makeButton("findCancel", "Cancel", 18, DialogRect(375, 288, 81, 24));
    m_fileNameEdit->setFocus();
}

void CFindDlg::FillDriveList() {
    // Drive letters A and B have no stand-in here: every root listed is a mounted disk.
    if (m_places.driveRoots.empty()) {
        CMessageBox::Show(this, "Drive Info retrieval failed ", "ERROR", QMessageBox::Critical,
                          QMessageBox::Ok);
        return;
    }
    for (const std::string& root : m_places.driveRoots) {
        m_driveList->addItem(DisplayText(root));
    }
    m_driveList->addItem(kSearchInFolder);
    m_driveList->setCurrentIndex(0);
    m_lastRoot = 0;
}

void CFindDlg::OnRootChosen(int index) {
    if (index != m_driveList->count() - 1) {
        m_lastRoot = index;
        return;
    }
    // The last entry asks for a folder; a chosen one joins the list above it and is searched.
    const QString folder = CFileDialogs::BrowseForFolder(this, "Select a folder to search in.");
    if (folder.isEmpty()) {
        m_driveList->setCurrentIndex(m_lastRoot);
        return;
    }
    AddRoot(QFile::encodeName(folder).toStdString());
}

void CFindDlg::AddRoot(const std::string& root) {
    m_places.driveRoots.push_back(root);
    const int at = m_driveList->count() - 1;
    m_driveList->insertItem(at, DisplayText(root));
    m_driveList->setItemData(at, DisplayText(root), Qt::ToolTipRole);
    m_driveList->setCurrentIndex(at);
    m_lastRoot = at;
}

void CFindDlg::RestoreLastSearch() {
    m_fileNameEdit->setText(ReadGuiSetting(kLastNameKey).toString());
    const QByteArray last = ReadGuiSetting(kLastPlaceKey).toByteArray();
    if (last.isEmpty() || m_driveList->count() == 0) {
        return;
    }
    const std::string root = last.toStdString();
    const auto known = std::find(m_places.driveRoots.begin(), m_places.driveRoots.end(), root);
    if (known != m_places.driveRoots.end()) {
        m_lastRoot = static_cast<int>(known - m_places.driveRoots.begin());
        m_driveList->setCurrentIndex(m_lastRoot);
    } else if (QFileInfo(QFile::decodeName(last)).isDir()) {
        // A folder chosen last time is offered again while it is there.
        AddRoot(root);
    }
}

void CFindDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int dx = std::max(0, width() - m_firstSize.width());
    const int dy = std::max(0, height() - m_firstSize.height());
    for (const Anchor& anchor : m_anchors) {
        QRect rect = anchor.first;
        rect.translate(anchor.moveX ? dx : 0, anchor.moveY ? dy : 0);
        rect.setWidth(rect.width() + (anchor.growX ? dx : 0));
        rect.setHeight(rect.height() + (anchor.growY ? dy : 0));
        anchor.widget->setGeometry(rect);
    }
    // A wider dialog carries the banner's right edge on to its own.
    if (const int wide = m_banner->width();
        !m_bannerImage.isNull() && wide > m_bannerImage.width()) {
        QPixmap banner(wide, m_bannerImage.height());
        banner.fill(Qt::white);
        QPainter painter(&banner);
        painter.drawImage(0, 0, m_bannerImage);
        const int edge = m_bannerImage.width() - 1;
        painter.drawImage(QRect(edge, 0, wide - edge, m_bannerImage.height()), m_bannerImage,
                          QRect(edge, 0, 1, m_bannerImage.height()));
        painter.end();
        m_banner->setPixmap(banner);
    }
}

void CFindDlg::ListIdentityFiles() {
    if (!m_places.identityFolder.empty()) {
        CRowSink rows([this](const FindHit& hit) { AddRow(hit); });
        SearchJob::ListMatches(m_places.identityFolder, IdentityFilePattern, rows);
    }
}

void CFindDlg::UpdateResultTitle() {
    m_okButton->Enable(false);
    m_resultGroup->setTitle(m_resultList->rowCount() > 0 ? "Select file to Recover"
                                                         : "Found files");
}

void CFindDlg::AddRow(const FindHit& hit) {
    const int row = m_resultList->rowCount();
    m_resultList->insertRow(row);
    auto* name = new QTableWidgetItem(DisplayText(hit.name));
    name->setData(kItemValueRole, 0);
    name->setData(kStateImageRole, kStateEmpty);
    m_resultList->setItem(row, 0, name);
    m_resultList->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(hit.sizeText)));
    auto* path = new QTableWidgetItem(DisplayText(hit.path));
    path->setData(kPathBytesRole, QByteArray::fromStdString(hit.path));
    path->setToolTip(QDir::toNativeSeparators(path->text()));
    name->setToolTip(path->toolTip());
    m_resultList->setItem(row, 2, path);
}

void CFindDlg::StartOrStopSearch() {
    if (m_searching) {
        m_job->RequestStop();
        return;
    }
    // A Stop meant for a run that has just ended on its own must not start a new one and wipe
    // the results.
    if (m_finished.isValid() && m_finished.elapsed() < kRestartGuardMs) {
        return;
    }
    const int drive = m_driveList->currentIndex();
    SearchRequest request;
    request.root = drive >= 0 && static_cast<size_t>(drive) < m_places.driveRoots.size()
                       ? m_places.driveRoots[static_cast<size_t>(drive)]
                       : std::string();
    const QString text = m_fileNameEdit->text();
    if (text.isEmpty()) {
        CMessageBox::Information(this, "Enter file name to search");
        return;
    }
    request.pattern = CMailboxSearch::PatternFor(QFile::encodeName(text).toStdString());
    WriteGuiSetting(kLastNameKey, text);
    WriteGuiSetting(kLastPlaceKey, QByteArray::fromStdString(request.root));

    // The run is marked busy here, before the worker exists, so that a second click can only
    // stop it and never starts another.
    m_currentFolder->show();
    m_animation->show();
    m_animation->Play();
    m_okButton->Enable(false);
    m_resultList->setRowCount(0);
    m_searching = true;
    m_searchButton->SetText("Stop");
    m_okButton->Enable(false);
    m_cancelButton->Enable(false);
    UpdateResultTitle();

    // The previous run's worker is past its finished signal; it only has to return.
    m_job = std::make_unique<SearchJob>(std::move(request), m_search);
    connect(m_job.get(), &SearchJob::hitsReady, this, &CFindDlg::TakeHits);
    connect(m_job.get(), &SearchJob::folderChanged, this, [this] {
        const std::string folder = m_job->TakeFolder();
        if (!folder.empty()) {
            m_currentFolder->SetText(DisplayText(folder));
        }
    });
    connect(m_job.get(), &SearchJob::finished, this, &CFindDlg::FinishSearch);
    m_job->Start();
}

void CFindDlg::TakeHits() {
    for (const FindHit& hit : m_job->TakeHits()) {
        AddRow(hit);
    }
}

void CFindDlg::FinishSearch() {
    TakeHits();
    m_searching = false;
    m_finished.start();
    m_searchButton->SetText("Search");
    m_okButton->Enable(true);
    m_cancelButton->Enable(true);
    m_animation->Stop();
    m_animation->hide();
    m_currentFolder->hide();
    UpdateResultTitle();
}

bool CFindDlg::AcceptChecked() {
    if (m_searching) {
        return false;
    }
    for (int row = 0; row < m_resultList->rowCount(); ++row) {
        if (ItemValue(row) != 0 && m_targetList != nullptr) {
            m_targetList->push_back(
                m_resultList->item(row, 2)->data(kPathBytesRole).toByteArray().toStdString());
        }
    }
    QDialog::accept();
    return true;
}

void CFindDlg::OnResultClick(const QPoint& pos) {
    if (m_searching) {
        CMessageBox::Information(
            this, "Searching is in progress. Please stop searching process to select email file.");
        return;
    }
    const QModelIndex hit = m_resultList->indexAt(pos);
    if (!hit.isValid() || !StateImageRect(hit.row()).contains(pos)) {
        return;
    }
    QTableWidgetItem* item = m_resultList->item(hit.row(), 0);
    const int value = item->data(kItemValueRole).toInt() == 0 ? 1 : 0;
    item->setData(kStateImageRole, value == 1 ? kStateTicked : kStateEmpty);
    item->setData(kItemValueRole, value);
    // OK follows the row just clicked, not the number of ticked rows.
    m_okButton->Enable(value == 1);
}

int CFindDlg::StateImage(int row) const {
    const QTableWidgetItem* item = m_resultList->item(row, 0);
    return item != nullptr ? item->data(kStateImageRole).toInt() : 0;
}

int CFindDlg::ItemValue(int row) const {
    const QTableWidgetItem* item = m_resultList->item(row, 0);
    return item != nullptr ? item->data(kItemValueRole).toInt() : 0;
}

QRect CFindDlg::StateImageRect(int row) const {
    return StateImageRect(m_resultList->visualRect(m_resultList->model()->index(row, 0)));
}

QRect CFindDlg::StateImageRect(const QRect& cell) {
    return {cell.left() + 3, cell.top() + (cell.height() - kStateImageSide) / 2, kStateImageSide,
            kStateImageSide};
}

void CFindDlg::accept() {
    if (!m_searching) {
        QDialog::accept();
    }
}

void CFindDlg::reject() {
    if (!m_searching) {
        QDialog::reject();
    }
}

void CFindDlg::keyPressEvent(QKeyEvent* event) {
    // Enter searches for the name typed; it never closes the dialog (OK takes the ticked rows).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!m_searching) {
            StartOrStopSearch();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CFindDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_resultList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            OnResultClick(mouse->position().toPoint());
        }
    }
    return QDialog::eventFilter(watched, event);
}
