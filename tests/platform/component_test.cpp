/*
 * These tests pin down the ownership rules of components, the range checks of the integer list,
 * and the string list with its text helpers. The component tests build small trees of Probe
 * objects and observe them through a destructor counter and a pointer that is cleared when the
 * watched object goes away. The list and string tests use local objects only, so each can run
 * alone. Exact indexes, line ends and letter case are checked.
 */
#include <gtest/gtest.h>

#include "mzexport/platform/components/component.h"
#include "mzexport/platform/components/lists.h"
#include "mzexport/platform/components/strings.h"

using namespace mz;

namespace {

// Shared by all Probe objects in the process, so a test that reads it must first set it to zero.
int Destroyed = 0;

class Probe : public TComponent {
public:
    using TComponent::TComponent;
    ~Probe() override { ++Destroyed; }
    TComponent* Watched = nullptr;
    void Watch(TComponent* C) {
        Watched = C;
        C->FreeNotification(this);
    }

protected:
    // Both the operation and the identity are compared, so the removal of some other component
    // leaves Watched alone.
    void Notification(TComponent* C, TOperation Op) override {
        TComponent::Notification(C, Op);
        if (Op == TOperation::opRemove && C == Watched) Watched = nullptr;
    }
};

}  // namespace

TEST(Component, OwnerFreesWhatItOwns) {
    Destroyed = 0;
    auto* owner = new Probe(nullptr);
    auto* a = new Probe(owner);
    new Probe(a);  // grandchild, owned by a
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(a->Owner(), owner);
    delete owner;
    // Three destructors run from one delete: owner, a, and the grandchild that a frees in turn.
    EXPECT_EQ(Destroyed, 3);
}

TEST(Component, FreeingAnOwnedComponentRemovesItFromItsOwner) {
    Probe owner(nullptr);
    auto* a = new Probe(&owner);
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Component, FreeNotificationClearsReferencesBothWays) {
    Probe watcher(nullptr);
    {
        Probe watched(nullptr);
        watcher.Watch(&watched);
        EXPECT_EQ(watcher.Watched, &watched);
    }
    EXPECT_EQ(watcher.Watched, nullptr);

    // The watcher going first must leave the watched component nothing dangling.
    auto* w2 = new Probe(nullptr);
    Probe target(nullptr);
    w2->Watch(&target);
    delete w2;
    SUCCEED();  // target's destructor must not touch the freed watcher (checked by sanitizers/valgrind)
}

TEST(IntegerList, HoldsSignedValuesAndRangeChecks) {
    TIntegerList l;
    EXPECT_EQ(l.AddValue(-5), 0);
    EXPECT_EQ(l.AddValue(INT32_MAX), 1);
    l.SetValue(0, INT32_MIN);
    EXPECT_EQ(l.GetValue(0), INT32_MIN);
    EXPECT_EQ(l.GetValue(1), INT32_MAX);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_THROW(l.GetValue(2), EListError);
    EXPECT_THROW(l.SetValue(-1, 0), EListError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(Strings, TextSplitsAnyLineEndAndJoinsWithCrLf) {
    TStringList s;
    s.SetText("a\r\nb\nc\rd");
    ASSERT_EQ(s.Count(), 4);
    EXPECT_EQ(s[3], "d");
    EXPECT_EQ(s.Text(), "a\r\nb\r\nc\r\nd\r\n");
    // The last line end closes the empty second line and does not open a third.
    s.SetText("x\r\n\r\n");
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s[1], "");
}

TEST(Strings, NameValueLines) {
    TStringList s{"Price = #0.00", "noequals", "a=b=c"};
    // Names keeps the blank before '=', while SplitNameValue below trims both parts.
    EXPECT_EQ(s.Names(0), "Price ");
    EXPECT_EQ(s.ValueFromIndex(2), "b=c");
    EXPECT_EQ(s.Values("A"), "b=c");
    EXPECT_EQ(s.IndexOf("NOEQUALS"), 1);
    std::string n, v;
    EXPECT_TRUE(SplitNameValue(" \tName = Customer name\x01", n, v));
    EXPECT_EQ(n, "Name");
    EXPECT_EQ(v, "Customer name");
    EXPECT_FALSE(SplitNameValue("no separator", n, v));
}

TEST(Strings, SameNameAsciiFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(SameNameAscii("price", "PRICE"));
    EXPECT_FALSE(SameNameAscii("müller", "MÜLLER"));
    EXPECT_TRUE(SameNameAscii("müller", "MüLLER"));
    EXPECT_FALSE(SameNameAscii("a", "a "));
}

TEST(Strings, AssignCopiesListsOnlyAndCountsChanges) {
    TStringList a{"1", "2"}, b;
    auto before = b.ChangeCount();
    b.Assign(&a);
    EXPECT_EQ(b, a);
    EXPECT_GT(b.ChangeCount(), before);
    // A source that is no string list leaves b as it was, with its two items.
    TPersistent other;
    b.Assign(&other);
    EXPECT_EQ(b.Count(), 2);
    EXPECT_THROW(b.Strings(2), EListError);
}
