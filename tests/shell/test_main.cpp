// The main window: first showing after login, the screens in the content area and their loads, the
// notice, the dashboard refresh hook, and the exit flow.
#include "model/uVarConst.h"
#include "screens/account/ufrmOptLog.h"
#include "screens/account/ufrmTradeLog.h"
#include "screens/account/ufrmWelcome.h"
#include "screens/tasks/ufrmHandledTaskManager.h"
#include "screens/tasks/ufrmPublishTask.h"
#include "screens/tasks/ufrmPublishedTaskManager.h"
#include "screens/tasks/ufrmTaskCenter.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ufrmMain.h"
#include "shell/ufrmNotice.h"
#include "tests/shell/ShellFixtures.h"
#include "widgets/ClickLabel.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace shell_fixtures;

namespace {
// Builds the main window roughly as the program does, over the given channel, and counts how often
// the login runner and the quit action run. The lock must be acquired before the windows are
// built, because the windows are handed the instance.
struct MainFixture {
    QTemporaryDir dir;
    // The lock path comes from dir, which is declared first and so constructed first; members are
    // initialised in declaration order, so moving dir below this line would build the path from a
    // directory not yet made.
    SingleInstance instance{dir.filePath(QStringLiteral("client.lock"))};
    TestServices t;
    // Created in the constructor body rather than as a member initialiser, so the windows come
    // after the lock has been acquired.
    std::unique_ptr<LongLivedWindows> windows;
    int logins = 0;
    int quits = 0;

    explicit MainFixture(const ChannelSettings& channel) : t(channel) {
        QVERIFY(instance.acquire());
        windows = std::make_unique<LongLivedWindows>(t.services, instance);
        // Stands in for the login dialog. It counts each run, checks that the window is still
        // hidden at that point, and fills in the session's user as a successful login would. The
        // status bar, the greeting and the logout header later read "alice" from here.
        main().setLoginRunner([this] {
            ++logins;
            QVERIFY(!main().isVisible()); // the login comes before the window appears
            t.session.currentUser.Fusername = QStringLiteral("alice");
            t.session.currentUser.Fuserpass = QStringLiteral("pw");
        });
        // The quit action only counts, so the exit flow can be checked without ending the test
        // program's own event loop.
        main().setQuitAction([this] { ++quits; });
    }
    TfrmMain& main() { return *windows->frmMain; }
};

// Each welcome-screen load sends one basic-info request, so counting those requests counts welcome
// loads.
std::size_t basicInfoLoads(const ScriptedServer& server) { return RequestsOf(server, cmGetBasicInfo).size(); }
} // namespace

class TestMain : public QObject {
    Q_OBJECT
private slots:
    // The first FormShow runs the login once, then shows the window maximised with the welcome
    // screen inside pnl_Content and its button checked. Status field 0 is checked before FormShow,
    // so it is set when the window is constructed.
    void firstShowingLogsInThenShowsTheWelcomeScreen() {
        ScriptedServer server;
        MainFixture f(server.settings());
        TfrmMain& main = f.main();
        QCOMPARE(main.statusText(0), QStringLiteral("欢迎使用Quorvane 版本号：1.0.0.0"));
        main.FormShow();
        QCOMPARE(f.logins, 1);
        QVERIFY(main.isVisible());
        QVERIFY(main.isMaximized());
        QCOMPARE(main.FCurrentForm, static_cast<QWidget*>(f.windows->frmWelcome.get()));
        QVERIFY(f.windows->frmWelcome->isVisible());
        QCOMPARE(f.windows->frmWelcome->parentWidget(), Child<QWidget>(&main, "pnl_Content"));
        QVERIFY(Child<QPushButton>(&main, "btn_Index")->isChecked());
        QCOMPARE(main.statusText(1), QStringLiteral("管理对象：任务首页管理"));
        QCOMPARE(main.statusText(2), QStringLiteral("当前登录账户：alice"));
        QCOMPARE(Child<QLabel>(&main, "lbl_Info")->text(), QStringLiteral("alice您好，欢迎您来到Quorvane!"));
        // QTRY because the welcome load is not sent from within FormShow; it goes out a little
        // later, from the screen's own timer.
        QTRY_COMPARE(basicInfoLoads(server), std::size_t(1));

        // About a second later the notice comes up on top, without blocking.
        TfrmNotice* notice = f.windows->frmNotice.get();
        // The notice timer is already running right after FormShow, and the 3000 ms wait leaves
        // ample room above the roughly one second it takes.
        QVERIFY(Child<QTimer>(&main, "tmr_Notice")->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 3000);
        QVERIFY(!notice->isModal());
        QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(notice->RichEdit1->toPlainText().split(u'\n'), TfrmNotice::NoticeLines());
        // Checking the count as well guards against the comparison above passing with both lists
        // empty.
        QCOMPARE(TfrmNotice::NoticeLines().size(), 13);
        notice->btn_OK->click();
        QVERIFY(!notice->isVisible());

        // Later showings skip the login.
        main.FormShow();
        // Still 1: only the first showing runs the login runner.
        QCOMPARE(f.logins, 1);
    }

