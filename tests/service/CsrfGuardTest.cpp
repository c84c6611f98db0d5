#include "CsrfGuard.h"

#include "BrokenStore.h"
#include "FaultyStore.h"
#include "SqliteStore.h"
#include "TempDir.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumo_service;

namespace {

constexpr const char* kKeyFile =
    "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEH\n-----END PRIVATE KEY-----\n";

struct Pair {
    std::string cookie;
    std::string form;
};

class CsrfGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        std::string error;
        store = SqliteStore::Open(dir.File("lumo.db"), error);
        ASSERT_TRUE(store) << error;
    }

    static Pair Issue(const CsrfGuard& guard)
    {
        Pair pair;
        guard.Issue(pair.cookie, pair.form);
        return pair;
    }

    lumo_test::TempDir dir;
    lumo_test::TestClock clock;
    std::unique_ptr<SqliteStore> store;
};

} // namespace

TEST_F(CsrfGuardTest, APairVerifiesOnceThenIsUsed)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    const Pair pair = Issue(guard);
    EXPECT_EQ(64u, pair.form.size());
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(pair.cookie, pair.form));
    EXPECT_EQ(CsrfCheck::Used, guard.Verify(pair.cookie, pair.form));
}

TEST_F(CsrfGuardTest, CookieCarriesTheTimeItWasMadeAndARandomValue)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    const Pair first = Issue(guard);
    const Pair second = Issue(guard);
    EXPECT_NE(first.cookie, second.cookie);
    const size_t dash = first.cookie.find('-');
    ASSERT_NE(std::string::npos, dash);
    EXPECT_NEAR(static_cast<double>(clock.Clock().Now()), std::stod(first.cookie.substr(0, dash)), 2.0);
    EXPECT_EQ(64u, first.cookie.size() - dash - 1);
}

TEST_F(CsrfGuardTest, AnotherGuardFromTheSameKeyAcceptsThePairAndKnowsItUsed)
{
    std::string error;
    std::unique_ptr<SqliteStore> otherStore = SqliteStore::Open(dir.File("lumo.db"), error);
    ASSERT_TRUE(otherStore) << error;
    CsrfGuard here(*store, clock.Clock(), kKeyFile);
    CsrfGuard there(*otherStore, clock.Clock(), kKeyFile);
    const Pair pair = Issue(here);
    EXPECT_EQ(CsrfCheck::Valid, there.Verify(pair.cookie, pair.form));
    EXPECT_EQ(CsrfCheck::Used, here.Verify(pair.cookie, pair.form));
}

TEST_F(CsrfGuardTest, AGuardFromAnotherKeyRefusesThePair)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    CsrfGuard other(*store, clock.Clock(), std::string(kKeyFile) + " ");
    const Pair pair = Issue(guard);
    EXPECT_EQ(CsrfCheck::Invalid, other.Verify(pair.cookie, pair.form));
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(pair.cookie, pair.form));
}

TEST_F(CsrfGuardTest, FormValueOfAnotherCookieFailsAndUsesNothingUp)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    const Pair a = Issue(guard);
    const Pair b = Issue(guard);
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(a.cookie, b.form));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(b.cookie, a.form));
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(a.cookie, a.form));
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(b.cookie, b.form));
}

TEST_F(CsrfGuardTest, PairExpiresAnHourAfterItWasMade)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    const Pair young = Issue(guard);
    const Pair old = Issue(guard);
    clock.Set(CsrfGuard::kLifetimeSeconds - 5);
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(young.cookie, young.form));
    clock.Set(CsrfGuard::kLifetimeSeconds + 1);
    EXPECT_EQ(CsrfCheck::Expired, guard.Verify(old.cookie, old.form));
}

TEST_F(CsrfGuardTest, TheTimeInTheCookieIsCoveredByTheCode)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    clock.Set(-2 * CsrfGuard::kLifetimeSeconds);
    const Pair pair = Issue(guard);
    clock.Set(0);
    const std::string renewed = std::to_string(clock.Clock().Now()) + pair.cookie.substr(pair.cookie.find('-'));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(renewed, pair.form));
    EXPECT_EQ(CsrfCheck::Expired, guard.Verify(pair.cookie, pair.form));
}

