// Account, wallet and log commands of the platform server.
#include "server/PasswordHash.h"
#include "server/ServiceInternals.h"

#include <functional>

namespace {

constexpr int MaxNameChars = 32;
constexpr int MaxPasswordChars = 64;
constexpr int MaxProfileChars = 64;
constexpr std::int64_t MaxRechargeCents = 1000000LL * 100; // one million yuan per request

QString requireFilled(const CommandContext& ctx, const char* name, const QString& what, int maxChars) {
    const QString value = ctx.trimmed(name);
    if (value.isEmpty()) throw ERefusal(QStringLiteral("%1不能为空").arg(what));
    if (value.size() > maxChars) throw ERefusal(QStringLiteral("%1不能超过%2个字符").arg(what).arg(maxChars));
    return value;
}

QString timeOrZero(const Statement& stmt, int column) { return stmt.isNull(column) ? ZeroTimeText : stmt.text(column); }

} // namespace

int InsertUser(DbConnection& db, const NewUser& user, const QDateTime& now) {
    const QString taken = QStringLiteral("用户名已存在");
    // Hashed before the name is looked at: a taken name is answered no sooner than a free one, so the
    // answer's time does not tell which names exist. The unique name decides.
    const PasswordRecord password = user.passwordRecord ? *user.passwordRecord : HashNewPassword(user.password);
    Statement stmt = db.prepare(
        "INSERT INTO users(username, passsalt, passhash, qq, shopkeeperusername, taobaoxiaohao, inviteuserid, "
        "registertime) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id");
    stmt.bind(1, user.username).bind(2, password.salt).bind(3, password.hash).bind(4, user.qq);
    stmt.bind(5, user.shopkeeperusername).bind(6, user.taobaoxiaohao).bind(7, user.inviteuserid);
    stmt.bind(8, DbTime(now));
    if (!stmt.step()) throw ERefusal(taken);
    return stmt.integer(0);
}

json CmdRegister(CommandContext& ctx) {
    NewUser user;
    user.username = requireFilled(ctx, "username", QStringLiteral("登录用户名"), MaxNameChars);
    user.password = requireFilled(ctx, "userpass", QStringLiteral("登录密码"), MaxPasswordChars);
    user.qq = requireFilled(ctx, "qq", QStringLiteral("联系QQ"), MaxProfileChars);
    user.shopkeeperusername = requireFilled(ctx, "shopkeeperusername", QStringLiteral("淘宝掌柜名"), MaxProfileChars);
    user.taobaoxiaohao = requireFilled(ctx, "taobaoxiaohao", QStringLiteral("淘宝小号"), MaxProfileChars);
    // The inviter comes from a browser cookie the user cannot see or correct: an id that names no
    // user signs up without an inviter instead of blocking the sign-up.
    bool ok = false;
    const int inviter = ctx.trimmed("inviteuserid").toInt(&ok, 10);
    if (ok && inviter > 0) {
        Statement stmt = ctx.db.prepare("SELECT 1 FROM users WHERE id = ?");
        stmt.bind(1, inviter);
        if (stmt.step()) user.inviteuserid = inviter;
    }
    InsertUser(ctx.db, user, ctx.now);
    return Done(QStringLiteral("注册成功"));
}

