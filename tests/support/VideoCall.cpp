/*
 * Makes pictures, feeds them to an inputter, and keeps what comes out at the far end in a form
 * that can be compared. Received I420 is packed without gaps, the same layout that NoisePicture
 * produces, so operator== works across a call. Observer reports become text lines, and a missed
 * key frame is also passed to the session if there is one.
 */
#include "support/VideoCall.h"

#include <cstring>
#include <numeric>
#include <ostream>
#include <random>

#include "kro/KroMediaPackage.h"

namespace kro::test {
namespace {

/// Goes by the plane tables of the format block, as a host would.
std::vector<uint8_t> GatherI420(const KroVideoRawFormatEx& format, const uint8_t* pData) {
    const auto uWidth = static_cast<uint32_t>(format.iWidth);
    const auto uHeight = static_cast<uint32_t>(format.iHeight);
    std::vector<uint8_t> bytes;
    for (uint32_t uPlane = 0; uPlane < format.uPlaneCount; ++uPlane) {
        // Chroma planes have half the rows and half the width: 64x36 gives 2304 bytes of luma and
        // twice 576 of chroma, 3456 in all. Strides only move the read position, so row padding is
        // left out.
        for (size_t y = 0; y < (uPlane == 0 ? uHeight : uHeight / 2); ++y) {
            const uint8_t* pRow = pData + format.uPlaneOffsets[uPlane] + y * format.uPlaneStrides[uPlane];
            bytes.insert(bytes.end(), pRow, pRow + (uPlane == 0 ? uWidth : uWidth / 2));
        }
    }
    return bytes;
}

}  // namespace

KroVideoRawFormat VideoPicture::Format() const {
    return {eType, static_cast<int32_t>(uWidth), static_cast<int32_t>(uHeight), 30, uTimestamp, 0};
}

KroResult VideoPicture::PushInto(IKroExternalInputter& inputter) const {
    const KroVideoRawFormat format = Format();
    return inputter.InputMediaData(uTimestamp, KroMediaFormatType_VideoRaw, &format, bytes.data(),
                                   static_cast<uint32_t>(bytes.size()));
}

// gtest prints a picture this way when a comparison fails. The byte sum keeps that short, but
// equal sums do not prove equal pictures.
std::ostream& operator<<(std::ostream& out, const VideoPicture& picture) {
    return out << picture.uWidth << "x" << picture.uHeight << " of type " << picture.eType << " at "
               << picture.uTimestamp << ", " << picture.bytes.size() << " bytes with the sum "
               << std::accumulate(picture.bytes.begin(), picture.bytes.end(), uint64_t{0});
}

VideoPicture NoisePicture(uint32_t uWidth, uint32_t uHeight, uint32_t uTimestamp) {
    VideoPicture picture{KroI420, uWidth, uHeight, uTimestamp, {}};
    picture.bytes.resize(size_t{uWidth} * uHeight * 3 / 2);
    // At 64x36 this is 3456 / 64 + 50 = 104, which makes 34 runs of five zeros. The 50 keeps the
    // distance well above the run length in tiny pictures.
    const size_t uZerosEvery = picture.bytes.size() / 64 + 50;
    // minstd_rand treats seed 0 like seed 1, so without the addition the time stamps 0 and 1 would
    // give the same noise.
    std::minstd_rand random(uTimestamp + 1);
    for (size_t i = 0; i < picture.bytes.size(); ++i) {
        picture.bytes[i] = i % uZerosEvery < 5 ? 0 : static_cast<uint8_t>(random() >> 8);
    }
    return picture;
}

KroResult VideoRecorder::RenderMediaData(IKroMediaPackage* pPackage) {
    uint8_t* pFormat = nullptr;
    uint8_t* pData = nullptr;
    uint32_t uLength = 0;
    pPackage->GetFormatPointer(&pFormat);
    pPackage->GetDataPointer(&pData);
    pPackage->GetDataLength(&uLength);
    KroVideoRawFormatEx format;
    // Copied out, because a plain byte pointer does not promise the alignment of the structure.
    std::memcpy(&format, pFormat, sizeof(format));
    pictures.Add({format.eRawType, static_cast<uint32_t>(format.iWidth), static_cast<uint32_t>(format.iHeight),
                  format.uTimestamp,
                  format.eRawType == KroI420 ? GatherI420(format, pData) : std::vector(pData, pData + uLength)});
    // The picture is already in the list here, so a callback that looks at the count sees it
    // included.
    if (onPicture) {
        onPicture();
    }
    return KRO_S_OK;
}

KroResult VideoRecorder::RenderMediaData(uint32_t, KroMediaFormatType eFormatType, const void* pFormat,
                                         const uint8_t* pData, uint32_t uLength) {
    if (eFormatType != KroMediaFormatType_VideoEncoded) {
        return KRO_E_NOTIMPL;
    }
    frames.Add({*static_cast<const KroVideoEncodedFrameInfo*>(pFormat), {pData, pData + uLength}});
    return KRO_S_OK;
}

KroResult RemoteVideoObserver::OnKeyFrameLost(uint32_t uLabel, uint32_t uSsrc, uint32_t uTimestamp, bool bFir,
                                              bool* pMsync) {
    // The session gets pMsync as it came, null or not; only the branch without a session tests it.
    if (m_pSession) {
        m_pSession->IndicatePictureLoss(uLabel, uSsrc, uTimestamp, bFir, pMsync);
    } else if (pMsync) {
        *pMsync = true;
    }
    return Note("KeyFrameLost", {uLabel, uSsrc, uTimestamp, bFir});
}

KroResult RemoteVideoObserver::Note(std::string line, std::initializer_list<uint64_t> values) {
    for (const uint64_t uValue : values) {
        line.append(" ").append(std::to_string(uValue));
    }
    // Unlike onPicture, this runs before the line is kept, because the line is moved into the list
    // afterwards. A callback that reads the events does not find it there yet.
    if (onEvent) {
        onEvent(line);
    }
    events.Add(std::move(line));
    return KRO_S_OK;
}

}  // namespace kro::test
