#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/KroMem.h"
#include "core/KroPackageAllocatorRegistry.h"
#include "core/KroVideoSamplePackage.h"

namespace kro::test {
namespace {

using Package = RefPtr<IKroMediaPackage>;
using Statistics = std::array<uint32_t, KroAllocatorStatistic_Count>;

RefPtr<IKroMediaPackageAllocator> AllocatorOf(uint32_t uAlignment) {
    RefPtr<IKroMediaPackageAllocator> pAllocator;
    EXPECT_EQ(CKroPackageAllocatorRegistry::Instance().GetAllocator(uAlignment, pAllocator.Receive()), KRO_S_OK);
    return pAllocator;
}

template <class T>
T Read(const Package& pPackage, KroResult (IKroMediaPackage::*getter)(T*)) {
    T value{};
    EXPECT_EQ(((*pPackage).*getter)(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(((*pPackage).*getter)(&value), KRO_S_OK);
    return value;
}

uint8_t* DataOf(const Package& pPackage) {
    return Read(pPackage, &IKroMediaPackage::GetDataPointer);
}

class PackageTest : public testing::Test {
protected:
    Package Get(uint32_t uDataSize, uint32_t uFormatSize = 0) {
        Package pPackage;
        EXPECT_EQ(m_pAllocator->GetPackage(KroMediaFormatType_VideoRaw, uFormatSize, uDataSize, pPackage.Receive()),
                  KRO_S_OK);
        return pPackage;
    }

    Statistics Figures() {
        Statistics values{};
        m_pAllocator->GetStatistics(values.data());
        return values;
    }

    /// Alignment 1 pads as little as 0 does, and nothing else in the process uses it.
    RefPtr<IKroMediaPackageAllocator> m_pAllocator = AllocatorOf(1);
};

TEST(HeapMem, PadsSoThatTheAlignedSizeFits) {
    struct Case {
        uint32_t uAlignment, uSize, uCapacity;
    };
    for (const Case& c :
         {Case{0, 100, 100}, {1, 100, 100}, {16, 100, 128}, {16, 96, 112}, {24, 100, 144}, {16, 0, 16}, {0, 0, 0}}) {
        const auto pMem = MakeRef<CKroHeapMem>(c.uAlignment);
        ASSERT_TRUE(pMem->Allocate(c.uSize));
        EXPECT_EQ(pMem->GetCapacity(), c.uCapacity);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pMem->GetData()) % std::max(c.uAlignment, 1U), 0U);
        std::fill_n(pMem->GetData(), pMem->GetSize(), uint8_t{1});
    }
}

TEST(HeapMem, ReserveKeepsABufferOnlyWhenItReallyFits) {
    const auto pMem = MakeRef<CKroHeapMem>(16U);
    ASSERT_TRUE(pMem->Allocate(1000));
    ASSERT_TRUE(pMem->Reserve(500));
    EXPECT_EQ(pMem->GetSize(), 500U);
    EXPECT_EQ(pMem->GetCapacity(), 1024U);
    ASSERT_TRUE(pMem->Reserve(1009));
    EXPECT_EQ(pMem->GetCapacity(), 1040U);

    EXPECT_LT(pMem->SpareCapacity(0x90000000), 0);
    EXPECT_FALSE(pMem->Reserve(UINT32_MAX - 8));
    EXPECT_EQ(pMem->GetData(), nullptr);
    EXPECT_EQ(pMem->GetSize(), 0U);
}

TEST_F(PackageTest, AReleasedPackageComesBackAsGoodAsNew) {
    Package pPackage = Get(1500, 24);
    const IKroMediaPackage* pObject = pPackage.Get();
    const uint8_t* pData = DataOf(pPackage);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetFormatType), KroMediaFormatType_VideoRaw);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetFormatSize), 24U);
    std::memset(Read(pPackage, &IKroMediaPackage::GetFormatPointer), 0, 24);
    pPackage->SetTimestamp(7);
    pPackage->SetDataOffset(8);
    pPackage->SetDataLength(9);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetTimestamp), 7U);
    pPackage = nullptr;
    EXPECT_EQ(Figures(), (Statistics{1500, 1, 1500, 1}));

    pPackage = Get(1400);
    EXPECT_EQ(pPackage.Get(), pObject);
    EXPECT_EQ(pPackage->GetReference(), 1U);
    EXPECT_EQ(DataOf(pPackage), pData);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetDataSize), 1400U);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetFormatPointer), nullptr);
    for (const auto getter : {&IKroMediaPackage::GetFormatSize, &IKroMediaPackage::GetTimestamp,
                              &IKroMediaPackage::GetDataOffset, &IKroMediaPackage::GetDataLength}) {
        EXPECT_EQ(Read(pPackage, getter), 0U);
    }
    EXPECT_EQ(Figures(), (Statistics{1500, 1, 0, 0}));
}

