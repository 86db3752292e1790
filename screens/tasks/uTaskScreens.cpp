/*
 * Holds what the task screens share: the row icons from the style's standard pictures, the reply
 * handler of a lifecycle command, and copying a task id with a confirmation.
 */
#include "screens/tasks/uTaskScreens.h"

#include "widgets/udmResource.h"

#include <QApplication>
#include <QClipboard>
#include <QStyle>

// Any index other than 0 gets the second picture, not only 1.
QIcon TaskRowIcon(int index) { return StandardIcon(index == 0 ? QStyle::SP_FileIcon : QStyle::SP_DialogApplyButton); }

RemoteCommand LifecycleCommand(const Services& services, QWidget* owner, TCommand command,
                               std::vector<CommandValue> values, const LifecycleTexts& texts,
                               std::function<void()> succeeded) {
    return {command, std::move(values), texts.transportPrefix,
            [&services, owner, texts, succeeded = std::move(succeeded)](const RemoteReply& reply) {
                if (reply.done()) {
                    ShowHint(services.prompter, owner, texts.success);
                    // An empty succeeded is skipped, so callers may pass none.
                    if (succeeded) succeeded();
                } else if (reply.code == 0) {
                    ShowRefusal(services.prompter, owner, texts.refusedPrefix, RequireReturnMsg(reply.msg),
                                MessageIcon::Information);
                }
            }};
}

void CopyTaskIdToClipboard(const Services& services, QWidget* owner, const TTaskInfo& task) {
    QApplication::clipboard()->setText(task.Ftaskid);
    ShowHint(services.prompter, owner, QStringLiteral("已复制任务ID到剪切板！"));
}