    // A screen loads only when it becomes the one shown. Clicking the button of the screen already
    // on show sends nothing, and switching screens changes the checked button and status field 1.
    void navigationLoadsAScreenOnlyWhenItIsShownAnew() {
        ScriptedServer server;
        MainFixture f(server.settings());
        TfrmMain& main = f.main();
        main.FormShow();
        QTRY_COMPARE(basicInfoLoads(server), std::size_t(1));

        Child<QPushButton>(&main, "btn_Index")->click(); // the screen on show: nothing is reloaded
        // 300 ms is well past the 100 ms load delay, so a reload, had one been scheduled, would
        // have gone out by now.
        QTest::qWait(300);
        QCOMPARE(basicInfoLoads(server), std::size_t(1));

        // Each row pairs a navigation button with the screen it should bring up and the status
        // text it should set. The loop checks that exactly that screen is current and visible,
        // that the welcome screen is hidden, and that only the clicked button is checked.
        const struct {
            QPushButton* button;
            QWidget* screen;
            const char* status;
        } screens[] = {
            {Child<QPushButton>(&main, "btn_HandledTask"),
             static_cast<QWidget*>(f.windows->frmHandledTaskManager.get()), "管理对象：已接手任务管理"},
            {Child<QPushButton>(&main, "btn_PublishedTask"),
             static_cast<QWidget*>(f.windows->frmPublishedTaskManager.get()), "管理对象：已发布任务管理"},
            {Child<QPushButton>(&main, "btn_TaskCenter"), static_cast<QWidget*>(f.windows->frmTaskCenter.get()),
             "管理对象：任务大厅"},
            {Child<QPushButton>(&main, "btn_OptLog"), static_cast<QWidget*>(f.windows->frmOptLog.get()),
             "管理对象：操作记录管理"},
            {Child<QPushButton>(&main, "btn_TradeLog"), static_cast<QWidget*>(f.windows->frmTradeLog.get()),
             "管理对象：交易记录管理"},
        };
        for (const auto& s : screens) {
            s.button->click();
            // Lets the screen's load go out and finish before the checks, so one screen's request
            // cannot run into the next.
            QVERIFY(SettleRequests());
            QCOMPARE(main.FCurrentForm, s.screen);
            QVERIFY(s.screen->isVisible());
            QVERIFY(!f.windows->frmWelcome->isVisible());
            QVERIFY(s.button->isChecked());
            QVERIFY(!Child<QPushButton>(&main, "btn_Index")->isChecked());
            QCOMPARE(main.statusText(1), QString::fromUtf8(s.status));
        }
        // Back to the welcome screen: its figures are loaded again.
        Child<QPushButton>(&main, "btn_Index")->click();
        // Goes from 1 to 2 because the welcome screen was shown anew.
        QTRY_COMPARE(basicInfoLoads(server), std::size_t(2));
        QCOMPARE(main.statusText(1), QStringLiteral("管理对象：任务首页管理"));

        // A deletion on the published-tasks screen reloads the dashboard figures.
        emit f.windows->frmPublishedTaskManager->requestDashboardRefresh();
        QVERIFY(SettleRequests());
        // Goes from 2 to 3 because of the refresh signal alone. SettleRequests, rather than QTRY,
        // makes the count exact once everything has settled.
        QCOMPARE(basicInfoLoads(server), std::size_t(3));

        // The dashboard's refresh rewrites the signed-in account's status text.
        f.t.session.currentUser.Fusername = QStringLiteral("bob");
        f.windows->frmWelcome->btn_refresh->click();
        QVERIFY(SettleRequests());
        QCOMPARE(main.statusText(2), QStringLiteral("当前登录账户：bob"));
    }

