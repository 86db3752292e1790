/*
 * The login dialog fills its boxes from the settings file, taking the password from the desktop's
 * secret store when the file holds a name only. It checks the typed name and password and sends
 * the login command through the request queue. On success it saves the login when asked, fills the
 * session's user from the reply and closes. Before a login, closing the dialog asks whether to
 * quit, so Run returns only once a login has succeeded.
 */
#include "shell/ufrmLogin.h"

#include "model/uAccountInput.h"
#include "model/uCommonVarConst.h"
#include "model/uVarConst.h"
#include "shell/ufrmUserRegister.h"
#include "widgets/ClickLabel.h"
#include "widgets/DialogLayout.h"
#include "widgets/RequestQueue.h"
#include "widgets/udmResource.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdlib>

namespace {
// Hands the saved password to the desktop's store in the background, after the login. Once the store
// has it, the file keeps the user name only (unless it has been saved anew meanwhile), and the store
// keeps no password of a user the file no longer names. Until then, or when the store refuses or
// never answers, the file keeps the password.
void MovePasswordToStore(const SettingsFile& settings, const SecretStore& secrets, const QString& username,
                         const QString& userpass, const QString& previousUser) {
    // The callback's context is the application, not the dialog. It captures copies of the
    // settings and the store, so it relies on nothing the dialog owns.
    secrets.writePassword(username, userpass, QCoreApplication::instance(),
                          [settings, secrets, username, userpass, previousUser](const QString& error) {
                              // The store refused, so the file keeps the password.
                              if (!error.isEmpty()) return;
                              const SavedLogin saved = settings.readLogin();
                              // A login saved anew meanwhile is left alone. For example, after
                              // saving "bob"/"x" and then "bob"/"y", the answer for "x" finds "y"
                              // here and returns.
                              if (saved.username != username || saved.userpass != userpass) return;
                              // When this write fails, the previous user's stored password is kept
                              // as well.
                              if (!settings.writeLogin({username, QString()}).isEmpty()) return;
                              // Saving the same user again keeps its entry in the store, which
                              // writePassword has just replaced.
                              if (!previousUser.isEmpty() && previousUser != username)
                                  secrets.deletePassword(previousUser);
                          });
}
} // namespace

