#pragma once
// The frame every screen sends its commands in: what a screen needs (Services), a command with what
// becomes of its reply (RemoteCommand, sent by the screen's request queue, widgets/RequestQueue.h),
// the reply with its returncode and returnmsg read, and the guard that turns any reading failure
// into the general error box.
#include "model/Session.h"
#include "remote/uCommandCatalogue.h"
#include "remote/uHttpClient.h"
#include "remote/uReply.h"
#include "widgets/Prompter.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What a screen needs from the desktop, the network and the signed-in session; passed in, never
// reached for.
struct Services {
    Prompter& prompter;
    LinkOpener& links;
    const Clock& clock;
    ChannelSettings channel;
    Session& session;
};

// The client type every command passes.
inline constexpr int ClientType = 2;

// NOLINTNEXTLINE(bugprone-exception-escape): the implicit members only move a JSON value and a string
struct RemoteReply {
    ReplyObject object;
    int code = 0;
    std::optional<QString> msg; // returnmsg, absent when the reply has none

    bool done() const { return code == 1; }
};

// One command with the current user's credentials, and what becomes of its outcome. A transport
// failure is shown as `failurePrefix` + the channel's reason; a reply reaches `onReply` with
// returncode and returnmsg read (a reply that cannot be read, there or in the handler, ends in the
// general error box). A command given up (a newer fetch, its screen closed) reaches nothing.
struct RemoteCommand {
    TCommand command;
    std::vector<CommandValue> values; // in the catalogue's order
    QString failurePrefix;
    std::function<void(const RemoteReply& reply)> onReply;
    // When given, the outcome is not looked at (the logout): no reply is read, no failure is shown,
    // and this runs once the exchange has ended, whatever came of it.
    std::function<void()> onEnded = {};
};

// OpenLink with the services' prompter and link opener.
inline void OpenLink(const Services& services, QWidget* parent, const QString& address) {
    OpenLink(services.prompter, services.links, parent, address);
}

// Runs a handler body; a reading failure (or any other exception) ends in the general error box and
// leaves done what was done. No exception crosses the event loop.
template <typename F> void RunGuarded(const Services& services, QWidget* parent, F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const EReadError& error) {
        ShowGeneralError(services.prompter, parent, QStringLiteral("处理服务器返回的数据时出错：") + error.message());
    } catch (const std::exception& error) {
        ShowGeneralError(services.prompter, parent, QStringLiteral("程序出错：") + QString::fromUtf8(error.what()));
    }
}
