/*
 * Builds the column tables of the four task lists and the model that turns each task into a row of
 * cell texts. Each TaskColumn pairs a ListColumn (caption, width, alignment) with a text function.
 * The model hands the ListColumns to its RecordTableModel base, which keys rows by task id, and
 * keeps the TaskColumns to compute each row's cells. Small helpers build the column kinds that
 * repeat, and some columns use the row's source or the time passed with it to choose their text.
 */
#include "screens/tasks/TaskTableModel.h"

#include "model/IsolatedText.h"
#include "model/uCommonFunc.h"
#include "screens/tasks/uTaskScreens.h"

namespace {

constexpr Qt::Alignment Centre = Qt::AlignCenter;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;

// Drops the text functions, leaving only the part the base model draws.
QList<ListColumn> listColumns(const QList<TaskColumn>& columns) {
    QList<ListColumn> result;
    for (const TaskColumn& column : columns) result.append(column.column);
    return result;
}

// A column captioned ID with no text; the constructor's icon for column 0 is all it shows.
TaskColumn empty(int width) {
    return {{QStringLiteral("ID"), width, Left},
            [](const TTaskInfo&, TaskRowSource, const QDateTime&) { return QString(); }};
}

TaskColumn taskId(const QString& caption, int width) {
    return {{caption, width, Centre},
            [](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return task.Ftaskid; }};
}

TaskColumn dateTime(const QString& caption, int width, QDateTime TTaskInfo::*field) {
    return {{caption, width, Centre},
            [field](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return FormatDateTime(task.*field); }};
}

TaskColumn money(const QString& caption, int width, Qt::Alignment alignment) {
    return {{caption, width, alignment},
            [](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return FormatMoney(task.Ftaskmoney); }};
}

// The status with its countdown in a page; in a search, the text of `searchVariant`.
TaskColumn status(const QString& caption, StatusTextVariant searchVariant) {
    // The width is fixed at 200 whatever list uses it. Page rows take the ListPage text at now;
    // search rows take the variant the list passes.
    return {{caption, 200, Centre}, [searchVariant](const TTaskInfo& task, TaskRowSource source, const QDateTime& now) {
                return GetTaskStatusText(task, now,
                                         source == TaskRowSource::Page ? StatusTextVariant::ListPage : searchVariant);
            }};
}

// The text of a taken task; "-" while nobody has taken it.
QString ifTaken(const TTaskInfo& task, const QString& text) {
    return task.Fstatus == tsWaitforHandle ? QStringLiteral("-") : text;
}

// Column 3 of a taken-tasks search row: the publisher's name, shop-keeper name and QQ on three lines.
QString publisherLines(const TTaskInfo& task) {
    // Each part passes through IsolateText and CRLF separates the lines: name A, shop-keeper B and
    // QQ C give A, then 掌柜名[B], then 联系QQ[C].
    return IsolateText(task.Fpublisherusername) + QStringLiteral("\r\n掌柜名[") +
           IsolateText(task.Fpublishershopkeeperusername) + QStringLiteral("]\r\n联系QQ[") +
           IsolateText(task.Fpublisherqq) + QStringLiteral("]");
}

} // namespace

// The base is initialised before the member whatever the list order, so listColumns reads columns
// before they are moved into m_taskColumns.
TaskTableModel::TaskTableModel(QList<TaskColumn> columns, int accentColumn, QObject* parent)
    : RecordTableModel<TTaskInfo>(
          listColumns(columns), [](const TTaskInfo& task) { return task.Ftaskid; }, parent),
      m_taskColumns(std::move(columns)) {
    // Column 1 is the task id in every table built here; accentColumn is the caller's,
    // AccentColumn 5 on the task screen.
    setColumnColours(1, accentColumn);
    setColumnIcon(0, TaskRowIcon(0));
    setColumnIcon(accentColumn, TaskRowIcon(1));
}

