/*
 * Describes the screen on which the signed-in user manages the tasks they have taken on, as one
 * TaskScreenRole value that the shared TaskScreen base receives at construction. The value carries
 * the window's name, caption and size, a red warning banner, the columns, the handler rules, the
 * commands and readers for paging and for search, and the popup menu. Each menu entry binds a
 * caption to a TaskScreen member, a lambda or a LifecycleRunner. A LifecycleRunner sends one task
 * command with four texts: the question, the success text, the refused prefix and the transport
 * prefix.
 */
#include "screens/tasks/ufrmHandledTaskManager.h"

namespace {

// Builds a fresh role on each call; the constructor below calls it once per screen. Entries
// written as {} in the menu list carry no name or action and sit between groups of items.
TaskScreenRole handlerRole() {
    // Shared by the pay-time entry and the plain contact entry. Both hand TaskScreen::contact the
    // publisher QQ field as a member pointer, so the screen is told which field of the task to use
    // rather than given a value.
    const auto contact = [](TaskScreen& screen) { screen.contact(&TTaskInfo::Fpublisherqq); };
    // One failure text serves both the page fetch and the search; the publisher's screen words the
    // two apart.
    const QString fetchFailure = QStringLiteral("获取已接手任务列表失败，请稍后再试！");
    // The search shows as one page and has no nothing-found hint. Entries that name N_NoPayOnTime
    // through .submenu point to the item of that name, which has no action of its own and is shown
    // for HandlerNoPayOnTime.
    return {
        .objectName = "frmHandledTaskManager",
        .caption = QStringLiteral("已接手任务管理"),
        .size = QSize(912, 566),
        .bannerName = "Label1",
        .bannerText =
            QStringLiteral("注意：请在任务接手后15分钟内支付货款，支付时间过期后，你需要联系发单人进行支付延时操作"),
        .bannerPixelSize = 15,
        .bannerColour = QColor(255, 0, 0),
        .searchEditName = "edt_TaskID",
        .columns = HandledTaskColumns(),
        .rules = TaskRole::Handler,
        .pageCommand = cmGetHandledTaskList,
        .pageReader = TaskReader::HandledPage,
        .pageFailure = fetchFailure,
        .searchCommand = cmSearchHandledTask,
        .searchReader = TaskReader::HandledSearch,
        .searchFailure = fetchFailure,
        .emptySearchHint = QStringLiteral("请输入待查找的任务ID！"),
        .searchShowsOnePage = true,
        .nothingFoundHint = {},
        .menu =
            {
                {.name = "N_N3", .caption = QStringLiteral("刷新"), .run = &TaskScreen::refresh},
                {},
                {.name = "N_NoPayOnTime",
                 .caption = QStringLiteral("未按时付款"),
                 .shownFor = TaskAction::HandlerNoPayOnTime},
                {.name = "N_AddPayTime",
                 .caption = QStringLiteral("联系发单人加时"),
                 .submenu = "N_NoPayOnTime",
                 .run = contact},
                {.name = "N1",
                 .caption = QStringLiteral("取消任务"),
                 .submenu = "N_NoPayOnTime",
                 .run =
                     LifecycleRunner({cmCancelHandledTask,
                                      false,
                                      {QStringLiteral("确定要取消此任务吗?"), QStringLiteral("恭喜，取消任务成功！"),
                                       QStringLiteral("取消任务失败"), QStringLiteral("取消任务失败，请稍后再试！")}})},
                {.name = "N_ConfirmHasPay",
                 .caption = QStringLiteral("确认已支付货款"),
                 .image = ToolImage::Confirm,
                 .hint = QStringLiteral("确认已支付货款,提交给发单人审核并发货"),
                 .shownFor = TaskAction::ConfirmHasPay,
                 .run =
                     LifecycleRunner({cmConfirmHasPay,
                                      true,
                                      {QStringLiteral("确定已支付货款，要提交吗?"),
                                       QStringLiteral("提交申请成功，请等待发单人审核并发货！"),
                                       QStringLiteral("提交申请失败"), QStringLiteral("提交申请失败，请稍后再试！")}})},
                {.name = "N_ConfirmShouhuoAndReply",
                 .caption = QStringLiteral("确认已收货并好评"),
                 .image = ToolImage::QQ,
                 .hint = QStringLiteral("确认已收到货物，并且已填写好评，提交给卖家审核"),
                 .shownFor = TaskAction::ConfirmShouhuoAndReply,
                 .run =
                     LifecycleRunner({cmConfirmShouhuoAndReply,
                                      true,
                                      {QStringLiteral("确定已收货并且已经好评，要提交吗?"),
                                       QStringLiteral("提交申请成功，请等待发单人审核并完成任务！"),
                                       QStringLiteral("提交申请失败"), QStringLiteral("提交申请失败，请稍后再试！")}})},
                {},
                {.name = "N_Back",
                 .caption = QStringLiteral("返回上一步"),
                 .image = ToolImage::Back,
                 .shownFor = TaskAction::BackTask,
                 .run = LifecycleRunner({cmBackTask,
                                         true,
                                         {QStringLiteral("确定返回上一步吗?"), QStringLiteral("操作成功！"),
                                          QStringLiteral("操作失败"), QStringLiteral("操作失败，请稍后再试！")}})},
                {},
                {.name = "N_ConnectPublisher",
                 .caption = QStringLiteral("联系发单人"),
                 .image = ToolImage::QQ,
                 .run = contact},
                {.name = "N_CopyTaskID",
                 .caption = QStringLiteral("复制任务ID"),
                 .image = ToolImage::CopyTaskId,
                 .run = &TaskScreen::copyTaskId},
                {.name = "N_ViewTaskInfo", .caption = QStringLiteral("查看任务详情"), .run = &TaskScreen::showDetails},
            },
    };
}

} // namespace

// The class adds nothing beyond handing the role to TaskScreen here.
TfrmHandledTaskManager::TfrmHandledTaskManager(const Services& services, QWidget* parent)
    : TaskScreen(services, handlerRole(), parent) {}
