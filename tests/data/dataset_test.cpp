// The data-set cursor and the in-memory data set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mzexport/data/memdataset.h"

using namespace mz;
using ::testing::HasSubstr;
using FT = TFieldType;

namespace {

// Three records: (1, "one"), (2, "two"), (3, null).
void FillThree(TMemoryDataSet& ds) {
    // The definitions come first because AppendRecord compares the number of values with the
    // number of defined fields and throws when they differ. The helper leaves the data set closed,
    // since AddFieldDef is refused once it is open; each test decides itself when to open.
    ds.AddFieldDef("ID", FT::ftInteger);
    ds.AddFieldDef("Name", FT::ftString, 10);
    ds.AppendRecord({std::int64_t{1}, std::string("one")});
    ds.AppendRecord({std::int64_t{2}, std::string("two")});
    ds.AppendRecord({std::int64_t{3}, std::monostate{}});
}

// Records the components whose removal it was told of.
class Watcher : public TComponent {
public:
    std::vector<TComponent*> Removed;

protected:
    // The base class handles the call first, then the pointer is kept if the operation is a
    // removal. The component is being destroyed at that moment, so the tests compare the collected
    // addresses and must not read through them.
    void Notification(TComponent* C, TOperation Op) override {
        TComponent::Notification(C, Op);
        if (Op == TOperation::opRemove) Removed.push_back(C);
    }
};

}  // namespace

TEST(DataSetCursor, WalksFromFirstToAfterTheLast) {
    TMemoryDataSet ds;
    FillThree(ds);
    ds.Open();
    ASSERT_TRUE(ds.Active());
    // Opening positions on the first record.
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    std::vector<std::string> seen;
    std::vector<int> recNos;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        recNos.push_back(ds.RecNo());
        // The lookup says "NAME" for a field defined as "Name", and the null of the third record
        // reads as empty text, which gives "3:".
        seen.push_back(ds.FieldByName("ID")->AsString() + ":" + ds.FieldByName("NAME")->AsString());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre("1:one", "2:two", "3:"));
    EXPECT_THAT(recNos, ::testing::ElementsAre(1, 2, 3));
    // At the end the cursor stands one past the last record, so RecNo is 4 for three records and
    // is not a record count.
    EXPECT_EQ(ds.RecNo(), 4);
    // Next at the end changes nothing; the fields have no current record.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_TRUE(ds.Fields(0)->IsNull());
    // First starts over.
    ds.First();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.Fields(1)->AsString(), "one");
}

TEST(DataSetCursor, EmptyDataSetIsAtEofRightAway) {
    TMemoryDataSet ds;
    ds.AddFieldDef("ID", FT::ftInteger);
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    // An empty data set reports record 0, not the "count plus one" that a walk to the end leaves
    // behind.
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_TRUE(ds.Fields(0)->IsNull());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
}

TEST(DataSetCursor, ClosedDataSetRefusesToMoveAndHasNoFields) {
    TMemoryDataSet ds;
    FillThree(ds);
    ds.SetName("Customers");
    EXPECT_FALSE(ds.Active());
    // Fields exist only while the data set is open. Both definitions are already there, yet the
    // count is 0, access by index throws and FindField answers with null.
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_THROW(ds.Fields(0), EListError);
    EXPECT_EQ(ds.FindField("ID"), nullptr);
    try {
        ds.First();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("Customers"));
        EXPECT_THAT(e.Message(), HasSubstr("closed dataset"));
    }
    EXPECT_THROW(ds.Next(), EDatabaseError);

    // Open, close and open again: the records stay, the cursor starts over.
    ds.Open();
    // Moves to the second record, so that RecNo 1 after reopening proves a reset cursor and not a
    // remembered one.
    ds.Next();
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    ds.SetActive(true);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.Fields(1)->AsString(), "one");
}

TEST(DataSetFields, LookupByNameIgnoresCaseAndNamesTheMissingField) {
    TMemoryDataSet ds;
    FillThree(ds);
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.FindField("name"), ds.Fields(1));
    EXPECT_EQ(ds.FieldByName("iD"), ds.Fields(0));
    EXPECT_EQ(ds.Fields(1)->Index(), 1);
    EXPECT_EQ(ds.Fields(1)->DataSet(), &ds);
    EXPECT_EQ(ds.FindField("PRICE"), nullptr);
    try {
        ds.FieldByName("PRICE");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("Field 'PRICE' not found"));
    }
    for (int bad : {-1, 2}) EXPECT_THROW(ds.Fields(bad), EListError) << bad;
}

TEST(MemoryDataSet, DefinitionsAndRecordsAreChecked) {
    TMemoryDataSet ds;
    ds.AddFieldDef("A", FT::ftInteger);
    EXPECT_THROW(ds.AddFieldDef("a", FT::ftString, 5), EDatabaseError);  // same name, other case
    // With one definition, both zero values and two values are refused. Neither attempt leaves a
    // record behind, as the RecordCount of 2 further down counts just the accepted ones.
    EXPECT_THROW(ds.AppendRecord({}), EDatabaseError);
    EXPECT_THROW(ds.AppendRecord({std::int64_t{1}, std::int64_t{2}}), EDatabaseError);
    ds.AppendRecord({std::int64_t{1}});
    ds.Open();
    EXPECT_THROW(ds.AddFieldDef("B", FT::ftInteger), EDatabaseError);
    // Records appended while open are seen when the cursor gets there.
    ds.AppendRecord({std::int64_t{2}});
    // The end has to be judged by the current number of records. A count taken at Open would still
    // be 1 here and would put the cursor at Eof.
    ds.Next();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 2);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.ClearRecords();
    // First positions the cursor anew after the records it stood on are gone.
    ds.First();
    EXPECT_TRUE(ds.Eof());
}

TEST(MemoryDataSet, TextValuesPointIntoTheStoredRecord) {
    TMemoryDataSet ds;
    ds.AddFieldDef("S", FT::ftString, 40);
    const std::string text(1000, 'x');  // beyond any small-string buffer
    ds.AppendRecord({text});
    ds.Open();
    EXPECT_EQ(ds.Fields(0)->AsString(), text);
    // The declared size does not cut the value: 1000 characters come back from a field of size 40.
    // DataSize is the declared size plus one.
    EXPECT_EQ(ds.Fields(0)->Size(), 40);
    EXPECT_EQ(ds.Fields(0)->DataSize(), 41);
}

TEST(DataSetLifetime, DestructionNotifiesComponentsThatAsked) {
    Watcher w;
    auto* ds = new TMemoryDataSet;
    FillThree(*ds);
    ds->Open();
    // The watcher has to outlive the data set, whose destructor calls back into it.
    w.FreeNotification(ds);
    TDataSet* address = ds;
    delete ds;
    EXPECT_THAT(w.Removed, ::testing::ElementsAre(address));

    // An owned data set goes with its owner.
    auto* owner = new TComponent;
    auto* owned = new TMemoryDataSet(owner);
    Watcher w2;
    w2.FreeNotification(owned);
    // Deleting the owner destroys the owned data set too, so a separate delete of it would free it
    // twice.
    delete owner;
    EXPECT_THAT(w2.Removed, ::testing::ElementsAre(owned));
}
