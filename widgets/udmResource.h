#pragma once
// The program's pictures, drawn once on demand: the program icon, the logo and banner, the QQ
// contact button, the navigator's category pictures and the shared tool image list `il_Tool` that
// the main window, the dashboard and every menu use.
#include <QIcon>
#include <QPixmap>
#include <QStyle>

// The shared tool image list `il_Tool`, by the product's index of each picture. Every picture the
// windows take from the list is here, and each has one name; the indices the program shows nothing
// at (0, 13 to 15) are not part of it.
enum class ToolImage {
    CopyTaskId = 1,     // "复制任务ID"
    Delete = 2,         // "彻底删除任务", "取消此次交易，将任务放入任务大厅"
    ContactHandler = 3, // "联系接单人"
    ExtendTime = 4,     // "延长接单人付款时限"
    HomePage = 5,       // the tray's "官方网站"
    Recharge = 6,       // the dashboard's "提交充值申请"
    QQ = 7,      // "联系发单人", "确认已收货并好评", "在线客服", the dashboard's "联系在线客服"
    Refresh = 8, // the dashboard's "刷新信息"
    GuidePublisher = 9, // the dashboard's "发单人操作指南"
    Complete = 10,      // "确认好评，交易完成"
    Confirm = 11,       // "确认已支付货款", "确认已发货"
    GuideHandler = 12,  // the dashboard's "接单人操作指南"
    Back = 16,          // "返回上一步"
    ExitApp = 17,       // the tray's "退出程序"
    ShowMainForm = 18,  // the tray's "显示主窗口"
};

// Every picture of the list, in index order.
inline constexpr ToolImage ToolImages[] = {
    ToolImage::CopyTaskId, ToolImage::Delete,   ToolImage::ContactHandler,
    ToolImage::ExtendTime, ToolImage::HomePage, ToolImage::Recharge,
    ToolImage::QQ,         ToolImage::Refresh,  ToolImage::GuidePublisher,
    ToolImage::Complete,   ToolImage::Confirm,  ToolImage::GuideHandler,
    ToolImage::Back,       ToolImage::ExitApp,  ToolImage::ShowMainForm,
};

// One picture of the list, made once per run and shared afterwards: every window, menu and button
// that shows `image` shows this icon.
QIcon ToolIcon(ToolImage image);

// One of the style's standard pictures, looked up once per run and shared afterwards: the style
// builds each from the icon theme on every call, which made the start-up build the same few icons
// dozens of times (the paging buttons of every list, the rows' pictures).
QIcon StandardIcon(QStyle::StandardPixmap which);

// The program's icon (window and tray).
QIcon ProgramIcon();
// The platform logo, 184 x 60.
QPixmap LogoPixmap();
// The login dialog's banner, width x 70.
QPixmap BannerPixmap(int width);
// The "QQ交谈" contact button picture.
QPixmap QQContactPixmap();
// The 32 x 32 pictures of the navigator's category headers: 0 tasks, 1 logs, 2 personal centre.
QPixmap CategoryPixmap(int which);
// The about dialog's 64 x 64 picture.
QPixmap AboutPixmap();
