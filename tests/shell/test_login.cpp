// The login dialog, the sign-up dialog and the settings file, against a scripted loopback server.
#include "shell/SecretStore.h"
#include "shell/ufrmLogin.h"
#include "shell/ufrmUserRegister.h"
#include "tests/shell/ShellFixtures.h"
#include "widgets/ClickLabel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace shell_fixtures;

namespace {
// A file that can't be opened reads as an empty array, so a missing file makes a comparison fail
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open records a test failure but returns only from this helper; the calling test goes on
// and fails at its later checks.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // The dialog reads the settings file in its constructor, so the boxes are filled before it is
    // ever shown.
    void readsSavedCredentialsWhenCreated() {
        QTemporaryDir dir;
        TestServices t;
        {
            // Scoped, so this dialog is destroyed before the second one is built. A missing file
            // leaves both boxes empty, the save box ticked and the password masked.
            TfrmLogin noFile(t.services, nullptr, dir.filePath(QStringLiteral("client.ini")));
            QVERIFY(Child<QLineEdit>(&noFile, "edt_username")->text().isEmpty());
            QVERIFY(Child<QLineEdit>(&noFile, "edt_password")->text().isEmpty());
            QVERIFY(Child<QCheckBox>(&noFile, "chk_Saveconfig")->isChecked());
            QCOMPARE(Child<QLineEdit>(&noFile, "edt_password")->echoMode(), QLineEdit::Password);
            QCOMPARE(noFile.size(), QSize(381, 276));
            QCOMPARE(noFile.windowTitle(), QStringLiteral("欢迎登陆"));
        }
        const QString path = dir.filePath(QStringLiteral("saved.ini"));
        // A minimal file with only the [login] section; the non-ASCII user name checks that the
        // file is read as UTF-8.
        writeFile(path, "[login]\nusername=张三\nuserpass=pw1\n");
        TfrmLogin saved(t.services, nullptr, path);
        QCOMPARE(Child<QLineEdit>(&saved, "edt_username")->text(), QStringLiteral("张三"));
        QCOMPARE(Child<QLineEdit>(&saved, "edt_password")->text(), QStringLiteral("pw1"));
    }

    void settingsFileSitsBesideTheExecutable() {
        // The test's own folder can be written: the file is the executable's name with ".ini".
        const QFileInfo executable(QCoreApplication::applicationFilePath());
        // completeBaseName drops only the last suffix, so an executable "foo.exe" next to the test
        // gives "foo.ini" in the same folder.
        QCOMPARE(DefaultSettingsFilePath(),
                 QDir(executable.absolutePath()).filePath(executable.completeBaseName() + QStringLiteral(".ini")));
    }

