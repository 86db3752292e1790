/*
 * Builds the fixed-size modal frame for request lists: a single tab page holds the tool row and a
 * ListFrame, and the close button sits below the tabs. The subclass supplies the records model
 * through setRecords and implements clearRecords, addRecords and runRequestDialog. The paging
 * callbacks forward to the first two. Both tool buttons end in the paged list's Fetch, the submit
 * button doing so indirectly by clicking refresh.
 */
#include "screens/account/RequestListDialog.h"

#include "widgets/ListFrame.h"
#include "widgets/udmResource.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

RequestListDialog::RequestListDialog(const Services& services, QWidget* parent, const RequestListLayout& layout)
    : QDialog(parent), m_services(services), m_columns(layout.columns) {
    setObjectName(QString::fromLatin1(layout.objectName));
    setWindowTitle(layout.caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(layout.size);

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    pages->addTab(page, layout.caption);

    // Both tool buttons get the same look: a 24-pixel icon, auto-raise, and the hint used as both
    // the tooltip and the accessible name.
    auto toolButton = [page](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(page);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setIcon(StandardIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        return button;
    };
    m_requestButton = toolButton(layout.requestButtonName, layout.requestHint, QStyle::SP_FileDialogNewFolder);
    m_refreshButton = toolButton(layout.refreshButtonName, layout.refreshHint, QStyle::SP_BrowserReload);

    auto* tools = new QWidget(page);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->addStretch(1);
    toolRow->addWidget(m_requestButton);
    toolRow->addWidget(m_refreshButton);

    PagedListConfig paging;
    paging.command = layout.command;
    paging.failurePrefix = layout.failurePrefix;
    // No filter sits between the list and the records here, so clearing the rows needs no extra
    // step.
    paging.clearRows = [this] { clearRecords(); };
    paging.addRows = [this](const ReplyObject& reply) { addRecords(reply); };
    ListFrameLayout frameLayout;
    frameLayout.top = tools;
    frameLayout.listName = layout.listName;
    frameLayout.margins = std::nullopt;
    frameLayout.spacing = -1;
    frameLayout.paging = std::move(paging);
    // nullptr takes the place where LogScreen passes its filter; the list gets its model only from
    // setRecords.
    auto* frame = new ListFrame(services, this, page, nullptr, frameLayout);
    m_list = frame->list();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_pagedList = frame->pagedList();

    auto* btn_Close = new QPushButton(QStringLiteral("关闭窗口"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Close);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages, 1);
    outer->addLayout(bottom);

    connect(m_refreshButton, &QToolButton::clicked, m_pagedList, &PagedList::Fetch);
    connect(m_requestButton, &QToolButton::clicked, this, &RequestListDialog::requestClicked);
    // The close button rejects the dialog, so an exec() on it returns QDialog::Rejected.
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

void RequestListDialog::setRecords(ListModel* model) { m_list->setModel(model); }

// Refresh is clicked after the request dialog returns, whatever its result. Clicking the button
// goes through the same connection as a user press.
void RequestListDialog::requestClicked() {
    runRequestDialog();
    m_refreshButton->click();
}