// An empty settingsPath gives the program's default file; any other path is read and written
// alone, with no fallback. The exit action ends the process at once through std::_Exit, without
// running destructors or exit handlers.
TfrmLogin::TfrmLogin(const Services& services, QWidget* parent, const QString& settingsPath)
    : QDialog(parent), m_services(services),
      m_settings(settingsPath.isEmpty() ? DefaultSettingsFile() : SettingsFile(settingsPath)),
      m_exitAction([] { std::_Exit(0); }), m_requests(new RequestQueue(services, this)) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("欢迎登陆"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Image1 = new ClickLabel(QStringLiteral("Image1"), this);
    Image1->setToolTip(QStringLiteral("点击访问官方网站"));
    Image1->setAccessibleName(QStringLiteral("点击访问官方网站"));
    connect(Image1, &ClickLabel::clicked, this, [this] { OpenLink(m_services, this, SiteAddress()); });

    grp_Login = new QGroupBox(QStringLiteral("填写您的登录信息："), this);
    grp_Login->setObjectName(QStringLiteral("grp_Login"));

    Label1 = new QLabel(QStringLiteral("用户名："), grp_Login);
    Label1->setObjectName(QStringLiteral("Label1"));
    edt_username = new QLineEdit(grp_Login);
    edt_username->setObjectName(QStringLiteral("edt_username"));
    Label1->setBuddy(edt_username);

    Label2 = new QLabel(QStringLiteral("密  码："), grp_Login);
    Label2->setObjectName(QStringLiteral("Label2"));
    edt_password = new QLineEdit(grp_Login);
    edt_password->setObjectName(QStringLiteral("edt_password"));
    edt_password->setEchoMode(QLineEdit::Password);
    Label2->setBuddy(edt_password);

    Label4 = new QLabel(QStringLiteral("登录遇到问题？请联系在线客服："), grp_Login);
    Label4->setObjectName(QStringLiteral("Label4"));
    img_pingtaiQQ = new ClickLabel(QStringLiteral("img_pingtaiQQ"), grp_Login);
    img_pingtaiQQ->setPixmap(QQContactPixmap());
    img_pingtaiQQ->setAccessibleName(QStringLiteral("在线客服"));
    img_pingtaiQQ->setToolTip(QStringLiteral("在线客服"));
    connect(img_pingtaiQQ, &ClickLabel::clicked, this, [this] { OpenLink(m_services, this, SupportQQChatLink()); });

    chk_Saveconfig = new QCheckBox(QStringLiteral("保存登录信息"), this);
    chk_Saveconfig->setObjectName(QStringLiteral("chk_Saveconfig"));
    // A successful login is saved unless the user unticks this box.
    chk_Saveconfig->setChecked(true);

    lbl_userregister = new ClickLabel(QStringLiteral("lbl_userregister"), this);
    lbl_userregister->setText(QStringLiteral("<a href=\"#\">注册账户</a>"));
    lbl_userregister->setAlignment(Qt::AlignCenter);
    lbl_userregister->setAccessibleName(QStringLiteral("注册账户"));
    // With text interaction off, the "#" link is never followed; only the clicked connection below
    // reacts.
    lbl_userregister->setTextInteractionFlags(Qt::NoTextInteraction);
    connect(lbl_userregister, &ClickLabel::clicked, this, &TfrmLogin::lbl_userregisterClick);

    btn_Login = new QPushButton(QStringLiteral("登录(&L)"), this);
    btn_Login->setObjectName(QStringLiteral("btn_Login"));
    btn_Login->setDefault(true);
    connect(btn_Login, &QPushButton::clicked, this, &TfrmLogin::btn_LoginClick);

    // The banner across the top; below it the boxes, indented in their group, and the row of the
    // check box, the sign-up link and the button.
    auto* fields = new QGridLayout(grp_Login);
    fields->setContentsMargins(39, 11, 10, 14);
    fields->setHorizontalSpacing(2);
    fields->setVerticalSpacing(8);
    SetLeastSize(*Label1, QSize(64, 26));
    SetLeastSize(*Label2, QSize(64, 26));
    SetLeastSize(*edt_username, QSize(200, 26));
    SetLeastSize(*edt_password, QSize(200, 26));
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(edt_username, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(edt_password, 1, 1);
    auto* support = new QHBoxLayout;
    support->setContentsMargins(0, 4, 0, 0);
    support->setSpacing(2);
    SetLeastSize(*Label4, QSize(190, 24));
    support->addWidget(Label4);
    support->addWidget(img_pingtaiQQ);
    support->addStretch(1);
    fields->addLayout(support, 2, 0, 1, 3);
    // The stretch in column 2 and row 3 keeps the boxes and the support line at the top left of
    // the group.
    fields->setColumnStretch(2, 1);
    fields->setRowStretch(3, 1);

    SetLeastSize(*chk_Saveconfig, QSize(120, 26));
    SetLeastSize(*lbl_userregister, QSize(70, 26));
    SetLeastSize(*btn_Login, QSize(110, 32));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 0, 0);
    bottom->setSpacing(10);
    bottom->addWidget(chk_Saveconfig, 0, Qt::AlignVCenter);
    bottom->addWidget(lbl_userregister, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(btn_Login);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 12);
    body->setSpacing(8);
    body->addWidget(grp_Login, 1);
    body->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1);
    layout->addLayout(body, 1);
    // The banner is drawn for the dialog's width: the designed one, or a wider one that a larger
    // font asked for.
    Image1->setFixedHeight(70);
    // FixDialogSize returns the size it fixed, so the banner is drawn 381 pixels wide, or wider
    // when a larger font needed more room.
    Image1->setPixmap(BannerPixmap(FixDialogSize(*this, QSize(381, 276)).width()));

    // The links take the focus too, in the order they are seen below the boxes; the banner last.
    setTabOrder(edt_username, edt_password);
    setTabOrder(edt_password, img_pingtaiQQ);
    setTabOrder(img_pingtaiQQ, chk_Saveconfig);
    setTabOrder(chk_Saveconfig, lbl_userregister);
    setTabOrder(lbl_userregister, btn_Login);
    setTabOrder(btn_Login, Image1);
    edt_username->setFocus();

    // A missing or unreadable file reads as empty texts, which leaves both boxes empty.
    const SavedLogin saved = m_settings.readLogin();
    edt_username->setText(saved.username);
    edt_password->setText(saved.userpass);
    // A login saved where the desktop keeps secrets leaves the password in the file empty: it comes
    // from the store when the store answers, unless the user has typed something by then.
    if (!saved.username.isEmpty() && saved.userpass.isEmpty()) {
        // The answer comes later. It is applied only if the password box is still empty and the
        // name box still holds the saved name.
        m_secrets.readPassword(saved.username, this,
                               [this, username = saved.username](std::optional<QString> password) {
                                   // For example, with "alice" saved, a user who changes the name
                                   // to "bob" before the answer gets no password filled in.
                                   if (password && edt_password->text().isEmpty() && edt_username->text() == username)
                                       edt_password->setText(*password);
                               });
    }
}