json CmdLogin(CommandContext& ctx) {
    enum class C {
        Id,
        Name,
        Registered,
        Qq,
        Shop,
        Xiaohao,
        Balance,
        AlipayName,
        AlipayAccount,
        Inviter,
        Commission,
        LastLogin,
        Marks
    };
    static constexpr ColumnSql<C> columns[] = {
        {C::Id, "id"},
        {C::Name, "username"},
        {C::Registered, "registertime"},
        {C::Qq, "qq"},
        {C::Shop, "shopkeeperusername"},
        {C::Xiaohao, "taobaoxiaohao"},
        {C::Balance, "balance"},
        {C::AlipayName, "alipayusername"},
        {C::AlipayAccount, "alipayaccount"},
        {C::Inviter, "inviteuserid"},
        {C::Commission, "invitebalance"},
        {C::LastLogin, "COALESCE(lastuptime, registertime)"},
        {C::Marks, "marks"},
    };
    static_assert(ColumnsInOrder(columns));
    Statement stmt = ctx.db.prepare("SELECT " + SelectList(columns) + " FROM users WHERE id = ?1");
    stmt.bind(1, ctx.userId);
    if (!stmt.step()) throw ERefusal(QStringLiteral("用户不存在"));
    json reply = Done(QStringLiteral("登录成功"));
    reply["id"] = stmt.integer(C::Id);
    reply["username"] = S(stmt.text(C::Name));
    reply["userpass"] = S(ctx.password);
    reply["regstertime"] = S(stmt.text(C::Registered));
    reply["qq"] = S(stmt.text(C::Qq));
    reply["shopkeeperusername"] = S(stmt.text(C::Shop));
    reply["taobaoxiaohao"] = S(stmt.text(C::Xiaohao));
    reply["accountbalance"] = S(CentsText(stmt.int64(C::Balance)));
    reply["alipayusername"] = S(stmt.text(C::AlipayName));
    reply["alipayaccount"] = S(stmt.text(C::AlipayAccount));
    reply["inviteuserid"] = stmt.integer(C::Inviter);
    reply["inviteaccountbalance"] = S(CentsText(stmt.int64(C::Commission)));
    // The previous login's time; this login becomes the next one's.
    reply["lastuptime"] = S(stmt.text(C::LastLogin));
    reply["marks"] = S(stmt.text(C::Marks));
    Statement update = ctx.db.prepare("UPDATE users SET lastuptime = ?1 WHERE id = ?2");
    update.bind(1, DbTime(ctx.now)).bind(2, ctx.userId).exec();
    return reply;
}

json CmdLogout(CommandContext&) { return Done(QStringLiteral("已退出")); }

json CmdModifyPassword(CommandContext& ctx) {
    const QString newpass = requireFilled(ctx, "newpass", QStringLiteral("新密码"), MaxPasswordChars);
    const PasswordRecord record = HashNewPassword(newpass);
    Statement stmt = ctx.db.prepare("UPDATE users SET passsalt = ?, passhash = ? WHERE id = ?");
    stmt.bind(1, record.salt).bind(2, record.hash).bind(3, ctx.userId).exec();
    return Done(QStringLiteral("密码已修改"));
}

json CmdSaveUserInfo(CommandContext& ctx) {
    if (ctx.trimmed("username") != ctx.username) throw ERefusal(QStringLiteral("只能修改自己的用户资料"));
    const QString qq = requireFilled(ctx, "qq", QStringLiteral("联系QQ"), MaxProfileChars);
    const QString shop = requireFilled(ctx, "shopkeeperusername", QStringLiteral("淘宝掌柜名"), MaxProfileChars);
    const QString xiaohao = requireFilled(ctx, "taobaoxiaohao", QStringLiteral("淘宝小号"), MaxProfileChars);
    Statement stmt = ctx.db.prepare("UPDATE users SET qq = ?, shopkeeperusername = ?, taobaoxiaohao = ? WHERE id = ?");
    stmt.bind(1, qq).bind(2, shop).bind(3, xiaohao).bind(4, ctx.userId).exec();
    return Done(QStringLiteral("用户资料已保存"));
}

json CmdBindAlipay(CommandContext& ctx) {
    const QString account = requireFilled(ctx, "alipayaccount", QStringLiteral("支付宝账户"), MaxProfileChars);
    const QString name = requireFilled(ctx, "alipayusername", QStringLiteral("支付宝姓名"), MaxProfileChars);
    Statement stmt = ctx.db.prepare("UPDATE users SET alipayaccount = ?, alipayusername = ? WHERE id = ?");
    stmt.bind(1, account).bind(2, name).bind(3, ctx.userId).exec();
    return Done(QStringLiteral("支付宝信息已绑定"));
}

