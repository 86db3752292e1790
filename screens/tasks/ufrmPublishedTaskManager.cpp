/*
 * Describes the screen on which the signed-in user manages the tasks they have published, as one
 * TaskScreenRole handed to TaskScreen at construction. Besides the columns, the publisher rules
 * and the paging and search commands, the role lists the popup menu, in which most entries send
 * one task command through LifecycleRunner. The extension entry also runs askExtensionMinutes
 * after its question. The delete entry passes a further true flag after an empty slot.
 * askExtensionMinutes either yields the text to send or ends the action.
 */
#include "screens/tasks/ufrmPublishedTaskManager.h"

namespace {

// The minutes of an extension, asked for after the question: a whole number above 0, sent as typed
// (trimmed). Cancel or anything else ends the action.
std::optional<QString> askExtensionMinutes(TaskScreen& screen) {
    // Offers 15 as the starting text; a cancelled dialog returns nullopt without any hint.
    Prompter& prompter = screen.services().prompter;
    const std::optional<QString> typed = prompter.askText(
        &screen, QStringLiteral("延长付款时限"), QStringLiteral("请输入时长(单位：分)："), QStringLiteral("15"));
    if (!typed) return std::nullopt;
    const QString text = TrimControls(*typed);
    bool isInteger = false;
    const int value = text.toInt(&isInteger, 10);
    // Base-10 parse of the trimmed text. "30" gives 30 and is accepted, while "abc", "1.5", "-5",
    // "0" and a number too big for int all end here with the error hint.
    if (!isInteger || value <= 0) {
        ShowHint(prompter, &screen, QStringLiteral("请输入正确的延长期限，数字！！！"), MessageIcon::Error);
        return std::nullopt;
    }
    // Returns the trimmed text rather than the parsed number, so "015" is accepted and sent as
    // "015".
    return text;
}

// Unlike the handler's screen, the search has its own failure text, does not show as a single page
// and tells the user when nothing is found. The banner colour is left as a default-constructed
// QColor.
TaskScreenRole publisherRole() {
    // Entries that name N_NoPayontime through .submenu point to the item of that name, which has
    // no action and is shown for PublisherNoPayOnTime. The contact entry passes the handler's QQ
    // field as a member pointer, as the handler's screen does with the publisher's.
    return {
        .objectName = "frmPublishedTaskManager",
        .caption = QStringLiteral("已发布任务管理"),
        .size = QSize(868, 571),
        .bannerName = "Label9",
        .bannerText = QStringLiteral("已发布任务在点击确认发货前，如果需要物流单号，请联系在线客服获取"),
        .bannerPixelSize = 16,
        .bannerColour = QColor(),
        .searchEditName = "edt_taskid",
        .columns = PublishedTaskColumns(),
        .rules = TaskRole::Publisher,
        .pageCommand = cmGetPublishedTaskList,
        .pageReader = TaskReader::PublishedPage,
        .pageFailure = QStringLiteral("获取已发布任务列表失败，请稍后再试！"),
        .searchCommand = cmSearchPublishedTask,
        .searchReader = TaskReader::PublishedSearch,
        .searchFailure = QStringLiteral("搜索任务失败，请稍后再试！"),
        .emptySearchHint = QStringLiteral("请输入要查找的任务ID!"),
        .searchShowsOnePage = false,
        .nothingFoundHint = QStringLiteral("没有搜索到相关任务！"),
        .menu =
            {
                {.name = "N_Refresh", .caption = QStringLiteral("刷新"), .run = &TaskScreen::refresh},
                {},
                {.name = "N_NoPayontime",
                 .caption = QStringLiteral("接单人未按时支付货款"),
                 .shownFor = TaskAction::PublisherNoPayOnTime},
                {.name = "N_AddfukuanTime",
                 .caption = QStringLiteral("延长接单人付款时限"),
                 .image = ToolImage::ExtendTime,
                 .submenu = "N_NoPayontime",
                 .run = LifecycleRunner(
                     {cmExtendPayTime,
                      false,
                      {QStringLiteral("确定要延长此任务的付款时限吗?"),
                       QStringLiteral("恭喜，延长接单人付款时限成功！"), QStringLiteral("延长接单人付款时限失败"),
                       QStringLiteral("延长接单人付款时限失败，请稍后再试！")},
                      askExtensionMinutes})},
                {.name = "N_CancelTaskNoPayOnTime",
                 .caption = QStringLiteral("取消此次交易，将任务放入任务大厅"),
                 .image = ToolImage::Delete,
                 .submenu = "N_NoPayontime",
                 .run =
                     LifecycleRunner({cmCancelTaskNoPayOnTime,
                                      false,
                                      {QStringLiteral("确定要取消此任务吗?"), QStringLiteral("恭喜，取消任务成功！"),
                                       QStringLiteral("取消任务失败"), QStringLiteral("取消任务失败，请稍后再试！")}})},
                {.name = "N_Yifahuo",
                 .caption = QStringLiteral("确认已发货"),
                 .image = ToolImage::Confirm,
                 .hint = QStringLiteral("确认接单人已付款，并且发单人已发货，等待接单人确认收货并好评"),
                 .shownFor = TaskAction::SetDelivered,
                 .run = LifecycleRunner(
                     {cmSetDelivered,
                      true,
                      {QStringLiteral("确定此任务已发货吗?"), QStringLiteral("恭喜，设置此任务已发货成功！"),
                       QStringLiteral("设置此任务已发货失败"), QStringLiteral("设置此任务已发货失败，请稍后再试！")}})},
                {.name = "N_ConfirmReplyAndtaskComplete",
                 .caption = QStringLiteral("确认好评，交易完成"),
                 .image = ToolImage::Complete,
                 .hint = QStringLiteral("确认接单人已按照规定填写好评，交易完成"),
                 .shownFor = TaskAction::ConfirmReplyAndComplete,
                 .run =
                     LifecycleRunner({cmConfirmReplyAndComplete,
                                      true,
                                      {QStringLiteral("确定此任务已好评，任务完成吗? 确定后你的余额会转入接单人账户中"),
                                       QStringLiteral("恭喜，任务完成！"), QStringLiteral("设置任务状态失败"),
                                       QStringLiteral("设置此任务状态失败，请稍后再试！")}})},
                {},
                {.name = "N_DeleteTask",
                 .caption = QStringLiteral("彻底删除任务"),
                 .image = ToolImage::Delete,
                 .shownFor = TaskAction::DeleteTask,
                 // The task money returns to the balance: the dashboard reloads before the list.
                 .run =
                     LifecycleRunner({cmDeleteTask,
                                      false,
                                      {QStringLiteral("确定要彻底删除此任务吗，任务金额会返回账户余额?"),
                                       QStringLiteral("恭喜，彻底删除任务成功！"), QStringLiteral("彻底删除任务失败"),
                                       QStringLiteral("彻底删除任务失败，请稍后再试！")},
                                      {},
                                      true})},
                {.name = "N_ConnectHandler",
                 .caption = QStringLiteral("联系接单人"),
                 .image = ToolImage::ContactHandler,
                 .run = [](TaskScreen& screen) { screen.contact(&TTaskInfo::Fhandlerqq); }},
                {.name = "N_CopyTaskID",
                 .caption = QStringLiteral("复制任务ID"),
                 .image = ToolImage::CopyTaskId,
                 .run = &TaskScreen::copyTaskId},
                {.name = "N_ViewTaskInfo", .caption = QStringLiteral("查看任务详情"), .run = &TaskScreen::showDetails},
            },
    };
}

} // namespace

// All behaviour comes from TaskScreen and the role built above.
TfrmPublishedTaskManager::TfrmPublishedTaskManager(const Services& services, QWidget* parent)
    : TaskScreen(services, publisherRole(), parent) {}
