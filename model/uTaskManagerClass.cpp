/*
 * Keeps the three task dictionaries keyed by task id and reads task list replies into them. Each
 * TaskReader picks a dictionary and a plan of four member groups, A to D. Each group is read
 * always, never, or only once the task has left state 0, and group A comes first so that its
 * status decides the rest. ReadTaskList walks "msgbody" and reads each object into a fresh record.
 * The record is moved into the store and then reported. A reading failure or a duplicate task id
 * stops the walk, and the tasks stored before it stay.
 */
#include "model/uTaskManagerClass.h"

#include "model/uRecordReader.h"

#include <array>
#include <span>

// ---- Store -------------------------------------------------------------------------------------

PTaskInfo TTaskManagerClass::Add(TaskDictionary dictionary, std::unique_ptr<TTaskInfo> task) {
    // A null pointer is a caller error rather than bad reply data, hence logic_error instead of
    // EReadError.
    if (!task) throw std::logic_error("no task record to add");
    TDictionary& target = dictionaryRef(dictionary);
    // The key is claimed with an empty slot first, and the record is moved in only once the id is
    // known to be new. On a duplicate, the passed task is destroyed with its unique_ptr and the
    // stored one stays.
    const auto [it, inserted] = target.try_emplace(task->Ftaskid, nullptr);
    // This is an EReadError, so a reply that lists one task id twice stops the list walk like any
    // other bad member.
    if (!inserted) throw EReadError(QStringLiteral("Duplicates not allowed"));
    it->second = std::move(task);
    return it->second.get();
}

void TTaskManagerClass::Clear(TaskDictionary dictionary) { dictionaryRef(dictionary).clear(); }