json CmdGetBasicInfo(CommandContext& ctx) {
    enum class Count { Current, WaitForHandle, WaitForPay, WaitForShipping, WaitForReply, Operations, Balance };
    // The tasks of the user's either side in a state, or in a range of states; the published ones alone
    // for the open state (nobody else's open task is the user's business).
    static constexpr ColumnSql<Count> columns[] = {
        {Count::Current, "(SELECT COUNT(*) FROM tasks WHERE status BETWEEN ?2 AND ?3"
                         " AND (publishuserid = ?1 OR handleuserid = ?1))"},
        {Count::WaitForHandle, "(SELECT COUNT(*) FROM tasks WHERE status = ?4 AND publishuserid = ?1)"},
        {Count::WaitForPay,
         "(SELECT COUNT(*) FROM tasks WHERE status = ?2 AND (publishuserid = ?1 OR handleuserid = ?1))"},
        {Count::WaitForShipping,
         "(SELECT COUNT(*) FROM tasks WHERE status = ?5 AND (publishuserid = ?1 OR handleuserid = ?1))"},
        {Count::WaitForReply,
         "(SELECT COUNT(*) FROM tasks WHERE status = ?6 AND (publishuserid = ?1 OR handleuserid = ?1))"},
        {Count::Operations, "(SELECT COUNT(*) FROM optlog WHERE userid = ?1)"},
        {Count::Balance, "(SELECT balance FROM users WHERE id = ?1)"},
    };
    static_assert(ColumnsInOrder(columns));
    Statement stmt = ctx.db.prepare("SELECT " + SelectList(columns));
    stmt.bind(1, ctx.userId).bind(2, int(tsWaitforPay)).bind(3, int(tsWaitforConfirmReply));
    stmt.bind(4, int(tsWaitforHandle)).bind(5, int(tsWaitforDelivergoods)).bind(6, int(tsWaitforReply));
    stmt.step();
    json row = {{"currentopttaskcount", stmt.int64(Count::Current)},
                {"waitforhandletaskcount", stmt.int64(Count::WaitForHandle)},
                {"waitforpaytaskcount", stmt.int64(Count::WaitForPay)},
                {"waitforfahuotaskcount", stmt.int64(Count::WaitForShipping)},
                {"waitforreplytaskcount", stmt.int64(Count::WaitForReply)},
                {"totaloptcount", stmt.int64(Count::Operations)},
                {"accountbalance", S(CentsText(stmt.int64(Count::Balance)))}};
    json reply = Done();
    reply["msgbody"] = json::array({row});
    return reply;
}

// --- wallet ----------------------------------------------------------------------------------------

json CmdRechargeRequest(CommandContext& ctx) {
    const std::int64_t amount = ctx.amount("rechargeamount", QStringLiteral("充值金额"));
    if (amount <= 0) throw ERefusal(QStringLiteral("充值金额必须大于0"));
    if (amount > MaxRechargeCents) throw ERefusal(QStringLiteral("单次充值金额不能超过1000000元"));
    const QString tradetype = requireFilled(ctx, "tradetype", QStringLiteral("充值方式"), MaxProfileChars);
    const QString tradeid = requireFilled(ctx, "tradeid", QStringLiteral("充值交易单号"), MaxProfileChars);
    // One payment proves one recharge: the database holds at most one pending or approved request
    // per trade number (a unique index), so two requests racing with one number cannot both go in.
    Statement stmt =
        ctx.db.prepare("INSERT INTO recharges(userid, money, tradetype, tradeid, addtime) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING RETURNING id");
    stmt.bind(1, ctx.userId).bind(2, amount).bind(3, tradetype).bind(4, tradeid).bind(5, DbTime(ctx.now));
    if (!stmt.step()) throw ERefusal(QStringLiteral("该交易单号已提交过充值申请"));
    return Done(QStringLiteral("充值申请已提交"));
}

json CmdWithdrawRequest(CommandContext& ctx) {
    const std::int64_t amount = ctx.amount("tixianamount", QStringLiteral("提现金额"));
    if (amount <= 0) throw ERefusal(QStringLiteral("提现金额必须大于0"));
    {
        Statement user = ctx.db.prepare("SELECT alipayaccount FROM users WHERE id = ?1");
        user.bind(1, ctx.userId);
        if (!user.step()) throw ERefusal(QStringLiteral("用户不存在"));
        if (user.text(0).isEmpty()) throw ERefusal(QStringLiteral("尚未绑定支付宝账户"));
    }
    // The amount is reserved now: it leaves the commission balance at once and returns there if the
    // request is rejected.
    MoveMoney(ctx, ctx.userId, Balance::Commission, -amount, QString(), QStringLiteral("提现申请，冻结推广提成"),
              QStringLiteral("可提现推广提成不足"));
    Statement stmt = ctx.db.prepare("INSERT INTO withdrawals(userid, money, addtime) VALUES (?, ?, ?)");
    stmt.bind(1, ctx.userId).bind(2, amount).bind(3, DbTime(ctx.now)).exec();
    return Done(QStringLiteral("提现申请已提交"));
}

