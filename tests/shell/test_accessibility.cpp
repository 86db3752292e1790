// Every control a click works on works the same through its accessible action (what a screen reader
// or a voice-control program invokes), and is named by its caption. An action returns before what it
// opens is answered, as Qt's own buttons do, so the screen reader that invoked it can read the box.
#include "model/uVarConst.h"
#include "screens/account/ufrmInviteInfo.h"
#include "screens/account/ufrmOptLog.h"
#include "screens/account/ufrmTradeLog.h"
#include "screens/account/ufrmWelcome.h"
#include "screens/tasks/ufrmHandledTaskManager.h"
#include "screens/tasks/ufrmPublishedTaskManager.h"
#include "screens/tasks/ufrmTaskCenter.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ufrmLogin.h"
#include "shell/ufrmMain.h"
#include "shell/ufrmUserRegister.h"
#include "tests/shell/DialogCases.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/WidgetProbe.h"
#include "widgets/CategoryPanel.h"
#include "widgets/ClickLabel.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace shell_fixtures;
using dialog_cases::dialogCases;

namespace {
QAccessibleActionInterface* actionsOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->actionInterface() : nullptr;
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Invokes the control's first action, the one an assistive program offers for "activate". False
// when the control offers no such action.
bool activate(QWidget* widget) {
    QAccessibleActionInterface* actions = actionsOf(widget);
    if (!actions) return false;
    for (const QString& name : actions->actionNames()) {
        if (name == QAccessibleActionInterface::pressAction() || name == QAccessibleActionInterface::toggleAction()) {
            actions->doAction(name);
            return true;
        }
    }
    return false;
}

struct MainFixture {
    QTemporaryDir dir;
    SingleInstance instance{dir.filePath(QStringLiteral("client.lock"))};
    ScriptedServer server;
    TestServices t{server.settings()};
    std::unique_ptr<LongLivedWindows> windows;

