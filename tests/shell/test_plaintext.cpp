// Text that comes from users or the server is shown as the characters it holds: a user name or a
// server message with markup in it shows the markup, it is not rendered; one with bidirectional
// controls in it does not reorder the program's own text around it.
#include "screens/account/ufrmOptLog.h"
#include "screens/account/ufrmWelcome.h"
#include "screens/tasks/TaskTableModel.h"
#include "screens/tasks/ufrmViewTaskInfo.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ufrmMain.h"
#include "tests/screens/account/AccountFixture.h"
#include "tests/shell/ShellFixtures.h"
#include "widgets/PagedList.h"
#include "widgets/Prompter.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

using namespace shell_fixtures;

namespace {
// What QLabel and QMessageBox themselves decide: automatic format renders a text that looks like markup.
bool rendersMarkup(Qt::TextFormat format, const QString& text) {
    return format == Qt::RichText || format == Qt::MarkdownText ||
           (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// Every label of `window` and its children that shows `text` shows it as plain text. Returns the
// names of those that do not.
QStringList labelsRenderingMarkup(const QWidget* window, const QString& text) {
    QStringList rendering;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->text().contains(text) && rendersMarkup(label->textFormat(), label->text()))
            rendering.append(label->objectName());
    return rendering;
}

// Whether the characters of `text` from `from` on are drawn left to right in the order they are
// written, as a left-to-right control lays the text out (a line end of a list cell starts a new line).
bool readsInOrder(const QString& text, int from, const QFont& font) {
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator); // what the list's delegate draws
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(1e6);
    layout.endLayout();
    for (int i = from; i + 1 < laidOut.size(); ++i) {
        const QTextLine line = layout.lineForTextPosition(i);
        const bool sameLine = i + 1 < line.textStart() + line.textLength();
        const bool visible =
            !laidOut[i].isSpace() && laidOut[i] != u'\r' && !laidOut[i + 1].isSpace() && laidOut[i + 1] != u'\r';
        if (sameLine && visible && line.cursorToX(i) >= line.cursorToX(i + 1)) return false;
    }
    return true;
}
} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void userAndServerTextIsShownAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("heading") << "<h1>BIG</h1>";
        QTest::newRow("bold") << "<b>bold</b>";
        QTest::newRow("entity") << "Tom &amp; Jerry";
        QTest::newRow("picture") << "<img src=\"file:///etc/passwd\">";
        QTest::newRow("link") << "<a href=\"http://example.com\">点我</a>";
    }

    // The greeting and the account's status panel of the main window, the welcome screen's greeting.
    void userAndServerTextIsShownAsTyped() {
        QFETCH(QString, text);
        ScriptedServer server;
        TestServices t(server.settings());
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("client.lock")));
        QVERIFY(instance.acquire());
        LongLivedWindows windows(t.services, instance);
        TfrmMain& main = *windows.frmMain;
        main.setLoginRunner([&text, &t] {
            t.session.currentUser.Fusername = text;
            t.session.currentUser.Fuserpass = QStringLiteral("pw");
        });
        main.FormShow();

        QCOMPARE(Child<QLabel>(&main, "lbl_Info")->text(), text + QStringLiteral("您好，欢迎您来到Quorvane!"));
        QVERIFY(
            !rendersMarkup(Child<QLabel>(&main, "lbl_Info")->textFormat(), Child<QLabel>(&main, "lbl_Info")->text()));
        QCOMPARE(main.statusText(2), QStringLiteral("当前登录账户：") + text);
        QCOMPARE(labelsRenderingMarkup(&main, text), QStringList());
        QCOMPARE(labelsRenderingMarkup(windows.frmWelcome.get(), text), QStringList());
        const auto* greeting = windows.frmWelcome->findChild<QLabel*>(QStringLiteral("lbl_UserName"));
        QVERIFY(greeting);
        QVERIFY(greeting->text().contains(text));
    }

    // The task detail: the task id and the handler's names, QQ number and shop as the server sent them.
    void taskDetailShowsServerTextAsTyped() {
        const QString text = QStringLiteral("<h1>BIG</h1><img src=x>");
        TestServices t;
        TTaskInfo task;
        task.Ftaskid = text;
        task.Fstatus = tsWaitforPay;
        task.Fhandlerusername = text;
        task.Fhandlershopkeeperusername = text;
        task.Fhandlertaobaoxiaohao = text;
        task.Fhandlerqq = text;
        TfrmViewTaskInfo dialog(t.services, task);
        dialog.show();
        QCOMPARE(labelsRenderingMarkup(&dialog, text), QStringList());
        const auto* handler = dialog.findChild<QLabel*>(QStringLiteral("lbl_Handlerusername"));
        QVERIFY(handler);
        QCOMPARE(handler->text(), QStringLiteral("接单人：") + text);
    }

    void listCellShowsServerTextAsTyped() {
        AccountFixture f;
        TfrmOptLog screen(f.t.services);
        const std::string taskid = "<b>T1</b>&amp;";
        f.server.enqueueJson(ListReply(1, nlohmann::json::array({{{"id", 1},
                                                                  {"userid", "7"},
                                                                  {"taskid", taskid},
                                                                  {"opttype", 4},
                                                                  {"action", "<h1>确认</h1>"},
                                                                  {"marks", "<img src=x>"},
                                                                  {"addtime", "2016-03-05 08:04:09"}}})));
        screen.GetOptLogList();
        QVERIFY(SettleRequests());
        const auto* view = screen.findChild<QAbstractItemView*>(QStringLiteral("lv_OptLog"));
        QVERIFY(view);
        QCOMPARE(view->model()->index(0, 1).data().toString(), QString::fromStdString(taskid));
        QCOMPARE(view->model()->index(0, 4).data().toString(), QStringLiteral("<img src=x>"));
        QVERIFY(!view->model()->index(0, 1).data(Qt::ToolTipRole).isValid());
    }

    // A name that ends in a right-to-left override (also after a character that would close an
    // isolate) would turn the rest of the line around: "王五  买入小号[abcdef]" read as "王五[fedcba]号小入买".
    void bidiControlsInNamesDoNotReorderTheProgramsText_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("override at the end") << QStringLiteral("王五\u202E");
        QTest::newRow("a closing isolate, then an override") << QStringLiteral("王五\u2069\u202E");
        QTest::newRow("Hebrew, then an override") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u202E");
    }
    void bidiControlsInNamesDoNotReorderTheProgramsText() {
        QFETCH(QString, name);
        ScriptedServer server;
        TestServices t(server.settings());

        // Each place where a name is put into a text of the program: the shown text and the part of it
        // after the name, which must read in order.
        struct Shown {
            const char* where;
            QString text;
            QString after;
            QFont font;
        };
        std::vector<Shown> shown;

        TTaskInfo task;
        task.Ftaskid = QStringLiteral("20160301000001");
        task.Fstatus = tsWaitforPay;
        task.Fpublisherusername = name;
        task.Fpublishertaobaoxiaohao = QStringLiteral("abcdef");
        task.Fpublishershopkeeperusername = QStringLiteral("shop");
        task.Fpublisherqq = QStringLiteral("12345");
        task.Fhandlerusername = name;
        TfrmViewTaskInfo dialog(t.services, task);
        dialog.show();
        const auto* publisher = dialog.findChild<QLineEdit*>(QStringLiteral("edt_publisher"));
        QVERIFY(publisher);
        shown.push_back(
            {"task detail, publisher", publisher->text(), QStringLiteral("买入小号[abcdef]"), publisher->font()});

        TaskTableModel handled(HandledTaskColumns(), 6);
        handled.appendTask(task, TaskRowSource::Search, t.clock.now());
        int publisherColumn = -1;
        for (int column = 0; column < handled.columnCount(); ++column)
            if (handled.headerData(column, Qt::Horizontal).toString() == QStringLiteral("发布人"))
                publisherColumn = column;
        QVERIFY(publisherColumn >= 0);
        shown.push_back({"taken tasks' search row, publisher", handled.index(0, publisherColumn).data().toString(),
                         QStringLiteral("掌柜名["), dialog.font()});

        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("client.lock")));
        QVERIFY(instance.acquire());
        LongLivedWindows windows(t.services, instance);
        TfrmMain& main = *windows.frmMain;
        main.setLoginRunner([&name, &t] {
            t.session.currentUser = TUserInfo();
            t.session.currentUser.Fusername = name;
            t.session.currentUser.Fuserpass = QStringLiteral("pw");
        });
        main.FormShow();
        const auto* greeting = Child<QLabel>(&main, "lbl_Info");
        shown.push_back(
            {"main window, greeting", greeting->text(), QStringLiteral("您好，欢迎您来到Quorvane!"), greeting->font()});
        const auto* welcome = windows.frmWelcome->findChild<QLabel*>(QStringLiteral("lbl_UserName"));
        QVERIFY(welcome);
        shown.push_back({"welcome screen, greeting", welcome->text(), QStringLiteral("欢迎回来!"), welcome->font()});

        for (const Shown& s : shown) {
            const int after = s.text.lastIndexOf(s.after);
            QVERIFY2(after > 0, s.where);
            // The name itself is still there, its letters as they were.
            QVERIFY2(s.text.contains(name.front()), s.where);
            QVERIFY2(readsInOrder(s.text, after, s.font),
                     qPrintable(QString::fromUtf8(s.where) + QStringLiteral(": ") + s.text));
        }
    }

    // The real message box: a refusal carrying markup in returnmsg shows the markup.
    void messageBoxShowsTheTextAsTyped() {
        const QString text = QStringLiteral("登陆失败:<h1>BIG</h1><img src=x>");
        QtPrompter prompter;
        QString shown;
        bool plain = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->text();
            plain = !rendersMarkup(box->textFormat(), box->text());
            box->accept();
        });
        prompter.showMessage(nullptr, text, QStringLiteral("提示"), MessageIcon::Error);
        QCOMPARE(shown, text);
        QVERIFY(plain);
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plaintext.moc"