// Marks a pending request reviewed; refuses one that is unknown or was reviewed already (also by a
// review running at the same moment: the UPDATE is guarded by the pending status).
static void markReviewed(CommandContext& ctx, const char* table, std::int64_t requestId, bool approve,
                         const QString& unknown, const QString& done) {
    const std::string name(table);
    Statement request = ctx.db.prepare("SELECT 1 FROM " + name + " WHERE id = ?1");
    request.bind(1, requestId);
    if (!request.step()) throw ERefusal(unknown);
    Statement update =
        ctx.db.prepare("UPDATE " + name + " SET status = ?1, handletime = ?2 WHERE id = ?3 AND status = ?4");
    update.bind(1, int(approve ? RequestStatus::Approved : RequestStatus::Rejected)).bind(2, DbTime(ctx.now));
    update.bind(3, requestId).bind(4, int(RequestStatus::Pending)).exec();
    if (ctx.db.changes() != 1) throw ERefusal(done);
}

void ReviewRecharge(CommandContext& ctx, std::int64_t requestId, bool approve) {
    markReviewed(ctx, "recharges", requestId, approve, QStringLiteral("充值申请不存在"),
                 QStringLiteral("该充值申请已经处理过"));
    if (!approve) return;
    enum class C { User, Money, Name, Inviter };
    static constexpr ColumnSql<C> columns[] = {
        {C::User, "r.userid"}, {C::Money, "r.money"}, {C::Name, "u.username"}, {C::Inviter, "i.id"}};
    static_assert(ColumnsInOrder(columns));
    Statement request = ctx.db.prepare("SELECT " + SelectList(columns) +
                                       " FROM recharges r JOIN users u ON u.id = r.userid "
                                       "LEFT JOIN users i ON i.id = u.inviteuserid WHERE r.id = ?1");
    request.bind(1, requestId);
    request.step();
    const int userId = request.integer(C::User);
    const std::int64_t money = request.int64(C::Money);
    const QString username = request.text(C::Name);
    const int inviter = request.isNull(C::Inviter) ? 0 : request.integer(C::Inviter);
    MoveMoney(ctx, userId, Balance::Available, money, QString(), QStringLiteral("充值成功"));
    const std::int64_t commission = InviteCommission(money);
    if (inviter > 0 && commission > 0)
        MoveMoney(ctx, inviter, Balance::Commission, commission, QString(),
                  QStringLiteral("推广提成：下线%1充值").arg(username));
}

void ReviewWithdraw(CommandContext& ctx, std::int64_t requestId, bool approve) {
    markReviewed(ctx, "withdrawals", requestId, approve, QStringLiteral("提现申请不存在"),
                 QStringLiteral("该提现申请已经处理过"));
    if (approve) return; // the reserved commission has been paid out
    enum class C { User, Money };
    static constexpr ColumnSql<C> columns[] = {{C::User, "userid"}, {C::Money, "money"}};
    static_assert(ColumnsInOrder(columns));
    Statement request = ctx.db.prepare("SELECT " + SelectList(columns) + " FROM withdrawals WHERE id = ?1");
    request.bind(1, requestId);
    request.step();
    MoveMoney(ctx, request.integer(C::User), Balance::Commission, request.int64(C::Money), QString(),
              QStringLiteral("提现失败，推广提成返还"));
}

// One page of a list that belongs to the requesting user, newest first: the whole list's size and this
// page's rows, `columns` read from `table` where `owner` is the user.
template <typename Column, std::size_t N>
static json UserListPage(CommandContext& ctx, const char* table, const char* owner,
                         const ColumnSql<Column> (&columns)[N], const std::function<json(const Statement&)>& row) {
    const std::int64_t offset = ctx.pageOffset();
    Statement count = ctx.db.prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + owner + " = ?1");
    count.bind(1, ctx.userId).step();
    json rows = json::array();
    Statement stmt = ctx.db.prepare("SELECT " + SelectList(columns) + " FROM " + table + " WHERE " + owner +
                                    " = ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3");
    stmt.bind(1, ctx.userId).bind(2, PageSize).bind(3, offset);
    while (stmt.step()) rows.push_back(row(stmt));
    return ListReply(count.int64(0), std::move(rows));
}

