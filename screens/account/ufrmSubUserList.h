#pragma once
// The downline list: the users whom the signed-in user invited, a page at a time
// (cmGetSubUserList). Unlike the other lists it reports a refusal, without the server's text.
#include "model/uCommonVarConst.h"
#include "widgets/PagedList.h"

#include <QDialog>

class ListView;

class TfrmSubUserList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSubUserList(const Services& services, QWidget* parent = nullptr);

    PagedList* pagedList() const { return m_pagedList; }

public slots:
    void GetSubUserList() { m_pagedList->Fetch(); }

private:
    const Services& m_services;
    RecordTableModel<TSubUserInfo>* m_users;
    ListView* lv_user;
    PagedList* m_pagedList;
};
