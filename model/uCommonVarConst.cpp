/*
 * Holds the member tables that map reply member names onto the fields of the login profile,
 * dashboard, request, log and downline records, and the readers that run them through ReadMembers.
 * Status texts come from the header's tables, with a numbered fallback outside their range.
 * Recharge and withdrawal reading takes two steps: first the table, then "handletime" only once
 * the freshly read status is non-zero.
 */
#include "model/uCommonVarConst.h"

#include "model/uRecordReader.h"
#include "remote/uCommandCatalogue.h"

namespace {

template <std::size_t N> QString tableName(const std::array<QString, N>& names, int status) {
    // Negative values fail the first test before the cast, so the cast never wraps. Example:
    // status 7 with a three-entry table gives "未知状态(7)".
    if (status >= 0 && std::size_t(status) < N) return names[std::size_t(status)];
    return QStringLiteral("未知状态(%1)").arg(status);
}

// Names must match the reply exactly, including the login reply's spelling "regstertime". The
// order decides which fields are already filled when a member fails.
constexpr MemberReader<TUserInfo> LoginMembers[] = {
    Member<&TUserInfo::Fid>("id"),
    Member<&TUserInfo::Fusername>("username"),
    Member<&TUserInfo::Fuserpass>("userpass"),
    Member<&TUserInfo::Fregistertime>("regstertime"),
    Member<&TUserInfo::Fqq>("qq"),
    Member<&TUserInfo::Fshopkeeperusername>("shopkeeperusername"),
    Member<&TUserInfo::Ftaobaoxiaohao>("taobaoxiaohao"),
    Member<&TUserInfo::Faccountbalance>("accountbalance"),
    Member<&TUserInfo::Falipayusername>("alipayusername"),
    Member<&TUserInfo::Falipayaccount>("alipayaccount"),
    Member<&TUserInfo::Finviteuserid>("inviteuserid"),
    Member<&TUserInfo::Finviteaccountbalance>("inviteaccountbalance"),
    Member<&TUserInfo::Flastuptime>("lastuptime"),
    Member<&TUserInfo::Fmarks>("marks"),
};

constexpr MemberReader<TBasicInfo> BasicInfoMembers[] = {
    Member<&TBasicInfo::Fcurrentopttaskcount>("currentopttaskcount"),
    Member<&TBasicInfo::Fwaitforhandletaskcount>("waitforhandletaskcount"),
    Member<&TBasicInfo::Fwaitforpaytaskcount>("waitforpaytaskcount"),
    Member<&TBasicInfo::Fwaitforfahuotaskcount>("waitforfahuotaskcount"),
    Member<&TBasicInfo::Fwaitforreplytaskcount>("waitforreplytaskcount"),
    Member<&TBasicInfo::Ftotaloptcount>("totaloptcount"),
    Member<&TBasicInfo::Faccountbalance>("accountbalance"),
};

constexpr MemberReader<TRechargeInfo> RechargeMembers[] = {
    Member<&TRechargeInfo::Fmoney>("money"),     Member<&TRechargeInfo::Ftradetype>("tradetype"),
    Member<&TRechargeInfo::Ftradeid>("tradeid"), Member<&TRechargeInfo::Faddtime>("addtime"),
    Member<&TRechargeInfo::Fstatus>("status"),
};

constexpr MemberReader<TWithdrawInfo> WithdrawMembers[] = {
    Member<&TWithdrawInfo::Fmoney>("money"),
    Member<&TWithdrawInfo::Faddtime>("addtime"),
    Member<&TWithdrawInfo::Fstatus>("status"),
};

// In this reply "userid" holds an integer as text, so it uses IntFromText instead of the int
// field's default kind.
constexpr MemberReader<TTradeLog> TradeLogMembers[] = {
    Member<&TTradeLog::Fid>("id"),
    Member<&TTradeLog::Fuserid, ReadKind::IntFromText>("userid"),
    Member<&TTradeLog::Ftaskid>("taskid"),
    Member<&TTradeLog::Fmsg>("msg"),
    Member<&TTradeLog::Fmoneytype>("moneytype"),
    Member<&TTradeLog::Finmoney>("inmoney"),
    Member<&TTradeLog::Foutmoney>("outmoney"),
    Member<&TTradeLog::Fcurrentmoney>("currentmoney"),
    Member<&TTradeLog::Faddtime>("addtime"),
};

constexpr MemberReader<TOptLog> OptLogMembers[] = {
    Member<&TOptLog::Fid>("id"),           Member<&TOptLog::Fuserid, ReadKind::IntFromText>("userid"),
    Member<&TOptLog::Ftaskid>("taskid"),   Member<&TOptLog::Fopttype>("opttype"),
    Member<&TOptLog::Faction>("action"),   Member<&TOptLog::Fmarks>("marks"),
    Member<&TOptLog::Faddtime>("addtime"),
};

constexpr MemberReader<TSubUserInfo> SubUserMembers[] = {
    Member<&TSubUserInfo::Fusername>("username"),
    Member<&TSubUserInfo::Fregistertime>("registertime"),
};

} // namespace

void FillUserInfoFromLoginReply(TUserInfo& user, const ReplyObject& reply) {
    // Clearing first means no field from an earlier login survives, including fields the table
    // never reads, such as Ffrozenmoney and Fisonline.
    user.Clear();
    ReadMembers<TUserInfo>(reply, LoginMembers, user);
    // This is set after the reading, so a failing member leaves Fclientversion empty from the
    // Clear above.
    user.Fclientversion = ClientVersionText();
}

QString TaskStatusName(int status) { return tableName(TaskStatusNames, status); }
QString RechargeStatusName(int status) { return tableName(RechargeStatusNames, status); }
QString WithdrawStatusName(int status) { return tableName(WithdrawStatusNames, status); }

// Read from the top level of the reply, not from a record of "msgbody".
int ReplyTotalNum(const ReplyObject& reply) { return ReplyInt(reply, "totalnum"); }

void ReadBasicInfo(const ReplyObject& object, TBasicInfo& info) {
    ReadMembers<TBasicInfo>(object, BasicInfoMembers, info);
}

void ReadRechargeInfo(const ReplyObject& object, TRechargeInfo& info) {
    ReadMembers<TRechargeInfo>(object, RechargeMembers, info);
    // Fstatus has to be read by the table first. For status 0 the member is not read, and
    // Fhandletime keeps what it held, which is empty for a new record.
    if (info.Fstatus != 0) info.Fhandletime = ReplyText(object, "handletime");
}

void ReadWithdrawInfo(const ReplyObject& object, TWithdrawInfo& info) {
    ReadMembers<TWithdrawInfo>(object, WithdrawMembers, info);
    if (info.Fstatus != 0) info.Fhandletime = ReplyText(object, "handletime");
}

QString RequestHandleTimeText(int status, const QString& handletime) {
    // Shows "-" for status 0 whatever the text holds, in line with the readers that leave
    // Fhandletime unread in that case.
    return status == 0 ? QStringLiteral("-") : handletime;
}

void ReadTradeLog(const ReplyObject& object, TTradeLog& log) { ReadMembers<TTradeLog>(object, TradeLogMembers, log); }

void ReadOptLog(const ReplyObject& object, TOptLog& log) { ReadMembers<TOptLog>(object, OptLogMembers, log); }

void ReadSubUserInfo(const ReplyObject& object, TSubUserInfo& info) {
    ReadMembers<TSubUserInfo>(object, SubUserMembers, info);
}