    // Values are trimmed before the check, so whitespace-only input counts as empty; the user name
    // is checked before the password.
    void emptyFieldsStopBeforeSending_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no user name") << " \t "
                                      << "pw"
                                      << "登陆账户不能为空!"
                                      << "edt_username";
        QTest::newRow("no password") << "alice"
                                     << "  "
                                     << "登陆密码不能为空!"
                                     << "edt_password";
    }
    // The fields are checked before any request is built, so these rows need a server only to
    // prove it was never contacted.
    void emptyFieldsStopBeforeSending() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        TfrmLogin login(t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        login.show();
        Child<QLineEdit>(&login, "edt_username")->setText(username);
        Child<QLineEdit>(&login, "edt_password")->setText(password);
        // Focus starts on the button, so the focus check below shows that the dialog itself moved
        // focus to the offending box.
        Child<QPushButton>(&login, "btn_Login")->setFocus();
        QTest::mouseClick(Child<QPushButton>(&login, "btn_Login"), Qt::LeftButton);
        QVERIFY(SettleRequests());
        QCOMPARE(int(t.prompter.entries.size()), 1);
        QCOMPARE(t.prompter.lastText(), message);
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
        // Empty fields get the error icon here, while the sign-up dialog's field checks use the
        // information icon.
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Error);
        QCOMPARE(login.focusWidget()->objectName(), focused);
        // Zero requests: the checks stop the login before anything is sent.
        QCOMPARE(server.requestCount(), std::size_t(0));
        QVERIFY(login.isVisible());
    }

    void refusedLoginKeepsTypedCredentialsAndSignUpCarriesThem() {
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.ini"));
        TfrmLogin login(t.services, nullptr, path);
        login.show();
        // Both values are padded with spaces or tabs; the request below carries them trimmed.
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral("  alice "));
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral("\twrong "));
        // A returncode of 0 is a refusal; the box shows a fixed prefix followed by the server's
        // returnmsg.
        server.enqueueJson({{"returncode", 0}, {"returnmsg", "密码错误"}});
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());

        QCOMPARE(t.prompter.lastText(), QStringLiteral("登陆失败:密码错误"));
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Error);
        const RecordedRequest sent = server.lastRequest();
        // Command 1 is the login; the sign-up below sends command 3. Both send the credentials in
        // the head.
        QCOMPARE(sent.headValue(QStringLiteral("head_command")), QStringLiteral("1"));
        QCOMPARE(sent.headValue(QStringLiteral("head_username")), QStringLiteral("alice"));
        QCOMPARE(sent.headValue(QStringLiteral("head_password")), QStringLiteral("wrong"));
        // The login body carries only the client version; the credentials travel only in the head.
        QCOMPARE(sent.data, QStringList{QStringLiteral("clientversion=1.0.0.0")});
        QVERIFY(!login.FbCloseAfterLogin);
        QVERIFY(login.isVisible());
        // The session keeps the trimmed typed credentials even after a refusal, but Fid stays 0
        // because only a successful reply fills the rest.
        QCOMPARE(t.session.currentUser.Fusername, QStringLiteral("alice"));
        QCOMPARE(t.session.currentUser.Fuserpass, QStringLiteral("wrong"));
        QCOMPARE(t.session.currentUser.Fid, 0);
        // A refusal writes no settings file, even though the save box is ticked by default.
        QVERIFY(!QFile::exists(path));

        // The sign-up opened from here carries the refused credentials in its head; on success the
        // new account's credentials land in the login boxes, and nobody is logged in.
        server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        // The callback runs on the next modal TfrmUserRegister; the returned handle is
        // dereferenced later to prove the dialog actually appeared.
        const auto found = OnNextModal<TfrmUserRegister>([](TfrmUserRegister* signUp) {
            signUp->edt_username->setText(QStringLiteral(" bob "));
            signUp->edt_userpass->setText(QStringLiteral("pw2"));
            signUp->edt_qq->setText(QStringLiteral("10001"));
            signUp->edt_shopkeeperusername->setText(QStringLiteral("bob掌柜"));
            signUp->edt_taobaoxiaohao->setText(QStringLiteral("bob小号"));
            // On success the sign-up closes itself, which ends its modal loop and returns control
            // to the login dialog.
            signUp->btn_register->click();
            QVERIFY(SettleRequests());
        });
        QTest::mouseClick(Child<ClickLabel>(&login, "lbl_userregister"), Qt::LeftButton);
        QVERIFY(SettleRequests());
        QVERIFY(*found);
        const RecordedRequest signUp = server.lastRequest();
        QCOMPARE(signUp.headValue(QStringLiteral("head_command")), QStringLiteral("3"));
        // The sign-up's head carries the refused login credentials, not the new account's; its
        // body holds bob's values.
        QCOMPARE(signUp.headValue(QStringLiteral("head_username")), QStringLiteral("alice"));
        QCOMPARE(signUp.headValue(QStringLiteral("head_password")), QStringLiteral("wrong"));
        QCOMPARE(t.prompter.lastText(), QStringLiteral("恭喜，账户注册成功！"));
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Information);
        // The new account's trimmed credentials replace what was typed in the login boxes.
        QCOMPARE(Child<QLineEdit>(&login, "edt_username")->text(), QStringLiteral("bob"));
        QCOMPARE(Child<QLineEdit>(&login, "edt_password")->text(), QStringLiteral("pw2"));
        QVERIFY(login.isVisible());
        // Exactly two requests were made, the refused login and the sign-up: the new account is
        // never logged in automatically.
        QCOMPARE(server.requestCount(), std::size_t(2));
    }

    void transportFailureKeepsTheDialogOpen() {
        // Every request through this channel fails at the transport, before any reply can be read.
        TestServices t(UnreachableChannel());
        QTemporaryDir dir;
        TfrmLogin login(t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        login.show();
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral("alice"));
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral("pw"));
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());
        QCOMPARE(int(t.prompter.entries.size()), 1);
        // The box begins with a fixed text and must carry more after it, so the transport's error
        // detail is appended, not dropped.
        QVERIFY(t.prompter.lastText().startsWith(QStringLiteral("登陆失败，请稍后再试！")));
        QVERIFY(t.prompter.lastText().size() > QStringLiteral("登陆失败，请稍后再试！").size());
        // A transport failure uses a different caption from a refusal, though both show the error
        // icon.
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("错误"));
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Error);
        QVERIFY(login.isVisible());
        QVERIFY(!login.FbCloseAfterLogin);
    }

    void successfulLoginSavesTrimmedCredentialsWhenTicked_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    void successfulLoginSavesTrimmedCredentialsWhenTicked() {
        QFETCH(bool, save);
#ifdef Q_OS_WIN
        // The password stays in the file only while no store takes it; Windows's credential manager
        // always does (shell_test_secretstore_windows tests the file and the store there).
        if (save) QSKIP("the credential manager takes the saved password on Windows");
#endif
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("client.ini"));
        // Besides the credentials the file holds a remember key and a [window] section; saving may
        // only rewrite the two credential values and must keep every other byte.
        const QByteArray before = "[login]\nusername=old\nuserpass=oldpw\nremember=1\n\n[window]\nwidth=800\n";
        writeFile(path, before);
        TfrmLogin login(t.services, nullptr, path);
        login.show();
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral(" 王五 "));
        // Both values are padded, one with a newline; only the trimmed values may be saved and
        // sent.
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral(" s3cret\n"));
        Child<QCheckBox>(&login, "chk_Saveconfig")->setChecked(save);
        // LoginReply fills the expected session below: id 42 and a balance of 8850 fen.
        server.enqueueJson(LoginReply("王五", "s3cret"));
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());

        // A successful login shows no box; it accepts the dialog and hides it.
        QVERIFY(t.prompter.entries.empty()); // no success message
        QVERIFY(login.FbCloseAfterLogin);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(!login.isVisible());
        QCOMPARE(t.session.currentUser.Fid, 42);
        QCOMPARE(t.session.currentUser.Fusername, QStringLiteral("王五"));
        QCOMPARE(t.session.currentUser.Faccountbalance.fen(), Q_INT64_C(8850));
        QCOMPARE(t.session.currentUser.Fclientversion, QStringLiteral("1.0.0.0"));
        if (!save) {
            // With the box unticked the file is not touched at all, so the old credentials stay as
            // they were rather than being cleared.
            QCOMPARE(readAll(path), before);
            return;
        }
        QCOMPARE(readAll(path),
                 QByteArray("[login]\nusername=王五\nuserpass=s3cret\nremember=1\n\n[window]\nwidth=800\n"));
        // QFile::permissions also reports the current user's bits, which mirror the owner's, so
        // these are masked out; what remains must be exactly owner read and write, as for mode
        // 0600.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void newSettingsFileIsOwnerOnly() {
