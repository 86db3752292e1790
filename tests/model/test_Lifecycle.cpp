// Countdown texts, status cells and the action rules of the task lifecycle, with fixed times.
#include "model/uCommonFunc.h"

#include <QtTest>

#include <ctime>

Q_DECLARE_METATYPE(StatusTextVariant)
Q_DECLARE_METATYPE(TaskRole)
Q_DECLARE_METATYPE(TaskActions)

namespace {

// Parses a fixture time with milliseconds first, then without them; a text that matches neither
// format comes back as an invalid QDateTime.
QDateTime at(const char* text) {
    QDateTime value = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // The .zzz format rejects a text with no fraction part, so a fixture such as "2016-03-01
    // 10:00:00" is parsed by this second format.
    if (!value.isValid())
        value = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value;
}

// Payment deadline 10:15:00 and review time two days later at 12:00:00.
const char* const PayDeadline = "2016-03-01 10:15:00";
const char* const ReviewTime = "2016-03-03 12:00:00";

// Only the id, the status and the two deadlines are set, and every other field keeps its default,
// so each row varies nothing but the status and the time passed in.
TTaskInfo task(int status) {
    TTaskInfo info;
    info.Ftaskid = QStringLiteral("2016030100001");
    info.Fstatus = TTaskStatus(status);
    info.Fshouldpaytime = at(PayDeadline);
    info.Fshouldshouhuoandreplytime = at(ReviewTime);
    return info;
}

} // namespace

// Each _data slot fills a table, and QtTest runs the slot of the same name without the suffix once
// for each row, handing it the row through QFETCH.
class TestLifecycle : public QObject {
    Q_OBJECT

private slots:
    void formatTimeSpan_data();
    void formatTimeSpan();
    void spanIgnoresDaylightSaving();
    void statusText_data();
    void statusText();
    void actions_data();
    void actions();
};

// The rows show that seconds are truncated, not rounded, that swapping the two times gives the
// same text, and that the day count has no upper cap.
void TestLifecycle::formatTimeSpan_data() {
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<QString>("expected");

    // 3,725 s = 1 × 3600 + 2 × 60 + 5, giving 01 hours, 02 minutes and 05 seconds.
    QTest::newRow("3,725 s") << at("2016-03-01 10:00:00") << at("2016-03-01 11:02:05") << "0天 01时 02分 05秒";
    // 90,061 s = 86,400 + 3,600 + 60 + 1, giving one of each unit.
    QTest::newRow("90,061 s") << at("2016-03-01 10:00:00") << at("2016-03-02 11:01:01") << "1天 01时 01分 01秒";
    QTest::newRow("100 days") << at("2016-03-01 00:00:00") << at("2016-06-09 00:00:00") << "100天 00时 00分 00秒";
    // 59.6 s shows as 59 seconds, because the fraction is dropped.
    QTest::newRow("59.6 s, remainder dropped")
        << at("2016-03-01 10:00:00.000") << at("2016-03-01 10:00:59.600") << "0天 00时 00分 59秒";
    QTest::newRow("59.6 s, swapped") << at("2016-03-01 10:00:59.600") << at("2016-03-01 10:00:00.000")
                                     << "0天 00时 00分 59秒";
    // From 23:59:59 to 01:00:00 is 1 s plus one hour, 3,601 s, and the later time is given first.
    QTest::newRow("swapped, across midnight")
        << at("2016-03-02 01:00:00") << at("2016-03-01 23:59:59") << "0天 01时 00分 01秒";
    QTest::newRow("equal") << at(PayDeadline) << at(PayDeadline) << "0天 00时 00分 00秒";
    // 2016 is a leap year, so February 28 to March 1 passes through February 29 and spans two
    // days, not one.
    QTest::newRow("over a leap day") << at("2016-02-28 12:00:00") << at("2016-03-01 12:00:00") << "2天 00时 00分 00秒";
    // 2000 through 2099 hold 25 leap years (2000, 2004, …, 2096), so 100 × 365 + 25 = 36,525 days,
    // plus the one extra second.
    QTest::newRow("years") << at("2000-01-01 00:00:00") << at("2100-01-01 00:00:01") << "36525天 00时 00分 01秒";
}

// The QVERIFY makes a row whose time text failed to parse fail at once, instead of comparing a
// span built from an invalid time.
void TestLifecycle::formatTimeSpan() {
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(QString, expected);
    QVERIFY(a.isValid() && b.isValid());
    QCOMPARE(FormatTimeSpan(a, b), expected);
}