TEST_F(PackageTest, PayloadMustLieInsideTheBlock) {
    const Package pPackage = Get(1500);
    EXPECT_EQ(pPackage->SetDataOffset(100), KRO_S_OK);
    EXPECT_EQ(pPackage->SetDataLength(1400), KRO_S_OK);
    EXPECT_EQ(pPackage->SetDataOffset(101), KRO_E_INVALIDARG);
    EXPECT_EQ(pPackage->SetDataLength(UINT32_MAX - 50), KRO_E_INVALIDARG);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetDataOffset), 100U);
    EXPECT_EQ(Read(pPackage, &IKroMediaPackage::GetDataLength), 1400U);
}

TEST_F(PackageTest, TakesTheSmallestBlockThatFitsOrGrowsTheLargest) {
    std::vector<Package>{Get(2064), Get(1040), Get(1536)}.clear();
    constexpr uint32_t kAll = 2064 + 1040 + 1536;
    for (const auto& [request, taken] : {std::pair{1500U, 1536U}, {1536U, 1536U}, {1U, 1040U}, {1537U, 2064U}}) {
        const Package pPackage = Get(request);
        EXPECT_EQ(Figures(), (Statistics{kAll, 3, kAll - taken, 2})) << request;
    }
    const Package pGrown = Get(3000);
    EXPECT_EQ(Figures(), (Statistics{kAll - 2064 + 3000, 3, kAll - 2064, 2}));
}

TEST_F(PackageTest, RefusesBadRequestsAndForeignPackages) {
    m_pAllocator = AllocatorOf(128);
    IKroMediaPackage* pNone = nullptr;
    const auto get = [&](uint32_t uFormatSize, uint32_t uDataSize, IKroMediaPackage** ppPackage) {
        return m_pAllocator->GetPackage(KroMediaFormatType_AudioRaw, uFormatSize, uDataSize, ppPackage);
    };
    EXPECT_EQ(get(0, 0, &pNone), KRO_E_INVALIDARG);
    EXPECT_EQ(get(0, 1, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(get(24, UINT32_MAX, &pNone), KRO_E_FAIL);
    EXPECT_EQ(get(UINT32_MAX, 24, &pNone), KRO_E_FAIL);
    EXPECT_EQ(pNone, nullptr);
    EXPECT_EQ(m_pAllocator->RecyclePackage(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pAllocator->RecyclePackage(MakeRef<CKroVideoSamplePackage>().Get()), KRO_E_INVALIDARG);
    m_pAllocator->GetStatistics(nullptr);
    EXPECT_EQ(Figures(), Statistics{});

    const Package pPackage = Get(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(DataOf(pPackage)) % 128, 0U);
    EXPECT_EQ(m_pAllocator->RecyclePackage(pPackage.Get()), KRO_S_OK);
    EXPECT_EQ(m_pAllocator->RecyclePackage(pPackage.Get()), KRO_E_INVALIDARG);
}

TEST_F(PackageTest, OneAllocatorServesAnAlignmentAndItsPackagesMayOutliveIt) {
    auto& registry = CKroPackageAllocatorRegistry::Instance();
    IKroMediaPackageAllocator* pNone = nullptr;
    EXPECT_EQ(registry.GetAllocator(129, &pNone), KRO_E_INVALIDARG);
    EXPECT_EQ(registry.GetAllocator(0, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(AllocatorOf(1)->GetReference(), 2U);

    Package pOrphan = Get(100);
    m_pAllocator = nullptr;
    std::memset(DataOf(pOrphan), 0, 100);
    pOrphan = nullptr;
    m_pAllocator = AllocatorOf(1);
    EXPECT_EQ(Figures(), Statistics{});
}

TEST_F(PackageTest, APackageWithoutABlockAddsNoFreeBlock) {
    Package pEmptied = Get(100);
    m_pAllocator->RecyclePackage(pEmptied.Get());
    m_pAllocator = nullptr;
    m_pAllocator = AllocatorOf(1);
    pEmptied = nullptr;
    EXPECT_EQ(Figures(), Statistics{});
}

TEST_F(PackageTest, ThreadsShareAllocatorsThatComeAndGo) {
    const auto work = [](uint8_t uMark) {
        for (uint32_t uSize = 1; uSize <= 500; ++uSize) {
            Package pPackage;
            ASSERT_EQ(AllocatorOf(8)->GetPackage(KroMediaFormatType_AudioRaw, 0, uSize, pPackage.Receive()), KRO_S_OK);
            std::memset(DataOf(pPackage), uMark, uSize);
            const auto pKeptForReuse = AllocatorOf(8);
            ASSERT_EQ(DataOf(pPackage)[uSize - 1], uMark);
            pPackage = nullptr;
        }
    };
    std::thread first(work, uint8_t{1});
    std::thread second(work, uint8_t{2});
    work(3);
    first.join();
    second.join();
}

}  // namespace
}  // namespace kro::test
