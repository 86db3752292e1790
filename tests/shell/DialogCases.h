#pragma once
// Every dialog of the program as a test meets it: built against a scripted server that answers
// nothing useful (a button that sends a command ends in a recorded box and never blocks), with the
// control that has the focus when it opens, the button Enter presses and whether Esc closes it.
#include "screens/account/ufrmBindAlipayAccount.h"
#include "screens/account/ufrmInviteInfo.h"
#include "screens/account/ufrmRechargeInfo.h"
#include "screens/account/ufrmRechargeRequest.h"
#include "screens/account/ufrmSubUserList.h"
#include "screens/account/ufrmUserCenter.h"
#include "screens/account/ufrmWithdrawInfo.h"
#include "screens/account/ufrmWithdrawRequest.h"
#include "screens/tasks/ufrmPublishTask.h"
#include "screens/tasks/ufrmViewTaskInfo.h"
#include "shell/ufrmAbout.h"
#include "shell/ufrmLogin.h"
#include "shell/ufrmModifyUserPass.h"
#include "shell/ufrmNotice.h"
#include "shell/ufrmUserRegister.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestServices.h"

#include <QDialog>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace dialog_cases {

struct Fixture {
    ScriptedServer server;
    TestServices t{server.settings()};
    QTemporaryDir dir;
    TTaskInfo task;

    Fixture() {
        TUserInfo& user = t.session.currentUser;
        user.Fid = 7;
        user.Fusername = QStringLiteral("alice");
        user.Fuserpass = QStringLiteral("secret");
        task.Ftaskid = QStringLiteral("20160301000001");
    }
};

using Factory = std::function<std::unique_ptr<QDialog>(Fixture&)>;

struct DialogCase {
    const char* name;
    Factory make;
    QString defaultButton; // objectName of the button Enter presses; empty: none
    QString firstFocus;    // objectName of the control that has the focus when the dialog opens
    bool escapeCloses;
};

template <class T> Factory withServices() {
    return [](Fixture& f) -> std::unique_ptr<QDialog> { return std::make_unique<T>(f.t.services); };
}

inline const std::vector<DialogCase>& dialogCases() {
    static const std::vector<DialogCase> cases = {
        {"login",
         [](Fixture& f) -> std::unique_ptr<QDialog> {
             return std::make_unique<TfrmLogin>(f.t.services, nullptr, f.dir.filePath(QStringLiteral("client.ini")));
         },
         QStringLiteral("btn_Login"), QStringLiteral("edt_username"), false},
        {"register", withServices<TfrmUserRegister>(), QStringLiteral("btn_register"), QStringLiteral("edt_username"),
         true},
        {"modify password", withServices<TfrmModifyUserPass>(), QStringLiteral("btn_ModifyPass"),
         QStringLiteral("edt_olduserpass"), true},
        {"about", [](Fixture&) -> std::unique_ptr<QDialog> { return std::make_unique<TfrmAbout>(); },
         QStringLiteral("btn_Yes"), QStringLiteral("btn_Yes"), true},
        // The notice's text box has the focus; being read-only it leaves Enter to the dialog.
        {"notice", [](Fixture&) -> std::unique_ptr<QDialog> { return std::make_unique<TfrmNotice>(); },
         QStringLiteral("btn_OK"), QStringLiteral("RichEdit1"), true},
        {"publish task", withServices<TfrmPublishTask>(), QStringLiteral("btn_PublishTask"),
         QStringLiteral("edt_taskmoney"), true},
        {"task detail",
         [](Fixture& f) -> std::unique_ptr<QDialog> {
             return std::make_unique<TfrmViewTaskInfo>(f.t.services, f.task);
         },
         QStringLiteral("btn_Close"), QString(), true},
        {"user centre", withServices<TfrmUserCenter>(), QStringLiteral("btn_SaveUserInfo"), QStringLiteral("edt_qq"),
         true},
        {"recharge list", withServices<TfrmRechargeInfo>(), QStringLiteral("btn_Close"), QString(), true},
        {"recharge request", withServices<TfrmRechargeRequest>(), QStringLiteral("btn_Apply"),
         QStringLiteral("edt_tradeid"), true},
        {"withdraw list", withServices<TfrmWithdrawInfo>(), QStringLiteral("btn_Close"), QString(), true},
        {"withdraw request", withServices<TfrmWithdrawRequest>(), QStringLiteral("btn_Apply"),
         QStringLiteral("edt_TixianAmount"), true},
        {"bind alipay", withServices<TfrmBindAlipayAccount>(), QStringLiteral("btn_BindAlipay"),
         QStringLiteral("edt_alipayaccount"), true},
        {"invitation", withServices<TfrmInviteInfo>(), QStringLiteral("btn_Close"), QString(), true},
        {"downline", withServices<TfrmSubUserList>(), QString(), QString(), true},
    };
    return cases;
}

} // namespace dialog_cases
