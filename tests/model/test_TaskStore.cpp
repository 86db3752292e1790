// The six task readers and the task store.
#include "model/uTaskManagerClass.h"

#include <QtTest>

#include <string>
#include <vector>

// Registering these types lets addColumn and QFETCH carry them as row data.
Q_DECLARE_METATYPE(TaskReader)
Q_DECLARE_METATYPE(TaskDictionary)

namespace {

// KeysA holds the twelve keys of group A, which every reader reads.
const std::vector<std::string> KeysA = {"id",
                                        "taskid",
                                        "publishtime",
                                        "publishuserid",
                                        "publishtaobaoxiaohao",
                                        "taskmoney",
                                        "shopkeeperusername",
                                        "goodskeyword",
                                        "replymsg",
                                        "detailrequirement",
                                        "status",
                                        "marks"};
// KeysB holds the handler id and the progress times, KeysC the publisher's contact fields, and
// KeysD the handler's contact fields.
const std::vector<std::string> KeysB = {
    "handleuserid",       "handletime", "shouldpaytime", "paytime", "fahuotime", "shouldshouhuoandreplytime",
    "shouhuoandreplytime"};
const std::vector<std::string> KeysC = {"publisherusername", "publishershopkeeperusername", "publishertaobaoxiaohao",
                                        "publisherqq"};
// handlerqq comes last in KeysD so that readerGroups can leave it out by stopping one key short.
const std::vector<std::string> KeysD = {"handlerusername", "handlershopkeeperusername", "handlertaobaoxiaohao",
                                        "handlerqq"};

// A task object carrying every key any reader reads, with a distinct value in each.
ReplyObject fullTask(const std::string& taskid, int status) {
    // publisherqq is a number and handlerqq is text, so the assertions show that both end up as
    // text; marks is null.
    return {
        {"id", 17},
        {"taskid", taskid},
        {"publishtime", "2016-03-01 09:43:27"},
        {"publishuserid", 1024},
        {"publishtaobaoxiaohao", "买家小号"},
        {"taskmoney", "12.50"},
        {"shopkeeperusername", "掌柜甲"},
        {"goodskeyword", "连衣裙 夏季"},
        {"replymsg", "好评"},
        {"detailrequirement", "货比三家"},
        {"status", status},
        {"marks", nullptr},
        {"handleuserid", 2048},
        {"handletime", "2016-03-02 10:00:00"},
        {"shouldpaytime", "2016-03-02 10:15:00"},
        {"paytime", "2016-03-02 10:05:00"},
        {"fahuotime", "2016-03-02 18:00:00"},
        {"shouldshouhuoandreplytime", "2016-03-04 18:00:00"},
        {"shouhuoandreplytime", "2016-03-05 08:04:09"},
        {"publisherusername", "发单人"},
        {"publishershopkeeperusername", "发单掌柜"},
        {"publishertaobaoxiaohao", "发单小号"},
        {"publisherqq", 123456},
        {"handlerusername", "接单人"},
        {"handlershopkeeperusername", "接单掌柜"},
        {"handlertaobaoxiaohao", "接单小号"},
        {"handlerqq", "654321"},
        // present in some replies but never read into a record
        {"shouhuoandreplyintervalafterfahuo", 3},
    };
}

// Only the given keys of fullTask(): proves a reader needs no other key.
ReplyObject taskWithKeys(const std::string& taskid, int status, const std::vector<std::string>& keys) {
    // Each listed key is copied from the full object, so the values match those of fullTask().
    const ReplyObject full = fullTask(taskid, status);
    ReplyObject object = ReplyObject::object();
    for (const std::string& key : keys) object[key] = full[key];
    return object;
}

// totalnum is 99 whatever the body holds, which lets listReplyWalk check that ReplyTotalNum reads
// it even from an empty page.
ReplyObject listReply(const ReplyObject& body) { return {{"returncode", 1}, {"totalnum", 99}, {"msgbody", body}}; }

// The ids come out in callback order, so a comparison checks both membership and reading order.
QStringList ids(const std::vector<const TTaskInfo*>& tasks) {
    QStringList result;
    for (const TTaskInfo* task : tasks) result << task->Ftaskid;
    return result;
}

} // namespace