    // Passing through screens faster than their 100 ms load: only the screen that stays is loaded,
    // and a screen left before its load has no timer running; shown again, it loads.
    void leavingAScreenBeforeItsLoadFetchesNothingForIt() {
        ScriptedServer server;
        MainFixture f(server.settings());
        TfrmMain& main = f.main();
        main.FormShow();
        QTRY_COMPARE(basicInfoLoads(server), std::size_t(1));
        // Drops the one basic-info request from FormShow, so the counts below start from zero.
        server.clearRequests();

        const struct {
            QPushButton* button;
            QWidget* screen;
            int command;
        } screens[] = {
            {Child<QPushButton>(&main, "btn_TaskCenter"), f.windows->frmTaskCenter.get(), cmGetTaskCenterList},
            {Child<QPushButton>(&main, "btn_HandledTask"), f.windows->frmHandledTaskManager.get(),
             cmGetHandledTaskList},
            {Child<QPushButton>(&main, "btn_PublishedTask"), f.windows->frmPublishedTaskManager.get(),
             cmGetPublishedTaskList},
            {Child<QPushButton>(&main, "btn_OptLog"), f.windows->frmOptLog.get(), cmGetOptLogList},
            {Child<QPushButton>(&main, "btn_TradeLog"), f.windows->frmTradeLog.get(), cmGetTradeLogList},
            {Child<QPushButton>(&main, "btn_Index"), f.windows->frmWelcome.get(), cmGetBasicInfo},
        };
        // All six clicks run with no event processing between them, so only the last screen, the
        // welcome screen, stays shown. Each earlier screen must have stopped its Timer1 as it was
        // left.
        for (const auto& s : screens) s.button->click(); // no event runs in between
        for (const auto& s : screens) {
            const auto* timer = s.screen->findChild<QTimer*>(QStringLiteral("Timer1"));
            // The message names the screen whose Timer1 could not be found.
            QVERIFY2(timer, s.screen->objectName().toLatin1());
            QCOMPARE(timer->isActive(), s.screen == f.windows->frmWelcome.get());
        }
        QTRY_COMPARE(basicInfoLoads(server), std::size_t(1));
        // 250 ms is past the 100 ms load delay, so any load that was still pending would have been
        // sent. The count of 1 means only the welcome screen fetched anything.
        QTest::qWait(250);
        QCOMPARE(server.requestCount(), std::size_t(1));

        Child<QPushButton>(&main, "btn_TradeLog")->click();
        // Shown again, the trade-log screen loads, bringing the total to 2: the welcome load and
        // this one.
        QTRY_COMPARE(RequestsOf(server, cmGetTradeLogList).size(), std::size_t(1));
        QTest::qWait(250);
        QCOMPARE(server.requestCount(), std::size_t(2));
    }

