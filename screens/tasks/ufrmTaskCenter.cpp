/*
 * Builds the task hall: a header of notices and five exclusive category buttons above two tabs.
 * Only the first tab's ListFrame pages. Each page or search reply is read into TTaskInfo values,
 * and addTaskRow sorts each one by status into one of two models, so both tabs fill from the same
 * replies. Choosing a category stores it and posts a reload from page 1. The search sends
 * cmSearchTaskCenter through the paged list's request queue. The first list's popup menu offers
 * refresh, taking a task and copying its ID, and the second list's menu offers only the copy.
 */
#include "screens/tasks/ufrmTaskCenter.h"

#include "model/uCommonFunc.h"
#include "model/uTaskManagerClass.h"
#include "screens/tasks/uTaskScreens.h"
#include "widgets/ListFrame.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The red column with the shield picture: "任务总价".
constexpr int AccentColumn = 3;

// Bold 15-pixel text in red, set through the palette's WindowText role.
QLabel* noticeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(palette);
    return label;
}

} // namespace

// The three build steps must keep this order. buildTabs links the tab order to the 4-day button
// made by buildHeader, and buildMenus attaches to the lists made by buildTabs.
TfrmTaskCenter::TfrmTaskCenter(const Services& services, QWidget* parent) : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("frmTaskCenter"));
    setWindowTitle(QStringLiteral("任务大厅"));
    buildHeader();
    buildTabs();
    buildMenus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl_Top);
    layout->addWidget(pgc_Main, 1);
}

void TfrmTaskCenter::buildHeader() {
    pnl_Top = new QWidget(this);
    pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
    auto* Image1 = new QLabel(pnl_Top);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(TaskRowIcon(0).pixmap(48, 48));
    Image1->setFixedSize(56, 56);
    Image1->setAlignment(Qt::AlignCenter);
    QLabel* Label1 = noticeLabel(QStringLiteral("Label1"),
                                 QStringLiteral("注意：接任务时候请直接联系QQ，，不要联系旺旺！！！切记"), pnl_Top);
    QLabel* Label7 =
        noticeLabel(QStringLiteral("Label7"), QStringLiteral("     任务接手成功后，即可看到相互之间的联系QQ"), pnl_Top);
    auto* Label8 = new QLabel(QStringLiteral("任务类别："), pnl_Top);
    Label8->setObjectName(QStringLiteral("Label8"));

    m_categoryGroup = new QButtonGroup(this);
    m_categoryGroup->setExclusive(true);
    auto* categories = new QHBoxLayout;
    categories->setSpacing(2);
    categories->addWidget(Label8);
    // Each button's group id is its TTaskTimeType, which is how buildTabs finds the 4-day button.
    const struct {
        const char* name;
        QString caption;
        TTaskTimeType category;
    } buttons[] = {
        {"btn_All", QStringLiteral("所有任务"), ttAll},  {"btn_2hour", QStringLiteral("2小时任务"), tt2Hour},
        {"btn_2day", QStringLiteral("2天任务"), tt2day}, {"btn_3day", QStringLiteral("3天任务"), tt3day},
        {"btn_4day", QStringLiteral("4天任务"), tt4day},
    };
    QWidget* previous = nullptr;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(pnl_Top);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.caption);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setMinimumWidth(80);
        // Checked before any signal is connected, so the starting all-tasks choice fetches nothing
        // by itself.
        button->setChecked(b.category == ttAll);
        m_categoryGroup->addButton(button, b.category);
        // A click on the category shown fetches its first page again; a category becoming the checked
        // one by any other way (the accessible Toggle action, the keyboard) fetches it too. A click on
        // another one does both, and the queue keeps one fetch.
        connect(button, &QToolButton::clicked, this, [this, category = b.category] { categoryClick(category); });
        connect(button, &QToolButton::toggled, this, [this, category = b.category](bool checked) {
            if (checked) categoryClick(category);
        });
        categories->addWidget(button);
        // Chains Tab through the buttons in array order.
        if (previous) setTabOrder(previous, button);
        previous = button;
    }
    categories->addStretch(1);
    auto* notices = new QVBoxLayout;
    notices->addWidget(Label1);
    notices->addWidget(Label7);
    notices->addLayout(categories);
    auto* top = new QHBoxLayout(pnl_Top);
    top->setContentsMargins(6, 6, 6, 6);
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(notices, 1);
}

