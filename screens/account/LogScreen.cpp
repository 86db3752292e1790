/*
 * Builds the log screen shared by the trade and operation logs: a top panel with a picture and a
 * bold title, then a ListFrame that holds the list, the task-id search box and the paging. Rows
 * reach the list through a case-insensitive filter proxy, and the subclass plugs its records model
 * in behind it with setRecords. The paging callbacks clear the filter and then call the subclass's
 * clearRecords and addRecords. The search touches only the proxy and sends no command, while the
 * "刷新" menu item calls the paged list's Fetch.
 */
#include "screens/account/LogScreen.h"
#include "model/uAccountInput.h"
#include "widgets/ListFrame.h"
#include "widgets/MenuHelpers.h"
#include "widgets/udmResource.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QVBoxLayout>

LogScreen::LogScreen(const Services& services, QWidget* parent, const LogScreenLayout& layout)
    : QWidget(parent), m_services(services), m_columns(layout.columns), m_boldGreenColumn(layout.boldGreenColumn) {
    setObjectName(QString::fromLatin1(layout.objectName));
    setWindowTitle(layout.caption);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnl_Top"));
    top->setFixedHeight(73);
    auto* picture = new QLabel(top);
    picture->setObjectName(QStringLiteral("img_Top"));
    picture->setFixedSize(64, 64);
    picture->setAccessibleName(layout.caption);
    picture->setPixmap(StandardIcon(QStyle::SP_FileDialogDetailedView).pixmap(64, 64));
    auto* title = new QLabel(layout.title, top);
    title->setObjectName(QStringLiteral("lbl_Title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 4, 6, 4);
    topLayout->addWidget(picture);
    topLayout->addWidget(title, 1);

    m_filter = new QSortFilterProxyModel(this);
    // The filter matches on IdRole rather than on the shown text, so the search looks only at the
    // records' ids, which are the task ids.
    m_filter->setFilterRole(ListModel::IdRole);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    PagedListConfig paging;
    paging.command = layout.command;
    paging.failurePrefix = layout.failurePrefix;
    // The filter is cleared before the records, so every newly fetched page starts with all its
    // rows visible, even if a search was left in the box.
    paging.clearRows = [this] {
        m_filter->setFilterFixedString(QString());
        clearRecords();
    };
    paging.addRows = [this](const ReplyObject& reply) { addRecords(reply); };
    ListFrameLayout frameLayout;
    frameLayout.top = top;
    frameLayout.listName = layout.listName;
    frameLayout.bottomName = "pnl_Bottom";
    frameLayout.bottomMargins = QMargins(6, 0, 0, 0);
    frameLayout.search.editName = "edt_TASKID";
    frameLayout.paging = std::move(paging);
    // m_filter goes to the frame here, but it has no source yet; the records reach it only later,
    // through setRecords.
    auto* frame = new ListFrame(services, this, this, m_filter, frameLayout);
    m_list = frame->list();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHandCursor(true);
    m_list->setIconSize(QSize(16, 16));
    edt_TASKID = frame->searchEdit();
    m_pagedList = frame->pagedList();
    connect(frame->searchButton(), &QPushButton::clicked, this, &LogScreen::btn_SearchClick);

    auto* PopupMenu1 = new QMenu(m_list);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(AddMenuItem(PopupMenu1, "N_N1", QStringLiteral("刷新")), &QAction::triggered, this, &LogScreen::N_N1Click);
    // The menu is parented to the list, so it is deleted with it. For an item view the requested
    // position is in viewport coordinates, which is why it is mapped from the viewport to place
    // the popup at the cursor.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this, PopupMenu1](const QPoint& at) { PopupMenu1->popup(m_list->viewport()->mapToGlobal(at)); });
}

// This must run before any fetch adds rows. The colours and the column-0 file icon are set on the
// model first, and only then does the model become the filter's source.
void LogScreen::setRecords(ListModel* model) {
    m_records = model;
    m_records->setColumnColours(m_boldGreenColumn, -1);
    m_records->setColumnIcon(0, StandardIcon(QStyle::SP_FileIcon));
    m_filter->setSourceModel(m_records);
}

// This works only on the rows already loaded. The text from TrimControls is matched as a substring
// of the ids, with case ignored. If a non-empty text keeps no row, the filter is reset to empty so
// every row shows again before the hint appears. An empty box shows all rows with no hint.
void LogScreen::btn_SearchClick() {
    const QString wanted = TrimControls(edt_TASKID->text());
    m_filter->setFilterFixedString(wanted);
    if (!wanted.isEmpty() && m_filter->rowCount() == 0) {
        m_filter->setFilterFixedString(QString());
        ShowHint(m_services.prompter, this, QStringLiteral("本页没有找到该任务ID的记录！"));
    }
}