json CmdGetRechargeList(CommandContext& ctx) {
    enum class C { Id, Money, Type, TradeId, Added, Status, Handled };
    static constexpr ColumnSql<C> columns[] = {
        {C::Id, "id"},         {C::Money, "money"},   {C::Type, "tradetype"},    {C::TradeId, "tradeid"},
        {C::Added, "addtime"}, {C::Status, "status"}, {C::Handled, "handletime"}};
    static_assert(ColumnsInOrder(columns));
    return UserListPage(ctx, "recharges", "userid", columns, [](const Statement& stmt) -> json {
        return {{"id", stmt.int64(C::Id)},
                {"money", S(CentsText(stmt.int64(C::Money)))},
                {"tradetype", S(stmt.text(C::Type))},
                {"tradeid", S(stmt.text(C::TradeId))},
                {"addtime", S(stmt.text(C::Added))},
                {"status", stmt.integer(C::Status)},
                {"handletime", S(timeOrZero(stmt, int(C::Handled)))}};
    });
}

json CmdGetWithdrawList(CommandContext& ctx) {
    enum class C { Id, Money, Added, Status, Handled };
    static constexpr ColumnSql<C> columns[] = {
        {C::Id, "id"}, {C::Money, "money"}, {C::Added, "addtime"}, {C::Status, "status"}, {C::Handled, "handletime"}};
    static_assert(ColumnsInOrder(columns));
    return UserListPage(ctx, "withdrawals", "userid", columns, [](const Statement& stmt) -> json {
        return {{"id", stmt.int64(C::Id)},
                {"money", S(CentsText(stmt.int64(C::Money)))},
                {"addtime", S(stmt.text(C::Added))},
                {"status", stmt.integer(C::Status)},
                {"handletime", S(timeOrZero(stmt, int(C::Handled)))}};
    });
}

// --- logs and downline -----------------------------------------------------------------------------

json CmdGetTradeLogList(CommandContext& ctx) {
    enum class C { Id, User, TaskId, Msg, Direction, In, Out, After, Added };
    static constexpr ColumnSql<C> columns[] = {
        {C::Id, "id"},        {C::User, "userid"},         {C::TaskId, "taskid"},
        {C::Msg, "msg"},      {C::Direction, "moneytype"}, {C::In, "inmoney"},
        {C::Out, "outmoney"}, {C::After, "currentmoney"},  {C::Added, "addtime"}};
    static_assert(ColumnsInOrder(columns));
    return UserListPage(ctx, "tradelog", "userid", columns, [](const Statement& stmt) -> json {
        return {{"id", stmt.int64(C::Id)},
                {"userid", std::to_string(stmt.int64(C::User))},
                {"taskid", S(stmt.text(C::TaskId))},
                {"msg", S(stmt.text(C::Msg))},
                {"moneytype", stmt.integer(C::Direction)},
                {"inmoney", S(CentsText(stmt.int64(C::In)))},
                {"outmoney", S(CentsText(stmt.int64(C::Out)))},
                {"currentmoney", S(CentsText(stmt.int64(C::After)))},
                {"addtime", S(stmt.text(C::Added))}};
    });
}

json CmdGetOptLogList(CommandContext& ctx) {
    enum class C { Id, User, TaskId, Kind, Action, Marks, Added };
    static constexpr ColumnSql<C> columns[] = {{C::Id, "id"},        {C::User, "userid"},   {C::TaskId, "taskid"},
                                               {C::Kind, "opttype"}, {C::Action, "action"}, {C::Marks, "marks"},
                                               {C::Added, "addtime"}};
    static_assert(ColumnsInOrder(columns));
    return UserListPage(ctx, "optlog", "userid", columns, [](const Statement& stmt) -> json {
        return {{"id", stmt.int64(C::Id)},           {"userid", std::to_string(stmt.int64(C::User))},
                {"taskid", S(stmt.text(C::TaskId))}, {"opttype", stmt.integer(C::Kind)},
                {"action", S(stmt.text(C::Action))}, {"marks", S(stmt.text(C::Marks))},
                {"addtime", S(stmt.text(C::Added))}};
    });
}

json CmdGetSubUserList(CommandContext& ctx) {
    if (ctx.integer("userid") != ctx.userId) throw ERefusal(QStringLiteral("只能查看自己的下线用户"));
    enum class C { Id, Name, Registered };
    static constexpr ColumnSql<C> columns[] = {{C::Id, "id"}, {C::Name, "username"}, {C::Registered, "registertime"}};
    static_assert(ColumnsInOrder(columns));
    return UserListPage(ctx, "users", "inviteuserid", columns, [](const Statement& stmt) -> json {
        return {{"id", stmt.int64(C::Id)},
                {"username", S(stmt.text(C::Name))},
                {"registertime", S(stmt.text(C::Registered))}};
    });
}
