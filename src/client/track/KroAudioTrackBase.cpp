#include "track/KroAudioTrackBase.h"

#define LIST_WARNING(message) KRO_WARNING("CKroAudioTrack<Interface>::" << message << m_track)
#define LIST_INFO(message) KRO_INFO("CKroAudioTrack<Interface>::" << message << m_track)

namespace kro {

CKroAudioDataExternalTransport* CKroAudioTrackBase::AddExternalAudioDataRender(IKroExternalRenderer* pRender,
                                                                               uint32_t uType) {
    LIST_INFO("AddExternalAudioDataRender begin,eType = " << uType);
    if (!pRender) {
        LIST_WARNING("AddExternalAudioDataRender Render=NULL");
        return nullptr;
    }
    const auto lock = m_externalRenders.Lock();
    if (m_externalRenders.Find(pRender)) {
        LIST_INFO("AddExternalAudioDataRender,already add external render, return NULL");
        return nullptr;
    }
    CKroAudioDataExternalTransport* pAdapter = m_externalRenders.Append();
    if (pAdapter) {
        pAdapter->SetExternalRenderer(pRender);
        LIST_INFO("AddExternalAudioDataRender, new transport");
    } else {
        LIST_INFO("AddExternalAudioDataRender,failed to create transport");
    }
    const KroResult result = pAdapter ? KRO_S_OK : KRO_E_OUTOFMEMORY;
    LIST_INFO("AddExternalAudioDataRender end,transport=%p" << pAdapter << "result = " << result);
    return pAdapter;
}

CKroAudioDataExternalTransport* CKroAudioTrackBase::GetAudioExternalAudioDataTransport(IKroExternalRenderer* pRender) {
    LIST_INFO("GetAudioExternalAudioDataTransport begin");
    if (!pRender) {
        return nullptr;
    }
    CKroAudioDataExternalTransport* pAdapter = m_externalRenders.Find(pRender);
    if (pAdapter) {
        LIST_INFO("GetAudioExternalAudioDataTransport trans=" << pAdapter << " end");
    }
    LIST_INFO("GetAudioExternalAudioDataTransport End");
    return pAdapter;
}

void CKroAudioTrackBase::RemoveExternalAudioDataRender(IKroExternalRenderer* pRender) {
    const auto lock = m_externalRenders.Lock();
    if (const auto* pAdapter = m_externalRenders.Find(pRender)) {
        LIST_INFO("RemoveExternalAudioDataRender iter=" << pAdapter << ",trans=" << pAdapter);
        m_externalRenders.Delete(pAdapter);
    }
}

CKroMediaExternalProcessing* CKroAudioTrackBase::GetMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    LIST_INFO("GetMediaExternalProcessing(), processing = " << pProcessing);
    if (!pProcessing) {
        LIST_WARNING("GetMediaExternalProcessing, processing is null");
        return nullptr;
    }
    const auto lock = m_externalProcessings.Lock();
    if (CKroMediaExternalProcessing* pExisting = m_externalProcessings.Find(pProcessing)) {
        LIST_INFO("GetMediaExternalProcessing, processing already exists");
        return pExisting;
    }
    CKroMediaExternalProcessing* pAdapter = m_externalProcessings.Append();
    if (pAdapter) {
        pAdapter->SetExternalDataProcessing(pProcessing);
    } else {
        LIST_WARNING("GetMediaExternalProcessing,failed to create transport");
    }
    const KroResult result = pAdapter ? KRO_S_OK : KRO_E_OUTOFMEMORY;
    LIST_INFO("GetMediaExternalProcessing end, processing=" << pAdapter << ",result = " << result);
    return pAdapter;
}

CKroMediaExternalProcessing* CKroAudioTrackBase::FindMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    if (!pProcessing) {
        LIST_WARNING("FindMediaExternalProcessing(), the parameter point is null");
        return nullptr;
    }
    return m_externalProcessings.Find(pProcessing);
}

void CKroAudioTrackBase::DeleteMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    LIST_INFO("DeleteMediaExternalProcessing, processing=" << pProcessing);
    const auto lock = m_externalProcessings.Lock();
    if (const auto* pAdapter = m_externalProcessings.Find(pProcessing)) {
        LIST_INFO("DeleteMediaExternalProcessing iter=" << pAdapter << ",processing=" << pAdapter);
        m_externalProcessings.Delete(pAdapter);
    }
}

}  // namespace kro