void TfrmTaskCenter::buildTabs() {
    pgc_Main = new QTabWidget(this);
    pgc_Main->setObjectName(QStringLiteral("pgc_Main"));
    pgc_Main->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; height: 22px; }"));
    auto* ts_Unhandled = new QWidget;
    ts_Unhandled->setObjectName(QStringLiteral("ts_Unhandled"));
    auto* ts_Handled = new QWidget;
    ts_Handled->setObjectName(QStringLiteral("ts_Handled"));
    pgc_Main->addTab(ts_Unhandled, TaskRowIcon(0), QStringLiteral("可接任务"));
    pgc_Main->addTab(ts_Handled, TaskRowIcon(1), QStringLiteral("已接任务"));

    m_openTasks = new TaskTableModel(HallOpenTaskColumns(), AccentColumn, this);
    m_takenTasks = new TaskTableModel(HallTakenTaskColumns(), AccentColumn, this);
    // The open tasks' tab pages through the hall; the search sits at the left end of its navigation
    // bar. The taken tasks' tab shows what the same pages hold.
    ListFrameLayout openLayout;
    openLayout.listName = "lv_task";
    openLayout.search.editName = "edt_TaskID";
    openLayout.search.labelName = "Label2";
    openLayout.search.fixedWidth = false;
    openLayout.search.insideNavigation = true;
    // extraValues reads FTaskTimeType at each call, so a category change applies to the next
    // fetch. clearRows switches back to the first tab and empties both models and the store's
    // dictionary.
    openLayout.paging = PagedListConfig{
        .command = cmGetTaskCenterList,
        .failurePrefix = QStringLiteral("获取已发布任务列表失败，请稍后再试！"),
        .extraValues = [this] { return std::vector<CommandValue>{int(FTaskTimeType)}; },
        .clearRows =
            [this] {
                pgc_Main->setCurrentIndex(0);
                clearLists();
            },
        .addRows =
            [this](const ReplyObject& reply) {
                // Rows read from a page are marked TaskRowSource::Page and split by status in
                // addTaskRow.
                ReadTaskList(reply, TaskReader::HallPage, m_services.session.taskManager,
                             [this](const TTaskInfo& task) { addTaskRow(task, TaskRowSource::Page); });
            },
        .onRefused = {},
    };
    auto* open = new ListFrame(m_services, this, ts_Unhandled, m_openTasks, openLayout);
    ListFrameLayout takenLayout;
    takenLayout.listName = "lv_handledtask";
    takenLayout.spacing = -1;
    // The second tab gets no paging or search; its rows come only through addTaskRow from the
    // first tab's replies.
    auto* taken = new ListFrame(m_services, this, ts_Handled, m_takenTasks, takenLayout);
    lv_task = open->list();
    lv_handledtask = taken->list();
    for (ListView* list : {lv_task, lv_handledtask}) {
        list->setHandCursor(true);
        list->horizontalHeader()->setStretchLastSection(true);
        list->setIconSize(QSize(16, 16));
    }
    edt_TaskID = open->searchEdit();
    m_pagedList = open->pagedList();
    // The search and the take command use the paged list's own request queue rather than one of
    // their own.
    m_requests = &m_pagedList->requests();
    connect(open->searchButton(), &QPushButton::clicked, this, &TfrmTaskCenter::btn_SearchClick);

    // Tab runs from the last category button to the tabs, into the first list and on to its search
    // box.
    setTabOrder(m_categoryGroup->button(tt4day), pgc_Main);
    setTabOrder(pgc_Main, lv_task);
    setTabOrder(lv_task, edt_TaskID);
}

void TfrmTaskCenter::buildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(AddMenuItem(PopupMenu1, "N_N2", QStringLiteral("刷新")), &QAction::triggered, this,
            &TfrmTaskCenter::N_N2Click);
    connect(AddMenuItem(PopupMenu1, "N1", QStringLiteral("接手该任务")), &QAction::triggered, this,
            &TfrmTaskCenter::N1Click);
    connect(AddMenuItem(PopupMenu1, "N_CopyTaskID", QStringLiteral("复制任务ID")), &QAction::triggered, this,
            &TfrmTaskCenter::N_CopyTaskIDClick);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    connect(AddMenuItem(PopupMenu2, "N_CopyTaskID2", QStringLiteral("复制任务ID")), &QAction::triggered, this,
            &TfrmTaskCenter::N_CopyTaskID2Click);
    // The requested position is in viewport coordinates, so it is mapped from the viewport to the
    // screen before the menu pops up.
    connect(lv_task, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(lv_task->viewport()->mapToGlobal(at)); });
    connect(lv_handledtask, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(lv_handledtask->viewport()->mapToGlobal(at)); });
}

// The refresh entry uses Fetch, while category changes and a taken task go through PostReload.
void TfrmTaskCenter::GetTaskListFromTaskCenter() { m_pagedList->Fetch(); }

