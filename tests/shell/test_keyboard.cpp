// Keyboard use of every dialog of the program: the first focus, Enter presses the dialog's default
// button, Esc closes the dialogs that may be closed, and the mnemonics "登录(&L)" and "确定(&Y)" press
// their buttons; link labels and picture links are reached by Tab and pressed by Space or Enter; Tab
// leaves every list. The dialogs run offscreen against a scripted server that answers nothing useful,
// so a button that sends a command ends in a recorded box and never blocks.
#include "model/uVarConst.h"
#include "screens/account/ufrmOptLog.h"
#include "screens/account/ufrmTradeLog.h"
#include "screens/account/ufrmWelcome.h"
#include "screens/tasks/ufrmHandledTaskManager.h"
#include "screens/tasks/ufrmPublishedTaskManager.h"
#include "screens/tasks/ufrmTaskCenter.h"
#include "shell/SingleInstance.h"
#include "shell/ufrmMain.h"
#include "tests/shell/DialogCases.h"
#include "tests/shell/ShellFixtures.h"
#include "widgets/ClickLabel.h"
#include "widgets/ListView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace dialog_cases;

namespace {

void addCaseRows() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < dialogCases().size(); ++i) QTest::newRow(dialogCases()[i].name) << int(i);
}

// Shows the dialog as the active window, as a user would meet it.
void showActive(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Presses Tab in `window` until `target` has the focus; the names of the controls passed on the way.
QStringList tabUntil(QWidget* window, const QWidget* target, int most = 60) {
    QStringList passed;
    for (int i = 0; i < most && QApplication::focusWidget() != target; ++i) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        passed.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return passed;
}

// The windows with a list, shown by themselves.
using WindowFactory = std::function<std::unique_ptr<QWidget>(Fixture&)>;
template <class T> WindowFactory window() {
    return [](Fixture& f) -> std::unique_ptr<QWidget> { return std::make_unique<T>(f.t.services); };
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheDefaultButton_data() { addCaseRows(); }
    void enterPressesTheDefaultButton() {
        QFETCH(int, index);
        const DialogCase& c = dialogCases()[std::size_t(index)];
        Fixture f;
        const std::unique_ptr<QDialog> dialog = c.make(f);
        showActive(*dialog);
        if (!c.firstFocus.isEmpty()) {
            QVERIFY(dialog->focusWidget());
            QCOMPARE(dialog->focusWidget()->objectName(), c.firstFocus);
        }
        QList<QPushButton*> defaults;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault()) defaults.append(button);
        if (c.defaultButton.isEmpty()) {
            QVERIFY(defaults.isEmpty());
            return;
        }
        QCOMPARE(defaults.size(), 1);
        QCOMPARE(defaults.front()->objectName(), c.defaultButton);
        QSignalSpy clicked(defaults.front(), &QAbstractButton::clicked);
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
    }

    void escapeClosesTheDialog_data() { addCaseRows(); }
    void escapeClosesTheDialog() {
        QFETCH(int, index);
        const DialogCase& c = dialogCases()[std::size_t(index)];
        if (!c.escapeCloses) QSKIP("closing the login dialog asks whether to end the program (test_login)");
        Fixture f;
        const std::unique_ptr<QDialog> dialog = c.make(f);
        showActive(*dialog);
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void mnemonicsPressTheirButtons_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("登录(&L)") << 0 << QStringLiteral("btn_Login") << int(Qt::Key_L);
        QTest::newRow("about 确定(&Y)") << 3 << QStringLiteral("btn_Yes") << int(Qt::Key_Y);
        QTest::newRow("notice 确定(&Y)") << 4 << QStringLiteral("btn_OK") << int(Qt::Key_Y);
    }
    void mnemonicsPressTheirButtons() {
        QFETCH(int, index);
        QFETCH(QString, button);
        QFETCH(int, key);
        Fixture f;
        const std::unique_ptr<QDialog> dialog = dialogCases()[std::size_t(index)].make(f);
        showActive(*dialog);
        auto* target = dialog->findChild<QPushButton*>(button);
        QVERIFY(target);
        QSignalSpy clicked(target, &QAbstractButton::clicked);
        // Through the window, as the platform delivers keys, so that the shortcut map sees them.
        QTest::keyClick(dialog->windowHandle(), Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicked.count(), 1); // a mnemonic presses its button with a short animation
    }

    // The recharge request and the Alipay binding go through their boxes in the order the user fills
    // them in (the method box, read-only, after the trade number).
    void tabOrder_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("recharge request") << 9
                                          << QStringList{QStringLiteral("edt_tradeid"), QStringLiteral("edt_tradetype"),
                                                         QStringLiteral("edt_money"), QStringLiteral("btn_Apply")};
        QTest::newRow("bind alipay") << 12
                                     << QStringList{QStringLiteral("edt_alipayaccount"),
                                                    QStringLiteral("edt_alipayusername"),
                                                    QStringLiteral("btn_BindAlipay")};
        QTest::newRow("modify password") << 2
                                         << QStringList{QStringLiteral("edt_olduserpass"),
                                                        QStringLiteral("edt_newuserpass"),
                                                        QStringLiteral("edt_confirmnewuserpass"),
                                                        QStringLiteral("btn_ModifyPass")};
    }
    void tabOrder() {
        QFETCH(int, index);
        QFETCH(QStringList, order);
        Fixture f;
        const std::unique_ptr<QDialog> dialog = dialogCases()[std::size_t(index)].make(f);
        showActive(*dialog);
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            QVERIFY(dialog->focusWidget());
            visited.append(dialog->focusWidget()->objectName());
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, order);
    }

    // Link labels and picture links take the focus by Tab and are pressed by Space and Enter.
    void linksTakeTheFocusAndAnswerTheKeys_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opens"); // an address, or the class of the dialog it opens
        QTest::newRow("login, sign-up") << "login"
                                        << "lbl_userregister" << int(Qt::Key_Space) << "TfrmUserRegister";
        QTest::newRow("login, QQ picture") << "login"
                                           << "img_pingtaiQQ" << int(Qt::Key_Return) << SupportQQChatLink();
        QTest::newRow("login, banner") << "login"
                                       << "Image1" << int(Qt::Key_Enter) << SiteAddress();
        QTest::newRow("sign-up, QQ picture") << "register"
                                             << "img_QQXiaohao" << int(Qt::Key_Space) << SupportQQChatLink();
        QTest::newRow("welcome, invitation") << "welcome"
                                             << "lbl_inviteURL" << int(Qt::Key_Return) << "TfrmInviteInfo";
        QTest::newRow("main window, QQ picture") << "main"
                                                 << "img_pingtaiQQ" << int(Qt::Key_Space) << SupportQQChatLink();
        QTest::newRow("main window, logo") << "main"
                                           << "img_Logo" << int(Qt::Key_Return) << SiteAddress();
    }
    void linksTakeTheFocusAndAnswerTheKeys() {
        QFETCH(QString, window);
        QFETCH(QString, link);
        QFETCH(int, key);
        QFETCH(QString, opens);
        Fixture f;
        SingleInstance instance(f.dir.filePath(QStringLiteral("client.lock")));
        QVERIFY(instance.acquire());
        std::unique_ptr<QWidget> shown;
        if (window == QLatin1String("login"))
            shown = dialogCases()[0].make(f);
        else if (window == QLatin1String("register"))
            shown = dialogCases()[1].make(f);
        else if (window == QLatin1String("welcome"))
            shown = std::make_unique<TfrmWelcome>(f.t.services);
        else
            shown = std::make_unique<TfrmMain>(f.t.services, instance);
        showActive(*shown);
        auto* label = shown->findChild<ClickLabel*>(link);
        QVERIFY(label);
        const QStringList passed = tabUntil(shown.get(), label);
        QVERIFY2(label->hasFocus(), qPrintable(passed.join(u' ')));

        QString opened;
        const auto found =
            shell_fixtures::OnNextModal<QDialog>([&](QDialog* dialog) { opened = dialog->metaObject()->className(); });
        QTest::keyClick(label, Qt::Key(key));
        if (opens.startsWith(u'T')) {
            QTRY_VERIFY(*found);
            QCOMPARE(opened, opens);
        } else {
            QTRY_COMPARE(f.t.links.opened, QStringList{opens});
        }
    }

    // Tab and Shift+Tab leave a list for the controls around it (arrows move within it): from every
    // list the paging buttons are reached by Tab alone.
    void tabLeavesAList_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("list");
        QTest::newRow("task hall") << 0 << "lv_task";
        QTest::newRow("taken tasks") << 1 << "lv_task";
        QTest::newRow("published tasks") << 2 << "lv_task";
        QTest::newRow("operation log") << 3 << "lv_OptLog";
        QTest::newRow("trade log") << 4 << "lv_trade";
        QTest::newRow("recharge requests") << 5 << "lv_recharge";
        QTest::newRow("withdrawal requests") << 6 << "lv_withdraw";
    }
    void tabLeavesAList() {
        QFETCH(int, index);
        QFETCH(QString, list);
        const WindowFactory windows[] = {
            window<TfrmTaskCenter>(),   window<TfrmHandledTaskManager>(), window<TfrmPublishedTaskManager>(),
            window<TfrmOptLog>(),       window<TfrmTradeLog>(),           window<TfrmRechargeInfo>(),
            window<TfrmWithdrawInfo>(),
        };
        Fixture f;
        const std::unique_ptr<QWidget> shown = windows[index](f);
        showActive(*shown);
        auto* view = shown->findChild<ListView*>(list);
        QVERIFY(view);
        // Rows to move between: without any, Tab has no cell to go to and leaves anyway.
        auto* rows = new QStandardItemModel(3, 4, view);
        view->setModel(rows);
        view->setCurrentIndex(rows->index(0, 0));
        auto* first = shown->findChild<QWidget*>(QStringLiteral("btn_First"));
        QVERIFY(first && first->isVisible());

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != view);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != view);

        view->setFocus();
        const QStringList passed = tabUntil(shown.get(), first, 20);
        QVERIFY2(first->hasFocus(), qPrintable(passed.join(u' ')));
        QCOMPARE(passed.count(view->objectName()), 1);
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
