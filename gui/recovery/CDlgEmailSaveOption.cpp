#include "gui/recovery/CDlgEmailSaveOption.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

#include <algorithm>

#include "engine/base/NumberText.h"
#include "engine/indexes/SearchDatabase.h"
#include "engine/platform/FileIo.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/GradientButton.h"
#include "gui/shell/AppShell.h"

namespace {

const QColor kProblemText(200, 0, 0);
const QColor kHintText(90, 90, 90);

QString Counted(uint64_t count, const char* one, const char* many) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(count)) + " " +
           (count == 1 ? one : many);
}

QString SizeText(uint64_t bytes) {
    return QString::fromStdString(FormatFileSize(bytes));
}

}  // namespace

CDlgEmailSaveOption::CDlgEmailSaveOption(QString* destinationPath, AppShell& shell, QWidget* parent,
                                         SaveOptionInput input)
    : QDialog(parent),
      m_shell(shell),
      m_destinationPath(destinationPath),
      m_input(std::move(input)) {
    setObjectName("saveOptionDialog");
    setWindowTitle("Saving Option");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    const QFont text = MakeFont(16, 400);

    m_group = new QGroupBox("Select path to save recovered emails", this);
    m_group->setObjectName("saveOptionGroup");
    QFont groupFont = font();
    groupFont.setPixelSize(22);
    groupFont.setWeight(QFont::Normal);
    groupFont.setFamily("Segoe UI");
    m_group->setFont(groupFont);

    m_path = new QLineEdit(m_group);
    m_path->setObjectName("saveOptionPath");
    m_path->setFont(text);
    m_path->setPlaceholderText("Type a folder or choose one with Browse");
    m_path->setAccessibleName("Destination folder");
    m_browse = new GradientButton(m_group);
    m_browse->setObjectName("saveOptionBrowse");
    m_browse->SetText("Browse…");
    m_browse->SetFont(16, "Segoe UI", 400);
    m_browse->setFixedSize(m_browse->sizeHint().width(), 36);
    m_problem = new QLabel(m_group);
    m_problem->setObjectName("saveOptionProblem");
    m_problem->setFont(text);
    m_problem->setWordWrap(true);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->addLayout(pathRow);
    groupLayout->addWidget(m_problem);

    m_formatGroup = new QGroupBox("Save as", this);
    m_formatGroup->setObjectName("saveOptionFormat");
    m_formatGroup->setFont(groupFont);
    m_eml = new QRadioButton("One .eml file per message, in a folder per mailbox", m_formatGroup);
    m_eml->setObjectName("saveOptionEml");
    m_eml->setFont(text);
    m_eml->setChecked(true);
    m_mbox = new QRadioButton("One mbox file per mailbox, for importing back into a mail program",
                              m_formatGroup);
    m_mbox->setObjectName("saveOptionMbox");
    m_mbox->setFont(text);
    auto* formatLayout = new QVBoxLayout(m_formatGroup);
    formatLayout->addWidget(m_eml);
    formatLayout->addWidget(m_mbox);
    // What a mailbox lost can come back as text only when its profile kept a search
    // database: offered then, and on, as the rebuilt files are marked as such.
    m_rebuilt =
        new QCheckBox("Also save messages rebuilt from Thunderbird's search index", m_formatGroup);
    m_rebuilt->setObjectName("saveOptionRebuilt");
    m_rebuilt->setFont(text);
    m_rebuilt->setToolTip(
        "Messages a mailbox no longer holds are saved as text-only .eml files, marked"
        " X-Mailvane-Rebuilt: search-index, in a folder of their own");
    m_rebuilt->setChecked(true);
    bool searchDatabase = false;
    if (m_input.offerFormats && SearchDatabaseAvailable()) {
        std::string databasePath;
        std::string folder;
        for (const MailboxRef& mailbox : m_input.mailboxes) {
            if (FindSearchDatabaseFor(mailbox.path, databasePath, folder)) {
                searchDatabase = true;
                break;
            }
        }
    }
    m_rebuilt->setVisible(searchDatabase);
    formatLayout->addWidget(m_rebuilt);
    m_formatGroup->setVisible(m_input.offerFormats);

    m_summary = new QLabel(this);
    m_summary->setObjectName("saveOptionSummary");
    m_summary->setFont(text);

    m_cancel = new GradientButton(this);
    m_cancel->setObjectName("saveOptionCancel");
    m_ok = new GradientButton(this);
    m_ok->setObjectName("saveOptionOk");
    m_ok->SetText("OK");
    m_cancel->SetText("Cancel");
    for (GradientButton* button : {m_ok, m_cancel}) {
        button->SetFont(18, "Segoe UI", 400);
        button->setFixedSize(std::max(100, button->sizeHint().width()), 40);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addWidget(m_formatGroup);
    layout->addWidget(m_summary);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(640);

    // Top to bottom, then Cancel and OK as they stand.
    setTabOrder(m_path, m_browse);
    setTabOrder(m_browse, m_eml);
    setTabOrder(m_eml, m_mbox);
    setTabOrder(m_mbox, m_rebuilt);
    setTabOrder(m_rebuilt, m_cancel);
    setTabOrder(m_cancel, m_ok);
    m_path->setFocus();

    connect(m_path, &QLineEdit::textChanged, this, [this](const QString& path) {
        if (m_destinationPath != nullptr) {
            *m_destinationPath = path;
        }
        Refresh();
    });
    Refresh();
    connect(m_ok, &GradientButton::clicked, this, &CDlgEmailSaveOption::OnOk);
    connect(m_cancel, &GradientButton::clicked, this, &CDlgEmailSaveOption::reject);
    connect(m_browse, &GradientButton::clicked, this, &CDlgEmailSaveOption::ChooseFolder);
}

SaveFormat CDlgEmailSaveOption::Format() const {
    return m_input.offerFormats && m_mbox->isChecked() ? SaveFormat::Mbox : SaveFormat::EmlFiles;
}

bool CDlgEmailSaveOption::WithRebuilt() const {
    return m_input.offerFormats && !m_rebuilt->isHidden() && m_rebuilt->isChecked();
}

QString CDlgEmailSaveOption::SummaryText() const {
    return m_summary->text();
}

QString CDlgEmailSaveOption::ProblemText() const {
    return m_ok->isEnabled() ? QString() : m_problem->text();
}

void CDlgEmailSaveOption::Refresh() {
    const std::string destination = m_path->text().trimmed().toStdString();
    const SaveSummary summary = SummarizeSave(destination, m_input.mailboxes, m_input.listedCounts);

    QStringList lines;
    if (!m_input.mailboxes.empty()) {
        QString what = Counted(summary.mailboxes, "mailbox", "mailboxes");
        if (summary.messagesKnown) {
            what += " · " + Counted(summary.messages, "message", "messages");
        }
        lines << what + " · " + SizeText(summary.bytes);
    }
    const auto rebuilt = static_cast<uint64_t>(
        std::count_if(m_input.indexOnly.begin(), m_input.indexOnly.end(),
                      [](const IndexOnlyMailboxRef& folder) { return folder.rebuildable; }));
    if (rebuilt > 0) {
        lines << Counted(rebuilt, "folder whose mailbox is gone, its messages",
                         "folders whose mailboxes are gone, their messages") +
                     " rebuilt from the search index";
    }
    if (summary.freeBytes) {
        lines << "Free at the destination: " + SizeText(*summary.freeBytes);
    }
    m_summary->setText(lines.join('\n'));
    m_summary->setVisible(!lines.isEmpty());

    // An empty box is not yet a fault: it says what to do instead.
    QPalette colours = m_problem->palette();
    colours.setColor(QPalette::WindowText, destination.empty() ? kHintText : kProblemText);
    m_problem->setPalette(colours);
    const QString problem = QString::fromStdString(summary.problem);
    m_problem->setText(destination.empty()
                           ? QString("Choose the folder that receives the saved mail.")
                       : problem.isEmpty() ? QString()
                                           : problem.left(1).toUpper() + problem.mid(1) + ".");
    m_problem->setVisible(!m_problem->text().isEmpty());
    m_ok->Enable(summary.problem.empty());

    // A reason or a summary line that appears makes the dialog taller, never cut at the bottom:
    // wrapped labels tell their height only for a given width.
    layout()->activate();
    const int needed = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    if (needed > height()) {
        resize(width(), needed);
    }
}

void CDlgEmailSaveOption::OnOk() {
    // The folder is checked again here: it may have gone since the path was typed.
    Refresh();
    if (m_ok->isEnabled()) {
        if (m_destinationPath != nullptr) {
            *m_destinationPath = m_path->text().trimmed();
        }
        accept();
    }
}

void CDlgEmailSaveOption::keyPressEvent(QKeyEvent* event) {
    // Return presses OK (a focused button takes it first); refused while the folder is unusable.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOk();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgEmailSaveOption::ChooseFolder() {
    const QString path = m_shell.BrowseForDestination();
    // A cancelled browser clears the choice, so that OK never saves somewhere unintended.
    m_path->setText(path);
    if (m_destinationPath != nullptr) {
        *m_destinationPath = path;
    }
    Refresh();
}
