/*
 * Implements a task list screen whose banner, columns, commands, texts and menu all come from a
 * TaskScreenRole. The constructor builds the frame first: the top banner, then a ListFrame holding
 * a TaskTableModel, the search box and the paged list. It then builds the context menu, which
 * needs the list to exist. The paged list fills rows through the clearRows and addRows callbacks.
 * A search uses the same request queue, clearing rows when its command is built and filling them
 * from its own reply. Menu entries call screen methods or run lifecycle commands on the selected
 * row, and each popup shows only the ruled entries the role's rules offer for that row at the
 * clock's current time.
 */
#include "screens/tasks/TaskScreen.h"

#include "model/uVarConst.h"
#include "screens/tasks/ufrmViewTaskInfo.h"
#include "widgets/ListFrame.h"
#include "widgets/udmResource.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The red column with the shield picture: "接单日期" / "接单时间".
constexpr int AccentColumn = 5;
} // namespace

TaskScreen::TaskScreen(const Services& services, TaskScreenRole role, QWidget* parent)
    : QWidget(parent), m_services(services), m_role(std::move(role)) {
    setObjectName(QString::fromLatin1(m_role.objectName));
    setWindowTitle(m_role.caption);
    // buildMenu connects to m_list, which buildFrame sets, so the frame has to come first.
    buildFrame();
    buildMenu();
}