#ifdef Q_OS_WIN
        // There the user's own folders are the user's by their access lists; Qt's permissions show only
        // the read-only attribute.
        QSKIP("owner-only is a matter of the folder's access list on Windows");
#endif
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        // The sub folder does not exist yet; saving must create it along with the file.
        const QString path = dir.filePath(QStringLiteral("sub/client.ini"));
        TfrmLogin login(t.services, nullptr, path);
        // The dialog is never shown: a login from a hidden dialog still saves and accepts.
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral("alice"));
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral("pw"));
        server.enqueueJson(LoginReply("alice", "pw"));
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());
        QVERIFY(login.FbCloseAfterLogin);
        const QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QVERIFY(QFile::exists(path));
        // Neither group nor others get any access to a newly created file.
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        // Reading the file back through SettingsFile shows that the password was stored in the
        // file itself.
        QCOMPARE(SettingsFile(path).readLogin().userpass, QStringLiteral("pw"));
    }

    void unwritableSettingsFileStopsTheLogin() {
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        // The settings folder's place is taken by a plain file: nothing can be written there.
        writeFile(dir.filePath(QStringLiteral("blocked")), "x");
        // The path runs through a plain file, so neither the folder nor the settings file can be
        // created.
        const QString path = dir.filePath(QStringLiteral("blocked/client.ini"));
        TfrmLogin login(t.services, nullptr, path);
        login.show();
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral("alice"));
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral("pw"));
        server.enqueueJson(LoginReply("alice", "pw"));
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());
        // Exactly one error box, and its text names the path that could not be written.
        QCOMPARE(int(t.prompter.entries.size()), 1);
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("错误"));
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Error);
        QVERIFY(t.prompter.lastText().contains(QStringLiteral("blocked")));
        QVERIFY(!login.FbCloseAfterLogin);
        QVERIFY(login.isVisible());
        QCOMPARE(t.session.currentUser.Fid, 0); // not filled from the reply

        // Unticking the box lets the user in.
        Child<QCheckBox>(&login, "chk_Saveconfig")->setChecked(false);
        // Each request consumes one queued reply, so the retry needs a reply of its own.
        server.enqueueJson(LoginReply("alice", "pw"));
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());
        QVERIFY(login.FbCloseAfterLogin);
        QCOMPARE(t.session.currentUser.Fid, 42);
    }

    void fileWithAByteOrderMarkIsReadAndKeepsIt() {
        // A file saved by a Windows editor: UTF-8 with a mark, CRLF, the section in capitals.
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("client.ini"));
        // A byte order mark, CRLF line ends, and section and keys in another case; the backslash
        // and comma in the password must be read literally.
        writeFile(path, "\xEF\xBB\xBF[LOGIN]\r\nUserName=张三\r\nUserPass=a\\b,c\r\n");
        TfrmLogin login(t.services, nullptr, path);
        QCOMPARE(Child<QLineEdit>(&login, "edt_username")->text(), QStringLiteral("张三"));
        QCOMPARE(Child<QLineEdit>(&login, "edt_password")->text(), QStringLiteral("a\\b,c"));
        login.show();
        server.enqueueJson(LoginReply("张三", "a\\b,c"));
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());
        QVERIFY(t.prompter.entries.empty());
        QVERIFY(login.FbCloseAfterLogin);
        // The password travels exactly as read from the file, backslash and comma included.
        QCOMPARE(server.lastRequest().headValue(QStringLiteral("head_password")), QStringLiteral("a\\b,c"));