void TfrmTaskCenter::OnWM_GetTaskListFromTaskCenter() { m_pagedList->PostReload(); }

void TfrmTaskCenter::N_N2Click() { GetTaskListFromTaskCenter(); }

// Keeps the category for extraValues and starts again at page 1 before posting the reload.
void TfrmTaskCenter::categoryClick(TTaskTimeType category) {
    FTaskTimeType = category;
    m_pagedList->FCurrentPageIndex = 1;
    OnWM_GetTaskListFromTaskCenter();
}

void TfrmTaskCenter::clearLists() {
    // The store's dictionary and the lists are emptied together; the rows hold copies.
    m_services.session.taskManager.ClearTaskCenterTaskInfo();
    m_openTasks->clear();
    m_takenTasks->clear();
}

void TfrmTaskCenter::addTaskRow(const TTaskInfo& task, TaskRowSource source) {
    // Tasks whose status is tsWaitforHandle go to the first list, and every other status lands in
    // the second. The row is stamped with the clock's current time.
    TaskTableModel* tasks = task.Fstatus == tsWaitforHandle ? m_openTasks : m_takenTasks;
    tasks->appendTask(task, source, m_services.clock.now());
}

void TfrmTaskCenter::btn_SearchClick() {
    const QString taskId = TrimControls(edt_TaskID->text());
    // An empty box shows a hint and queues nothing.
    if (taskId.isEmpty()) {
        ShowHint(m_services.prompter, this, QStringLiteral("请输入要查找的任务ID!"));
        return;
    }
    // search runs inside the factory, so the lists are cleared only when the queue builds the
    // command, not at the click.
    m_requests->fetch([this, taskId] { return std::optional<RemoteCommand>(search(taskId)); });
}

// Clears both lists and the store first, so a reply that is not done leaves them empty.
RemoteCommand TfrmTaskCenter::search(const QString& taskId) {
    clearLists();
    return {
        cmSearchTaskCenter, {taskId}, QStringLiteral("搜索任务失败，请稍后再试！"), [this](const RemoteReply& reply) {
            if (!reply.done()) return;
            // The bar shows the search's totals; the page index stays, so paging returns to it.
            const int total = ReplyTotalNum(reply.object);
            m_pagedList->CalculatePageInfo(total);
            m_pagedList->showTotals(total, m_pagedList->FTotalPageCount, m_pagedList->FCurrentPageIndex);
            // Rows from the search are marked TaskRowSource::Search and split by status like page
            // rows.
            ReadTaskList(reply.object, TaskReader::HallSearch, m_services.session.taskManager,
                         [this](const TTaskInfo& task) { addTaskRow(task, TaskRowSource::Search); });
        }};
}

std::optional<TTaskInfo> TfrmTaskCenter::selectedTask(const ListView* list, const TaskTableModel* tasks) const {
    // Yields whatever the model holds for the list's selected row; callers keep the copy held in
    // the optional.
    return tasks->task(list->selectedRow());
}

void TfrmTaskCenter::N1Click() {
    RunGuarded(m_services, this, [this] {
        // A copy: a reload that runs while the question is up replaces the rows.
        const std::optional<TTaskInfo> task = selectedTask(lv_task, m_openTasks);
        if (!task) return;
        if (!AskConfirm(m_services.prompter, this, QStringLiteral("确定要接手此任务吗?"))) return;
        // The question stays empty because the confirmation was already asked above.
        const LifecycleTexts texts{
            .question = {},
            .success = QStringLiteral("恭喜，任务接手成功，请尽快完成支付操作！"),
            .refusedPrefix = QStringLiteral("任务接手失败"),
            .transportPrefix = QStringLiteral("接手任务失败，请稍后再试！"),
        };
        // Once the success box has closed, the reload is posted.
        m_requests->send(LifecycleCommand(m_services, this, cmHandleTask,
                                          {task->Ftaskid, m_services.session.currentUser.Fid}, texts,
                                          [this] { OnWM_GetTaskListFromTaskCenter(); }));
    });
}

void TfrmTaskCenter::copyTaskId(const ListView* list, const TaskTableModel* tasks) {
    // Does nothing when no task is selected.
    if (const std::optional<TTaskInfo> task = selectedTask(list, tasks)) CopyTaskIdToClipboard(m_services, this, *task);
}

// Each popup pairs its own list with its own model.
void TfrmTaskCenter::N_CopyTaskIDClick() { copyTaskId(lv_task, m_openTasks); }

void TfrmTaskCenter::N_CopyTaskID2Click() { copyTaskId(lv_handledtask, m_takenTasks); }
