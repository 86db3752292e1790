#pragma once
// The signed-in session of the program: the current user's profile (TUserInfo, one record for the
// process, filled by the login and carried in the head of every command) and the task store of the
// task screens. The start-up makes one and hands it to every window through Services; nothing
// reaches for it otherwise, and each test makes its own.
#include "model/uCommonVarConst.h"
#include "model/uTaskManagerClass.h"

struct Session {
    TUserInfo currentUser;
    TTaskManagerClass taskManager;
};
