#include "track/KroTrackOptionTable.h"

#include "core/KroTrace.h"

namespace kro {
namespace {

struct Reason {
    RefusalForm eForm;
    const OptionFault& fault;
    const void* pValue;
};

CYqTextFormator& operator<<(CYqTextFormator& line, const Reason& reason) {
    const OptionFault& fault = reason.fault;
    if (reason.eForm == kRefuseWithGivenSize || reason.eForm == kRefuseWithRequiredSize) {
        const uint32_t uShown = reason.eForm == kRefuseWithGivenSize ? fault.uSize : fault.uRequiredSize;
        line << ", Invalid argument, ";
        return fault.bWrongSize ? line << "uSize = " << uShown : line << "pValue = NULL";
    }
    const char* pLead = reason.eForm == kRefuseWithValue       ? ", Invalid paramters"
                        : reason.eForm == kRefuseWithArguments ? ", Invalid arguments"
                                                               : " fail. Invalid parameters";
    return line << pLead << ", pValue = " << reason.pValue << ", uSize = " << fault.uSize;
}

}  // namespace

void OptionLog::Refuse(const OptionFault& fault, const void* pValue, uint32_t uRowFlags) const {
    const uint32_t uRowForm = uRowFlags & kRefusalFormMask;
    const Reason reason{uRowForm != 0 ? static_cast<RefusalForm>(uRowForm) : eForm, fault, pValue};
    if (reason.eForm != kRefuseSilently) {
        KRO_ERROR(pOperation << "(" << fault.pName << ")" << reason << ThisTag{pTrack});
    }
}

}  // namespace kro