    // A second exit request that arrives while the question is up (a real box runs the event loop)
    // is ignored: one question, one answer.
    void secondExitRequestWhileAskingIsIgnored() {
        // The unreachable channel means no server is needed. The prompter has a single scripted
        // No, and its onShow runs the event loop while a question is up, as a real message box
        // would, so the exit action and the close can overlap.
        MainFixture f(UnreachableChannel());
        TfrmMain& main = f.main();
        main.FormShow();
        f.t.prompter.clear();
        f.t.prompter.yesNoAnswers = {false};
        f.t.prompter.onShow = [](const TestPrompter::Entry& entry) {
            if (entry.kind == TestPrompter::Kind::Question) QCoreApplication::processEvents();
        };
        Child<QAction>(&main, "act_exitapp")->trigger();
        main.close();
        QTRY_COMPARE(int(f.t.prompter.entries.size()), 1);
        // The 50 ms wait keeps onShow in place long enough for a second question to appear if the
        // window were going to ask one.
        QTest::qWait(50);
        // Cleared here so the later question is shown without running the event loop.
        f.t.prompter.onShow = nullptr;
        QCOMPARE(int(f.t.prompter.entries.size()), 1);
        QCOMPARE(f.t.prompter.lastText(), QStringLiteral("确定要退出程序吗?"));
        QCOMPARE(f.t.prompter.unanswered, 0);
        QCOMPARE(f.quits, 0);

        // Asked again later, the question comes up again.
        f.t.prompter.yesNoAnswers = {false};
        Child<QAction>(&main, "act_exitapp")->trigger();
        QTRY_COMPARE(int(f.t.prompter.entries.size()), 2);
        QCOMPARE(f.quits, 0);
    }

    // Uses show() instead of FormShow, with an empty login runner, so no login and no loads run.
    // The header widget carries the panel's name plus "_header", and each double-click toggles
    // whether the panel's buttons are visible.
    void categoryPanelsFoldOnDoubleClick() {
        MainFixture f(ChannelSettings{});
        TfrmMain& main = f.main();
        main.setLoginRunner([] {});
        main.show();
        QWidget* header = main.findChild<QWidget*>(QStringLiteral("ctgrypnl_LogManager_header"));
        QVERIFY(header);
        QCOMPARE(header->accessibleName(), QStringLiteral("日志记录"));
        QCOMPARE(header->toolTip(), QStringLiteral("双击收起或展开项"));
        QVERIFY(Child<QPushButton>(&main, "btn_OptLog")->isVisible());
        QTest::mouseDClick(header, Qt::LeftButton);
        QVERIFY(!Child<QPushButton>(&main, "btn_OptLog")->isVisible());
        QTest::mouseDClick(header, Qt::LeftButton);
        QVERIFY(Child<QPushButton>(&main, "btn_OptLog")->isVisible());
    }

    // Each case triggers a button or menu action and expects a dialog of the named class, owned by
    // the main window. Closing dialogs does not change the current screen.
    void navigatorAndMenusOpenTheirWindows() {
        ScriptedServer server;
        MainFixture f(server.settings());
        TfrmMain& main = f.main();
        main.FormShow();
        const struct {
            std::function<void()> trigger;
            const char* className;
        } cases[] = {
            {[&] { Child<QPushButton>(&main, "btn_publishtask")->click(); }, "TfrmPublishTask"},
            {[&] { Child<QPushButton>(&main, "btn_UserCenter")->click(); }, "TfrmUserCenter"},
            {[&] { Child<QPushButton>(&main, "btn_ModifyPass")->click(); }, "TfrmModifyUserPass"},
            {[&] { Child<QPushButton>(&main, "btn_Recharge")->click(); }, "TfrmRechargeInfo"},
            {[&] { Child<QPushButton>(&main, "btn_Withdraw")->click(); }, "TfrmWithdrawInfo"},
            {[&] { Child<QPushButton>(&main, "btn_SubUser")->click(); }, "TfrmSubUserList"},
            {[&] { Child<QAction>(&main, "act_About")->trigger(); }, "TfrmAbout"},
            {[&] { Child<QAction>(&main, "act_Notice")->trigger(); }, "TfrmNotice"},
        };
        for (const auto& c : cases) {
            QString opened;
            QWidget* owner = nullptr;
            // Noted and closed from a timer, whether the dialog opens at once or from the event loop.
            QTimer closer;
            closer.setInterval(10);
            // A 10 ms timer finds the front dialog, records its class and parent, and rejects it.
            // This works when the dialog runs its own modal loop inside the trigger, because the
            // timer fires from that loop, and also when it opens later from the event loop.
            connect(&closer, &QTimer::timeout, this, [&] {
                QDialog* dialog = FrontDialog();
                if (!dialog) return;
                opened = QString::fromLatin1(dialog->metaObject()->className());
                owner = dialog->parentWidget();
                dialog->reject();
            });
            closer.start();
            c.trigger();
            QTRY_VERIFY2(!opened.isEmpty(), c.className);
            closer.stop();
            // The name comes from the meta-object, so it must match the dialog's most-derived
            // QObject class exactly.
            QCOMPARE(opened, QString::fromLatin1(c.className));
            QCOMPARE(owner, static_cast<QWidget*>(&main));
        }
        QCOMPARE(main.FCurrentForm, static_cast<QWidget*>(f.windows->frmWelcome.get())); // dialogs are not screens

        // The two labels and the two menu actions all go through the links service, which records
        // the opened links in order: site, chat, site, chat.
        QTest::mouseClick(Child<ClickLabel>(&main, "img_Logo"), Qt::LeftButton);
        QTest::mouseClick(Child<ClickLabel>(&main, "img_pingtaiQQ"), Qt::LeftButton);
        Child<QAction>(&main, "act_HomePage")->trigger();
        Child<QAction>(&main, "act_OnlineQQ")->trigger();
        QTRY_COMPARE(f.t.links.opened,
                     QStringList({SiteAddress(), SupportQQChatLink(), SiteAddress(), SupportQQChatLink()}));
    }

