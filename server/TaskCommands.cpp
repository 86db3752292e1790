// Task commands of the platform server: publishing, the three lists and searches, and every step of
// a task's life. Each step checks the caller's role, the task's state and its deadline, and writes the
// operation log (and the trade log for money) in the same transaction as the change.
#include "server/ServiceInternals.h"

#include <algorithm>
#include <array>

namespace {

constexpr int MaxTaskTextChars = 2000;
constexpr int MaxExtendMinutes = 7 * 24 * 60;
constexpr std::int64_t MaxTaskCents = 1000000LL * 100;
// Review wait after shipping, by the ordinal chosen at publishing: 2, 48, 72 and 96 hours.
constexpr std::array<int, 4> ReviewWaitHours = {2, 48, 72, 96};

// Every member of a task object that any of the six client readers reads, in one select list.
enum class TaskColumn {
    Id,
    TaskId,
    PublishTime,
    PublishUserId,
    PublishXiaohao,
    Money,
    Shop,
    GoodsKeyword,
    ReplyMsg,
    DetailRequirement,
    Status,
    Marks,
    HandleUserId,
    HandleTime,
    ShouldPayTime,
    PayTime,
    FahuoTime,
    ShouldReplyTime,
    ReplyTime,
    PublisherName,
    PublisherShop,
    PublisherXiaohao,
    PublisherQq,
    HandlerName,
    HandlerShop,
    HandlerXiaohao,
    HandlerQq,
};
constexpr ColumnSql<TaskColumn> TaskColumns[] = {
    {TaskColumn::Id, "t.id"},
    {TaskColumn::TaskId, "t.taskid"},
    {TaskColumn::PublishTime, "t.publishtime"},
    {TaskColumn::PublishUserId, "t.publishuserid"},
    {TaskColumn::PublishXiaohao, "t.publishtaobaoxiaohao"},
    {TaskColumn::Money, "t.taskmoney"},
    {TaskColumn::Shop, "t.shopkeeperusername"},
    {TaskColumn::GoodsKeyword, "t.goodskeyword"},
    {TaskColumn::ReplyMsg, "t.replymsg"},
    {TaskColumn::DetailRequirement, "t.detailrequirement"},
    {TaskColumn::Status, "t.status"},
    {TaskColumn::Marks, "t.marks"},
    {TaskColumn::HandleUserId, "t.handleuserid"},
    {TaskColumn::HandleTime, "t.handletime"},
    {TaskColumn::ShouldPayTime, "t.shouldpaytime"},
    {TaskColumn::PayTime, "t.paytime"},
    {TaskColumn::FahuoTime, "t.fahuotime"},
    {TaskColumn::ShouldReplyTime, "t.shouldshouhuoandreplytime"},
    {TaskColumn::ReplyTime, "t.shouhuoandreplytime"},
    {TaskColumn::PublisherName, "p.username"},
    {TaskColumn::PublisherShop, "p.shopkeeperusername"},
    {TaskColumn::PublisherXiaohao, "p.taobaoxiaohao"},
    {TaskColumn::PublisherQq, "p.qq"},
    {TaskColumn::HandlerName, "h.username"},
    {TaskColumn::HandlerShop, "h.shopkeeperusername"},
    {TaskColumn::HandlerXiaohao, "h.taobaoxiaohao"},
    {TaskColumn::HandlerQq, "h.qq"},
};
static_assert(ColumnsInOrder(TaskColumns));

// The task objects' statement up to its WHERE clause.
const std::string& taskSelect() {
    static const std::string select = "SELECT " + SelectList(TaskColumns) +
                                      " FROM tasks t JOIN users p ON p.id = t.publishuserid"
                                      " LEFT JOIN users h ON h.id = t.handleuserid ";
    return select;
}

std::string timeText(const Statement& stmt, TaskColumn column) {
    return S(stmt.isNull(column) ? ZeroTimeText : stmt.text(column));
}

// What a list tells of a task depends on where it is shown and to whom.
enum class TaskView {
    // The hall's page: the same for every user (its replies are cached and shared), so it carries
    // nobody's contacts and no handler identity, and no progress times, which its reader does not
    // read (they would make its 20-row page half as large again).
    Hall,
    // The hall's search: progress times; the handler's identity only to the task's two sides.
    HallSearch,
    // The two own-task screens: everything, QQ numbers included, which become visible to both sides
    // once the task has been taken.
    Own,
};

json taskObject(const Statement& r, TaskView view, int askerId) {
    using C = TaskColumn;
    const bool party =
        view == TaskView::Own ||
        (view == TaskView::HallSearch && (r.int64(C::PublishUserId) == askerId || r.int64(C::HandleUserId) == askerId));
    const bool contacts = view == TaskView::Own;
    json task;
    task["id"] = r.int64(C::Id);
    task["taskid"] = S(r.text(C::TaskId));
    task["publishtime"] = S(r.text(C::PublishTime));
    task["publishuserid"] = r.int64(C::PublishUserId);
    task["publishtaobaoxiaohao"] = S(r.text(C::PublishXiaohao));
    task["taskmoney"] = S(CentsText(r.int64(C::Money)));
    task["shopkeeperusername"] = S(r.text(C::Shop));
    task["goodskeyword"] = S(r.text(C::GoodsKeyword));
    task["replymsg"] = S(r.text(C::ReplyMsg));
    task["detailrequirement"] = S(r.text(C::DetailRequirement));
    task["status"] = r.integer(C::Status);
    task["marks"] = S(r.text(C::Marks));
    if (view != TaskView::Hall) {
        task["handleuserid"] = party ? r.int64(C::HandleUserId) : 0;
        task["handletime"] = timeText(r, C::HandleTime);
        task["shouldpaytime"] = timeText(r, C::ShouldPayTime);
        task["paytime"] = timeText(r, C::PayTime);
        task["fahuotime"] = timeText(r, C::FahuoTime);
        task["shouldshouhuoandreplytime"] = timeText(r, C::ShouldReplyTime);
        task["shouhuoandreplytime"] = timeText(r, C::ReplyTime);
    }
    task["publisherusername"] = S(r.text(C::PublisherName));
    task["publishershopkeeperusername"] = S(r.text(C::PublisherShop));
    task["publishertaobaoxiaohao"] = S(r.text(C::PublisherXiaohao));
    task["publisherqq"] = contacts ? S(r.text(C::PublisherQq)) : std::string();
    task["handlerusername"] = party ? S(r.text(C::HandlerName)) : std::string();
    task["handlershopkeeperusername"] = party ? S(r.text(C::HandlerShop)) : std::string();
    task["handlertaobaoxiaohao"] = party ? S(r.text(C::HandlerXiaohao)) : std::string();
    task["handlerqq"] = contacts ? S(r.text(C::HandlerQq)) : std::string();
    return task;
}

json taskRows(Statement& stmt, TaskView view, int askerId) {
    json rows = json::array();
    while (stmt.step()) rows.push_back(taskObject(stmt, view, askerId));
    return rows;
}

// The state of one task as the lifecycle rules need it.
struct TaskRow {
    std::int64_t id = 0;
    QString taskid;
    int publisher = 0;
    int handler = 0;
    int status = 0;
    int interval = 0;
    std::int64_t money = 0;
    QString shouldpaytime;
    QString shouldreplytime;
};

enum class RowColumn { Id, TaskId, Publisher, Handler, Status, Interval, Money, ShouldPayTime, ShouldReplyTime };
constexpr ColumnSql<RowColumn> RowColumns[] = {
    {RowColumn::Id, "id"},
    {RowColumn::TaskId, "taskid"},
    {RowColumn::Publisher, "publishuserid"},
    {RowColumn::Handler, "handleuserid"},
    {RowColumn::Status, "status"},
    {RowColumn::Interval, "\"interval\""},
    {RowColumn::Money, "taskmoney"},
    {RowColumn::ShouldPayTime, "shouldpaytime"},
    {RowColumn::ShouldReplyTime, "shouldshouhuoandreplytime"},
};
static_assert(ColumnsInOrder(RowColumns));

TaskRow loadTask(CommandContext& ctx) {
    const QString taskid = ctx.trimmed("taskid");
    Statement stmt =
        ctx.db.prepare("SELECT " + SelectList(RowColumns) + " FROM tasks WHERE taskid = ?1" + ctx.db.lockClause());
    stmt.bind(1, taskid);
    if (taskid.isEmpty() || !stmt.step()) throw ERefusal(QStringLiteral("任务不存在"));
    TaskRow row;
    row.id = stmt.int64(RowColumn::Id);
    row.taskid = stmt.text(RowColumn::TaskId);
    row.publisher = stmt.integer(RowColumn::Publisher);
    row.handler = stmt.integer(RowColumn::Handler);
    row.status = stmt.integer(RowColumn::Status);
    row.interval = stmt.integer(RowColumn::Interval);
    row.money = stmt.int64(RowColumn::Money);
    row.shouldpaytime = stmt.text(RowColumn::ShouldPayTime);
    row.shouldreplytime = stmt.text(RowColumn::ShouldReplyTime);
    return row;
}

TaskRow publisherTask(CommandContext& ctx) {
    TaskRow task = loadTask(ctx);
    if (task.publisher != ctx.userId) throw ERefusal(QStringLiteral("这不是您发布的任务"));
    return task;
}

TaskRow handlerTask(CommandContext& ctx) {
    TaskRow task = loadTask(ctx);
    if (task.handler != ctx.userId || task.status == tsWaitforHandle)
        throw ERefusal(QStringLiteral("这不是您接手的任务"));
    return task;
}

void requireStatus(const TaskRow& task, int expected) {
    if (task.status != expected) throw ERefusal(QStringLiteral("任务状态已改变，请刷新后再试"));
}

// A command that names the status it saw must see it still.
void requireSentStatus(CommandContext& ctx, const TaskRow& task) {
    if (ctx.integer("status") != task.status) throw ERefusal(QStringLiteral("任务状态已改变，请刷新后再试"));
}

bool passed(CommandContext& ctx, const QString& deadline) { return !deadline.isEmpty() && DbTime(ctx.now) >= deadline; }

// Runs a step's UPDATE (or DELETE), which is guarded by the status the step expects in its WHERE, so
// two racing requests cannot both move the task: refused when it changed no row.
void requireOneChanged(CommandContext& ctx, Statement& step) {
    step.exec();
    if (ctx.db.changes() != 1) throw ERefusal(QStringLiteral("任务状态已改变，请刷新后再试"));
}

// One page of a list: its rows by one statement (page size and offset bound after the list's own
// values), and the whole list's size by another.
json listPage(std::int64_t total, Statement& page, TaskView view, int askerId) {
    return ListReply(total, taskRows(page, view, askerId));
}

std::int64_t countOf(Statement& count) {
    count.step();
    return count.int64(0);
}

json searchTask(CommandContext& ctx, const std::string& sql, TaskView view, bool withAsker) {
    Statement stmt = ctx.db.prepare(sql);
    stmt.bind(1, ctx.trimmed("taskid"));
    if (withAsker) stmt.bind(2, ctx.userId);
    json rows = taskRows(stmt, view, ctx.userId);
    const auto total = std::int64_t(rows.size());
    return ListReply(total, std::move(rows));
}

std::string sql(const char* tail) { return taskSelect() + tail; }

// The states of a task that has been taken and is not complete, in the order of a task's life.
constexpr TTaskStatus RunningStates[] = {tsWaitforPay, tsWaitforDelivergoods, tsWaitforReply, tsWaitforConfirmReply};

// A page of running tasks, newest first: the states' ids as ?1..?4, the category (when there is one)
// as ?5, then how far each state is read (the page's end), the page's size and its offset.
std::string runningPage(bool oneCategory) {
    const int first = oneCategory ? 6 : 5;
    std::string ids;
    for (std::size_t i = 0; i < std::size(RunningStates); ++i) {
        if (i) ids += " UNION ALL ";
        ids += "SELECT id FROM (SELECT id FROM tasks WHERE status = ?" + std::to_string(i + 1) +
               (oneCategory ? " AND \"interval\" = ?5" : "") + " ORDER BY id DESC LIMIT ?" + std::to_string(first) +
               ") AS s" + std::to_string(i + 1);
    }
    return taskSelect() + "WHERE t.id IN (SELECT id FROM (" + ids + ") AS running ORDER BY id DESC LIMIT ?" +
           std::to_string(first + 1) + " OFFSET ?" + std::to_string(first + 2) + ") ORDER BY t.id DESC";
}

} // namespace

