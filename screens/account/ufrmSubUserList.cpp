#include "screens/account/ufrmSubUserList.h"

#include "model/uRecordReader.h"
#include "widgets/ListFrame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

TfrmSubUserList::TfrmSubUserList(const Services& services, QWidget* parent) : QDialog(parent), m_services(services) {
    setObjectName(QStringLiteral("frmSubUserList"));
    setWindowTitle(QStringLiteral("我的下线"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(719, 477);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("pnl_Top"));
    top->setFixedHeight(41);
    top->setFrameShape(QFrame::StyledPanel);
    top->setFrameShadow(QFrame::Raised);
    auto* lbl_username = new QLabel(QStringLiteral("您的下线用户列表："), top);
    lbl_username->setObjectName(QStringLiteral("lbl_username"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(lbl_username);

    const QList<ListColumn> columns = {{QStringLiteral("ID"), 50},
                                       {QStringLiteral("用户名"), 200, Qt::AlignCenter},
                                       {QStringLiteral("注册时间"), 200, Qt::AlignCenter}};
    PagedListConfig paging;
    paging.command = cmGetSubUserList;
    paging.failurePrefix = QStringLiteral("获取下线用户列表失败，请稍后再试！");
    paging.extraValues = [this] { return std::vector<CommandValue>{m_services.session.currentUser.Fid}; };
    paging.clearRows = [this] { m_users->clear(); };
    paging.addRows = [this](const ReplyObject& reply) {
        ReadRecordList<TSubUserInfo>(reply, ReadSubUserInfo, [this](TSubUserInfo&& info) {
            QStringList cells{QString(), info.Fusername, FormatDateTime(info.Fregistertime)};
            m_users->append(std::move(info), std::move(cells));
        });
    };
    paging.onRefused = [this](const RemoteReply&) {
        m_services.prompter.showMessage(this, QStringLiteral("获取下线用户列表失败！"), QStringLiteral("错误"),
                                        MessageIcon::Error);
    };
    ListFrameLayout layout;
    layout.top = top;
    layout.listName = "lv_user";
    layout.spacing = -1;
    layout.listMargins = QMargins(4, 4, 4, 4);
    layout.bottomName = "pnl_Bottom";
    layout.paging = std::move(paging);
    m_users = new RecordTableModel<TSubUserInfo>(columns, {}, this);
    auto* frame = new ListFrame(services, this, this, m_users, layout);
    lv_user = frame->list();
    lv_user->horizontalHeader()->setStretchLastSection(true);
    lv_user->setFrameShape(QFrame::NoFrame);
    lv_user->setHandCursor(true);
    m_pagedList = frame->pagedList();
}
