// The exports that make video objects which belong to no engine.
#include "camera/KroCameraFactories.h"
#include "core/KroTrace.h"
#include "engine/KroFactory.h"
#include "kro/KroLibrary.h"
#include "video_receive/KroVideoRender.h"

using namespace kro;

KroResult KroCreateVideoRender(void* pWindow, IKroVideoRender** ppRender) {
    KRO_ENTRY("kro::KroCreateVideoRender", 317);
    // Both pointers are tested before anything is created, so on this path *ppRender is not
    // written.
    if (!pWindow || !ppRender) {
        return KRO_E_INVALIDPOINTER;
    }
    return CreateObject<CKroVideoRender>(ppRender, InitRule::FailurePassedOn, InitWith(pWindow));
}

// The number is cast without a range check here, so judging unknown types and a null ppEffect is
// left to CreateVideoEffect.
KroResult KroCreateVideoEffect(uint32_t uType, IKroVideoEffect** ppEffect) {
    return CreateVideoEffect(static_cast<KroVideoEffect>(uType), ppEffect);
}