class TestTaskStore : public QObject {
    Q_OBJECT

private slots:
    void readerGroups_data();
    void readerGroups();
    void groupAValues();
    void failureStopsReading_data();
    void failureStopsReading();
    void listReplyWalk();
    void duplicateTaskIdStopsTheList();
    void dictionariesAreIndependent();
    void statusOutsideKnownStates();
};

// b, c and d tell whether groups B, C and D are read. handlerqq is a separate column because the
// hall search and published search readers read group D without handlerqq. The hall search row
// with status 0 reads none of B, C or D; with status 1 it reads B and D.
void TestTaskStore::readerGroups_data() {
    QTest::addColumn<TaskReader>("reader");
    QTest::addColumn<int>("status");
    QTest::addColumn<TaskDictionary>("dictionary");
    QTest::addColumn<bool>("b");
    QTest::addColumn<bool>("c");
    QTest::addColumn<bool>("d");
    QTest::addColumn<bool>("handlerqq");

    QTest::newRow("hall page, open") << TaskReader::HallPage << 0 << TaskDictionary::TaskCenter << false << true << true
                                     << true;
    QTest::newRow("hall page, taken") << TaskReader::HallPage << 3 << TaskDictionary::TaskCenter << false << true
                                      << true << true;
    QTest::newRow("hall search, open") << TaskReader::HallSearch << 0 << TaskDictionary::TaskCenter << false << false
                                       << false << false;
    QTest::newRow("hall search, taken") << TaskReader::HallSearch << 1 << TaskDictionary::TaskCenter << true << false
                                        << true << false;
    QTest::newRow("taken page") << TaskReader::HandledPage << 0 << TaskDictionary::Handled << true << true << true
                                << true;
    QTest::newRow("taken search") << TaskReader::HandledSearch << 2 << TaskDictionary::Handled << true << true << false
                                  << false;
    QTest::newRow("published page") << TaskReader::PublishedPage << 0 << TaskDictionary::Published << true << true
                                    << true << true;
    QTest::newRow("published search, open")
        << TaskReader::PublishedSearch << 0 << TaskDictionary::Published << false << false << false << false;
    QTest::newRow("published search, taken")
        << TaskReader::PublishedSearch << 4 << TaskDictionary::Published << true << false << true << true;
}

void TestTaskStore::readerGroups() {
    QFETCH(TaskReader, reader);
    QFETCH(int, status);
    QFETCH(TaskDictionary, dictionary);
    QFETCH(bool, b);
    QFETCH(bool, c);
    QFETCH(bool, d);
    QFETCH(bool, handlerqq);
    // Each reader also fixes the dictionary its records go into.
    QCOMPARE(ReaderDictionary(reader), dictionary);

    // From an object with every key: exactly the reader's groups are filled.
    TTaskInfo task;
    ReadTaskInfo(fullTask("T1", status), reader, task);
    QCOMPARE(task.Ftaskid, QStringLiteral("T1"));
    QCOMPARE(int(task.Fstatus), status);
    // Groups that are not read keep their defaults: 0, an invalid time, an empty text.
    QCOMPARE(task.Fhandleuserid, b ? 2048 : 0);
    QCOMPARE(task.Fhandletime.isValid(), b);
    QCOMPARE(task.Fshouldpaytime.isValid(), b);
    QCOMPARE(task.Fshouhuoandreplytime.isValid(), b);
    QCOMPARE(task.Fpublisherusername, c ? QStringLiteral("发单人") : QString());
    // The number 123456 reads as the text "123456".
    QCOMPARE(task.Fpublisherqq, c ? QStringLiteral("123456") : QString());
    QCOMPARE(task.Fhandlerusername, d ? QStringLiteral("接单人") : QString());
    QCOMPARE(task.Fhandlertaobaoxiaohao, d ? QStringLiteral("接单小号") : QString());
    QCOMPARE(task.Fhandlerqq, handlerqq ? QStringLiteral("654321") : QString());
    // The full object carries 3 for this key, yet the field stays at it2Hour because no reader
    // reads it.
    QCOMPARE(task.Fshouhuoandreplyintervalafterfahuo, it2Hour);

    // From an object holding only those groups' keys: nothing else is required.
    std::vector<std::string> keys = KeysA;
    if (b) keys.insert(keys.end(), KeysB.begin(), KeysB.end());
    if (c) keys.insert(keys.end(), KeysC.begin(), KeysC.end());
    // When handlerqq is false, the end iterator stops one key short and drops handlerqq, the last
    // key of KeysD.
    if (d) keys.insert(keys.end(), KeysD.begin(), KeysD.end() - (handlerqq ? 0 : 1));
    const ReplyObject minimal = taskWithKeys("T2", status, keys);
    TTaskManagerClass store;
    std::vector<const TTaskInfo*> added;
    // The callback gets a reference to the stored record; comparing its address with the
    // dictionary entry shows that it is the stored record, not a copy.
    ReadTaskList(listReply(ReplyObject::array({minimal})), reader, store,
                 [&](const TTaskInfo& stored) { added.push_back(&stored); });
    QCOMPARE(ids(added), QStringList{QStringLiteral("T2")});
    QCOMPARE(store.Dictionary(dictionary).size(), std::size_t(1));
    QCOMPARE(store.Dictionary(dictionary).at(QStringLiteral("T2")).get(), added.front());
}