void TfrmLogin::btn_LoginClick() {
    RunGuarded(m_services, this, [this] { login(); });
}

void TfrmLogin::Run(const Services& services, QWidget* parent) {
    TfrmLogin login(services, parent);
    // Without a primary screen, the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        login.move(screen->availableGeometry().center() - login.rect().center());
    // This blocks until accept() after a successful login. reject() before a login either ends the
    // process or leaves the dialog open.
    login.exec();
}

void TfrmLogin::login() {
    // Both texts go through TrimControls before the checks, so a box holding only what it removes
    // counts as empty.
    const QString username = TrimControls(edt_username->text());
    if (username.isEmpty()) {
        ShowHint(m_services.prompter, this, QStringLiteral("登陆账户不能为空!"), MessageIcon::Error);
        edt_username->setFocus();
        return;
    }
    const QString userpass = TrimControls(edt_password->text());
    if (userpass.isEmpty()) {
        ShowHint(m_services.prompter, this, QStringLiteral("登陆密码不能为空!"), MessageIcon::Error);
        edt_password->setFocus();
        return;
    }
    // The session user is reset and given the typed name and password before the request is sent.
    // The rest comes from the reply on success; after a failure, the name and password stay here.
    TUserInfo& user = m_services.session.currentUser;
    user.Clear();
    user.Fusername = username;
    user.Fuserpass = userpass;

    m_requests->send(
        {cmLogin, {}, QStringLiteral("登陆失败，请稍后再试！"), [this, username, userpass](const RemoteReply& reply) {
             // After a refusal, the server's message is shown and the dialog stays open for
             // another try.
             if (!reply.done()) {
                 ShowRefusal(m_services.prompter, this, QStringLiteral("登陆失败:"), RequireReturnMsg(reply.msg),
                             MessageIcon::Error);
                 return;
             }
             // The save happens before the user is filled. A save failure shows the error and
             // returns, so the dialog stays open although the server accepted the login.
             if (chk_Saveconfig->isChecked()) {
                 const QString failure = saveLogin(username, userpass);
                 if (!failure.isEmpty()) {
                     ShowGeneralError(m_services.prompter, this, failure);
                     return;
                 }
             }
             FillUserInfoFromLoginReply(m_services.session.currentUser, reply.object);
             // The flag is set before accept(), so a later reject() closes the dialog instead of
             // asking to quit.
             FbCloseAfterLogin = true;
             accept();
         }});
}

QString TfrmLogin::saveLogin(const QString& username, const QString& userpass) {
    // This is the name the file held before it is overwritten, so that user's stored password can
    // be dropped once the new one is stored.
    const QString before = m_settings.readLogin().username;
    // The password goes into the owner-only file first: whatever the store does later, or if the
    // program ends before it answers, nothing is lost.
    const QString failure = m_settings.writeLogin({username, userpass});
    // When the file cannot be written, nothing is handed to the store.
    if (!failure.isEmpty()) return failure;
    MovePasswordToStore(m_settings, m_secrets, username, userpass, before);
    return {};
}

void TfrmLogin::lbl_userregisterClick() {
    TfrmUserRegister dialog(m_services, this);
    // A new account only fills the boxes; the user still presses the login button.
    connect(&dialog, &TfrmUserRegister::registered, this, [this](const QString& username, const QString& userpass) {
        edt_username->setText(username);
        edt_password->setText(userpass);
    });
    dialog.exec();
}

void TfrmLogin::reject() {
    // After a login, closing the dialog does not ask about quitting.
    if (FbCloseAfterLogin) {
        QDialog::reject();
        return;
    }
    // Before a login, confirming ends the whole process at once; declining leaves the dialog open.
    if (AskConfirm(m_services.prompter, this, QStringLiteral("确定要退出程序?"))) m_exitAction();
}