void TaskTableModel::appendTask(const TTaskInfo& task, TaskRowSource source, const QDateTime& now) {
    QStringList cells;
    cells.reserve(m_taskColumns.size());
    // Cells are computed once, when the row is added, so a countdown stays at the given now until
    // the list is reloaded.
    for (const TaskColumn& column : m_taskColumns) cells.append(column.text(task, source, now));
    append(task, std::move(cells));
}

QList<TaskColumn> HallTakenTaskColumns() {
    return {
        empty(60),
        taskId(QStringLiteral("任务ID"), 180),
        {{QStringLiteral("发布人"), 120, Centre},
         [](const TTaskInfo& task, TaskRowSource source, const QDateTime&) {
             // Page rows show the publisher's name; search rows show the buyer account with its
             // last two characters masked.
             return source == TaskRowSource::Page ? task.Fpublisherusername
                                                  : MaskTaobaoAccount(task.Fpublishtaobaoxiaohao);
         }},
        money(QStringLiteral("任务总价"), 110, Left),
        dateTime(QStringLiteral("发布时间"), 150, &TTaskInfo::Fpublishtime),
        {{QStringLiteral("状态"), 120, Centre},
         [](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return TaskStatusName(task.Fstatus); }},
    };
}

QList<TaskColumn> HallOpenTaskColumns() {
    // Starts from the taken columns and appends the hint column, so both hall lists share the same
    // first six columns.
    QList<TaskColumn> columns = HallTakenTaskColumns();
    columns.append({{QStringLiteral("操作"), 180, Centre}, [](const TTaskInfo&, TaskRowSource, const QDateTime&) {
                        return QStringLiteral("单击鼠标右键进行操作");
                    }});
    return columns;
}

// Column 5 here is the handle date, which becomes the screen's red accent column.
QList<TaskColumn> HandledTaskColumns() {
    return {
        empty(40),
        taskId(QStringLiteral("任务编号"), 120),
        dateTime(QStringLiteral("下单日期"), 130, &TTaskInfo::Fpublishtime),
        {{QStringLiteral("发布人"), 100, Centre},
         [](const TTaskInfo& task, TaskRowSource source, const QDateTime&) {
             return source == TaskRowSource::Page ? task.Fpublisherusername : publisherLines(task);
         }},
        {{QStringLiteral("联系QQ"), 90, Left},
         [](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return task.Fpublisherqq; }},
        dateTime(QStringLiteral("接单日期"), 130, &TTaskInfo::Fhandletime),
        money(QStringLiteral("总金额"), 80, Centre),
        status(QStringLiteral("订单状态"), StatusTextVariant::HandledSearch),
    };
}

// Column 5 here is the handle time, the accent column, and it shows "-" while the task waits to be
// taken.
QList<TaskColumn> PublishedTaskColumns() {
    return {
        empty(40),
        taskId(QStringLiteral("任务编号"), 120),
        dateTime(QStringLiteral("发布日期"), 130, &TTaskInfo::Fpublishtime),
        {{QStringLiteral("接单人"), 100, Centre},
         [](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return ifTaken(task, task.Fhandlerusername); }},
        {{QStringLiteral("联系QQ"), 90, Left},
         [](const TTaskInfo& task, TaskRowSource, const QDateTime&) { return ifTaken(task, task.Fhandlerqq); }},
        {{QStringLiteral("接单时间"), 130, Centre},
         [](const TTaskInfo& task, TaskRowSource, const QDateTime&) {
             return ifTaken(task, FormatDateTime(task.Fhandletime));
         }},
        money(QStringLiteral("任务价格"), 80, Centre),
        status(QStringLiteral("任务状态"), StatusTextVariant::PublishedSearch),
    };
}

QString MaskTaobaoAccount(const QString& account) {
    // Counted in characters, so a character outside the basic plane is never cut in half.
    QList<uint> characters = account.toUcs4();
    // Truncates to all but the last two characters; qMax keeps the size at zero for accounts of
    // zero or one character.
    characters.resize(qMax<qsizetype>(0, characters.size() - 2));
    // toUcs4 yields 32-bit uint units, which are reinterpreted as char32_t for fromUcs4.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size()) +
           QStringLiteral("**");
}