// "12.50" reads as 1,250 fen, a null marks reads as the text "null", and status 5 reads as
// tsTaskComplete.
void TestTaskStore::groupAValues() {
    TTaskInfo task;
    ReadTaskInfo(fullTask("2016030100001", 5), TaskReader::PublishedPage, task);
    QCOMPARE(task.Fid, 17);
    QCOMPARE(task.Fpublishtime, QDateTime(QDate(2016, 3, 1), QTime(9, 43, 27)));
    QCOMPARE(task.Fpublishuserid, 1024);
    QCOMPARE(task.Fpublishtaobaoxiaohao, QStringLiteral("买家小号"));
    QCOMPARE(task.Ftaskmoney.fen(), Q_INT64_C(1250));
    QCOMPARE(task.Fgoodskeyword, QStringLiteral("连衣裙 夏季"));
    QCOMPARE(task.Fmarks, QStringLiteral("null")); // a text member given as null reads as the text null
    QCOMPARE(task.Fstatus, tsTaskComplete);
    QCOMPARE(task.Fshouldshouhuoandreplytime, QDateTime(QDate(2016, 3, 4), QTime(18, 0)));
}

// id comes first in group A, so a bad id leaves even taskid unset. A bad value in group A after
// taskid leaves marks unset, a bad handletime in group B leaves group D unread, and a missing
// handlerqq, the last key, leaves all three fields filled.
void TestTaskStore::failureStopsReading_data() {
    // The taken page reader reads A, B, C, D in order; three fields show how far it got.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("json");              // the value put in its place; empty: the key is removed
    QTest::addColumn<bool>("taskid");               // A, second
    QTest::addColumn<bool>("marks");                // A, last
    QTest::addColumn<bool>("handlertaobaoxiaohao"); // D, third

    QTest::newRow("id as text") << "id"
                                << R"("17")" << false << false << false;
    QTest::newRow("id as decimal") << "id"
                                   << "17.5" << false << false << false;
    QTest::newRow("money not a number") << "taskmoney"
                                        << R"("12,50")" << true << false << false;
    QTest::newRow("status missing") << "status"
                                    << "" << true << false << false;
    QTest::newRow("status as text") << "status"
                                    << R"("1")" << true << false << false;
    QTest::newRow("marks an array") << "marks"
                                    << "[]" << true << false << false;
    QTest::newRow("date with slashes") << "handletime"
                                       << R"("2016/03/02 10:00:00")" << true << true << false;
    QTest::newRow("handler qq missing") << "handlerqq"
                                        << "" << true << true << true;
}