// The zone is set through TZ and tzset so that local-time conversion switches. The old value is
// restored before any QSKIP or QCOMPARE, because both return early and would otherwise leave the
// zone changed for later tests.
void TestLifecycle::spanIgnoresDaylightSaving() {
    // Reply times are wall-clock values: a calendar day is 24 hours even on the night the local
    // clock springs forward.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QDateTime before = at("2016-03-27 00:00:00");
    const QDateTime after = at("2016-03-28 00:00:00");
    // On the night the Berlin clock springs forward, secsTo reports 23 × 3600 = 82,800 s between
    // the two midnights, yet the expected text is one whole day.
    const qint64 elapsed = before.secsTo(after);
    const QString span = FormatTimeSpan(before, after);
    // A TZ that was unset before the test is removed again instead of being set to an empty value.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
    // If the zone did not switch, the two midnights are a plain 86,400 s apart and the comparison
    // would prove nothing, so the test is skipped.
    if (elapsed != 23 * 3600) QSKIP("the local time zone could not be switched to one with daylight saving");
    QCOMPARE(span, QStringLiteral("1天 00时 00分 00秒"));
}

// The pay countdown runs to 10:15:00 and the review countdown to the review time. ListPage shows
// the short timeout text, HandledSearch shows the long one, and PublishedSearch shows no countdown
// at all.
void TestLifecycle::statusText_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("now");
    QTest::addColumn<StatusTextVariant>("variant");
    QTest::addColumn<QString>("expected");

    // The same long timeout text is expected from both HandledSearch rows, at the deadline and
    // after it.
    const QString expiredLong = QStringLiteral("支付时间过期，请联系发单人延长支付时间或取消该订单");
    // From 10:00:00 to the 10:15:00 deadline is 900 s, shown as 15 minutes.
    QTest::newRow("1, fetched 10:00:00") << 1 << "2016-03-01 10:00:00" << StatusTextVariant::ListPage
                                         << "等待支付[剩余支付时间0天 00时 15分 00秒]";
    QTest::newRow("1, taken search, 1 s left")
        << 1 << "2016-03-01 10:14:59" << StatusTextVariant::HandledSearch << "等待支付[剩余支付时间0天 00时 00分 01秒]";
    // With 0.4 s left, the text reads 00 seconds because of truncation, yet it is still a
    // countdown: the timeout text appears only once the deadline itself is reached.
    QTest::newRow("1, 0.4 s left") << 1 << "2016-03-01 10:14:59.600" << StatusTextVariant::ListPage
                                   << "等待支付[剩余支付时间0天 00时 00分 00秒]";
    // At exactly the deadline the countdown is over, so the deadline instant already counts as
    // timed out.
    QTest::newRow("1, at the deadline") << 1 << PayDeadline << StatusTextVariant::ListPage << "支付超时";
    QTest::newRow("1, at the deadline, taken search")
        << 1 << PayDeadline << StatusTextVariant::HandledSearch << expiredLong;
    QTest::newRow("1, after, taken search")
        << 1 << "2016-03-01 10:16:00" << StatusTextVariant::HandledSearch << expiredLong;
    QTest::newRow("1, published search") << 1 << "2016-03-01 10:00:00" << StatusTextVariant::PublishedSearch
                                         << "等待支付";
    QTest::newRow("1, after, published search")
        << 1 << "2016-03-01 10:16:00" << StatusTextVariant::PublishedSearch << "等待支付";
    QTest::newRow("3, before the review time")
        << 3 << "2016-03-02 10:59:59" << StatusTextVariant::ListPage << "等待好评[好评剩余等待时间1天 01时 00分 01秒]";
    QTest::newRow("3, before, taken search") << 3 << "2016-03-03 11:59:00" << StatusTextVariant::HandledSearch
                                             << "等待好评[好评剩余等待时间0天 00时 01分 00秒]";
    // At the review time, status 3 drops its countdown and shows the plain text; it gets no
    // timeout text as status 1 does.
    QTest::newRow("3, at the review time") << 3 << ReviewTime << StatusTextVariant::ListPage << "等待好评";
    QTest::newRow("3, before, published search")
        << 3 << "2016-03-02 10:00:00" << StatusTextVariant::PublishedSearch << "等待好评";
    // Statuses 0, 2, 4 and 5 show fixed texts, whatever the time and whatever side of a deadline
    // it falls on.
    QTest::newRow("0") << 0 << "2016-03-01 10:00:00" << StatusTextVariant::ListPage << "等待接手";
    QTest::newRow("2, before the pay deadline")
        << 2 << "2016-03-01 10:00:00" << StatusTextVariant::HandledSearch << "等待发货";
    QTest::newRow("4, before the review time")
        << 4 << "2016-03-02 10:00:00" << StatusTextVariant::ListPage << "等待完成";
    QTest::newRow("5") << 5 << "2016-03-05 10:00:00" << StatusTextVariant::ListPage << "已经完成";
    // An unknown status shows its number in the text, from 6 up to 200.
    QTest::newRow("unknown 6") << 6 << "2016-03-01 10:00:00" << StatusTextVariant::ListPage << "未知状态(6)";
    QTest::newRow("unknown 200, search") << 200 << "2016-03-01 10:00:00" << StatusTextVariant::HandledSearch
                                         << "未知状态(200)";
}

void TestLifecycle::statusText() {
    QFETCH(int, status);
    QFETCH(QString, now);
    QFETCH(StatusTextVariant, variant);
    QFETCH(QString, expected);
    // The time text from the row goes back through at(); toLatin1 keeps it intact because every
    // fixture time is ASCII.
    QCOMPARE(GetTaskStatusText(task(status), at(now.toLatin1().constData()), variant), expected);
}

