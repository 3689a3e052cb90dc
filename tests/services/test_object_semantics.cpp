// Which installed classes copy and move, and that a copy of those that keep their state in an
// implementation object holds its own.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "scriptutil/convertdatastore.h"
#include "scriptutil/datamap.h"
#include "scriptutil/scriptenumcfg.h"
#include "scriptutil/scriptfilename.h"
#include "scriptutil/scriptplaces.h"
#include "scriptutil/scriptservices.h"
#include "scriptutil/scriptsupportdata.h"
#include "scriptutil/sendgauge.h"
#include "scriptutil/tfilename.h"
#include "scriptutil/xqscriptenummgr.h"

using namespace NSXQ_script;

namespace {

// The four answers of the type traits in one literal value, so that a single static_assert can
// check a class and a change to any of them stops the build.
struct Semantics {
    bool copyConstructible, copyAssignable, moveConstructible, moveAssignable;
};

template <class T>
constexpr Semantics Of() {
    return {std::is_copy_constructible<T>::value, std::is_copy_assignable<T>::value,
            std::is_move_constructible<T>::value, std::is_move_assignable<T>::value};
}

// Aggregates have no built-in ==, and it must be constexpr to be usable in the assertions below.
constexpr bool operator==(const Semantics& a, const Semantics& b) {
    return a.copyConstructible == b.copyConstructible && a.copyAssignable == b.copyAssignable &&
           a.moveConstructible == b.moveConstructible && a.moveAssignable == b.moveAssignable;
}

constexpr Semantics kValue{true, true, true, true};         // copies and moves (a move may copy)
constexpr Semantics kNone{false, false, false, false};      // one object owns its state
// Move assignment counts as possible even if only copy assignment exists, since a const reference
// also binds to a temporary. The same holds for move construction, so these traits cannot tell a
// real move from a copy.
constexpr Semantics kAssignOnly{false, true, false, true};  // assigns its record, is never copied

// Values, and objects that are not copied, as their interface promises.
static_assert(Of<TFileName>() == kValue, "TFileName");
static_assert(Of<ScriptFileName>() == kValue, "ScriptFileName");
static_assert(Of<TCommandTextPlaces>() == kValue, "TCommandTextPlaces");
static_assert(Of<ScriptDataMgr>() == kValue, "ScriptDataMgr");
static_assert(Of<ScriptEnumCfgImpl>() == kValue, "ScriptEnumCfgImpl");
static_assert(Of<XQGuageRegister>() == kAssignOnly, "XQGuageRegister");
// The traits look from outside the class, so a deleted and an inaccessible operation both give
// false.
static_assert(Of<XQDBBackUpChecker>() == kNone, "XQDBBackUpChecker");
static_assert(Of<XQScriptEnumMgr::Loader>() == kNone, "XQScriptEnumMgr::Loader");
static_assert(Of<DataMapXMLParser>() == kNone, "DataMapXMLParser");
static_assert(Of<XQSCGuageMgr>() == kNone, "XQSCGuageMgr");
static_assert(Of<XQConvertDataStorage>() == kNone, "XQConvertDataStorage");
static_assert(Of<ScriptEnumCfg>() == kNone, "ScriptEnumCfg");
static_assert(Of<XQScriptEnumMgr>() == kNone, "XQScriptEnumMgr");

TEST(ObjectSemantics, EnumTableCopiesAreTheirOwnAndMovesLeaveAnEmptyTable) {
    ScriptEnumCfgImpl a;
    a.AddEnumMap(XQEnumMapKey(1, "p", 0), XQEnumPairList{{1, "x"}});
    ScriptEnumCfgImpl copy(a);
    // Added after the copy was made: if both objects shared one table, the copy would now show two
    // entries instead of one.
    a.AddEnumMap(XQEnumMapKey(2, "q", 0), XQEnumPairList{{2, "y"}});
    EXPECT_EQ(copy.GetEnumMap()->size(), 1u);
    EXPECT_EQ(a.GetEnumMap()->size(), 2u);
    ScriptEnumCfgImpl assigned;
    assigned = a;
    EXPECT_EQ(assigned.GetEnumMap()->size(), 2u);

    ScriptEnumCfgImpl moved(std::move(a));
    EXPECT_EQ(moved.GetEnumMap()->size(), 2u);
    // The source must still return a valid pointer, because callers dereference it without a
    // check; an implementation object that was merely handed over would leave null behind.
    EXPECT_TRUE(a.GetEnumMap()->empty());  // NOLINT(bugprone-use-after-move): still a table
    // Assigns over a table that already has one entry; the result has two, so the old content is
    // replaced and not merged.
    copy = std::move(moved);
    EXPECT_EQ(copy.GetEnumMap()->size(), 2u);
    EXPECT_TRUE(moved.GetEnumMap()->empty());  // NOLINT(bugprone-use-after-move)
}

TEST(ObjectSemantics, FileNameCopiesAreTheirOwn) {
    TFileName a;
    // SetFileName splits the name into its parts, here the script type and the NE name, so the
    // checks below show that the parsed parts are copied along with the text.
    ASSERT_TRUE(a.SetFileName("NEData_9_ne1.txt"));
    TFileName copy(a);
    // Gives the original a name of another type; a copy sharing its state would lose the type and
    // NE name checked next.
    ASSERT_TRUE(a.SetFileName("NWCfg_nm.txt"));
    EXPECT_EQ(copy.GetFileName(), "NEData_9_ne1.txt");
    EXPECT_EQ(copy.GetScriptType(), SCRIPT_TYPE_NE_DATA);
    EXPECT_EQ(copy.GetNEName(), "ne1");
    EXPECT_EQ(a.GetNMName(), "nm");
    TFileName moved(std::move(copy));  // a move copies: the source keeps its parts
    EXPECT_EQ(moved.GetNEName(), "ne1");
    EXPECT_EQ(copy.GetNEName(), "ne1");  // NOLINT(bugprone-use-after-move)
    moved = a;
    EXPECT_EQ(moved.GetFileName(), "NWCfg_nm.txt");
    // The style belongs to the class and not to one object, so it is reset before other tests run.
    TFileName::ResetScriptFileNameStyle();
}

}  // namespace
