// The change-password dialog: input checks with their letter-case rules, the command it sends, the
// profile afterwards, and the settings file left alone.
#include "shell/ufrmLogin.h"
#include "shell/ufrmModifyUserPass.h"
#include "tests/shell/ShellFixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace shell_fixtures;

// Tests the change-password dialog by filling its three fields and clicking its button, with a
// ScriptedServer that answers queued replies and counts requests, and a prompter that records each
// message shown. The session profile and prompter entries are checked afterwards. Every dialog
// case starts from signIn and checks only after SettleRequests returns true. The cases cover
// SameTextAsciiCase, the input checks that stop before any request, an accepted change and its
// effect on later commands, and failed or unanswered changes that leave the password alone.
class TestModifyUserPass : public QObject {
    Q_OBJECT

    static void type(TfrmModifyUserPass& dialog, const QString& oldPass, const QString& newPass,
                     const QString& confirm) {
        // The text goes in exactly as given, blanks included, so the cases exercise the dialog's
        // own trimming: "  " and "\t" count as empty, and " NewPass " is sent as NewPass.
        dialog.edt_olduserpass->setText(oldPass);
        dialog.edt_newuserpass->setText(newPass);
        dialog.edt_confirmnewuserpass->setText(confirm);
    }

    // The signed-in profile every case starts from.
    static void signIn(TestServices& t) {
        // Each case compares the final password against this "Secret1" to show whether the change
        // took effect.
        t.session.currentUser.Fusername = QStringLiteral("alice");
        t.session.currentUser.Fuserpass = QStringLiteral("Secret1");
    }

private slots:
    // Only A–Z and a–z fold. "Ä"/"ä" and full-width letters stay distinct, "[" and "{" must not
    // fold, different lengths never match, and two empty strings are equal.
    void asciiCaseRule_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("letters A-Z fold") << "PassWORD9"
                                          << "passWord9" << true;
        QTest::newRow("other letters do not") << "Ää"
                                              << "ää" << false;
        QTest::newRow("full-width letters do not") << "Ａ"
                                                   << "ａ" << false;
        QTest::newRow("punctuation exact") << "a["
                                           << "A{" << false;
        QTest::newRow("length") << "abc"
                                << "abcd" << false;
        QTest::newRow("empty") << ""
                               << "" << true;
    }
    void asciiCaseRule() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Both argument orders are checked, so the comparison must give the same answer either way
        // round.
        QCOMPARE(SameTextAsciiCase(a, b), same);
        QCOMPARE(SameTextAsciiCase(b, a), same);
    }

    void checksStopBeforeSending_data() {
        QTest::addColumn<QStringList>("typed"); // old, new, confirmation
        QTest::addColumn<QString>("message");
        // All three empty-field rows expect this one message, whichever field is blank.
        const QString empty = QStringLiteral("请输入原登录密码！");
        QTest::newRow("old empty") << QStringList{"  ", "n", "n"} << empty;
        QTest::newRow("new empty") << QStringList{"Secret1", "\t", "n"} << empty;
        QTest::newRow("confirmation empty") << QStringList{"Secret1", "n", ""} << empty;
        QTest::newRow("confirmation differs")
            << QStringList{"Secret1", "abc", "abd"} << "两次输入的新密码不同，请重新输入！";
        QTest::newRow("old wrong") << QStringList{"Secret2", "abc", "abc"} << "你输入原登录密码不正确，请重新输入！";
        // A full-width S differs from "S" by more than A–Z case, so the old password is rejected
        // here.
        QTest::newRow("old differs beyond A-Z case")
            << QStringList{"Ｓecret1", "abc", "abc"} << "你输入原登录密码不正确，请重新输入！";
    }
    void checksStopBeforeSending() {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        ScriptedServer server;
        TestServices t(server.settings());
        signIn(t);
        TfrmModifyUserPass dialog(t.services);
        type(dialog, typed[0], typed[1], typed[2]);
        dialog.btn_ModifyPass->click();
        QVERIFY(SettleRequests());
        QCOMPARE(int(t.prompter.entries.size()), 1);
        QCOMPARE(t.prompter.lastText(), message);
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Information);
        // No request at all proves every check runs before anything is sent.
        QCOMPARE(server.requestCount(), std::size_t(0));
        QCOMPARE(t.session.currentUser.Fuserpass, QStringLiteral("Secret1"));
    }

    void acceptedChangeUsesTheNewPasswordFromThenOn() {
        ScriptedServer server;
        TestServices t(server.settings());
        signIn(t);
        // The settings file saved at login keeps the old password after the change.
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("client.ini"));
        // writeLogin answers an empty string on success.
        QCOMPARE(SettingsFile(settings).writeLogin({QStringLiteral("alice"), QStringLiteral("Secret1")}), QString());

        TfrmModifyUserPass dialog(t.services);
        dialog.show();
        // Old password in another letter case, confirmation in another case, blanks around all three.
        type(dialog, QStringLiteral(" sECRET1 "), QStringLiteral(" NewPass "), QStringLiteral("newpass\t"));
        server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        dialog.btn_ModifyPass->click();
        QVERIFY(SettleRequests());

        const RecordedRequest sent = server.lastRequest();
        QCOMPARE(sent.headValue(QStringLiteral("head_command")), QStringLiteral("7"));
        // The header carries the stored old password, not the text typed for it.
        QCOMPARE(sent.headValue(QStringLiteral("head_password")), QStringLiteral("Secret1"));
        QCOMPARE(sent.data, QStringList({"clientversion=1.0.0.0", "newpass=NewPass"}));
        QCOMPARE(t.prompter.lastText(), QStringLiteral("恭喜，修改登陆密码成功！"));
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Information);
        QCOMPARE(t.session.currentUser.Fuserpass, QStringLiteral("NewPass"));
        // The dialog stays open after a success, which lets the next steps press the button again.
        QVERIFY(dialog.isVisible());

        // Pressing again with the same entries: the stored password is now the new one.
        dialog.btn_ModifyPass->click();
        QVERIFY(SettleRequests());
        // The stored password is now NewPass, so " sECRET1 " fails locally and the request count
        // stays at 1.
        QCOMPARE(t.prompter.lastText(), QStringLiteral("你输入原登录密码不正确，请重新输入！"));
        QCOMPARE(server.requestCount(), std::size_t(1));

        // The next command authenticates with the new password.
        type(dialog, QStringLiteral("newpass"), QStringLiteral("third"), QStringLiteral("third"));
        server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        dialog.btn_ModifyPass->click();
        QVERIFY(SettleRequests());
        // "newpass" was accepted by the ASCII case rule, but authentication uses the stored
        // "NewPass".
        QCOMPARE(server.lastRequest().headValue(QStringLiteral("head_password")), QStringLiteral("NewPass"));
        QCOMPARE(t.session.currentUser.Fuserpass, QStringLiteral("third"));

        // The change never touches the settings file saved at login.
        QCOMPARE(SettingsFile(settings).readLogin().userpass, QStringLiteral("Secret1"));
    }

    void failuresKeepThePassword_data() {
        QTest::addColumn<int>("code"); // -1: server unreachable
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("refused") << 0 << "修改登陆密码失败密码太简单"
                                 << "提示";
        // For a returncode other than 0 or 1, the dialog shows nothing.
        QTest::newRow("other code") << 2 << ""
                                    << "";
        QTest::newRow("unreachable") << -1 << "修改登陆密码失败，请稍后再试！"
                                     << "错误";
    }
    void failuresKeepThePassword() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        ScriptedServer server;
        // A negative code selects UnreachableChannel instead of the scripted server.
        TestServices t(code < 0 ? UnreachableChannel() : server.settings());
        signIn(t);
        server.enqueueJson({{"returncode", code}, {"returnmsg", "密码太简单"}});
        TfrmModifyUserPass dialog(t.services);
        type(dialog, QStringLiteral("Secret1"), QStringLiteral("x"), QStringLiteral("x"));
        dialog.btn_ModifyPass->click();
        QVERIFY(SettleRequests());
        // An empty expected message means no prompt at all. Otherwise only the start is compared,
        // since "refused" expects the fixed text followed by the server's returnmsg "密码太简单".
        if (message.isEmpty()) {
            QVERIFY(t.prompter.entries.empty());
        } else {
            QVERIFY(t.prompter.lastText().startsWith(message));
            QCOMPARE(t.prompter.last()->caption, caption);
        }
        QCOMPARE(t.session.currentUser.Fuserpass, QStringLiteral("Secret1"));
    }
};

QTEST_MAIN(TestModifyUserPass)
#include "test_modifypass.moc"