// The probe times sit 1 s before the pay deadline, 1 min after it, 1 s before the review time and
// 12 h after it. The rows at the exact deadline show that the deadline itself counts as passed.
void TestLifecycle::actions_data() {
    QTest::addColumn<TaskRole>("role");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("now");
    QTest::addColumn<TaskActions>("expected");

    // A default-constructed TaskActions stands for a row that allows no action.
    const TaskActions none;
    const char* const beforePay = "2016-03-01 10:14:59";
    const char* const afterPay = "2016-03-01 10:16:00";
    const char* const beforeReview = "2016-03-03 11:59:59";
    const char* const afterReview = "2016-03-04 00:00:00";

    // Handler, taken tasks screen.
    QTest::newRow("handler 0") << TaskRole::Handler << 0 << beforePay << none;
    QTest::newRow("handler 1 before") << TaskRole::Handler << 1 << beforePay << TaskActions(TaskAction::ConfirmHasPay);
    // At the deadline the handler loses ConfirmHasPay and gets HandlerNoPayOnTime instead.
    QTest::newRow("handler 1 at") << TaskRole::Handler << 1 << PayDeadline
                                  << TaskActions(TaskAction::HandlerNoPayOnTime);
    QTest::newRow("handler 1 after") << TaskRole::Handler << 1 << afterPay
                                     << TaskActions(TaskAction::HandlerNoPayOnTime);
    // A handler can give back a status 2 task only before the pay deadline, and a status 4 task
    // only before the review time.
    QTest::newRow("handler 2 before") << TaskRole::Handler << 2 << beforePay << TaskActions(TaskAction::BackTask);
    QTest::newRow("handler 2 at") << TaskRole::Handler << 2 << PayDeadline << none;
    QTest::newRow("handler 3 before") << TaskRole::Handler << 3 << beforeReview << none;
    // ConfirmShouhuoAndReply opens at the review time, not before it.
    QTest::newRow("handler 3 at") << TaskRole::Handler << 3 << ReviewTime
                                  << TaskActions(TaskAction::ConfirmShouhuoAndReply);
    QTest::newRow("handler 3 after") << TaskRole::Handler << 3 << afterReview
                                     << TaskActions(TaskAction::ConfirmShouhuoAndReply);
    QTest::newRow("handler 4 before") << TaskRole::Handler << 4 << beforeReview << TaskActions(TaskAction::BackTask);
    QTest::newRow("handler 4 at") << TaskRole::Handler << 4 << ReviewTime << none;
    QTest::newRow("handler 5") << TaskRole::Handler << 5 << beforePay << none;
    QTest::newRow("handler unknown 7") << TaskRole::Handler << 7 << beforePay << none;

    // Publisher, published tasks screen.
    QTest::newRow("publisher 0") << TaskRole::Publisher << 0 << afterReview << TaskActions(TaskAction::DeleteTask);
    QTest::newRow("publisher 1 before") << TaskRole::Publisher << 1 << beforePay << none;
    QTest::newRow("publisher 1 at") << TaskRole::Publisher << 1 << PayDeadline
                                    << TaskActions(TaskAction::PublisherNoPayOnTime);
    QTest::newRow("publisher 1 after") << TaskRole::Publisher << 1 << afterPay
                                       << TaskActions(TaskAction::PublisherNoPayOnTime);
    // SetDelivered is offered on both sides of the pay deadline.
    QTest::newRow("publisher 2 before") << TaskRole::Publisher << 2 << beforePay
                                        << TaskActions(TaskAction::SetDelivered);
    QTest::newRow("publisher 2 after") << TaskRole::Publisher << 2 << afterPay << TaskActions(TaskAction::SetDelivered);
    QTest::newRow("publisher 3 before") << TaskRole::Publisher << 3 << beforeReview << none;
    QTest::newRow("publisher 3 after") << TaskRole::Publisher << 3 << afterReview << none;
    QTest::newRow("publisher 4 before") << TaskRole::Publisher << 4 << beforeReview
                                        << TaskActions(TaskAction::ConfirmReplyAndComplete);
    QTest::newRow("publisher 4 after") << TaskRole::Publisher << 4 << afterReview
                                       << TaskActions(TaskAction::ConfirmReplyAndComplete);
    QTest::newRow("publisher 5") << TaskRole::Publisher << 5 << afterReview << none;
    QTest::newRow("publisher unknown 255") << TaskRole::Publisher << 255 << afterReview << none;
}

void TestLifecycle::actions() {
    QFETCH(TaskRole, role);
    QFETCH(int, status);
    QFETCH(QString, now);
    QFETCH(TaskActions, expected);
    QCOMPARE(GetTaskActions(role, task(status), at(now.toLatin1().constData())), expected);
}

// The class is declared in this .cpp, so the moc output included below supplies its meta-object;
// the GUI-less main needs no display.
QTEST_GUILESS_MAIN(TestLifecycle)
#include "test_Lifecycle.moc"