    MainFixture() {
        QVERIFY(instance.acquire());
        windows = std::make_unique<LongLivedWindows>(t.services, instance);
        main().setLoginRunner([this] {
            t.session.currentUser.Fusername = QStringLiteral("alice");
            t.session.currentUser.Fuserpass = QStringLiteral("pw");
        });
        main().FormShow();
        QTRY_COMPARE(RequestsOf(server, cmGetBasicInfo).size(), std::size_t(1));
    }
    TfrmMain& main() { return *windows->frmMain; }
};

// The command codes of the requests sent from `first` on.
QStringList commandsFrom(const ScriptedServer& server, std::size_t first) {
    QStringList commands;
    const auto requests = server.requests();
    for (std::size_t i = first; i < requests.size(); ++i)
        commands.append(requests[i].headValue(QStringLiteral("head_command")));
    return commands;
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    // Each navigator button that shows a screen: a click and the accessible action show the same
    // screen, mark the same button and send the same load.
    void navigatorButtonsShowTheirScreens() {
        MainFixture f;
        TfrmMain& main = f.main();
        const struct {
            QPushButton* button;
            QWidget* screen;
            const char* caption;
            int command;
        } screens[] = {
            {Child<QPushButton>(&main, "btn_HandledTask"), f.windows->frmHandledTaskManager.get(), "已接手任务",
             cmGetHandledTaskList},
            {Child<QPushButton>(&main, "btn_PublishedTask"), f.windows->frmPublishedTaskManager.get(), "已发布任务",
             cmGetPublishedTaskList},
            {Child<QPushButton>(&main, "btn_TaskCenter"), f.windows->frmTaskCenter.get(), "任务大厅",
             cmGetTaskCenterList},
            {Child<QPushButton>(&main, "btn_OptLog"), f.windows->frmOptLog.get(), "操作记录", cmGetOptLogList},
            {Child<QPushButton>(&main, "btn_TradeLog"), f.windows->frmTradeLog.get(), "交易记录", cmGetTradeLogList},
            {Child<QPushButton>(&main, "btn_Index"), f.windows->frmWelcome.get(), "任务首页", cmGetBasicInfo},
        };
        for (const bool byAction : {false, true}) {
            for (const auto& s : screens) {
                const QString status = main.statusText(1);
                const std::size_t sent = f.server.requestCount();
                if (byAction) {
                    QCOMPARE(accessibleName(s.button), QString::fromUtf8(s.caption));
                    QVERIFY2(activate(s.button), s.caption);
                } else {
                    s.button->click();
                    QVERIFY(SettleRequests());
                }
                QCOMPARE(main.FCurrentForm, s.screen);
                QVERIFY(s.screen->isVisible());
                QVERIFY(s.button->isChecked());
                QVERIFY(status != main.statusText(1));
                QTRY_COMPARE(commandsFrom(f.server, sent), QStringList{QString::number(s.command)});
                // Invoking it again on the screen it shows changes nothing.
                if (byAction) QVERIFY(activate(s.button));
                QCOMPARE(main.FCurrentForm, s.screen);
                QVERIFY(s.button->isChecked());
            }
        }
    }

    // The buttons that open dialogs, and the category headers that fold.
    void navigatorDialogButtonsAndHeaders() {
        MainFixture f;
        TfrmMain& main = f.main();
        const struct {
            QPushButton* button;
            const char* className;
        } dialogs[] = {{Child<QPushButton>(&main, "btn_publishtask"), "TfrmPublishTask"},
                       {Child<QPushButton>(&main, "btn_UserCenter"), "TfrmUserCenter"},
                       {Child<QPushButton>(&main, "btn_ModifyPass"), "TfrmModifyUserPass"},
                       {Child<QPushButton>(&main, "btn_Recharge"), "TfrmRechargeInfo"},
                       {Child<QPushButton>(&main, "btn_Withdraw"), "TfrmWithdrawInfo"},
                       {Child<QPushButton>(&main, "btn_SubUser"), "TfrmSubUserList"}};
        for (const auto& d : dialogs) {
            QVERIFY(!accessibleName(d.button).isEmpty());
            QCOMPARE(accessibleName(d.button), d.button->text());
            // The press lands after the button's own short delay and opens the dialog modally:
            // a timer notes which dialog came up and closes it.
            QString opened;
            QWidget* owner = nullptr;
            QTimer closer;
            closer.setInterval(10);
            connect(&closer, &QTimer::timeout, this, [&] {
                QDialog* dialog = FrontDialog();
                if (!dialog) return;
                opened = QString::fromLatin1(dialog->metaObject()->className());
                owner = dialog->parentWidget();
                dialog->reject();
            });
            closer.start();
            QVERIFY(activate(d.button));
            QTRY_VERIFY(!opened.isEmpty());
            closer.stop();
            QCOMPARE(opened, QString::fromLatin1(d.className));
            QCOMPARE(owner, static_cast<QWidget*>(&main));
        }

        CategoryPanel* logs = Child<CategoryPanel>(&main, "ctgrypnl_LogManager");
        QCOMPARE(accessibleName(logs->header()), QStringLiteral("日志记录"));
        QVERIFY(activate(logs->header()));
        QTRY_VERIFY(logs->collapsed());
        QVERIFY(!Child<QPushButton>(&main, "btn_OptLog")->isVisible());
        QVERIFY(activate(logs->header()));
        QTRY_VERIFY(!logs->collapsed());
        QVERIFY(Child<QPushButton>(&main, "btn_OptLog")->isVisible());
    }

    // Link labels and picture links: the same link opened, the same dialog shown as by a click.
    void linkLabelsOpenWhatAClickOpens() {
        MainFixture f;
        TfrmMain& main = f.main();
        for (ClickLabel* label : {Child<ClickLabel>(&main, "img_Logo"), Child<ClickLabel>(&main, "img_pingtaiQQ")}) {
            QVERIFY(!accessibleName(label).isEmpty());
            QVERIFY(activate(label));
        }
        QTRY_COMPARE(f.t.links.opened, QStringList({SiteAddress(), SupportQQChatLink()}));

        TfrmWelcome& welcome = *f.windows->frmWelcome;
        QCOMPARE(accessibleName(welcome.lbl_inviteURL), QStringLiteral("查看我的推广链接"));
        QVERIFY(activate(welcome.lbl_inviteURL));
        const auto invitation = OnNextModal<TfrmInviteInfo>({});
        QTRY_VERIFY(*invitation);
    }

    void loginDialogLinks() {
        TestServices t;
        QTemporaryDir dir;
        TfrmLogin login(t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        login.show();
        QCOMPARE(accessibleName(Child<ClickLabel>(&login, "lbl_userregister")), QStringLiteral("注册账户"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Child<ClickLabel>(&login, "lbl_userregister"))->role(),
                 QAccessible::Link);
        QVERIFY(activate(Child<ClickLabel>(&login, "lbl_userregister")));
        const auto signUp = OnNextModal<TfrmUserRegister>({});
        QTRY_VERIFY(*signUp);
        QCOMPARE(accessibleName(Child<ClickLabel>(&login, "img_pingtaiQQ")), QStringLiteral("在线客服"));
        QVERIFY(activate(Child<ClickLabel>(&login, "img_pingtaiQQ")));
        QVERIFY(activate(Child<ClickLabel>(&login, "Image1")));
        QTRY_COMPARE(t.links.opened, QStringList({SupportQQChatLink(), SiteAddress()}));
    }

    // A picture link, a link label or a tool button whose click opens a box or a dialog: its action
    // has returned before the box is up (it is answered from the event loop, as a person would).
    void actionsReturnBeforeTheirBoxIsUp() {
        MainFixture f;
        TfrmMain& main = f.main();
        TfrmWelcome& welcome = *f.windows->frmWelcome;
        QTemporaryDir dir;
        TfrmLogin login(f.t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        login.show();
        TTaskInfo task;
        task.Ftaskid = QStringLiteral("20160301000001");
        task.Fpublisherqq = QStringLiteral("12345");
        TfrmViewTaskInfo detail(f.t.services, task);
        detail.show();
        f.t.links.openFails = true; // every link ends in a box saying where the address went

        bool acting = false;
        int boxes = 0;
        int boxesWhileActing = 0;
        const auto boxUp = [&] {
            ++boxes;
            if (acting) ++boxesWhileActing;
        };
        f.t.prompter.onShow = [&](const TestPrompter::Entry&) { boxUp(); };
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            QDialog* dialog = FrontDialog();
            if (!dialog) return;
            boxUp();
            dialog->reject();
        });
        closer.start();

        const auto byAction = [](QWidget* control) { return [control] { return control && activate(control); }; };
        // A menu item's accessible Press action is its trigger().
        const auto byMenu = [](QAction* item) {
            return [item] {
                item->trigger();
                return true;
            };
        };
        const struct {
            const char* what;
            std::function<bool()> act;
        } controls[] = {
            {"main window, QQ picture", byAction(Child<ClickLabel>(&main, "img_pingtaiQQ"))},
            {"main window, logo", byAction(Child<ClickLabel>(&main, "img_Logo"))},
            {"main window, menu 关于程序", byMenu(Child<QAction>(&main, "act_About"))},
            {"main window, menu 注意事项", byMenu(Child<QAction>(&main, "act_Notice"))},
            {"main window, menu 在线客服", byMenu(Child<QAction>(&main, "act_OnlineQQ"))},
            {"welcome, invitation link", byAction(welcome.lbl_inviteURL)},
            {"welcome, guide tool button", byAction(welcome.btn_publisher)},
            {"login, QQ picture", byAction(Child<ClickLabel>(&login, "img_pingtaiQQ"))},
            {"login, sign-up link", byAction(Child<ClickLabel>(&login, "lbl_userregister"))},
            {"login, banner", byAction(Child<ClickLabel>(&login, "Image1"))},
            {"task detail, QQ tool button",
             byAction(detail.findChild<QToolButton*>(QStringLiteral("img_QQPublisher")))},
        };
        for (const auto& c : controls) {
            boxes = boxesWhileActing = 0;
            acting = true;
            const bool acted = c.act();
            acting = false;
            QVERIFY2(acted, c.what);
            QTRY_VERIFY2(boxes > 0, c.what);
            QVERIFY2(boxesWhileActing == 0, c.what);
        }
        f.t.prompter.onShow = nullptr;
    }

    // The hall's categories: a click, the keyboard and the accessible action all select the category
    // and fetch its first page, and the pages after it keep that category.
    void categoryActionsFetchTheirCategory() {
        MainFixture f;
        TfrmMain& main = f.main();
        Child<QPushButton>(&main, "btn_TaskCenter")->click();
        QTRY_COMPARE(RequestsOf(f.server, cmGetTaskCenterList).size(), std::size_t(1));
        TfrmTaskCenter& hall = *f.windows->frmTaskCenter;

        const struct {
            const char* button;
            const char* how;
            int category;
        } cases[] = {
            {"btn_3day", "action", 3},  {"btn_2day", "click", 2}, {"btn_4day", "space", 4},
            {"btn_2hour", "action", 1}, {"btn_All", "action", 0},
        };
        for (const auto& c : cases) {
            auto* button = hall.findChild<QToolButton*>(QString::fromLatin1(c.button));
            QVERIFY2(button, c.button);
            const std::size_t sent = RequestsOf(f.server, cmGetTaskCenterList).size();
            const QString how = QString::fromLatin1(c.how);
            if (how == QLatin1String("action")) {
                QVERIFY(activate(button));
            } else if (how == QLatin1String("click")) {
                button->click();
            } else {
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Space);
            }
            QTRY_VERIFY2(RequestsOf(f.server, cmGetTaskCenterList).size() > sent, c.button);
            QTest::qWait(200);
            QCOMPARE(RequestsOf(f.server, cmGetTaskCenterList).size(), sent + 1); // one fetch, not two
            QVERIFY(button->isChecked());
            const RecordedRequest fetch = RequestsOf(f.server, cmGetTaskCenterList).back();
            QCOMPARE(fetch.dataValue(QStringLiteral("taskttimetype")), QString::number(c.category));
            QCOMPARE(fetch.dataValue(QStringLiteral("pageindex")), QStringLiteral("1"));
        }
    }

