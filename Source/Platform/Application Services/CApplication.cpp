#include "CApplication.h"

#include "CEvent.h"

#include <vector>

std::atomic<SInt32> gErrorReportingMode = 0;

struct CApplicationInternals {
    bool mIsInitialized = false;
};

namespace {

struct SProcRecord {
    CApplication::Proc mProc;
    void* mContext;
};

CApplication* sApplication = nullptr;

// Made at the first addition; a procedure may add more while the list runs.
std::vector<SProcRecord>*& sGetProcs(bool cleanup)
{
    static std::vector<SProcRecord>* sInitProcs = nullptr;
    static std::vector<SProcRecord>* sCleanupProcs = nullptr;
    return cleanup ? sCleanupProcs : sInitProcs;
}

void sAddProc(bool cleanup, CApplication::Proc proc, void* context)
{
    std::vector<SProcRecord>*& procs = sGetProcs(cleanup);
    if (procs == nullptr)
        procs = new std::vector<SProcRecord>;
    procs->push_back(SProcRecord{proc, context});
}

// The count is read again after each call, so that procedures added meanwhile run too.
void sRun(bool cleanup)
{
    for (size_t i = 0; (sGetProcs(cleanup) != nullptr) && (i < sGetProcs(cleanup)->size()); i++) {
        SProcRecord record = (*sGetProcs(cleanup))[i];
        record.mProc(record.mContext);
    }
}

void sFree(bool cleanup)
{
    delete sGetProcs(cleanup);
    sGetProcs(cleanup) = nullptr;
}

} // namespace

CApplication::CApplication() : mInternals(new CApplicationInternals)
{
    sApplication = this;
}

CApplication::~CApplication()
{
    delete mInternals;
    sFree(false);
    sRun(true);
    sFree(true);
    sApplication = nullptr;
}

SError CApplication::handleEvent(const CEvent& event)
{
    return CEvent::kNotHandledError;
}

void CApplication::initialize()
{
    sRun(false);
    mInternals->mIsInitialized = true;
}

CApplication* CApplication::getApplication()
{
    return sApplication;
}

void CApplication::addInitProc(Proc proc, void* context)
{
    sAddProc(false, proc, context);
}

void CApplication::addCleanupProc(Proc proc, void* context)
{
    sAddProc(true, proc, context);
}