json CmdPublishTask(CommandContext& ctx) {
    if (ctx.integer("publishuserid") != ctx.userId) throw ERefusal(QStringLiteral("只能以自己的账户发布任务"));
    const std::int64_t money = ctx.amount("taskmoney", QStringLiteral("任务价格"));
    if (money <= 0) throw ERefusal(QStringLiteral("任务价格必须大于0"));
    if (money > MaxTaskCents) throw ERefusal(QStringLiteral("任务价格不能超过1000000元"));
    const QString keyword = ctx.trimmed("goodskeyword");
    if (keyword.isEmpty()) throw ERefusal(QStringLiteral("商品关键词不能为空"));
    const int interval = ctx.integer("shouhuoandreplyintervalafterfahuo");
    if (interval < 0 || interval >= int(ReviewWaitHours.size())) throw ERefusal(QStringLiteral("好评时间选择不正确"));
    for (const char* name : {"goodskeyword", "replymsg", "detailrequirement"})
        if (ctx.text(name).size() > MaxTaskTextChars) throw ERefusal(QStringLiteral("任务内容过长"));
    // The shop and the buyer account are the publisher's own, as the profile holds them; the request's
    // copies of them are not taken at their word.
    QString shop, buyer;
    {
        enum class Profile { Shop, Buyer };
        static constexpr ColumnSql<Profile> columns[] = {{Profile::Shop, "shopkeeperusername"},
                                                         {Profile::Buyer, "taobaoxiaohao"}};
        static_assert(ColumnsInOrder(columns));
        Statement profile = ctx.db.prepare("SELECT " + SelectList(columns) + " FROM users WHERE id = ?1");
        profile.bind(1, ctx.userId);
        if (!profile.step()) throw ERefusal(QStringLiteral("用户不存在"));
        shop = profile.text(Profile::Shop);
        buyer = profile.text(Profile::Buyer);
    }

    std::int64_t id = 0;
    {
        Statement insert = ctx.db.prepare(
            "INSERT INTO tasks(publishtime, publishuserid, publishtaobaoxiaohao, taskmoney, shopkeeperusername,"
            " goodskeyword, replymsg, detailrequirement, \"interval\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
        insert.bind(1, DbTime(ctx.now)).bind(2, ctx.userId).bind(3, buyer).bind(4, money).bind(5, shop);
        insert.bind(6, keyword).bind(7, ctx.trimmed("replymsg")).bind(8, ctx.trimmed("detailrequirement"));
        insert.bind(9, interval).step();
        id = insert.int64(0);
    }
    const QString taskid =
        ctx.now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
    Statement name = ctx.db.prepare("UPDATE tasks SET taskid = ? WHERE id = ?");
    name.bind(1, taskid).bind(2, id).exec();
    // The task money is frozen out of the publisher's balance for as long as the task lives.
    MoveMoney(ctx, ctx.userId, Balance::Available, -money, taskid, QStringLiteral("发布任务，冻结任务金额"));
    AddOptLog(ctx, ctx.userId, taskid, otPublish, QStringLiteral("发布任务"),
              QStringLiteral("任务金额%1元").arg(CentsText(money)));
    return Done(QStringLiteral("任务发布成功"));
}

// --- lists and searches ----------------------------------------------------------------------------

// The hall: open tasks of every publisher first, then the running ones (taken, not yet complete), each
// part newest first. A category names the review wait: ttAll (0) every one, tt2Hour..tt4day (1..4) the
// intervals 0..3. Each part is read in its index's order, so a page costs its own rows (and the
// counts the covering index), not a sort of the whole hall.
json CmdGetTaskCenterList(CommandContext& ctx) {
    const int type = ctx.integer("taskttimetype");
    if (type < 0 || type > 4) throw ERefusal(QStringLiteral("任务类别不正确"));
    const bool oneCategory = type > 0;
    const int interval = type - 1;
    const std::int64_t offset = ctx.pageOffset();
    // Binds the part's states (one, or a first and a last), then the category when there is one; the
    // number of the next parameter.
    auto bindPart = [&](Statement& stmt, bool running) {
        int next = 1;
        if (running) {
            stmt.bind(1, int(tsWaitforPay)).bind(2, int(tsWaitforConfirmReply));
            next = 3;
        } else {
            stmt.bind(1, int(tsWaitforHandle));
            next = 2;
        }
        if (oneCategory) stmt.bind(next++, interval);
        return next;
    };
    static const std::string countOpen = "SELECT COUNT(*) FROM tasks WHERE status = ?1";
    static const std::string countOpenIn = "SELECT COUNT(*) FROM tasks WHERE status = ?1 AND \"interval\" = ?2";
    static const std::string countRunning = "SELECT COUNT(*) FROM tasks WHERE status BETWEEN ?1 AND ?2";
    static const std::string countRunningIn =
        "SELECT COUNT(*) FROM tasks WHERE status BETWEEN ?1 AND ?2 AND \"interval\" = ?3";
    Statement openCount = ctx.db.prepare(oneCategory ? countOpenIn : countOpen);
    bindPart(openCount, false);
    const std::int64_t open = countOf(openCount);
    Statement runningCount = ctx.db.prepare(oneCategory ? countRunningIn : countRunning);
    bindPart(runningCount, true);
    const std::int64_t running = countOf(runningCount);

    json rows = json::array();
    if (offset < open) {
        static const std::string page = sql("WHERE t.status = ?1 ORDER BY t.id DESC LIMIT ?2 OFFSET ?3");
        static const std::string pageIn =
            sql("WHERE t.status = ?1 AND t.\"interval\" = ?2 ORDER BY t.id DESC LIMIT ?3 OFFSET ?4");
        Statement stmt = ctx.db.prepare(oneCategory ? pageIn : page);
        const int next = bindPart(stmt, false);
        stmt.bind(next, PageSize).bind(next + 1, offset);
        rows = taskRows(stmt, TaskView::Hall, ctx.userId);
    }
    const auto missing = std::int64_t(PageSize) - std::int64_t(rows.size());
    if (missing > 0 && offset + std::int64_t(rows.size()) < open + running) {
        // The running tasks in id order, merged from the four states' own index ranges, each read no
        // further than the page's end: only the page's rows are read, never all running tasks.
        static const std::string page = runningPage(false);
        static const std::string pageIn = runningPage(true);
        Statement stmt = ctx.db.prepare(oneCategory ? pageIn : page);
        const std::int64_t skip = std::max<std::int64_t>(0, offset - open);
        int next = 1;
        for (const TTaskStatus state : RunningStates) stmt.bind(next++, int(state));
        if (oneCategory) stmt.bind(next++, interval);
        stmt.bind(next, skip + missing).bind(next + 1, missing).bind(next + 2, skip);
        for (json& row : taskRows(stmt, TaskView::Hall, ctx.userId)) rows.push_back(std::move(row));
    }
    return ListReply(open + running, std::move(rows));
}

json CmdGetHandledTaskList(CommandContext& ctx) {
    const std::int64_t offset = ctx.pageOffset();
    Statement count = ctx.db.prepare("SELECT COUNT(*) FROM tasks WHERE handleuserid = ?1");
    count.bind(1, ctx.userId);
    static const std::string page = sql("WHERE t.handleuserid = ?1 ORDER BY t.id DESC LIMIT ?2 OFFSET ?3");
    Statement stmt = ctx.db.prepare(page);
    stmt.bind(1, ctx.userId).bind(2, PageSize).bind(3, offset);
    return listPage(countOf(count), stmt, TaskView::Own, ctx.userId);
}

json CmdGetPublishedTaskList(CommandContext& ctx) {
    const std::int64_t offset = ctx.pageOffset();
    Statement count = ctx.db.prepare("SELECT COUNT(*) FROM tasks WHERE publishuserid = ?1");
    count.bind(1, ctx.userId);
    static const std::string page = sql("WHERE t.publishuserid = ?1 ORDER BY t.id DESC LIMIT ?2 OFFSET ?3");
    Statement stmt = ctx.db.prepare(page);
    stmt.bind(1, ctx.userId).bind(2, PageSize).bind(3, offset);
    return listPage(countOf(count), stmt, TaskView::Own, ctx.userId);
}

json CmdSearchTaskCenter(CommandContext& ctx) {
    static const std::string search = sql("WHERE t.taskid = ?1");
    return searchTask(ctx, search, TaskView::HallSearch, false);
}

json CmdSearchHandledTask(CommandContext& ctx) {
    static const std::string search = sql("WHERE t.taskid = ?1 AND t.handleuserid = ?2");
    return searchTask(ctx, search, TaskView::Own, true);
}

json CmdSearchPublishedTask(CommandContext& ctx) {
    static const std::string search = sql("WHERE t.taskid = ?1 AND t.publishuserid = ?2");
    return searchTask(ctx, search, TaskView::Own, true);
}

// --- the handler's steps ---------------------------------------------------------------------------

json CmdHandleTask(CommandContext& ctx) {
    if (ctx.integer("handleuserid") != ctx.userId) throw ERefusal(QStringLiteral("只能以自己的账户接手任务"));
    TaskRow task = loadTask(ctx);
    if (task.publisher == ctx.userId) throw ERefusal(QStringLiteral("不能接手自己发布的任务"));
    if (task.status != tsWaitforHandle) throw ERefusal(QStringLiteral("该任务已被其他人接手"));
    Statement stmt =
        ctx.db.prepare("UPDATE tasks SET status = ?1, handleuserid = ?2, handletime = ?3, shouldpaytime = ?4 "
                       "WHERE id = ?5 AND status = ?6");
    stmt.bind(1, int(tsWaitforPay)).bind(2, ctx.userId).bind(3, DbTime(ctx.now));
    stmt.bind(4, DbTime(ctx.now.addSecs(PayTimeLimitMinutes * 60)))
        .bind(5, task.id)
        .bind(6, int(tsWaitforHandle))
        .exec();
    if (ctx.db.changes() != 1) throw ERefusal(QStringLiteral("该任务已被其他人接手"));
    AddOptLog(ctx, ctx.userId, task.taskid, otHandle, QStringLiteral("接手任务"),
              QStringLiteral("请在15分钟内完成支付"));
    AddOptLog(ctx, task.publisher, task.taskid, otBeenHandled, QStringLiteral("任务被接手"));
    return Done(QStringLiteral("任务接手成功"));
}

json CmdConfirmHasPay(CommandContext& ctx) {
    TaskRow task = handlerTask(ctx);
    requireStatus(task, tsWaitforPay);
    requireSentStatus(ctx, task);
    if (passed(ctx, task.shouldpaytime)) throw ERefusal(QStringLiteral("支付时间已过期，请联系发单人延长支付时间"));
    Statement step = ctx.db.prepare("UPDATE tasks SET status = ?1, paytime = ?2 WHERE id = ?3 AND status = ?4");
    step.bind(1, int(tsWaitforDelivergoods)).bind(2, DbTime(ctx.now)).bind(3, task.id).bind(4, int(tsWaitforPay));
    requireOneChanged(ctx, step);
    AddOptLog(ctx, ctx.userId, task.taskid, otHandle, QStringLiteral("确认已支付货款"));
    return Done(QStringLiteral("已确认支付"));
}

json CmdBackTask(CommandContext& ctx) {
    TaskRow task = handlerTask(ctx);
    requireSentStatus(ctx, task);
    if (task.status == tsWaitforDelivergoods) {
        if (passed(ctx, task.shouldpaytime)) throw ERefusal(QStringLiteral("支付时间已过，不能返回上一步"));
        Statement step = ctx.db.prepare("UPDATE tasks SET status = ?1, paytime = NULL WHERE id = ?2 AND status = ?3");
        step.bind(1, int(tsWaitforPay)).bind(2, task.id).bind(3, int(tsWaitforDelivergoods));
        requireOneChanged(ctx, step);
    } else if (task.status == tsWaitforConfirmReply) {
        if (passed(ctx, task.shouldreplytime)) throw ERefusal(QStringLiteral("好评时间已到，不能返回上一步"));
        Statement step =
            ctx.db.prepare("UPDATE tasks SET status = ?1, shouhuoandreplytime = NULL WHERE id = ?2 AND status = ?3");
        step.bind(1, int(tsWaitforReply)).bind(2, task.id).bind(3, int(tsWaitforConfirmReply));
        requireOneChanged(ctx, step);
    } else {
        throw ERefusal(QStringLiteral("当前任务状态不能返回上一步"));
    }
    AddOptLog(ctx, ctx.userId, task.taskid, otHandle, QStringLiteral("返回上一步"));
    return Done(QStringLiteral("已返回上一步"));
}

json CmdConfirmShouhuoAndReply(CommandContext& ctx) {
    TaskRow task = handlerTask(ctx);
    requireStatus(task, tsWaitforReply);
    requireSentStatus(ctx, task);
    if (!passed(ctx, task.shouldreplytime)) throw ERefusal(QStringLiteral("还未到好评时间，请耐心等待"));
    Statement step =
        ctx.db.prepare("UPDATE tasks SET status = ?1, shouhuoandreplytime = ?2 WHERE id = ?3 AND status = ?4");
    step.bind(1, int(tsWaitforConfirmReply)).bind(2, DbTime(ctx.now)).bind(3, task.id).bind(4, int(tsWaitforReply));
    requireOneChanged(ctx, step);
    AddOptLog(ctx, ctx.userId, task.taskid, otHandle, QStringLiteral("确认已收货并好评"));
    return Done(QStringLiteral("已确认收货并好评"));
}

// A task waiting for payment goes back to the hall: no handler, no payment deadline.
void returnToHall(CommandContext& ctx, const TaskRow& task) {
    Statement step =
        ctx.db.prepare("UPDATE tasks SET status = ?1, handleuserid = 0, handletime = NULL, shouldpaytime = "
                       "NULL, paytime = NULL WHERE id = ?2 AND status = ?3");
    step.bind(1, int(tsWaitforHandle)).bind(2, task.id).bind(3, int(tsWaitforPay));
    requireOneChanged(ctx, step);
}

// The handler gives up a task whose payment time ran out: the hold ends and the task goes back to the
// hall (state 0, no handler), exactly as when the publisher cancels the deal.
json CmdCancelHandledTask(CommandContext& ctx) {
    TaskRow task = handlerTask(ctx);
    requireStatus(task, tsWaitforPay);
    if (!passed(ctx, task.shouldpaytime)) throw ERefusal(QStringLiteral("支付时间未过，请先完成支付"));
    returnToHall(ctx, task);
    AddOptLog(ctx, ctx.userId, task.taskid, otCancelHandle, QStringLiteral("取消任务"), QStringLiteral("未按时付款"));
    AddOptLog(ctx, task.publisher, task.taskid, otCancelHandle, QStringLiteral("接单人取消任务"),
              QStringLiteral("任务已放回任务大厅"));
    return Done(QStringLiteral("取消任务成功"));
}

// --- the publisher's steps -------------------------------------------------------------------------

json CmdDeleteTask(CommandContext& ctx) {
    TaskRow task = publisherTask(ctx);
    if (task.status != tsWaitforHandle) throw ERefusal(QStringLiteral("任务已被接手，不能删除"));
    Statement stmt = ctx.db.prepare("DELETE FROM tasks WHERE id = ?1 AND status = ?2");
    stmt.bind(1, task.id).bind(2, int(tsWaitforHandle)).exec();
    if (ctx.db.changes() != 1) throw ERefusal(QStringLiteral("任务已被接手，不能删除"));
    MoveMoney(ctx, ctx.userId, Balance::Available, task.money, task.taskid, QStringLiteral("删除任务，任务金额返还"));
    AddOptLog(ctx, ctx.userId, task.taskid, otClear, QStringLiteral("删除任务"));
    return Done(QStringLiteral("任务已删除"));
}

json CmdExtendPayTime(CommandContext& ctx) {
    TaskRow task = publisherTask(ctx);
    bool ok = false;
    const int minutes = ctx.trimmed("extendpaytime").toInt(&ok, 10);
    if (!ok || minutes <= 0) throw ERefusal(QStringLiteral("延长时间必须是大于0的整数分钟"));
    if (minutes > MaxExtendMinutes) throw ERefusal(QStringLiteral("延长时间不能超过%1分钟").arg(MaxExtendMinutes));
    requireStatus(task, tsWaitforPay);
    if (!passed(ctx, task.shouldpaytime)) throw ERefusal(QStringLiteral("接单人付款时限未到，无需延长"));
    // The deadline has passed: the handler gets the minutes from now on.
    const QString deadline = DbTime(ctx.now.addSecs(std::int64_t(minutes) * 60));
    Statement step = ctx.db.prepare("UPDATE tasks SET shouldpaytime = ?1 WHERE id = ?2 AND status = ?3");
    step.bind(1, deadline).bind(2, task.id).bind(3, int(tsWaitforPay));
    requireOneChanged(ctx, step);
    AddOptLog(ctx, ctx.userId, task.taskid, otBeenHandled, QStringLiteral("延长接单人付款时限"),
              QStringLiteral("延长%1分钟").arg(minutes));
    AddOptLog(ctx, task.handler, task.taskid, otHandle, QStringLiteral("发单人延长付款时限"),
              QStringLiteral("新的付款时限%1").arg(deadline));
    return Done(QStringLiteral("付款时限已延长"));
}

json CmdCancelTaskNoPayOnTime(CommandContext& ctx) {
    TaskRow task = publisherTask(ctx);
    requireStatus(task, tsWaitforPay);
    if (!passed(ctx, task.shouldpaytime)) throw ERefusal(QStringLiteral("接单人付款时限未到，不能取消"));
    returnToHall(ctx, task);
    AddOptLog(ctx, ctx.userId, task.taskid, otCancelHandle, QStringLiteral("取消此次交易"),
              QStringLiteral("任务已放回任务大厅"));
    AddOptLog(ctx, task.handler, task.taskid, otCancelHandle, QStringLiteral("发单人取消交易"),
              QStringLiteral("未按时付款"));
    return Done(QStringLiteral("交易已取消，任务已放回任务大厅"));
}

json CmdSetDelivered(CommandContext& ctx) {
    TaskRow task = publisherTask(ctx);
    requireStatus(task, tsWaitforDelivergoods);
    requireSentStatus(ctx, task);
    const int hours = ReviewWaitHours.at(std::size_t(std::clamp(task.interval, 0, 3)));
    Statement step = ctx.db.prepare("UPDATE tasks SET status = ?1, fahuotime = ?2, shouldshouhuoandreplytime = ?3 "
                                    "WHERE id = ?4 AND status = ?5");
    step.bind(1, int(tsWaitforReply)).bind(2, DbTime(ctx.now));
    step.bind(3, DbTime(ctx.now.addSecs(std::int64_t(hours) * 3600)))
        .bind(4, task.id)
        .bind(5, int(tsWaitforDelivergoods));
    requireOneChanged(ctx, step);
    AddOptLog(ctx, ctx.userId, task.taskid, otBeenHandled, QStringLiteral("确认已发货"));
    return Done(QStringLiteral("已确认发货"));
}

json CmdConfirmReplyAndComplete(CommandContext& ctx) {
    TaskRow task = publisherTask(ctx);
    requireStatus(task, tsWaitforConfirmReply);
    requireSentStatus(ctx, task);
    Statement step = ctx.db.prepare("UPDATE tasks SET status = ?1 WHERE id = ?2 AND status = ?3");
    step.bind(1, int(tsTaskComplete)).bind(2, task.id).bind(3, int(tsWaitforConfirmReply));
    requireOneChanged(ctx, step);
    // The money frozen at publishing goes to the handler.
    MoveMoney(ctx, task.handler, Balance::Available, task.money, task.taskid, QStringLiteral("完成任务，获得任务金额"));
    AddOptLog(ctx, ctx.userId, task.taskid, otTaskComplete, QStringLiteral("确认好评，交易完成"));
    AddOptLog(ctx, task.handler, task.taskid, otTaskComplete, QStringLiteral("任务完成"),
              QStringLiteral("获得任务金额%1元").arg(CentsText(task.money)));
    return Done(QStringLiteral("任务已完成"));
}