#ifdef Q_OS_WIN
        // The credential manager takes the password (and gives it up again here): the file keeps the rest.
        QTRY_COMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[LOGIN]\r\nUserName=张三\r\nUserPass=\r\n"));
        // Removes the stored password again so that it does not stay on the machine after the
        // test.
        SecretStore().deletePassword(QStringLiteral("张三"));
#else
        // The same credentials are saved again and the file comes back byte for byte, with its
        // mark, CRLF and key case kept.
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[LOGIN]\r\nUserName=张三\r\nUserPass=a\\b,c\r\n"));
#endif
    }

    void unreadableLoginReplyEndsInTheGeneralErrorBox() {
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        TfrmLogin login(t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        login.show();
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral("alice"));
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral("pw"));
        // A success reply lacking only the balance field: the reply can't be read, so the general
        // error box must name the missing field.
        nlohmann::json reply = LoginReply("alice", "pw");
        reply.erase("accountbalance");
        server.enqueueJson(reply);
        Child<QPushButton>(&login, "btn_Login")->click();
        QVERIFY(SettleRequests());
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("错误"));
        QVERIFY(t.prompter.lastText().contains(QStringLiteral("accountbalance")));
        QVERIFY(!login.FbCloseAfterLogin);
        QVERIFY(login.isVisible());
    }

    void closingAsksBeforeEndingTheProcess() {
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        TfrmLogin login(t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        int exits = 0;
        // Replaces ending the process, so the test can count exit attempts and keep running.
        login.setExitAction([&exits] { ++exits; });
        login.show();

        // The fake prompter answers each question from this list; false answers No, so Escape must
        // leave the dialog open.
        t.prompter.yesNoAnswers = {false};
        // Escape goes through the same closing question as close().
        QTest::keyClick(&login, Qt::Key_Escape);
        QCOMPARE(t.prompter.lastText(), QStringLiteral("确定要退出程序?"));
        QCOMPARE(t.prompter.last()->kind, TestPrompter::Kind::Question);
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(exits, 0);
        QVERIFY(login.isVisible());

        t.prompter.yesNoAnswers = {true};
        // A Yes answer calls the exit action exactly once.
        login.close();
        QCOMPARE(exits, 1);
        // Closing sends nothing: no logout request is made.
        QCOMPARE(server.requestCount(), std::size_t(0)); // no logout, nothing sent
    }
};

