#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/KroVideoSamplePackage.h"

namespace kro::test {
namespace {

using Bytes = std::vector<uint8_t>;

class VideoSamplePackageTest : public testing::Test {
protected:
    void SetUp() override {
        RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator;
        ASSERT_EQ(tolan::CreateVideoSampleAllocator2(64, pAllocator.Receive(), 30000, 30000), KRO_S_OK);
        const tolan::VideoFormat format{KroI420, 64, 32, 15.0F, 1234, 0, 7, {}};
        ASSERT_EQ(pAllocator->GetSample(&format, m_pSample.Receive(), true), KRO_S_OK);
    }

    KroVideoSampleFormat Format() {
        uint8_t* pBlock = nullptr;
        EXPECT_EQ(m_pPackage->GetFormatPointer(&pBlock), KRO_S_OK);
        KroVideoSampleFormat format;
        std::memcpy(&format, pBlock, sizeof(format));
        return format;
    }

    uint32_t Read(KroResult (IKroVideoSamplePackage::*getter)(uint32_t*)) {
        uint32_t uValue = 99;
        EXPECT_EQ(((*m_pPackage).*getter)(nullptr), KRO_E_INVALIDARG);
        EXPECT_EQ(((*m_pPackage).*getter)(&uValue), KRO_S_OK);
        return uValue;
    }

    RefPtr<tolan::IDaxVideoSample> m_pSample;
    RefPtr<CKroVideoSamplePackage> m_pPackage = MakeRef<CKroVideoSamplePackage>();
};

TEST_F(VideoSamplePackageTest, DescribesThePictureAndSharesItsPixels) {
    ASSERT_EQ(m_pPackage->AttachPackage(m_pSample.Get()), KRO_S_OK);
    const KroVideoRawFormatEx picture = Format().picture;
    EXPECT_EQ(std::tuple(picture.eRawType, picture.iWidth, picture.iHeight, picture.fFrameRate, picture.uFormatFlag),
              std::tuple(KroI420, 64, 32, 15.0F, 7));
    EXPECT_EQ(picture.uStride, 64U);
    EXPECT_EQ(picture.bPlanar, 1);
    EXPECT_EQ(picture.uPlaneCount, 3U);
    EXPECT_EQ(std::to_array(picture.uPlaneOffsets), (std::array{0U, 2048U, 2560U, 0U}));
    EXPECT_EQ(std::to_array(picture.uPlaneStrides), (std::array{64U, 32U, 32U, 0U}));
    EXPECT_EQ(Read(&IKroMediaPackage::GetTimestamp), 1234U);
    EXPECT_EQ(Read(&IKroMediaPackage::GetDataLength), 3072U);
    EXPECT_GE(Read(&IKroMediaPackage::GetDataSize), 3072U);
    EXPECT_EQ(Read(&IKroMediaPackage::GetDataOffset), 0U);

    uint8_t* pPixels = nullptr;
    uint8_t* pData = nullptr;
    m_pSample->GetBufferPointer(&pPixels);
    EXPECT_EQ(m_pPackage->GetDataPointer(&pData), KRO_S_OK);
    EXPECT_EQ(pData, pPixels);
    EXPECT_EQ(Query<tolan::IDaxVideoSample>(m_pPackage), m_pSample);
    EXPECT_EQ(Query<IKroVideoSamplePackage>(m_pPackage).Get(), m_pPackage.Get());
}

TEST_F(VideoSamplePackageTest, KeepsTheSampleUntilItIsDetached) {
    tolan::IDaxVideoSample* pSample = m_pSample.Get();
    m_pPackage->AttachPackage(pSample);
    m_pSample.Reset();
    EXPECT_EQ(m_pPackage->AttachPackage(pSample), KRO_S_OK);
    EXPECT_EQ(Read(&IKroMediaPackage::GetDataLength), 3072U);

    EXPECT_EQ(m_pPackage->AttachPackage(nullptr), KRO_S_FALSE);
    EXPECT_EQ(Format().picture.iWidth, 0);
    EXPECT_EQ(Read(&IKroMediaPackage::GetFormatSize), 164U);
    EXPECT_EQ(Read(&IKroMediaPackage::GetTimestamp), 1234U);
    uint32_t values[4] = {5};
    uint8_t* pData = nullptr;
    void* pInterface = nullptr;
    for (const KroResult result : {m_pPackage->GetDataSize(values), m_pPackage->GetDataLength(values),
                                   m_pPackage->GetDataPointer(&pData), m_pPackage->GetAuxPlaneArea(values),
                                   m_pPackage->GetAuxPlanePointer(&pData), m_pPackage->GetSideRecord(0, values),
                                   m_pPackage->QueryInterface(tolan::KROIID_IDaxVideoSample, &pInterface)}) {
        EXPECT_EQ(result, KRO_E_FAIL);
    }
    EXPECT_EQ(values[0], 5U);
    EXPECT_EQ(m_pPackage->SetDataLength(0), KRO_E_NOTIMPL);
}

TEST_F(VideoSamplePackageTest, APairWithAZeroBecomesOneToOne) {
    for (const auto& [pair, shown] :
         {std::pair{tolan::SamplePair{4, 3, 1}, std::pair{4U, 3U}}, {{0, 9, 1}, {1U, 1U}}}) {
        m_pSample->SetSamplePair(&pair);
        m_pPackage->AttachPackage(m_pSample.Get());
        EXPECT_EQ(std::pair(Format().uPairA, Format().uPairB), shown);
    }
}

TEST_F(VideoSamplePackageTest, CarriesRecordsAndExtraData) {
    const tolan::SampleRecord records[] = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}};
    const Bytes extra = {9, 8, 7};
    m_pSample->SetSampleRecords(records, 1);
    m_pSample->SetSideData(records, 2);
    m_pSample->SetExtraData(kKroVideoSampleExtraDataType, extra.data(), extra.size());
    m_pPackage->AttachPackage(m_pSample.Get());