TEST_F(CsrfGuardTest, ACookieMadeALittleAheadPassesFarAheadDoesNot)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    clock.Set(CsrfGuard::kSkewSeconds - 10);
    const Pair near = Issue(guard);
    clock.Set(CsrfGuard::kSkewSeconds + 10);
    const Pair far = Issue(guard);
    clock.Set(0);
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(near.cookie, near.form));
    EXPECT_EQ(CsrfCheck::Expired, guard.Verify(far.cookie, far.form));
}

TEST_F(CsrfGuardTest, EmptyOrMalformedValuesFail)
{
    CsrfGuard guard(*store, clock.Clock(), kKeyFile);
    const Pair pair = Issue(guard);
    const std::string random = pair.cookie.substr(pair.cookie.find('-') + 1);
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify("", pair.form));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(pair.cookie, ""));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(pair.cookie, pair.form.substr(1)));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(pair.cookie, std::string(pair.form.size(), 'z')));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(random, pair.form));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify("-" + random, pair.form));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify("12x4-" + random, pair.form));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify("99999999999999999999-" + random, pair.form));
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(pair.cookie + "0", pair.form));
    std::string flipped = pair.form;
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    EXPECT_EQ(CsrfCheck::Invalid, guard.Verify(pair.cookie, flipped));
    EXPECT_EQ(CsrfCheck::Valid, guard.Verify(pair.cookie, pair.form));
}

TEST_F(CsrfGuardTest, StoreFailuresAreNotTakenForAValidPair)
{
    for (StoreStatus failure : {StoreStatus::Error, StoreStatus::Unavailable}) {
        lumo_test::BrokenStore broken(failure);
        CsrfGuard guard(broken, clock.Clock(), kKeyFile);
        const Pair pair = Issue(guard);
        EXPECT_EQ(failure == StoreStatus::Error ? CsrfCheck::Error : CsrfCheck::Unavailable,
                  guard.Verify(pair.cookie, pair.form));
    }
}

TEST_F(CsrfGuardTest, AUseThatCannotBeCountedIsNotValid)
{
    lumo_test::FaultyStore faulty(*store);
    faulty.Fail("CountAttempts", StoreStatus::Unavailable);
    CsrfGuard guard(faulty, clock.Clock(), kKeyFile);
    const Pair pair = Issue(guard);
    EXPECT_EQ(CsrfCheck::Unavailable, guard.Verify(pair.cookie, pair.form));
    faulty.Fail("CountAttempts", StoreStatus::Error);
    const Pair other = Issue(guard);
    EXPECT_EQ(CsrfCheck::Error, guard.Verify(other.cookie, other.form));
}

TEST_F(CsrfGuardTest, CookieIsSecureHttpOnlyStrictAndLastsAsLongAsThePair)
{
    const std::string header = CsrfGuard::CookieHeader("abc");
    EXPECT_EQ(0u, header.find("__Host-lumo_csrf=abc;"));
    EXPECT_NE(std::string::npos, header.find("Secure"));
    EXPECT_NE(std::string::npos, header.find("HttpOnly"));
    EXPECT_NE(std::string::npos, header.find("SameSite=Strict"));
    EXPECT_NE(std::string::npos, header.find("Path=/"));
    EXPECT_NE(std::string::npos, header.find("Max-Age=3600"));
}

TEST_F(CsrfGuardTest, CookieIsFoundAmongOthers)
{
    EXPECT_EQ("v1", CsrfGuard::CookieFrom("__Host-lumo_csrf=v1"));
    EXPECT_EQ("v2", CsrfGuard::CookieFrom("a=b; __Host-lumo_csrf=v2; c=d"));
    EXPECT_EQ("", CsrfGuard::CookieFrom("a=b; x__Host-lumo_csrf=v3"));
    EXPECT_EQ("", CsrfGuard::CookieFrom(""));
}