class TestUserRegister : public QObject {
    Q_OBJECT
private slots:
    // Unlike the login dialog, the sign-up shows its password in plain text, and the invitation
    // box starts empty, visible and enabled.
    void invitationBoxIsOpenForTyping() {
        TestServices t;
        TfrmUserRegister signUp(t.services);
        signUp.show();
        QVERIFY(signUp.edt_inviteuserid->isVisible());
        QVERIFY(signUp.Label7->isVisible());
        QVERIFY(signUp.edt_inviteuserid->isEnabled());
        QVERIFY(signUp.edt_inviteuserid->text().isEmpty());
        QCOMPARE(signUp.edt_inviteuserid->placeholderText(), QStringLiteral("如果没有邀请人ID，请留空"));
        QCOMPARE(signUp.size(), QSize(471, 346));
        QCOMPARE(signUp.edt_userpass->echoMode(), QLineEdit::Normal);
    }

    // Fields are checked in form order and the first empty one (after trimming) decides the
    // message; the password row leaves every later field empty too, yet only the password message
    // appears.
    void checksInputInOrder_data() {
        QTest::addColumn<QStringList>("values"); // user, pass, qq, shopkeeper, xiaohao
        QTest::addColumn<QString>("message");
        QTest::newRow("user name") << QStringList{" ", "p", "q", "s", "x"} << "请输入登录用户名！";
        QTest::newRow("password") << QStringList{"u", "", "", "", ""} << "请输入登录密码！";
        QTest::newRow("qq") << QStringList{"u", "p", "\t", "s", "x"} << "请输入联系QQ！";
        QTest::newRow("shopkeeper") << QStringList{"u", "p", "q", "", ""}
                                    << "请输入淘宝掌柜名，注意：掌柜名后期可以修改！";
        QTest::newRow("xiaohao") << QStringList{"u", "p", "q", "s", "  "}
                                 << "请输入淘宝小号，注意：淘宝小号后期可以修改！";
    }
    // The dialog is never shown; the field checks run from a hidden dialog too.
    void checksInputInOrder() {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        ScriptedServer server;
        TestServices t(server.settings());
        TfrmUserRegister signUp(t.services);
        signUp.edt_username->setText(values[0]);
        signUp.edt_userpass->setText(values[1]);
        signUp.edt_qq->setText(values[2]);
        signUp.edt_shopkeeperusername->setText(values[3]);
        signUp.edt_taobaoxiaohao->setText(values[4]);
        signUp.btn_register->click();
        QVERIFY(SettleRequests());
        QCOMPARE(int(t.prompter.entries.size()), 1);
        QCOMPARE(t.prompter.lastText(), message);
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
        // One box, with the information icon, and no request sent.
        QCOMPARE(t.prompter.last()->icon, MessageIcon::Information);
        QCOMPARE(server.requestCount(), std::size_t(0));
    }