void TestTaskStore::failureStopsReading() {
    QFETCH(QString, key);
    QFETCH(QString, json);
    QFETCH(bool, taskid);
    QFETCH(bool, marks);
    QFETCH(bool, handlertaobaoxiaohao);
    // An empty json erases the key; any other text is parsed and replaces the key's value.
    ReplyObject object = fullTask("T1", 1);
    if (json.isEmpty())
        object.erase(key.toStdString());
    else
        object[key.toStdString()] = ReplyObject::parse(json.toStdString());

    TTaskInfo task;
    // The reader throws EReadError, and the fields read before the failure stay set in the record,
    // so the record is left partly filled.
    QVERIFY_THROWS_EXCEPTION(EReadError, ReadTaskInfo(object, TaskReader::HandledPage, task));
    QCOMPARE(task.Ftaskid, taskid ? QStringLiteral("T1") : QString());
    QCOMPARE(task.Fmarks, marks ? QStringLiteral("null") : QString());
    QCOMPARE(task.Fhandlertaobaoxiaohao, handlertaobaoxiaohao ? QStringLiteral("接单小号") : QString());
    // handlerqq is empty in every row: either the reader never reached it or its key was the one
    // removed.
    QVERIFY(task.Fhandlerqq.isEmpty());

    // In a list, the failing element ends the walk: the elements before it stay in the store.
    TTaskManagerClass store;
    std::vector<const TTaskInfo*> added;
    // T0 is valid, the altered object fails, and T2 after it is never read.
    const ReplyObject body = ReplyObject::array({fullTask("T0", 1), object, fullTask("T2", 1)});
    QVERIFY_THROWS_EXCEPTION(EReadError, ReadTaskList(listReply(body), TaskReader::HandledPage, store,
                                                      [&](const TTaskInfo& stored) { added.push_back(&stored); }));
    QCOMPARE(ids(added), QStringList{QStringLiteral("T0")});
    QCOMPARE(store.Dictionary(TaskDictionary::Handled).size(), std::size_t(1));
}

// The first walk checks skipping and order, and the second checks an empty page and a body that is
// not an array.
void TestTaskStore::listReplyWalk() {
    TTaskManagerClass store;
    std::vector<const TTaskInfo*> added;
    const auto collect = [&](const TTaskInfo& task) { added.push_back(&task); };

    // Elements that are not objects are skipped; the order is the reply's.
    const ReplyObject body = ReplyObject::array(
        {42, fullTask("B", 0), "text", ReplyObject::array({1, 2}), nullptr, fullTask("A", 0), fullTask("C", 0)});
    ReadTaskList(listReply(body), TaskReader::HallPage, store, collect);
    QCOMPARE(ids(added), (QStringList{"B", "A", "C"}));
    QCOMPARE(store.Dictionary(TaskDictionary::TaskCenter).size(), std::size_t(3));

    // An empty page leaves the dictionary empty; a "msgbody" that is not an array is a failure.
    store.ClearTaskCenterTaskInfo();
    added.clear();
    ReadTaskList(listReply(ReplyObject::array()), TaskReader::HallPage, store, collect);
    QVERIFY(added.empty());
    QVERIFY(store.Dictionary(TaskDictionary::TaskCenter).empty());
    // A msgbody that is an object throws before anything is stored, so the dictionary stays empty.
    QVERIFY_THROWS_EXCEPTION(EReadError,
                             ReadTaskList(listReply(fullTask("X", 0)), TaskReader::HallPage, store, collect));
    QVERIFY(store.Dictionary(TaskDictionary::TaskCenter).empty());
    QCOMPARE(ReplyTotalNum(listReply(ReplyObject::array())), 99);
}

// "t1" is a separate key from "T1", so only the third element, a second "T1" with id 99 and status
// 2, throws. T3 after it is never read.
void TestTaskStore::duplicateTaskIdStopsTheList() {
    TTaskManagerClass store;
    std::vector<const TTaskInfo*> added;
    ReplyObject duplicate = fullTask("T1", 2);
    duplicate["id"] = 99;
    const ReplyObject body = ReplyObject::array({fullTask("T1", 1), fullTask("t1", 1), duplicate, fullTask("T3", 1)});
    try {
        ReadTaskList(listReply(body), TaskReader::PublishedPage, store,
                     [&](const TTaskInfo& task) { added.push_back(&task); });
        QFAIL("a duplicate task id was accepted");
    } catch (const EReadError& error) {
        // The check stays inside the catch, so a throw of any other type is not caught here and
        // fails the test.
        QCOMPARE(error.message(), QStringLiteral("Duplicates not allowed"));
    }
    // Keys compare case-sensitively; the first record of the duplicate id stays as it was.
    QCOMPARE(ids(added), (QStringList{"T1", "t1"}));
    const auto& published = store.Dictionary(TaskDictionary::Published);
    QCOMPARE(published.size(), std::size_t(2));
    QCOMPARE(published.at(QStringLiteral("T1"))->Fid, 17);
    QCOMPARE(published.at(QStringLiteral("T1"))->Fstatus, tsWaitforPay);
    QVERIFY(!published.count(QStringLiteral("T3")));
}

