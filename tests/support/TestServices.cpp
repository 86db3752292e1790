/*
 * Implements the scripted prompter's three boxes and the blocking helpers that tests use to talk
 * to the server. Each box is recorded in `entries` before `onShow` runs; questions and input boxes
 * then take the front of their queue. SendAndWait builds the command's head and data lists, sends
 * them with the session's current user's credentials over the services' channel, and parses the
 * reply. LogInAs sets those credentials before calling it, and SettleRequests pumps the event loop
 * until the request queue is idle.
 */
#include "tests/support/TestServices.h"

#include "model/uCommonVarConst.h"
#include "widgets/RequestQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

void TestPrompter::showMessage(QWidget*, const QString& text, const QString& caption, MessageIcon icon) {
    entries.push_back({Kind::Message, text, caption, icon});
    if (onShow) onShow(entries.back());
}

bool TestPrompter::askYesNo(QWidget*, const QString& text, const QString& caption) {
    entries.push_back({Kind::Question, text, caption, MessageIcon::Question});
    if (onShow) onShow(entries.back());
    if (yesNoAnswers.empty()) {
        ++unanswered;
        return false;
    }
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

std::optional<QString> TestPrompter::askText(QWidget*, const QString& caption, const QString& prompt,
                                             const QString& initial) {
    entries.push_back({Kind::Input, prompt, caption, MessageIcon::None});
    // The initial text is recorded even when no answer is queued.
    inputInitials.append(initial);
    if (onShow) onShow(entries.back());
    if (inputAnswers.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    // A queued empty optional is popped and gives nullopt, like an empty queue, but is not counted
    // in `unanswered`.
    const bool given = inputAnswers.front().has_value();
    const QString text = given ? *inputAnswers.front() : QString();
    inputAnswers.pop_front();
    if (!given) return std::nullopt;
    return text;
}

std::optional<RemoteReply> SendAndWait(const Services& services, TCommand command,
                                       const std::vector<CommandValue>& values, const QString& failurePrefix) {
    QStringList head = BuildHeadList(command);
    const QStringList data = BuildDataList(command, values);
    QByteArray response;
    QString errorText;
    const TUserInfo& user = services.session.currentUser;
    if (!ExecRemoteProc(&head, &data, &response, errorText, ClientType, user.Fusername, user.Fuserpass,
                        services.channel)) {
        ShowTransportFailure(services.prompter, nullptr, failurePrefix, errorText);
        return std::nullopt;
    }
    RemoteReply reply;
    reply.object = ParseReply(response);
    reply.code = ReplyReturnCode(reply.object);
    reply.msg = ReplyReturnMsg(reply.object);
    return reply;
}

bool LogInAs(const Services& services, const QString& name, const QString& password) {
    TUserInfo& user = services.session.currentUser;
    // Clearing first keeps fields from an earlier login out of the new one.
    user.Clear();
    user.Fusername = name;
    user.Fuserpass = password;
    const auto reply = SendAndWait(services, cmLogin, {}, QStringLiteral("登陆失败，请稍后再试！"));
    if (!reply || !reply->done()) return false;
    FillUserInfoFromLoginReply(user, reply->object);
    // A done reply still fails unless it names the same user and gives a positive id.
    return user.Fusername == name && user.Fid > 0;
}

bool SettleRequests(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (RequestQueue::anyBusy()) {
        if (deadline.hasExpired()) return false;
        // Waiting runs the event loop, so replies can arrive and their handlers can run.
        QTest::qWait(2);
    }
    // One last pass delivers any events still pending once the queue reports idle.
    QCoreApplication::processEvents();
    return true;
}