    // Whether the desktop has a tray is asked when the window is to go out of sight, not only at
    // start-up: a tray that came later gets the icon and the window; without one the window is
    // minimised, so it can always be reached again.
    void trayDecidedWhenHiding_data() {
        // atStart is the tray answer when the window is built; atQuestion is the answer when the
        // window is about to be hidden.
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("atQuestion");
        QTest::newRow("tray came after the start") << false << true;
        QTest::newRow("tray went away") << true << false;
        QTest::newRow("tray all along") << true << true;
        QTest::newRow("never a tray") << false << false;
    }
    void trayDecidedWhenHiding() {
        QFETCH(bool, atStart);
        QFETCH(bool, atQuestion);
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("client.lock")));
        QVERIFY(instance.acquire());
        TestServices t;
        bool tray = atStart;
        // The window asks this function whether there is a tray. Because it captures tray by
        // reference, the test can change the answer between construction and close. The tray
        // icon's visibility at construction follows atStart.
        TfrmMain main(t.services, instance, nullptr, [&tray] { return tray; });
        QCOMPARE(Child<QSystemTrayIcon>(&main, "TrayIcon1")->isVisible(), atStart);
        main.setLoginRunner([] {});
        main.FormShow();
        QVERIFY(main.isVisible());

        // The answer changes before the close, and the question is answered No. The window must
        // then hide to the tray when atQuestion is true, or stay visible but minimised when it is
        // false.
        tray = atQuestion;
        t.prompter.yesNoAnswers = {false};
        main.close();
        QTRY_COMPARE(int(t.prompter.entries.size()), 1);
        QCOMPARE(t.prompter.lastText(), QStringLiteral("确定要退出程序吗?"));
        if (atQuestion) {
            QVERIFY(Child<QSystemTrayIcon>(&main, "TrayIcon1")->isVisible());
            QVERIFY(!main.isVisible());
        } else {
            QVERIFY(main.isVisible());
            QVERIFY(main.isMinimized());
        }
        // Either way the tray's or the taskbar's way back shows it again.
        Child<QAction>(&main, "act_showmainform")->trigger();
        QTRY_VERIFY(main.isVisible() && !main.isMinimized());
    }

    // "退出程序" answered No while a dialog of the program is open (from the tray's menu, which the
    // dialog does not block): the window stays where the dialog is, and the tray brings both to
    // the front, the dialog still open and still modal.
    void exitAnsweredNoWithADialogOpenKeepsTheDialogReachable() {
        // A window whose tray is always present opens the publish dialog. While that dialog is
        // open, exit is requested and answered No.
        ScriptedServer server;
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("client.lock")));
        QVERIFY(instance.acquire());
        TestServices t(server.settings());
        TfrmMain main(t.services, instance, nullptr, [] { return true; });
        main.setLoginRunner([] {});
        main.FormShow();

        bool checked = false;
        // Runs inside the publish dialog's modal loop, started by the click below. The scope guard
        // rejects the dialog on every return, including the early return of a failed QVERIFY, so
        // that the click can return.
        QTimer::singleShot(0, [&] {
            auto* publish = qobject_cast<TfrmPublishTask*>(QApplication::activeModalWidget());
            QVERIFY(publish);
            const auto close = qScopeGuard([publish] { publish->reject(); });
            t.prompter.yesNoAnswers = {false};
            Child<QAction>(&main, "act_exitapp")->trigger();
            QTRY_COMPARE(int(t.prompter.entries.size()), 1);
            QCOMPARE(t.prompter.lastText(), QStringLiteral("确定要退出程序吗?"));
            QTest::qWait(50);
            QVERIFY(publish->isVisible());
            QVERIFY2(main.isVisible() && !main.isMinimized(), "the dialog is left without its window");

            // Emitted directly, as a left click on the tray icon would.
            emit Child<QSystemTrayIcon>(&main, "TrayIcon1")->activated(QSystemTrayIcon::Trigger);
            QTRY_VERIFY(main.isVisible() && !main.isMinimized());
            QVERIFY(publish->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(publish));
            checked = true;
        });
        Child<QPushButton>(&main, "btn_publishtask")->click();
        // Set only on the lambda's last line, so it is true only if every check inside passed.
        QVERIFY(checked);
        QVERIFY(main.isVisible());
    }

    void exitFlow_data() {
        QTest::addColumn<bool>("reachable"); // false: nothing listens; true: the server answers 500
        QTest::newRow("server answers an error") << true;
        QTest::newRow("server unreachable") << false;
    }
    void exitFlow() {
        QFETCH(bool, reachable);
        ScriptedServer server;
        // Every request that is not otherwise scripted is answered with a 500.
        server.setDefault(ScriptedReply::status_(500, "Internal Server Error"));
        MainFixture f(reachable ? server.settings() : UnreachableChannel());
        TfrmMain& main = f.main();
        main.FormShow();
        // Clears the prompter so that only the exit questions are counted below.
        f.t.prompter.clear();

        // No: the program stays reachable (in the tray, or minimised where there is no tray).
        f.t.prompter.yesNoAnswers = {false};
        main.close();
        QTRY_COMPARE(int(f.t.prompter.entries.size()), 1);
        QCOMPARE(f.t.prompter.lastText(), QStringLiteral("确定要退出程序吗?"));
        QCOMPARE(f.t.prompter.last()->kind, TestPrompter::Kind::Question);
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("提示"));
        // The expected state follows whether the desktop running the test has a tray at this
        // moment.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(!main.isVisible());
        } else {
            QVERIFY(main.isVisible());
            QVERIFY(main.isMinimized());
        }
        QCOMPARE(f.quits, 0);
        // Answered No, the program keeps its single-instance lock.
        QVERIFY(f.instance.held());

        // The tray's "显示主窗口" brings it back without a new login.
        Child<QAction>(&main, "act_showmainform")->trigger();
        QTRY_VERIFY(main.isVisible() && !main.isMinimized());
        QCOMPARE(f.logins, 1);

        // Yes: logout attempted, no message whatever the outcome, lock released, loop ended.
        server.clearRequests();
        f.t.prompter.yesNoAnswers = {true};
        Child<QAction>(&main, "act_exitapp")->trigger();
        QTRY_COMPARE(f.quits, 1);
        // Still two: neither the 500 nor the unreachable server produces a message.
        QCOMPARE(int(f.t.prompter.entries.size()), 2); // the two questions only
        QVERIFY(!f.instance.held());
        if (reachable) {
            QCOMPARE(RequestsOf(server, cmLogout).size(), std::size_t(1));
            // The logout carries the user that the login runner put into the session.
            QCOMPARE(RequestsOf(server, cmLogout).front().headValue(QStringLiteral("head_username")),
                     QStringLiteral("alice"));
        }
        // A fresh lock on the same path can be acquired, which shows the exit really let go of it.
        SingleInstance next(f.instance.path());
        QVERIFY(next.acquire());
    }
};

QTEST_MAIN(TestMain)
#include "test_main.moc"
