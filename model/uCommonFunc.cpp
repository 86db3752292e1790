/*
 * Builds the task screens' status texts and context-menu action sets from a task's status and its
 * two deadlines, and formats time spans and money. Every deadline test goes through
 * WallClockMSecs, so a deadline no reply filled counts as the zero day and is already reached for
 * any `now` after it.
 */
#include "model/uCommonFunc.h"

#include <QDate>
#include <QTime>

namespace {

constexpr qint64 MSecsPerDay = 86'400'000;
// Origin of the platform's date-time values; also what a null (never filled) date-time stands for.
const qint64 ZeroDay = QDate(1899, 12, 30).toJulianDay();

// Relies on the enum's unsigned byte: values 0..5 are known, and anything a reply put above 5 is
// not.
bool isKnownStatus(TTaskStatus status) { return status <= tsTaskComplete; }

bool reached(const QDateTime& now, const QDateTime& deadline) {
    return WallClockMSecs(now) >= WallClockMSecs(deadline);
}

} // namespace

qint64 WallClockMSecs(const QDateTime& value) {
    if (!value.isValid()) return ZeroDay * MSecsPerDay;
    return value.date().toJulianDay() * MSecsPerDay + value.time().msecsSinceStartOfDay();
}

QString FormatTimeSpan(const QDateTime& a, const QDateTime& b) {
    const qint64 difference = WallClockMSecs(a) - WallClockMSecs(b);
    // Example: 3,725,400 ms gives s 3725, m 62 and h 1, shown as 0 days, 01 h, 02 min and 05 s;
    // the 400 ms are dropped.
    const qint64 s = (difference < 0 ? -difference : difference) / 1000;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    return QStringLiteral("%1天 %2时 %3分 %4秒")
        .arg(h / 24)
        .arg(h % 24, 2, 10, QLatin1Char('0'))
        .arg(m % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString GetTaskStatusText(const TTaskInfo& task, const QDateTime& now, StatusTextVariant variant) {
    const QString name = TaskStatusName(task.Fstatus);
    // Published search shows the bare name in every state, even while a deadline is running.
    if (variant == StatusTextVariant::PublishedSearch) return name;
    switch (task.Fstatus) {
    case tsWaitforPay:
        if (reached(now, task.Fshouldpaytime))
            return variant == StatusTextVariant::HandledSearch
                       ? QStringLiteral("支付时间过期，请联系发单人延长支付时间或取消该订单")
                       : QStringLiteral("支付超时");
        return QStringLiteral("%1[剩余支付时间%2]").arg(name, FormatTimeSpan(now, task.Fshouldpaytime));
    case tsWaitforReply:
        // State 3 shows the countdown only until the deadline is reached; from then on it shows
        // just the name.
        if (!reached(now, task.Fshouldshouhuoandreplytime))
            return QStringLiteral("%1[好评剩余等待时间%2]")
                .arg(name, FormatTimeSpan(now, task.Fshouldshouhuoandreplytime));
        return name;
    default: return name;
    }
}

TaskActions GetTaskActions(TaskRole role, const TTaskInfo& task, const QDateTime& now) {
    if (!isKnownStatus(task.Fstatus)) return {};
    const bool payExpired = reached(now, task.Fshouldpaytime);
    const bool reviewReached = reached(now, task.Fshouldshouhuoandreplytime);
    TaskActions actions;
    if (role == TaskRole::Handler) {
        switch (task.Fstatus) {
        // Example: with Fshouldpaytime at 10:00 and now exactly 10:00, the payment counts as
        // expired, so the handler gets HandlerNoPayOnTime instead of ConfirmHasPay.
        case tsWaitforPay: actions |= payExpired ? TaskAction::HandlerNoPayOnTime : TaskAction::ConfirmHasPay; break;
        case tsWaitforDelivergoods:
            if (!payExpired) actions |= TaskAction::BackTask;
            break;
        case tsWaitforReply:
            if (reviewReached) actions |= TaskAction::ConfirmShouhuoAndReply;
            break;
        case tsWaitforConfirmReply:
            if (!reviewReached) actions |= TaskAction::BackTask;
            break;
        default: break;
        }
    } else {
        // The publisher's actions in states 0, 2 and 4 depend on no deadline; states 3 and 5 offer
        // nothing.
        switch (task.Fstatus) {
        case tsWaitforHandle: actions |= TaskAction::DeleteTask; break;
        case tsWaitforPay:
            if (payExpired) actions |= TaskAction::PublisherNoPayOnTime;
            break;
        case tsWaitforDelivergoods: actions |= TaskAction::SetDelivered; break;
        case tsWaitforConfirmReply: actions |= TaskAction::ConfirmReplyAndComplete; break;
        default: break;
        }
    }
    return actions;
}

QString FormatMoney(Money value, QStringView sign) {
    // A width of 6 pads on the left with spaces and does not cut longer amounts.
    return sign.toString() + QStringLiteral("%1").arg(value.fixedText(), 6) + QStringLiteral(" 元");
}
