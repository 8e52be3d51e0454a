#include "track/KroHostPicture.h"

#include <algorithm>

#include "core/KroOptionTable.h"
#include "core/KroSafeMemory.h"

namespace kro {
namespace {

template <typename Record>
tolan::VideoFormat ShortFormat(const Record& record) {
    return {record.eRawType, record.iWidth, record.iHeight, record.fFrameRate, record.uTimestamp};
}

size_t FormatRecordSize(KroMediaFormatType eFormatType) {
    switch (eFormatType) {
        case KroMediaFormatType_VideoRaw:
            return sizeof(KroVideoRawFormat);
        case KroMediaFormatType_VideoRawEx:
            return sizeof(KroVideoRawFormatEx);
        case KroMediaFormatType_VideoEncoded:
            return kFedEncodedFrameInfoSize;
        default:
            return 0;
    }
}

KroResult Allocate(tolan::IDaxVideoSampleAllocator& allocator, const tolan::VideoSampleFormat& format, bool bExtended,
                   RefPtr<tolan::IDaxVideoSample>& pSample, CYqTextFormator& fault) {
    const KroResult result = bExtended ? allocator.GetSampleEx(&format, pSample.Receive(), false)
                                       : allocator.GetSample(&format.format, pSample.Receive(), false);
    if (result != KRO_S_OK) {
        fault << "Get video sample fail";
        return KRO_E_FAIL;
    }
    if (!pSample) {
        fault << "Invalid pointer, pVSample = NULL";
        return KRO_E_INVALIDPOINTER;
    }
    if (bExtended) {
        pSample->SetVideoFormatEx(&format);
    } else {
        pSample->SetVideoFormat(&format.format);
    }
    return KRO_S_OK;
}

KroResult Copy(const HostPicture& picture, tolan::IDaxVideoSample& sample, CYqTextFormator& fault) {
    uint8_t* pBuffer = nullptr;
    uint32_t uDataLength = 0;
    sample.GetBufferPointer(&pBuffer);
    sample.GetPayloadLength(&uDataLength);
    if (uDataLength != picture.uLength) {
        fault << "Invalid argument, uDataLength=" << uDataLength << ", uLength=" << picture.uLength;
        return KRO_E_INVALIDARG;
    }
    if (SafeMemcpy(pBuffer, uDataLength, picture.pData, picture.uLength) != safe::kOk) {
        fault << "copy fail";
        return KRO_E_FAIL;
    }
    sample.SetDataLength(picture.uLength);
    return KRO_S_OK;
}

}  // namespace

PackageContents::PackageContents(IKroMediaPackage& package, KroMediaFormatType eUnstatedType)
    : eFormatType(eUnstatedType) {
    uint32_t uFormatSize = 0;
    uint32_t uOffset = 0;
    package.GetTimestamp(&uTimestamp);
    package.GetFormatType(&eFormatType);
    package.GetFormatSize(&uFormatSize);
    package.GetFormatPointer(&pFormat);
    package.GetDataPointer(&pData);
    package.GetDataOffset(&uOffset);
    package.GetDataLength(&uLength);
    if (pData) {
        pData += uOffset;
    }
    if (uFormatSize < FormatRecordSize(eFormatType)) {
        pFormat = nullptr;
    }
}

tolan::VideoSampleFormat HostPicture::Format() const {
    if (eFormatType == KroMediaFormatType_VideoRaw) {
        return {ShortFormat(ReadValue<KroVideoRawFormat>(pFormat))};
    }
    const auto record = ReadValue<KroVideoRawFormatEx>(pFormat);
    tolan::VideoSampleFormat format{ShortFormat(record)};
    format.format.uFlag = bKeepFormatFlag ? record.uFormatFlag : 0;
    format.reserved28 = record.uEngineValue;
    format.uStride = record.uStride;
    format.bPlanar = record.bPlanar;
    format.uPlaneCount = record.uPlaneCount;
    std::ranges::copy(record.uPlaneOffsets, format.uPlaneOffsets);
    std::ranges::copy(record.uPlaneStrides, format.uPlaneStrides);
    return format;
}

KroResult HostPicture::ToSample(tolan::IDaxVideoSampleAllocator& allocator, RefPtr<tolan::IDaxVideoSample>& pSample,
                                CYqTextFormator& fault) const {
    tolan::VideoSampleFormat format = Format();
    const tolan::VideoFormat& size = format.format;
    if (!KroVideoSizeFits(static_cast<uint32_t>(size.iWidth), static_cast<uint32_t>(size.iHeight))) {
        fault << "Unsupported picture size, iWidth = " << size.iWidth << ", iHeight = " << size.iHeight;
        return KRO_E_FAIL;
    }
    const bool bExtended = eFormatType == KroMediaFormatType_VideoRawEx;
    const KroVideoRawType eHostType = format.format.eRawType;
    RefPtr<tolan::IDaxImageDecoder> pDecoder;
    if (!bExtended && (eHostType == KroMJPG || eHostType == KroPNG)) {
        tolan::TolanDaxCreateImageDecoder(pDecoder.Receive(), 0, 0);
        if (!pDecoder) {
            fault << "don't support PNG for this platform";
            return KRO_E_FAIL;
        }
        format.format.eRawType = KroBGRA32;
    }

    KroResult result = Allocate(allocator, format, bExtended, pSample, fault);
    if (result == KRO_S_OK && !pDecoder) {
        result = Copy(*this, *pSample, fault);
    } else if (result == KRO_S_OK && pDecoder->Decode(eHostType, pData, uLength, pSample.Get()) != KRO_S_OK) {
        // The sample comes from a pool and still holds some earlier picture.
        fault << "decode image fail";
        result = KRO_E_FAIL;
    }
    if (result != KRO_S_OK) {
        pSample.Reset();
    }
    return result;
}

}  // namespace kro