QWidget* TaskScreen::buildTop() {
    auto* pnl_Top = new QFrame(this);
    pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
    pnl_Top->setFixedHeight(73);
    auto* top = new QHBoxLayout(pnl_Top);
    top->setContentsMargins(8, 4, 8, 4);
    auto* Image1 = new QLabel(pnl_Top);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(64, 64);
    Image1->setPixmap(StandardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    Image1->setAccessibleName(QStringLiteral("注意"));
    top->addWidget(Image1);
    auto* banner = new QLabel(m_role.bannerText, pnl_Top);
    banner->setObjectName(QString::fromLatin1(m_role.bannerName));
    QFont bannerFont(QStringLiteral("宋体"));
    bannerFont.setPixelSize(m_role.bannerPixelSize);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    if (m_role.bannerColour.isValid())
        banner->setStyleSheet(QStringLiteral("color: %1;").arg(m_role.bannerColour.name()));
    // Word wrap with stretch 1 lets a long banner use the width beside the picture and break into
    // lines within the fixed 73-pixel height.
    banner->setWordWrap(true);
    top->addWidget(banner, 1);
    return pnl_Top;
}

void TaskScreen::buildFrame() {
    resize(m_role.size);
    QFont screenFont(QStringLiteral("宋体"));
    screenFont.setPixelSize(12);
    setFont(screenFont);

    PagedListConfig paging;
    paging.command = m_role.pageCommand;
    paging.failurePrefix = m_role.pageFailure;
    // Callbacks for the paged list: clearRows empties both the task store's dictionary and the
    // model, and addRows reads a page reply into rows.
    paging.clearRows = [this] { clearRows(); };
    paging.addRows = [this](const ReplyObject& reply) {
        // One now per reply, so every row of a page computes its time-dependent text from the same
        // instant.
        const QDateTime now = m_services.clock.now();
        ReadTaskList(reply, m_role.pageReader, m_services.session.taskManager,
                     [&](const TTaskInfo& task) { m_tasks->appendTask(task, TaskRowSource::Page, now); });
    };
    ListFrameLayout layout;
    layout.top = buildTop();
    layout.listName = "lv_task";
    layout.bottomName = "pnl_Navigate";
    layout.bottomMargins = QMargins(8, 0, 0, 0);
    layout.search.editName = m_role.searchEditName;
    layout.search.labelName = "Label2";
    layout.paging = std::move(paging);
    // AccentColumn is both the red column and the one that gets the shield icon in the model.
    m_tasks = new TaskTableModel(m_role.columns, AccentColumn, this);
    auto* frame = new ListFrame(m_services, this, this, m_tasks, layout);
    m_list = frame->list();
    m_list->setRowsFitContent(true);
    m_list->setHandCursor(true);
    m_list->setIconSize(QSize(16, 16));
    m_searchEdit = frame->searchEdit();
    m_pagedList = frame->pagedList();
    // Search and lifecycle commands go through the paged list's own queue, so they share it with
    // page fetches.
    m_requests = &m_pagedList->requests();

    connect(frame->searchButton(), &QPushButton::clicked, this, &TaskScreen::btn_SearchClick);
    // The double-clicked index is ignored; showDetails opens whatever row is selected.
    connect(m_list, &QAbstractItemView::doubleClicked, this, &TaskScreen::showDetails);
}

void TaskScreen::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->setToolTipsVisible(true);
    QHash<QString, QMenu*> submenus;
    for (const TaskMenuEntry& entry : m_role.menu) {
        // Submenus are looked up by name as the entries are read, so an entry must come after the
        // submenu it names. An unknown name falls back to the top menu.
        QMenu* menu = entry.submenu ? submenus.value(QString::fromLatin1(entry.submenu), m_menu) : m_menu;
        // A null name makes a separator, in the top menu or in the named submenu.
        if (!entry.name) {
            menu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        // An entry without run becomes a submenu and is registered under its name for the entries
        // that follow.
        if (!entry.run) {
            QMenu* submenu = AddSubmenu(menu, entry.name, entry.caption);
            submenus.insert(QString::fromLatin1(entry.name), submenu);
            action = submenu->menuAction();
        } else {
            action = AddMenuItem(menu, entry.name, entry.caption, entry.image, entry.hint);
            // The run function is copied into the slot and gets this screen by reference each time
            // the action is triggered.
            connect(action, &QAction::triggered, this, [this, run = entry.run] { run(*this); });
        }
        // Only entries with a non-empty shownFor are tracked; all other entries are never hidden
        // by PopupMenu1Popup.
        if (entry.shownFor) m_ruledActions.append({entry.shownFor, action});
    }
    connect(m_menu, &QMenu::aboutToShow, this, &TaskScreen::PopupMenu1Popup);
    // The requested point is mapped from the list's viewport to global coordinates before the menu
    // pops up there.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });
}

void TaskScreen::PopupMenu1Popup() {
    const std::optional<TTaskInfo> task = selectedTask();
    // With no selected row nothing is offered, so every ruled entry is hidden.
    const TaskActions offered = task ? GetTaskActions(m_role.rules, *task, m_services.clock.now()) : TaskActions();
    // An entry is visible when any of its flags is among those offered (a bitwise and).
    for (const auto& [shownFor, action] : m_ruledActions) action->setVisible(bool(offered & shownFor));
    // Runs after visibility is set, so it sees the menu as it will be shown.
    TidySeparators(m_menu);
}

void TaskScreen::clearRows() {
    // The store's dictionary and the list are emptied together; the rows hold copies.
    m_services.session.taskManager.Clear(ReaderDictionary(m_role.pageReader));
    m_tasks->clear();
}

std::optional<TTaskInfo> TaskScreen::selectedTask() const { return m_tasks->task(m_list->selectedRow()); }

void TaskScreen::refresh() { m_pagedList->Fetch(); }

void TaskScreen::btn_SearchClick() {
    const QString taskid = TrimControls(m_searchEdit->text());
    // A blank id shows the role's hint and sends nothing.
    if (taskid.isEmpty()) {
        ShowHint(m_services.prompter, this, m_role.emptySearchHint);
        return;
    }
    // search runs inside the callback handed to fetch, so the rows are cleared when that callback
    // builds the command.
    m_requests->fetch([this, taskid] { return std::optional<RemoteCommand>(search(taskid)); });
}

RemoteCommand TaskScreen::search(const QString& taskid) {
    clearRows();
    return {m_role.searchCommand, {taskid}, m_role.searchFailure, [this](const RemoteReply& reply) {
                // A reply that is not done leaves the list as search cleared it, empty, and the
                // bar unchanged.
                if (!reply.done()) return;
                const int total = ReplyTotalNum(reply.object);
                // The pager's counts always come from the total. With searchShowsOnePage the bar
                // still reads page 1 of 1, so a total of 3 shows as 3 on 1/1.
                m_pagedList->CalculatePageInfo(total);
                if (m_role.searchShowsOnePage)
                    m_pagedList->showTotals(total, 1, 1);
                else
                    m_pagedList->showTotals(total, m_pagedList->FTotalPageCount, m_pagedList->FCurrentPageIndex);
                // When nothingFoundHint is empty, an empty result just leaves the list empty and
                // falls through to read the reply.
                if (total < 1 && !m_role.nothingFoundHint.isEmpty()) {
                    ShowHint(m_services.prompter, this, m_role.nothingFoundHint);
                    return;
                }
                const QDateTime now = m_services.clock.now();
                ReadTaskList(reply.object, m_role.searchReader, m_services.session.taskManager,
                             [&](const TTaskInfo& task) { m_tasks->appendTask(task, TaskRowSource::Search, now); });
            }};
}

std::function<void(TaskScreen&)> LifecycleRunner(LifecycleAction action) {
    // The action is moved into the closure, so each menu entry owns its own copy for as long as
    // the entry exists.
    return [action = std::move(action)](TaskScreen& screen) { screen.runLifecycle(action); };
}

void TaskScreen::runLifecycle(const LifecycleAction& action) {
    RunGuarded(m_services, this, [&] {
        // A copy: a reload while the question is up replaces the rows.
        const std::optional<TTaskInfo> task = selectedTask();
        if (!task) return;
        // Declining the question sends nothing.
        if (!AskConfirm(m_services.prompter, this, action.texts.question)) return;
        std::vector<CommandValue> values{task->Ftaskid};
        // The values go in a fixed order: the id, then the status as an int if withStatus is set,
        // then the extra value, for example {taskid, status, value}.
        if (action.withStatus) values.emplace_back(int(task->Fstatus));
        if (action.moreValue) {
            const std::optional<QString> value = action.moreValue(*this);
            // If moreValue gives nothing, the action ends even though the question was answered
            // yes.
            if (!value) return;
            values.emplace_back(*value);
        }
        // Once the success box has closed, the page is fetched again.
        m_requests->send(LifecycleCommand(m_services, this, action.command, values, action.texts, [this, action] {
            // Runs from the reply handler after runLifecycle has returned, which is why action is
            // captured by copy. The signal is emitted before the reload is posted.
            if (action.refreshesDashboard) emit requestDashboardRefresh();
            m_pagedList->PostReload();
        }));
    });
}

void TaskScreen::contact(QString TTaskInfo::*qq) {
    // qq picks which QString member of the task is read, so one method serves every contact entry.
    if (const std::optional<TTaskInfo> task = selectedTask()) OpenLink(m_services, this, QQChatLink((*task).*qq));
}

void TaskScreen::copyTaskId() {
    if (const std::optional<TTaskInfo> task = selectedTask()) CopyTaskIdToClipboard(m_services, this, *task);
}

void TaskScreen::showDetails() {
    const std::optional<TTaskInfo> task = selectedTask();
    if (!task) return;
    TfrmViewTaskInfo dialog(m_services, *task, this);
    // exec blocks until the details dialog closes.
    dialog.exec();
}