const TTaskManagerClass::TDictionary& TTaskManagerClass::Dictionary(TaskDictionary dictionary) const {
    switch (dictionary) {
    case TaskDictionary::TaskCenter: return FdtTaskCenterTaskInfo;
    case TaskDictionary::Handled: return FdtHandledTaskInfo;
    case TaskDictionary::Published: return FdtPublishedTaskInfo;
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    throw std::logic_error("unknown task dictionary");
}

TTaskManagerClass::TDictionary& TTaskManagerClass::dictionaryRef(TaskDictionary dictionary) {
    // The const overload does the switch. The caller here is non-const, so the reference returned
    // names a member of a non-const object.
    return const_cast<TDictionary&>(std::as_const(*this).Dictionary(dictionary));
}

// ---- Readers -----------------------------------------------------------------------------------

namespace {

using TaskMember = MemberReader<TTaskInfo>;
using TaskGroup = std::span<const TaskMember>;

// A: the task itself, always read.
constexpr TaskMember GroupA[] = {
    Member<&TTaskInfo::Fid>("id"),
    Member<&TTaskInfo::Ftaskid>("taskid"),
    Member<&TTaskInfo::Fpublishtime>("publishtime"),
    Member<&TTaskInfo::Fpublishuserid>("publishuserid"),
    Member<&TTaskInfo::Fpublishtaobaoxiaohao>("publishtaobaoxiaohao"),
    Member<&TTaskInfo::Ftaskmoney>("taskmoney"),
    Member<&TTaskInfo::Fshopkeeperusername>("shopkeeperusername"),
    Member<&TTaskInfo::Fgoodskeyword>("goodskeyword"),
    Member<&TTaskInfo::Freplymsg>("replymsg"),
    Member<&TTaskInfo::Fdetailrequirement>("detailrequirement"),
    Member<&TTaskInfo::Fstatus>("status"),
    Member<&TTaskInfo::Fmarks>("marks"),
};

// B: progress times.
constexpr TaskMember GroupB[] = {
    Member<&TTaskInfo::Fhandleuserid>("handleuserid"),
    Member<&TTaskInfo::Fhandletime>("handletime"),
    Member<&TTaskInfo::Fshouldpaytime>("shouldpaytime"),
    Member<&TTaskInfo::Fpaytime>("paytime"),
    Member<&TTaskInfo::Ffahuotime>("fahuotime"),
    Member<&TTaskInfo::Fshouldshouhuoandreplytime>("shouldshouhuoandreplytime"),
    Member<&TTaskInfo::Fshouhuoandreplytime>("shouhuoandreplytime"),
};

// C: publisher contact.
constexpr TaskMember GroupC[] = {
    Member<&TTaskInfo::Fpublisherusername>("publisherusername"),
    Member<&TTaskInfo::Fpublishershopkeeperusername>("publishershopkeeperusername"),
    Member<&TTaskInfo::Fpublishertaobaoxiaohao>("publishertaobaoxiaohao"),
    Member<&TTaskInfo::Fpublisherqq>("publisherqq"),
};

// D: handler contact; the hall search reads it without the last member, "handlerqq".
constexpr TaskMember GroupD[] = {
    Member<&TTaskInfo::Fhandlerusername>("handlerusername"),
    Member<&TTaskInfo::Fhandlershopkeeperusername>("handlershopkeeperusername"),
    Member<&TTaskInfo::Fhandlertaobaoxiaohao>("handlertaobaoxiaohao"),
    Member<&TTaskInfo::Fhandlerqq>("handlerqq"),
};
// A view of D's first three entries: the hall search reads the handler's names and shop identities
// but never "handlerqq".
constexpr TaskGroup GroupDWithoutQQ = TaskGroup(GroupD).first(3);

// OnceTaken reads a group only when the status read by group A is not 0.
enum class GroupUse { Never, Always, OnceTaken };

struct GroupRead {
    TaskGroup members;
    GroupUse use;
};

struct TaskReaderSpec {
    TaskDictionary dictionary;
    std::array<GroupRead, 4> groups; // read in this order; A comes first, so "status" is known
};

// Indexed by the TaskReader value, so these entries must follow the enumerator order named in the
// comments.
constexpr TaskReaderSpec ReaderSpecs[] = {
    // TaskReader::HallPage
    {TaskDictionary::TaskCenter,
     {{{GroupA, GroupUse::Always}, {GroupB, GroupUse::Never}, {GroupC, GroupUse::Always}, {GroupD, GroupUse::Always}}}},
    // TaskReader::HallSearch
    {TaskDictionary::TaskCenter,
     {{{GroupA, GroupUse::Always},
       {GroupB, GroupUse::OnceTaken},
       {GroupC, GroupUse::Never},
       {GroupDWithoutQQ, GroupUse::OnceTaken}}}},
    // TaskReader::HandledPage
    {TaskDictionary::Handled,
     {{{GroupA, GroupUse::Always},
       {GroupB, GroupUse::Always},
       {GroupC, GroupUse::Always},
       {GroupD, GroupUse::Always}}}},
    // TaskReader::HandledSearch
    {TaskDictionary::Handled,
     {{{GroupA, GroupUse::Always}, {GroupB, GroupUse::Always}, {GroupC, GroupUse::Always}, {GroupD, GroupUse::Never}}}},
    // TaskReader::PublishedPage
    {TaskDictionary::Published,
     {{{GroupA, GroupUse::Always},
       {GroupB, GroupUse::Always},
       {GroupC, GroupUse::Always},
       {GroupD, GroupUse::Always}}}},
    // TaskReader::PublishedSearch
    {TaskDictionary::Published,
     {{{GroupA, GroupUse::Always},
       {GroupB, GroupUse::OnceTaken},
       {GroupC, GroupUse::Never},
       {GroupD, GroupUse::OnceTaken}}}},
};

const TaskReaderSpec& readerSpec(TaskReader reader) {
    const auto index = std::size_t(reader);
    // Rejects a TaskReader value beyond the table before indexing.
    if (index >= std::size(ReaderSpecs)) throw std::logic_error("unknown task reader");
    return ReaderSpecs[index];
}

} // namespace

TaskDictionary ReaderDictionary(TaskReader reader) { return readerSpec(reader).dictionary; }

void ReadTaskInfo(const ReplyObject& object, TaskReader reader, TTaskInfo& task) {
    for (const GroupRead& group : readerSpec(reader).groups) {
        const bool read =
            group.use == GroupUse::Always || (group.use == GroupUse::OnceTaken && task.Fstatus != tsWaitforHandle);
        if (read) ReadMembers(object, group.members, task);
    }
}

void ReadTaskList(const ReplyObject& reply, TaskReader reader, TTaskManagerClass& store,
                  const std::function<void(const TTaskInfo&)>& onTask) {
    const TaskDictionary dictionary = ReaderDictionary(reader);
    // onTask receives the record as stored, only after Add accepted it; an empty std::function is
    // skipped.
    ReadRecordList<TTaskInfo>(
        reply, [reader](const ReplyObject& object, TTaskInfo& task) { ReadTaskInfo(object, reader, task); },
        [&](TTaskInfo&& task) {
            const PTaskInfo stored = store.Add(dictionary, std::make_unique<TTaskInfo>(std::move(task)));
            if (onTask) onTask(*stored);
        });
}