    EXPECT_EQ(Format().records[0].uValues[3], 4U);
    EXPECT_EQ(Format().records[1].uValues[0], 0U);
    std::array<uint32_t, 4> record{};
    EXPECT_EQ(Read(&IKroVideoSamplePackage::GetSideRecordCount), 2U);
    EXPECT_EQ(m_pPackage->GetSideRecord(1, record.data()), KRO_S_OK);
    EXPECT_EQ(record, (std::array{5U, 6U, 7U, 8U}));
    EXPECT_EQ(m_pPackage->GetSideRecord(2, record.data()), KRO_E_FAIL);

    Bytes buffer(16);
    uint32_t uSize = 16;
    EXPECT_EQ(m_pPackage->GetExtraData(10, buffer.data(), &uSize), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pPackage->GetExtraData(kKroVideoSampleExtraDataType, buffer.data(), nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pPackage->GetExtraData(kKroVideoSampleExtraDataType, buffer.data(), &uSize), KRO_S_OK);
    buffer.resize(uSize);
    EXPECT_EQ(buffer, extra);
}

TEST_F(VideoSamplePackageTest, CopiesTheAuxiliaryPlaneOnlyWhereItFits) {
    const Bytes plane(32, 200);
    Bytes copy(40);
    uint32_t uSize = 40;
    m_pSample->SetAuxPlane(plane.data(), 8, 4);
    m_pSample->SetAuxPlaneType(tolan::AuxPlane_None);
    m_pPackage->AttachPackage(m_pSample.Get());
    EXPECT_EQ(Read(&IKroVideoSamplePackage::GetAuxPlaneArea), 0U);
    EXPECT_EQ(m_pPackage->CopyAuxPlane(copy.data(), &uSize, 8, 4), KRO_E_INVALIDARG);

    m_pSample->SetAuxPlaneType(tolan::AuxPlane_Present);
    EXPECT_EQ(Format().uAuxPlanePitch, 8U);
    EXPECT_EQ(Read(&IKroVideoSamplePackage::GetAuxPlaneArea), 32U);
    uint8_t* pPlane = nullptr;
    ASSERT_EQ(m_pPackage->GetAuxPlanePointer(&pPlane), KRO_S_OK);
    EXPECT_EQ(Bytes(pPlane, pPlane + 32), plane);

    for (const auto& [width, height] : {std::pair{41U, 1}, {65536U, 65536}, {0U, 4}, {8U, -4}}) {
        EXPECT_EQ(m_pPackage->CopyAuxPlane(copy.data(), &uSize, width, height), KRO_E_INVALIDARG) << width;
    }
    EXPECT_EQ(m_pPackage->CopyAuxPlane(copy.data(), nullptr, 8, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pPackage->CopyAuxPlane(copy.data(), &uSize, 8, 4), KRO_S_OK);
    copy.resize(uSize);
    EXPECT_EQ(copy, plane);
}

}  // namespace
}  // namespace kro::test