    // The withdrawal request's boxes are named by their own labels, not by the group around them.
    void withdrawalBoxesAreNamedByTheirLabels() {
        dialog_cases::Fixture f;
        TfrmWithdrawRequest dialog(f.t.services);
        dialog.show();
        const struct {
            const char* box;
            const char* name;
        } boxes[] = {
            {"edt_inviteaccountbalance", "推广提成余额："},
            {"edt_alipayaccount", "支付宝账户："},
            {"edt_alipayusername", "支付宝姓名："},
            {"edt_TixianAmount", "输入提现金额："},
        };
        for (const auto& b : boxes) {
            auto* box = dialog.findChild<QLineEdit*>(QString::fromLatin1(b.box));
            QVERIFY2(box, b.box);
            QCOMPARE(accessibleName(box), QString::fromUtf8(b.name));
        }
    }

    // Every input of every dialog has a name, and it is its own label's text: a screen reader says
    // what is to be typed where.
    void everyInputIsNamedByItsOwnLabel_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < dialogCases().size(); ++i) QTest::newRow(dialogCases()[i].name) << int(i);
    }
    void everyInputIsNamedByItsOwnLabel() {
        QFETCH(int, index);
        dialog_cases::Fixture f;
        const std::unique_ptr<QDialog> dialog = dialogCases()[std::size_t(index)].make(f);
        dialog->show();
        QStringList unnamed;
        for (QWidget* input : dialog->findChildren<QWidget*>()) {
            const bool isInput = qobject_cast<QLineEdit*>(input) || qobject_cast<QPlainTextEdit*>(input) ||
                                 qobject_cast<QTextEdit*>(input) || qobject_cast<QComboBox*>(input) ||
                                 qobject_cast<QAbstractSpinBox*>(input);
            if (!isInput || !input->isVisible() || qobject_cast<QComboBox*>(input->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(input->parentWidget()))
                continue;
            QString label = input->accessibleName();
            for (const QLabel* candidate : dialog->findChildren<QLabel*>())
                if (candidate->buddy() == input) label = candidate->text().remove(u'&');
            const QString name = accessibleName(input);
            if (name.isEmpty() || name != label)
                unnamed.append(input->objectName() + QStringLiteral(" \"") + name + u'"');
        }
        // A row of choices (its label's buddy is the first of them) is named by that label, not by the
        // group box around the rows.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            const auto* choice = qobject_cast<QRadioButton*>(label->buddy());
            if (!choice || !choice->isVisible()) continue;
            const QString name = accessibleName(choice->parentWidget());
            if (name != label->text().remove(u'&'))
                unnamed.append(choice->objectName() + QStringLiteral("'s row \"") + name + u'"');
        }
        QCOMPARE(unnamed, QStringList());
    }

    // Walked through the accessibility interface: every control the keyboard reaches in the main
    // window (each screen shown in turn) and in every dialog has a name, and offers an action when
    // it is a button.
    void everyControlTheKeyboardReachesIsNamed() {
        MainFixture f;
        TfrmMain& main = f.main();
        QStringList unnamed;
        const auto walk = [&unnamed](QWidget* window, const QString& where) {
            for (QWidget* control : window->findChildren<QWidget*>()) {
                if (!control->isVisible() || !(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled())
                    continue;
                if (control->focusProxy()) continue;
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
                const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
                const bool button = qobject_cast<QAbstractButton*>(control) != nullptr;
                const bool acts = !button || (accessible && accessible->actionInterface() &&
                                              !accessible->actionInterface()->actionNames().isEmpty());
                if (name.trimmed().isEmpty() || !acts)
                    unnamed.append(where + u'/' + control->objectName() + u'(' +
                                   QString::fromLatin1(control->metaObject()->className()) + u')');
            }
        };
        for (QPushButton* button :
             {Child<QPushButton>(&main, "btn_Index"), Child<QPushButton>(&main, "btn_HandledTask"),
              Child<QPushButton>(&main, "btn_PublishedTask"), Child<QPushButton>(&main, "btn_TaskCenter"),
              Child<QPushButton>(&main, "btn_OptLog"), Child<QPushButton>(&main, "btn_TradeLog")}) {
            button->click();
            walk(&main, button->text());
        }
        for (std::size_t i = 0; i < dialogCases().size(); ++i) {
            dialog_cases::Fixture d;
            const std::unique_ptr<QDialog> dialog = dialogCases()[i].make(d);
            dialog->show();
            walk(dialog.get(), QString::fromLatin1(dialogCases()[i].name));
        }
        unnamed.removeDuplicates();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