    // Code 1 closes the dialog with a success box; 0 shows a fixed text followed by returnmsg; any
    // other code shows nothing and keeps the dialog open.
    void outcomeFollowsTheReturnCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // empty: nothing shown
        QTest::addColumn<bool>("closes");
        QTest::newRow("accepted") << 1 << "恭喜，账户注册成功！" << true;
        QTest::newRow("refused") << 0 << "账户注册失败，原因用户名已存在" << false;
        QTest::newRow("other") << 7 << "" << false;
    }
    void outcomeFollowsTheReturnCode() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        ScriptedServer server;
        TestServices t(server.settings());
        TfrmUserRegister signUp(t.services);
        QStringList handedOver;
        // registered hands over the trimmed user name and password, and is emitted only when the
        // sign-up succeeds.
        connect(&signUp, &TfrmUserRegister::registered, this, [&handedOver](const QString& u, const QString& p) {
            handedOver = {u, p};
        });
        signUp.show();
        signUp.edt_username->setText(QStringLiteral(" carol "));
        signUp.edt_userpass->setText(QStringLiteral("pw 3 "));
        signUp.edt_qq->setText(QStringLiteral("12345"));
        signUp.edt_shopkeeperusername->setText(QStringLiteral("掌柜"));
        signUp.edt_taobaoxiaohao->setText(QStringLiteral("小号"));
        // The invitation id is padded too and is sent trimmed as 17.
        signUp.edt_inviteuserid->setText(QStringLiteral(" 17 "));
        server.enqueueJson({{"returncode", code}, {"returnmsg", "用户名已存在"}});
        signUp.btn_register->click();
        QVERIFY(SettleRequests());

        // The body lists the client version, then every field in form order, each trimmed at both
        // ends; the space inside "pw 3" is kept.
        QCOMPARE(server.lastRequest().data,
                 QStringList({"clientversion=1.0.0.0", "username=carol", "userpass=pw 3", "qq=12345",
                              "shopkeeperusername=掌柜", "taobaoxiaohao=小号", "inviteuserid=17"}));
        // Opened directly rather than from the login dialog, the sign-up carries no user name in
        // its head.
        QCOMPARE(server.lastRequest().headValue(QStringLiteral("head_username")), QString());
        if (message.isEmpty()) {
            QVERIFY(t.prompter.entries.empty());
        } else {
            QCOMPARE(t.prompter.lastText(), message);
            QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
            QCOMPARE(t.prompter.last()->icon, MessageIcon::Information);
        }
        QCOMPARE(signUp.isVisible(), !closes);
        QCOMPARE(handedOver, closes ? QStringList({"carol", "pw 3"}) : QStringList());
    }

    void transportFailureKeepsTheDialogOpen() {
        TestServices t(UnreachableChannel());
        TfrmUserRegister signUp(t.services);
        signUp.show();
        // Every required field is filled, so the checks pass and the request is actually
        // attempted.
        for (QLineEdit* edit : {signUp.edt_username, signUp.edt_userpass, signUp.edt_qq, signUp.edt_shopkeeperusername,
                                signUp.edt_taobaoxiaohao})
            edit->setText(QStringLiteral("v"));
        signUp.btn_register->click();
        QVERIFY(SettleRequests());
        QVERIFY(t.prompter.lastText().startsWith(QStringLiteral("账户注册失败，请稍后再试！")));
        QCOMPARE(t.prompter.last()->caption, QStringLiteral("错误"));
        QVERIFY(signUp.isVisible());
        // The close button closes the dialog without asking anything.
        signUp.btn_Close->click();
        QVERIFY(!signUp.isVisible());
        QCOMPARE(int(t.prompter.entries.size()), 1); // closing asks nothing
    }
};

// One QApplication serves both test objects, since both drive widgets; each object is scoped so it
// is destroyed before the next one runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        TestLogin login;
        // The results are OR-ed together, so the process returns nonzero if either object had a
        // failure.
        status |= QTest::qExec(&login, argc, argv);
    }
    {
        TestUserRegister signUp;
        status |= QTest::qExec(&signUp, argc, argv);
    }
    return status;
}

#include "test_login.moc"
