#pragma once
// Container of the time fragments of an animation, kept in the database.
// Every operation is a placeholder; the container files nothing of its own.
#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "QnDbObject.h"
#include "WqArray.h"

class QnGsTm;

class ORVANDELIX_API QnGsTmContainer : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(QnGsTmContainer);

    QnGsTmContainer();
    ~QnGsTmContainer() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    virtual void addFragment(WqArray<DbObjectId>) {}
    virtual void removeFragment(int) {}
    virtual QnGsTm* getFargment(int) { return nullptr; }
    virtual int getFragmentCount() { return -1; }
    virtual bool getFragmentChoiceState(int) const { return false; }
    virtual void setFragmentChoiceState(int, bool) {}
    virtual void operatorFragment(int) {}
    virtual void reload(void*) {}
    virtual void gotoTime(double) {}
    virtual double getPlayTime() { return 0.0; }
    virtual double getPlayCurTime() { return 0.0; }
    virtual int getPlayState() { return -1; }
    virtual void setPlayState(const int&) {}
    virtual void stopAll() {}
    virtual bool exportVideo(const wchar_t*, unsigned int, int, int) { return false; }
};