void TestTaskStore::dictionariesAreIndependent() {
    TTaskManagerClass store;
    // After these reads, TaskCenter holds A and B, Handled holds A, and Published holds P.
    ReadTaskList(listReply(ReplyObject::array({fullTask("A", 0), fullTask("B", 1)})), TaskReader::HallPage, store);
    ReadTaskList(listReply(ReplyObject::array({fullTask("A", 1)})), TaskReader::HandledPage, store);
    ReadTaskList(listReply(ReplyObject::array({fullTask("P", 0)})), TaskReader::PublishedSearch, store);
    // The same task in two dictionaries is two records.
    QVERIFY(store.Dictionary(TaskDictionary::TaskCenter).at("A").get() !=
            store.Dictionary(TaskDictionary::Handled).at("A").get());

    // A second hall fetch (clear, then read) keeps only its own records and touches no other screen's.
    store.ClearTaskCenterTaskInfo();
    // A hall search read also goes into TaskCenter, so after the clear that dictionary holds C
    // alone.
    ReadTaskList(listReply(ReplyObject::array({fullTask("C", 0)})), TaskReader::HallSearch, store);
    QCOMPARE(store.Dictionary(TaskDictionary::TaskCenter).size(), std::size_t(1));
    QVERIFY(store.Dictionary(TaskDictionary::TaskCenter).count("C"));
    QCOMPARE(store.Dictionary(TaskDictionary::Handled).size(), std::size_t(1));
    QCOMPARE(store.Dictionary(TaskDictionary::Published).size(), std::size_t(1));

    store.ClearHandledTaskInfo();
    store.ClearPublishedTaskInfo();
    QVERIFY(store.Dictionary(TaskDictionary::Handled).empty());
    QVERIFY(store.Dictionary(TaskDictionary::Published).empty());
    QCOMPARE(store.Dictionary(TaskDictionary::TaskCenter).size(), std::size_t(1));

    // The named operations work the same way.
    store.ClearHandledTaskInfo();
    // Each call builds a fresh record with id Z, because AddHandledTaskInfo takes the unique_ptr
    // and keeps it.
    const auto record = [] {
        auto task = std::make_unique<TTaskInfo>();
        task->Ftaskid = QStringLiteral("Z");
        return task;
    };
    // The returned pointer is the stored record, as the dictionary lookup on the next line shows.
    const PTaskInfo added = store.AddHandledTaskInfo(record());
    QCOMPARE(store.Dictionary(TaskDictionary::Handled).at("Z").get(), added);
    // Adding the same id again throws the same EReadError that ReadTaskList raised for a duplicate
    // id.
    QVERIFY_THROWS_EXCEPTION(EReadError, store.AddHandledTaskInfo(record()));
    store.ClearHandledTaskInfo();
    QVERIFY(store.Dictionary(TaskDictionary::Handled).empty());
}

void TestTaskStore::statusOutsideKnownStates() {
    // A status the client does not know is kept as sent; one that does not fit the byte is a failure.
    TTaskInfo task;
    // The hall search reader reads group B for any status other than 0, so status 9 brings the
    // handle time with it.
    ReadTaskInfo(fullTask("U", 9), TaskReader::HallSearch, task);
    QCOMPARE(int(task.Fstatus), 9);
    QVERIFY(task.Fhandletime.isValid()); // not tsWaitforHandle: the progress times are read
    QCOMPARE(TaskStatusName(task.Fstatus), QStringLiteral("未知状态(9)"));
    // 256, just above the top, 257 and -1 probe both ends of the range; each throws, and Fstatus
    // keeps its default.
    for (const int status : {256, 257, -1}) {
        TTaskInfo outside;
        QVERIFY_THROWS_EXCEPTION(EReadError, ReadTaskInfo(fullTask("U", status), TaskReader::HallPage, outside));
        QCOMPARE(outside.Fstatus, tsWaitforHandle);
    }
}

QTEST_GUILESS_MAIN(TestTaskStore)
#include "test_TaskStore.moc"
