#include <functional>
#include <string>

#include "core/KroMediaEventNotifier.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"

namespace kro::test {

struct IBellObserver {
    std::function<void()> onRing;
};
struct IDoorObserver {};

KRO_DECLARE_IID(IBell, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
class IBell : public IKroMediaEventNotifier {
public:
    virtual KroResult AddObserver(IBellObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IBellObserver* pObserver) = 0;
};

KRO_DECLARE_IID(ILamp, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA");
class ILamp : public IKroUnknown {};

namespace {

class Bell : public CKroObject<Offers<IBell>, CKroMediaEventNotifier<IBell, IBellObserver>> {
public:
    explicit Bell(bool* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
    ~Bell() override {
        if (m_pDestroyed) {
            *m_pDestroyed = true;
        }
    }

    using CKroObservable::AddObserverGroup;
    using CKroObservable::RegisterObserver;
    using CKroObservable::RemoveObserverGroup;

    KroResult Ring() {
        return NotifyObservers<IBellObserver>([](IBellObserver& observer) { observer.onRing(); });
    }

private:
    bool* m_pDestroyed;
};

class LitBell : public CKroObject<Offers<ILamp>, Bell, ILamp> {
public:
    using CKroObject::CKroObject;
};

TEST(ObjectModel, InterfaceIdsAreReadFromTheirText) {
    const _tagUUID expected{0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
    EXPECT_TRUE(KROIID_IBell == expected);
    EXPECT_TRUE(KROIID_ILamp != expected);
}

TEST(ObjectModel, AllInterfacesOfALayeredObjectShareOneCount) {
    bool bDestroyed = false;
    RefPtr<IBell> pBell = MakeRef<LitBell>(&bDestroyed);
    RefPtr<ILamp> pLamp = Query<ILamp>(pBell);
    ASSERT_TRUE(pLamp);
    EXPECT_EQ(Query<IBell>(pLamp), pBell);
    EXPECT_EQ(pLamp->QueryInterface(KROIID_IBell, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pBell->GetReference(), 2u);

    pBell.Reset();
    EXPECT_FALSE(bDestroyed);
    EXPECT_EQ(pLamp.Detach()->Release(), 0u);
    EXPECT_TRUE(bDestroyed);
}

TEST(ObjectModel, AnIdThatIsNotOfferedWritesNothing) {
    const auto pBell = MakeRef<Bell>();
    void* pInterface = &pInterface;
    EXPECT_TRUE(KroFailed(pBell->QueryInterface(KROIID_ILamp, &pInterface)));
    EXPECT_EQ(pInterface, &pInterface);
}

TEST(Observers, RegistrationAnswersItsCodes) {
    const TraceRecorder trace;
    const auto pBell = MakeRef<Bell>();
    IBellObserver observer;
    IDoorObserver stranger;
    EXPECT_EQ(pBell->AddObserver(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pBell->RemoveObserver(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pBell->RemoveObserver(&observer), KRO_E_FAIL);
    EXPECT_OK(pBell->AddObserver(&observer));
    EXPECT_EQ(pBell->AddObserver(&observer), KRO_E_ALREADYEXIST);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "observer was already exist"));
    EXPECT_EQ(pBell->RegisterObserver(&stranger), KRO_E_NOTFOUND);

    EXPECT_EQ(pBell->AddObserverGroup<IBellObserver>(), KRO_S_FALSE);
    EXPECT_OK(pBell->RemoveObserverGroup<IBellObserver>());
    EXPECT_EQ(pBell->RemoveObserverGroup<IBellObserver>(), KRO_E_NOTFOUND);
    EXPECT_EQ(pBell->Ring(), KRO_E_FAIL);
}

TEST(Observers, DeliveryKeepsTheOrderAndSkipsWhatACallbackRemoved) {
    const auto pBell = MakeRef<Bell>();
    std::string heard;
    IBellObserver b{[&] { heard += 'b'; }};
    IBellObserver c{[&] { heard += 'c'; }};
    IBellObserver late{[&] { heard += 'l'; }};
    IBellObserver a{[&] {
        heard += 'a';
        pBell->RemoveObserver(&a);
        pBell->RemoveObserver(&b);
        pBell->AddObserver(&late);
    }};
    for (IBellObserver* pObserver : {&a, &b, &c}) {
        pBell->AddObserver(pObserver);
    }
    EXPECT_OK(pBell->Ring());
    EXPECT_OK(pBell->Ring());
    EXPECT_EQ(heard, "accl");
}

TEST(Observers, ACallbackMayDestroyTheNotifier) {
    auto pBell = MakeRef<Bell>();
    IBellObserver first{[&] { pBell.Reset(); }};
    IBellObserver second{[] { ADD_FAILURE() << "called for a notifier that is gone"; }};
    pBell->AddObserver(&first);
    pBell->AddObserver(&second);
    EXPECT_OK(pBell->Ring());
}

}  // namespace
}  // namespace kro::test
